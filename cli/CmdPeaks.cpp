#include "cli/CmdPeaks.h"

#include <filesystem>
#include <iostream>

#include "cli/DocumentSession.h"
#include "cli/ExitCodes.h"

namespace faceton::cli {

int CmdPeaks(Services& services, const Args& args)
{
    if (args.size() != 1) {
        std::cerr << "Aufruf: faceton-cli " << kPeaksUsage << "\n";
        return kExitBadUsage;
    }
    DocumentSession session(services, args[0]);
    if (const int code = session.Open(true))
        return code;
    CWaveDisplay& panel = session.Panel();
    // Through the panel, so that the markers kept in the peak file survive the rebuild. A peak
    // file that was missing or stale is new from the opening already.
    if (!panel.PeakFileMadeOnOpen() && panel.RebuildPeakFile(0, 0) != 0) {
        std::cerr << "FEHLER: Die Hüllkurve " << panel.PeakPath() << " kann nicht geschrieben werden.\n";
        return kExitNotDone;
    }
    std::error_code error;
    const auto size = std::filesystem::file_size(panel.PeakPath(), error);
    const uint64_t entries
        = error || size < kPeakBodyOffset ? 0 : (size - kPeakBodyOffset) / (2 * panel.Channels());
    std::cout << "entries=" << entries << "\npeak=" << panel.PeakValue() << "\n";
    return kExitDone;
}

} // namespace faceton::cli
