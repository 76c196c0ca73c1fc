#pragma once
// faceton-cli noise-profile: measures a noise sample of a wave file and stores the threshold curve
// placed over it as a continuous noise preset.

#include "cli/Commands.h"

namespace faceton::cli {

inline constexpr const char* kNoiseProfileUsage
    = "noise-profile QUELLE --save NAME [--range START:ENDE] [--fft N] [--attack MS] [--release MS] "
      "[--attenuation DB] [--shift K]";

int CmdNoiseProfile(Services& services, const Args& args);

} // namespace faceton::cli
