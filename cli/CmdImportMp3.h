#pragma once
// faceton-cli import-mp3: converts an MP3 file into a wave file as the open command does.

#include "cli/Commands.h"

namespace faceton::cli {

inline constexpr const char* kImportMp3Usage = "import-mp3 DATEI.mp3  wandelt eine MP3-Datei in eine Wavedatei";

int CmdImportMp3(Services& services, const Args& args);

} // namespace faceton::cli
