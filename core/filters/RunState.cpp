/*
 * Maps channel modes to channel counts; an out-of-range mode such as 12 becomes 0 first, so it
 * counts as mono to mono.
 */
#include "core/filters/RunState.h"

namespace faceton {

int32_t NormalizeChannelMode(int32_t mode)
{
    return mode < 1 || mode > 9 ? 0 : mode;
}

int OutputChannels(int32_t mode)
{
    switch (NormalizeChannelMode(mode)) {
    case 1:
    case 3:
    case 8:
    case 9:
        return 2;
    default:
        return 1;
    }
}

bool NeedsMonoSource(int32_t mode)
{
    const int32_t m = NormalizeChannelMode(mode);
    return m == 0 || m == 1;
}

} // namespace faceton
