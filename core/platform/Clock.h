#pragma once
// Millisecond tick count for throttles and timers; injectable so tests control time.

#include <cstdint>

namespace faceton {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start; wraps like a 32-bit tick counter.
    virtual uint32_t TickCount() const = 0;
};

class SystemClock : public Clock {
public:
    uint32_t TickCount() const override;
};

// A clock that moves only when told to.
class ManualClock : public Clock {
public:
    uint32_t TickCount() const override { return now; }
    void Advance(uint32_t ms) { now += ms; }

    uint32_t now = 0;
};

}  // namespace faceton
