#pragma once
// faceton-cli play: plays a wave file (or a range of it) through the playback engine.

#include "cli/Commands.h"

namespace faceton::cli {

inline constexpr const char* kPlayUsage = "play DATEI [--range START:ENDE] [--loop N] [--device N]";

int CmdPlay(Services& services, const Args& args);

} // namespace faceton::cli
