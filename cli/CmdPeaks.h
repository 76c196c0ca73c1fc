#pragma once
// faceton-cli peaks: rebuilds a wave file's peak file.

#include "cli/Commands.h"

namespace faceton::cli {

inline constexpr const char* kPeaksUsage
    = "peaks DATEI   (schreibt die Hüllkurve neu; gibt entries=N und peak=P aus)";

int CmdPeaks(Services& services, const Args& args);

} // namespace faceton::cli
