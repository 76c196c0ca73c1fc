/*
 * Turns the words after the file name into a list of steps, then runs them in order on one opened
 * session. ParseStep reads each operation's arguments through Parser and wraps the command in a
 * closure, so nothing touches the file until the whole line has parsed. Only when a step runs does
 * SelectPlace check its place against the file's current length and set the selection the command
 * works on. The steps share the session, so a later one works on what earlier ones left behind,
 * and the first that fails ends the run.
 */
#include "cli/CmdEdit.h"

#include <functional>
#include <iostream>

#include "cli/CliRange.h"
#include "cli/DocumentSession.h"
#include "core/doc/EditCommands.h"
#include "core/platform/WorkProgress.h"

namespace faceton::cli {

namespace {

// What a step reports: the command's own result (1 done, 0 failed with its message), or kBadRange
// when its range did not fit the file as it stood when the step came to run.
constexpr int kBadRange = -1;

// One operation, ready to run on the session.
using Step = std::function<int(DocumentSession&)>;

// Where a step acts: a typed range, or a position (start only).
struct StepPlace {
    // Kept as typed, so that a refusal can quote it.
    std::string text;
    ByteRange range;
    // When true only range.start counts, and the selection made from it is empty.
    bool position = false;
};

// Resolves the place against the file as it is now (earlier steps may have changed its length)
// and selects it; false (reported) when it does not fit.
bool SelectPlace(DocumentSession& session, StepPlace place)
{
    // If the active path yields no extent, the panel's own length and block size take its place,
    // so the check still has limits to work with.
    DataExtent extent;
    if (!ExtentOf(session.Document().ActivePath(), extent))
        extent = {session.Panel().GetLength(), static_cast<uint32_t>(session.Panel().BlockAlign())};
    const std::string problem = place.position ? ResolvePosition(place.range.start, extent)
                                               : ResolveRange(place.range, extent);
    if (!problem.empty()) {
        RefuseRange(place.text, problem, place.position);
        return false;
    }
    session.Select(place.range.start, place.position ? place.range.start : place.range.end);
    return true;
}

// A cursor over the caller's args. A failed read leaves its reason in error, which CmdEdit prints
// after the operation's name.
struct Parser {
    const Args& args;
    size_t next;
    std::string error;

