#pragma once
// faceton-cli devices: the sound card's output and input devices with their numbers.

#include "cli/Commands.h"

namespace faceton::cli {

inline constexpr const char* kDevicesUsage = "devices";

int CmdDevices(Services& services, const Args& args);

} // namespace faceton::cli
