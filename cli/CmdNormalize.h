#pragma once
// faceton-cli normalize: raises a range so that the file's loudest sample reaches a level.

#include "cli/Commands.h"

namespace faceton::cli {

inline constexpr const char* kNormalizeUsage
    = "normalize DATEI [--db L] [--range S:E]   (L -20 .. 10, Vorgabe 0)";

int CmdNormalize(Services& services, const Args& args);

} // namespace faceton::cli
