#pragma once
// faceton-cli record: records from the input device into a wave file.

#include "cli/Commands.h"

namespace faceton::cli {

inline constexpr const char* kRecordUsage
    = "record AUSGABE.wav --seconds S [--rate R] [--mono] [--bits 8|16] [--append] [--device N]";

int CmdRecord(Services& services, const Args& args);

} // namespace faceton::cli
