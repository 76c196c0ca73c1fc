#pragma once
// faceton-cli markers: lists and edits the markers of a wave file, quantises them for CD and
// splits the file at them.

#include "cli/Commands.h"

namespace faceton::cli {

inline constexpr const char* kMarkersUsage
    = "markers DATEI list | add POS | delete I|all | quantise | split [--keep]";

int CmdMarkers(Services& services, const Args& args);

} // namespace faceton::cli
