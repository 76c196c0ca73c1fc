/*
 * Normalises a range of a wave file to a level given in dB. Options are parsed before the file is
 * opened; the range is then resolved against the panel's data extent and selected in the session,
 * and GainNormalize runs on the document.
 */
#include "cli/CmdNormalize.h"

#include <iostream>
#include <optional>

#include "cli/CliRange.h"
#include "cli/DocumentSession.h"
#include "core/doc/CdPrepCommands.h"
#include "core/filters/CMarkSilenceFilter.h"

namespace faceton::cli {

int CmdNormalize(Services& services, const Args& args)
{
    double level = 0.0;
    ByteRange range;
    // Quoted in a refusal when no --range was given.
    std::string rangeText = "0:0";
    bool ok = !args.empty();
    // Options are read in pairs. An unknown name, a missing value or a failed range parse ends in
    // the last branch and stops the loop.
    for (size_t i = 1; ok && i < args.size(); i += 2) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--db" && hasValue)
            ok = ParseNumber(args[i + 1], level) && level >= -20.0 && level <= 10.0;
        else if (args[i] == "--range" && hasValue && (ok = ParseRange(args[i + 1], range.start, range.end)))
            rangeText = args[i + 1];
        else
            ok = false;
    }
    if (!ok) {
        std::cerr << "Aufruf: faceton-cli " << kNormalizeUsage << "\n";
        return kExitBadUsage;
    }
    DocumentSession session(services, args[0]);
    if (const int code = session.Open())
        return code;
    const DataExtent extent {session.Panel().GetLength(), static_cast<uint32_t>(session.Panel().BlockAlign())};
    if (const std::string problem = ResolveRange(range, extent); !problem.empty())
        return RefuseRange(rangeText, problem);
    session.Select(range.start, range.end);
    // The level comes in as the scaling dialog's value, so only the questions that guard the
    // data are asked.
    return ExitForDone(GainNormalize(session.Document(), level, kLevelFullScale));
}

} // namespace faceton::cli
