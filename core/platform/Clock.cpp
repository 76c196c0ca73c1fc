/*
 * Derives the tick count from the steady clock, which wall-clock adjustments do not move.
 */
#include "core/platform/Clock.h"

#include <chrono>

namespace faceton {

uint32_t SystemClock::TickCount() const
{
    using namespace std::chrono;
    // The cast keeps the low 32 bits, so the count wraps after about 49.7 days.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace faceton
