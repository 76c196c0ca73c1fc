#pragma once
// faceton-cli playlist: lists a playlist file and adds or removes its wave files.

#include "cli/Commands.h"

namespace faceton::cli {

inline constexpr const char* kPlaylistUsage = "playlist DATEI.wls list | add WAV | remove I";

int CmdPlaylist(Services& services, const Args& args);

} // namespace faceton::cli