    bool More() const { return next < args.size(); }
    // Null at the end of the line, so callers test the result before reading it; otherwise it
    // points into args and the cursor moves on by one.
    const std::string* Take() { return More() ? &args[next++] : nullptr; }
    bool Fail(const std::string& text)
    {
        error = text;
        return false;
    }
    // Checks the form only; whether the bytes exist is settled by SelectPlace when the step runs.
    bool Range(StepPlace& place)
    {
        const std::string* text = Take();
        if (!text || !ParseRange(*text, place.range.start, place.range.end))
            return Fail("Bereich S:E erwartet");
        place.text = *text;
        return true;
    }
    // Unlike Range and Number it leaves error alone, so its callers add their own Fail with the
    // wording that fits.
    bool Position(StepPlace& place, const std::string& text)
    {
        place.text = text;
        place.position = true;
        return ParsePosition(text, place.range.start);
    }
    bool Number(double& value, double low, double high, const char* what)
    {
        const std::string* text = Take();
        // Both limits are allowed values. A missing word, a word that is no number and a value
        // outside the limits all give the same message.
        return (text && ParseNumber(*text, value) && value >= low && value <= high)
            || Fail(std::string(what) + " erwartet");
    }
};

// A step that selects its place and runs a command on it.
Step OnPlace(const StepPlace& place, std::function<int(CKavixDoc&)> command)
{
    // Captures by value, because the place and the command are gone from the parser's stack by the
    // time the step runs.
    return [=](DocumentSession& session) {
        return SelectPlace(session, place) ? command(session.Document()) : kBadRange;
    };
}

bool ParseStep(Parser& p, const std::string& op, Step& step)
{
    StepPlace place;
    const auto rangeCommand = [&](int (*command)(CKavixDoc&)) {
        if (!p.Range(place))
            return false;
        step = OnPlace(place, command);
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
        // Works without a place. With nothing to undo it returns 0, which stops the chain just as
        // a failed command does.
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
        if (!text || !p.Position(place, *text))
            return p.Fail("Position erwartet");
        step = OnPlace(place, EditInsert);
        return true;
    }
    if (op == "mix") {
        double clipboardDb = 0;
        double fileDb = 0;
        if (!p.Range(place) || !p.Number(clipboardDb, -100.0, 12.0, "Pegel -100 .. 12 dB")
            || !p.Number(fileDb, -100.0, 12.0, "Pegel -100 .. 12 dB"))
            return false;
        step = OnPlace(place, [=](CKavixDoc& d) { return EditMix(d, clipboardDb, fileDb); });
        return true;
    }
    if (op == "scale") {
        double gain1 = 0;
        double gain2 = 0;
        if (!p.Range(place) || !p.Number(gain1, 0.0, 1000.0, "Faktor 0 .. 1000")
            || !p.Number(gain2, 0.0, 1000.0, "Faktor 0 .. 1000"))
            return false;
        step = OnPlace(place, [=](CKavixDoc& d) { return EditScale(d, gain1, gain2); });
        return true;
    }
    if (op == "interpolate") {
        if (!p.Range(place))
            return false;
        InterpolateChannels channels = InterpolateChannels::Both;
        // The channel word is optional, so it is looked at before it is taken: in "interpolate
        // 0:400 mute 0:8" the word mute stays for the next operation and both channels are used.
        if (p.More() && (p.args[p.next] == "left" || p.args[p.next] == "right"))
            channels = *p.Take() == "left" ? InterpolateChannels::Left : InterpolateChannels::Right;
        step = OnPlace(place, [=](CKavixDoc& d) { return EditInterpolate(d, channels); });
        return true;
    }
    if (op == "silence") {
        double seconds = 0;
        if (!p.Number(seconds, 0.0, 3600.0, "Länge 0 .. 3600 Sekunden"))
            return false;
        const std::string* where = p.Take();
        SilencePlace at = SilencePlace::SelectionStart;
        if (!where)
            return p.Fail("start, end oder Position erwartet");
        if (*where == "start")
            at = SilencePlace::FileStart;
        else if (*where == "end")
            at = SilencePlace::FileEnd;
        // For start and end a 0 is parsed instead of the word, which gives SelectPlace a valid
        // position; the real target then travels in at alone.
        if (!p.Position(place, at == SilencePlace::SelectionStart ? *where : "0"))
            return p.Fail("start, end oder Position erwartet");
        step = OnPlace(place, [=](CKavixDoc& d) { return EditInsertSilence(d, seconds, at); });
        return true;
    }
    return p.Fail("unbekannte Operation " + op);
}

} // namespace

int CmdEdit(Services& services, const Args& args)
{
    if (args.size() < 2) {
        std::cerr << "Aufruf: faceton-cli " << kEditUsage << "\n";
        return kExitBadUsage;
    }
    // Every operation is checked before the first one changes the file.
    Parser parser {args, 1, {}};
    std::vector<std::pair<std::string, Step>> steps;
    while (parser.More()) {
        const std::string op = *parser.Take();
        Step step;
        if (!ParseStep(parser, op, step)) {
            std::cerr << "Ungültige Angabe bei " << op << ": " << parser.error << "\n";
            return kExitBadUsage;
        }
        steps.emplace_back(op, std::move(step));
    }
    // Opened only after the whole line has parsed, so a typing error in the last operation leaves
    // the file unopened.
    DocumentSession session(services, args[0]);
    if (const int code = session.Open())
        return code;
    const WorkProgress all(static_cast<int>(steps.size()));
    for (const auto& [op, step] : steps) {
        const WorkProgress one(1);
        const int done = step(session);
        // Must come before the test for 0, since kBadRange is -1 and would pass as success there.
        // SelectPlace has already printed the reason. Steps that ran before are not taken back
        // here.
        if (done == kBadRange)
            return kExitBadUsage;
        if (!done) {
            std::cerr << "FEHLER: " << op << " wurde nicht ausgeführt.\n";
            return kExitNotDone;
        }
    }
    return kExitDone;
}

} // namespace faceton::cli
