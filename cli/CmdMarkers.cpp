/*
 * Checks the words of a markers call, then opens the file in a DocumentSession and lists, adds,
 * deletes or quantises markers through the session's panel or document. Splitting takes its own
 * path through Split(), whose session gets a prompter that answers two of the questions itself.
 * The form of the words is checked before a file is opened; a position is held against the data
 * only afterwards, because the extent comes from the opened panel.
 */
#include "cli/CmdMarkers.h"

#include <charconv>
#include <iostream>

#include "cli/CliRange.h"
#include "cli/DocumentSession.h"
#include "core/doc/CdPrepCommands.h"
#include "core/doc/MarkerCommands.h"

namespace faceton::cli {

namespace {

int Usage()
{
    std::cerr << "Aufruf: faceton-cli " << kMarkersUsage << "\n";
    return kExitBadUsage;
}

// Answers the split's question about the original from --keep and declines the playlist, which
// the command line has no editor for; everything else goes to the command line's prompter.
class SplitPrompter : public Prompter {
public:
    SplitPrompter(Prompter& base, bool keep)
        : base_(base)
        , keep_(keep)
    {
    }

    MsgAnswer Message(const MessageRequest& request) override
    {
        // Requests are recognised by their text alone, so the constant here must stay the one the
        // question is asked with; otherwise it falls through to base_.
        if (request.text == kKeepOriginalQuestion)
            return keep_ ? MsgAnswer::Yes : MsgAnswer::No;
        // Only the start is compared, so the text after the heading may vary.
        if (request.text.starts_with(kCreatedFilesHeading))
            return MsgAnswer::No;
        return base_.Message(request);
    }
    std::vector<std::string> AskOpenFileNames(const FileDialogRequest& r) override
    {
        return base_.AskOpenFileNames(r);
    }
    std::optional<std::string> AskSaveFileName(const FileDialogRequest& r) override
    {
        return base_.AskSaveFileName(r);
    }
    std::optional<std::string> AskText(const TextRequest& r) override { return base_.AskText(r); }

private:
    Prompter& base_;
    bool keep_;
};

int Split(Services& services, const std::string& path, bool keep)
{
    SplitPrompter prompter(services.prompter, keep);
    // Only the prompter is replaced. Both objects are declared before the session and so outlive
    // it, as locals are destroyed in reverse order.
    Services splitServices {
        prompter, services.pump, services.clock, services.settings, services.presets, services.app};
    DocumentSession session(splitServices, path);
    if (const int code = session.Open())
        return code;
    std::vector<std::string> created;
    const int done = SplitAtMarkers(session.Document(), &created);
    // The collected names are printed before the result becomes an exit code, so they appear
    // whatever that result is.
    for (const std::string& name : created)
        std::cout << PrintableText(name) << "\n";
    return ExitForDone(done);
}

// A marker index counts from 0; "all" (-1) deletes every marker. A negative number is no index:
// -1 would otherwise silently mean all of them.
bool ParseIndex(const std::string& text, int& index)
{
    if (text == "all") {
        index = -1;
        return true;
    }
    const char* end = text.data() + text.size();
    // The whole text must be consumed: "3x" stops at the x and is refused, as is a number too
    // large for int.
    auto [ptr, ec] = std::from_chars(text.data(), end, index);
    return !text.empty() && ec == std::errc() && ptr == end && index >= 0;
}

} // namespace

int CmdMarkers(Services& services, const Args& args)
{
    if (args.size() < 2)
        return Usage();
    const std::string& action = args[1];
    if (action == "split") {
        if (args.size() > 3 || (args.size() == 3 && args[2] != "--keep"))
            return Usage();
        return Split(services, args[0], args.size() == 3);
    }
    const bool takesValue = action == "add" || action == "delete";
    if (args.size() != (takesValue ? 3u : 2u))
        return Usage();
    uint32_t position = 0;
    int index = 0;
    if ((action == "add" && !ParsePosition(args[2], position))
        || (action == "delete" && !ParseIndex(args[2], index)))
        return Usage();
    // The last branch below takes any remaining word as quantise, so an unknown action has to be
    // stopped here.
    if (action != "list" && action != "add" && action != "delete" && action != "quantise")
        return Usage();

    DocumentSession session(services, args[0]);
    if (const int code = session.Open())
        return code;
    CWaveDisplay& panel = session.Panel();
    if (action == "list") {
        for (int i = 0; i < panel.MarkerCount(); ++i)
            std::cout << panel.MarkerPosition(i) << " " << PrintableText(panel.MarkerLabel(i)) << "\n";
    } else if (action == "add") {
        const DataExtent extent {panel.GetLength(), static_cast<uint32_t>(panel.BlockAlign())};
        if (const std::string problem = ResolvePosition(position, extent); !problem.empty())
            return RefuseRange(args[2], problem, true);
        // Success is read from the marker count: if it is unchanged after the call, the marker was
        // not taken.
        const int before = panel.MarkerCount();
        panel.AddMarker(position);
        if (panel.MarkerCount() == before) {
            std::cerr << "FEHLER: Es können höchstens " << kMaxMarkers << " Marker gesetzt werden.\n";
            return kExitNotDone;
        }
    } else if (action == "delete") {
        // The -1 that ParseIndex makes of "all" is passed on as it is.
        if (!panel.DeleteMarker(index)) {
            std::cerr << "FEHLER: Einen Marker " << index << " gibt es nicht.\n";
            return kExitNotDone;
        }
    } else {
        QuantiseMarkers(session.Document());
    }
    return kExitDone;
}

} // namespace faceton::cli
