/*
 * Checks the figures that a run's status shows: sample count, percent done and click rates. Each
 * test builds a run state over a byte range, creates the status on it, then moves the cursor and
 * the click count by hand and calls Tick, which updates the figures from the changed run. Rates
 * cover the stretch since the previous tick, so the order of ticks matters.
 */
#include <gtest/gtest.h>

#include "core/filters/CRunStatus.h"
#include "core/filters/RunState.h"

namespace faceton::test {

namespace {

WaveFormat Format16(uint16_t channels)
{
    WaveFormat f;
    f.channels = channels;
    f.samplesPerSec = 44100;
    f.bitsPerSample = 16;
    f.blockAlign = static_cast<uint16_t>(2 * channels);
    f.avgBytesPerSec = f.samplesPerSec * f.blockAlign;
    return f;
}

RunState Range(uint32_t start, uint32_t end)
{
    RunState run;
    run.rangeStart = start;
    run.rangeEnd = end;
    // The cursor begins at the range start, not at zero, so progress starts at 0 percent for a
    // range further into the file.
    run.cursor.position = start;
    return run;
}

} // namespace

TEST(RunStatus, CountIsTheRangeInStereoOrMonoSamples)
{
    struct Case {
        uint16_t channels;
        uint32_t start, end;
        uint32_t count;
    };
    // The range is in bytes: 400000 of them make 100000 stereo frames of 4 bytes or 200000 mono
    // samples of 2. Moving both ends by 1000 changes nothing, and an empty range counts 0.
    for (const Case c : {Case {2, 0, 400000, 100000}, Case {2, 1000, 401000, 100000},
             Case {1, 0, 400000, 200000}, Case {2, 500, 500, 0}}) {
        const RunState run = Range(c.start, c.end);
        const CRunStatus status(run, Format16(c.channels), 19);
        EXPECT_EQ(status.SampleCount(), c.count) << c.channels << " " << c.start << " " << c.end;
        EXPECT_EQ(status.CountText(), std::to_string(c.count));
    }
}

TEST(RunStatus, TicksComputePercentAndClickRates)
{
    RunState run = Range(1000, 401000);
    CRunStatus status(run, Format16(2), 15);
    EXPECT_TRUE(status.ShowsClicks());
    EXPECT_EQ(status.PercentText(), "0%");
    EXPECT_EQ(status.ClicksPerSecondText(), "Clicks/Sec 0");
    EXPECT_EQ(status.TotalClicksText(), "Total clicks: 0");

    // A quarter of the range: 25000 frames since the start, 10 clicks.
    run.cursor.position = 101000;
    run.status.clicks = 10;
    status.Tick();
    EXPECT_EQ(status.PercentText(), "25%");
    // The divisor is the frame count plus one, which rules out a division by zero. Here 441000 /
    // 25001 gives 17 in whole numbers.
    EXPECT_EQ(status.ClicksPerSecondText(), "Click/Sec: " + std::to_string(10 * 44100 / 25001));
    EXPECT_EQ(status.TotalClicksText(), "Total clicks: 10");

    // One more second of frames with 300 clicks: the rate counts only what came since the last tick.
    run.cursor.position += 44100 * 4;
    run.status.clicks = 310;
    status.Tick();
    EXPECT_EQ(status.Percent(), 69); // 277400 / 400000
    // Only the 300 new clicks count, over 44100 new frames, which gives 299 rather than 300
    // because of the extra one in the divisor.
    EXPECT_EQ(status.ClicksPerSecond(), 300 * 44100 / 44101);
    EXPECT_EQ(status.TotalClicks(), 310);

    run.cursor.position = 401000;
    status.Tick();
    EXPECT_EQ(status.Percent(), 100);
    // The total stayed at 310 since the last tick, so the rate falls to 0.
    EXPECT_EQ(status.ClicksPerSecond(), 0);
}

TEST(RunStatus, ALoopingPreviewThatStartsOverCountsNoFrames)
{
    RunState run = Range(0, 40000);
    CRunStatus status(run, Format16(2), 15);
    run.cursor.position = 36000;
    status.Tick();

    run.cursor.position = 4000; // started over at the range start
    run.status.clicks = 3;
    status.Tick();

    // The cursor went back from 36000 to 4000, so the stretch counts as 0 frames and the divisor
    // is 1. Percent still follows the cursor: 4000 of 40000 is 10.
    EXPECT_EQ(status.ClicksPerSecond(), 3 * 44100);
    EXPECT_EQ(status.Percent(), 10);
}

TEST(RunStatus, OnlyTheClickRepairsShowClicks)
{
    const RunState run = Range(0, 100);
    for (const int32_t type : {0, 8, 19, 20, 22, 27})
        EXPECT_FALSE(CRunStatus(run, Format16(2), type).ShowsClicks()) << type;
    for (const int32_t type : {15, 30})
        EXPECT_TRUE(CRunStatus(run, Format16(2), type).ShowsClicks()) << type;
}

} // namespace faceton::test
