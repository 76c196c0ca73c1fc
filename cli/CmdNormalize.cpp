#include "cli/CmdNormalize.h"

#include <iostream>
#include <optional>

#include "cli/DocumentSession.h"
#include "core/doc/CdPrepCommands.h"
#include "core/filters/CMarkSilenceFilter.h"

namespace faceton::cli {

int CmdNormalize(Services& services, const Args& args)
{
    double level = 0.0;
    std::optional<std::pair<uint32_t, uint32_t>> range;
    bool ok = !args.empty();
    for (size_t i = 1; ok && i < args.size(); i += 2) {
        const bool hasValue = i + 1 < args.size();
        uint32_t start = 0;
        uint32_t end = 0;
        if (args[i] == "--db" && hasValue)
            ok = ParseNumber(args[i + 1], level) && level >= -20.0 && level <= 10.0;
        else if (args[i] == "--range" && hasValue && (ok = ParseRange(args[i + 1], start, end)))
            range.emplace(start, end);
        else
            ok = false;
    }
    if (!ok) {
        std::cerr << "Aufruf: faceton-cli " << kNormalizeUsage << "\n";
        return 2;
    }
    DocumentSession session(services, args[0]);
    if (!session.Open())
        return 1;
    if (range)
        session.Select(range->first, range->second);
    // The level comes in as the scaling dialog's value, so only the questions that guard the
    // data are asked.
    return GainNormalize(session.Document(), level, kLevelFullScale) ? 0 : 1;
}

} // namespace faceton::cli
