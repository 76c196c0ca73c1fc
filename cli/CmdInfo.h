#pragma once
// faceton-cli info: the header of a wave file as "key=value" lines.

#include "cli/Commands.h"

namespace faceton::cli {

inline constexpr const char* kInfoUsage
    = "info DATEI  zeigt Kanäle, Rate, Bits, Datengröße und Länge einer Wavedatei";

int CmdInfo(Services& services, const Args& args);

} // namespace faceton::cli
