#pragma once
// faceton-cli filter: runs one filter over a wave file into a destination file.

#include "cli/Commands.h"

namespace faceton::cli {

inline constexpr const char* kFilterUsage
    = "filter NAME QUELLE [-o ZIEL] [--set P1=v,...] [--preset NAME] [--range START:ENDE] [--sync] "
      "[--bypass] "
      "[--keep-residue] [--mode N] [--gains g1,...,g11] [--noise START:ENDE | --profile NAME] [--json] "
      "[--preview [--device N] [--loop-preview N]]   "
      "(filter --help listet die Filter)";

int CmdFilter(Services& services, const Args& args);

} // namespace faceton::cli
