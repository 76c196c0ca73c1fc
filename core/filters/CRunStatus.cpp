/*
 * Turns the run's read position and click count into percent, click rate and display texts. Tick
 * compares the RunState with the position and count kept from the previous tick, so the rate
 * covers just the stretch between two ticks. The text methods format what the last Tick left,
 * while the sample count is fixed at construction.
 */
#include "core/filters/CRunStatus.h"

#include <algorithm>

#include "core/filters/RunState.h"
#include "core/filters/restore/CDeclickFilter.h"
#include "core/filters/restore/CImpulseFilter.h"

namespace faceton {

namespace {

constexpr int32_t kImpulseType = CImpulseFilter::kTypeId;

} // namespace

CRunStatus::CRunStatus(const RunState& run, const WaveFormat& sourceFormat, int32_t typeId)
    : run_(run)
    , sampleRate_(sourceFormat.samplesPerSec)
    , blockAlign_(std::max<uint32_t>(1, sourceFormat.blockAlign))
    , typeId_(typeId)
    , sampleCount_((run.rangeEnd - run.rangeStart) / (sourceFormat.channels == 2 ? 4 : 2))
    , lastPosition_(run.rangeStart)
{
}

bool CRunStatus::ShowsClicks() const
{
    return typeId_ == kImpulseType || typeId_ == CDeclickFilter::kTypeId;
}

void CRunStatus::Tick()
{
    const uint32_t position = run_.cursor.position;
    const uint32_t length = run_.rangeEnd - run_.rangeStart;
    // The guards prevent a division by zero and a wrapped unsigned subtraction. Position 1500 in a
    // range from 1000 to 3000 gives 25.
    if (length > 0 && position >= run_.rangeStart)
        percent_ = static_cast<int>(double(position - run_.rangeStart) * 100.0 / double(length));

    const int64_t clicks = run_.status.clicks;
    // A looping preview moves the position back to the range start: count no frames then.
    const int64_t frames = std::max<int64_t>(0, (int64_t {position} - lastPosition_) / blockAlign_);
    // The + 1 keeps the divisor above 0 when the position has not moved: 5 clicks over 22049
    // frames at 44100 Hz give 5 * 44100 / 22050 = 10.
    clicksPerSecond_ = (clicks - lastClicks_) * sampleRate_ / (frames + 1);
    totalClicks_ = clicks;
    lastPosition_ = position;
    lastClicks_ = clicks;
    ticked_ = true;
}

std::string CRunStatus::CountText() const
{
    return std::to_string(sampleCount_);
}

std::string CRunStatus::PercentText() const
{
    return std::to_string(percent_) + "%";
}

std::string CRunStatus::ClicksPerSecondText() const
{
    return ticked_ ? "Click/Sec: " + std::to_string(clicksPerSecond_) : "Clicks/Sec 0";
}

std::string CRunStatus::TotalClicksText() const
{
    return "Total clicks: " + std::to_string(totalClicks_);
}

} // namespace faceton
