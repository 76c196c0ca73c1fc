#pragma once
// The figures of the run's status display: sample count, percent done and, for the impulse
// filter, clicks per second and in total. The display's 1200 ms timer calls Tick.

#include <cstdint>
#include <string>

#include "core/wave/CWaveFile.h"

namespace faceton {

struct RunState;

class CRunStatus {
public:
    static constexpr uint32_t kTimerMs = 1200;

    // Opened when the run's range is known; run must outlive this object.
    CRunStatus(const RunState& run, const WaveFormat& sourceFormat, int32_t typeId);

    // Recomputes the figures from the run's read position and click count.
    void Tick();

    // The range in bytes divided by 4 for a stereo source, by 2 for a mono one.
    uint32_t SampleCount() const { return sampleCount_; }
    int Percent() const { return percent_; }
    // Only the click repairs (impulse, declick) report clicks; for every other filter both texts
    // are hidden.
    bool ShowsClicks() const;
    int64_t ClicksPerSecond() const { return clicksPerSecond_; }
    int64_t TotalClicks() const { return totalClicks_; }

    std::string CountText() const;
    std::string PercentText() const;
    std::string ClicksPerSecondText() const;
    std::string TotalClicksText() const;

private:
    const RunState& run_;
    uint32_t sampleRate_;
    uint32_t blockAlign_;
    int32_t typeId_;
    uint32_t sampleCount_;
    int percent_ = 0;
    bool ticked_ = false;
    int64_t clicksPerSecond_ = 0;
    int64_t totalClicks_ = 0;
    uint32_t lastPosition_;
    int64_t lastClicks_ = 0;
};

} // namespace faceton
