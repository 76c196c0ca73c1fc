#include "cli/CmdEdit.h"

#include <functional>
#include <iostream>

#include "cli/DocumentSession.h"
#include "core/doc/EditCommands.h"

namespace faceton::cli {

namespace {

constexpr int kUsageError = 2;

// One operation, ready to run on the session.
using Step = std::function<int(DocumentSession&)>;

struct Parser {
    const Args& args;
    size_t next;
    std::string error;

    bool More() const { return next < args.size(); }
    const std::string* Take() { return More() ? &args[next++] : nullptr; }
    bool Fail(const std::string& text)
    {
        error = text;
        return false;
    }
    bool Range(uint32_t& start, uint32_t& end)
    {
        const std::string* text = Take();
        return (text && ParseRange(*text, start, end)) || Fail("Bereich S:E erwartet");
    }
    bool Number(double& value, double low, double high, const char* what)
    {
        const std::string* text = Take();
        return (text && ParseNumber(*text, value) && value >= low && value <= high)
            || Fail(std::string(what) + " erwartet");
    }
};

// A step that selects [start, end) and runs a command on it.
Step OnRange(uint32_t start, uint32_t end, std::function<int(CKavixDoc&)> command)
{
    return [=](DocumentSession& session) {
        session.Select(start, end);
        return command(session.Document());
    };
}

bool ParseStep(Parser& p, const std::string& op, Step& step)
{
    uint32_t start = 0;
    uint32_t end = 0;
    const auto rangeCommand = [&](int (*command)(CKavixDoc&)) {
        if (!p.Range(start, end))
            return false;
        step = OnRange(start, end, command);
        return true;
    };
    if (op == "copy")
        return rangeCommand(EditCopy);
    if (op == "cut")
        return rangeCommand(EditCut);
    if (op == "paste-over")
        return rangeCommand(EditPasteOver);
    if (op == "mute")
        return rangeCommand(EditMute);
    if (op == "undo") {
        step = [](DocumentSession& session) {
            if (CanUndo(session.Document()))
                return EditUndo(session.Document());
            std::cerr << "FEHLER: Es gibt nichts, was rückgängig gemacht werden kann.\n";
            return 0;
        };
        return true;
    }
    if (op == "insert") {
        const std::string* text = p.Take();
        if (!text || !ParsePosition(*text, start))
            return p.Fail("Position erwartet");
        step = OnRange(start, start, EditInsert);
        return true;
    }
    if (op == "mix") {
        double clipboardDb = 0;
        double fileDb = 0;
        if (!p.Range(start, end) || !p.Number(clipboardDb, -100.0, 12.0, "Pegel -100 .. 12 dB")
            || !p.Number(fileDb, -100.0, 12.0, "Pegel -100 .. 12 dB"))
            return false;
        step = OnRange(start, end, [=](CKavixDoc& d) { return EditMix(d, clipboardDb, fileDb); });
        return true;
    }
    if (op == "scale") {
        double gain1 = 0;
        double gain2 = 0;
        if (!p.Range(start, end) || !p.Number(gain1, 0.0, 1000.0, "Faktor 0 .. 1000")
            || !p.Number(gain2, 0.0, 1000.0, "Faktor 0 .. 1000"))
            return false;
        step = OnRange(start, end, [=](CKavixDoc& d) { return EditScale(d, gain1, gain2); });
        return true;
    }
    if (op == "interpolate") {
        if (!p.Range(start, end))
            return false;
        InterpolateChannels channels = InterpolateChannels::Both;
        if (p.More() && (p.args[p.next] == "left" || p.args[p.next] == "right"))
            channels = *p.Take() == "left" ? InterpolateChannels::Left : InterpolateChannels::Right;
        step = OnRange(start, end, [=](CKavixDoc& d) { return EditInterpolate(d, channels); });
        return true;
    }
    if (op == "silence") {
        double seconds = 0;
        if (!p.Number(seconds, 0.0, 3600.0, "Länge 0 .. 3600 Sekunden"))
            return false;
        const std::string* where = p.Take();
        SilencePlace place = SilencePlace::SelectionStart;
        if (!where)
            return p.Fail("start, end oder Position erwartet");
        if (*where == "start")
            place = SilencePlace::FileStart;
        else if (*where == "end")
            place = SilencePlace::FileEnd;
        else if (!ParsePosition(*where, start))
            return p.Fail("start, end oder Position erwartet");
        step = OnRange(start, start, [=](CKavixDoc& d) { return EditInsertSilence(d, seconds, place); });
        return true;
    }
    return p.Fail("unbekannte Operation " + op);
}

} // namespace

int CmdEdit(Services& services, const Args& args)
{
    if (args.size() < 2) {
        std::cerr << "Aufruf: faceton-cli " << kEditUsage << "\n";
        return kUsageError;
    }
    // Every operation is checked before the first one changes the file.
    Parser parser {args, 1, {}};
    std::vector<std::pair<std::string, Step>> steps;
    while (parser.More()) {
        const std::string op = *parser.Take();
        Step step;
        if (!ParseStep(parser, op, step)) {
            std::cerr << "Ungültige Angabe bei " << op << ": " << parser.error << "\n";
            return kUsageError;
        }
        steps.emplace_back(op, std::move(step));
    }
    DocumentSession session(services, args[0]);
    if (!session.Open())
        return 1;
    for (const auto& [op, step] : steps) {
        if (!step(session)) {
            std::cerr << "FEHLER: " << op << " wurde nicht ausgeführt.\n";
            return 1;
        }
    }
    return 0;
}

} // namespace faceton::cli
