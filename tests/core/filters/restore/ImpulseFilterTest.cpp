#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

#include "core/filters/restore/CImpulseFilter.h"
#include "core/platform/PrivateProfile.h"
#include "support/FilterDriver.h"

namespace faceton {
namespace {

using test::DriveOptions;

constexpr uint32_t kRate = 44100;
constexpr int32_t kFull = 8388607;

struct Settings {
    int32_t threshold = 8000;
    int32_t size = 7;
    int32_t type = 0; // 0 "78er", 1 "Vinyl LP", 2 "HQ Modus"
    int32_t tracking = 1;
    int32_t precision = 0; // 0 "Schnell", 1 "Genau"
};

FilterParams ParamsOf(const Settings& s)
{
    return {s.threshold, s.size, s.type, 0, s.tracking, s.precision};
}

struct Outcome {
    std::vector<int32_t> output;
    int64_t clicks = 0;
    bool completed = false;
};

class ImpulseFilterTest : public ::testing::Test {
protected:
    Outcome Run(const std::vector<int32_t>& input, int channels, const Settings& settings,
        const DriveOptions& options = {}, int32_t bypass = 0, uint32_t rate = kRate)
    {
        RunStatus status;
        CImpulseFilter filter({.status = &status});
        filter.SetParams(ParamsOf(settings));
        filter.SetBypass(bypass);
        const test::DriveResult result
            = test::DriveValues(filter, test::PcmFormat(channels, rate), input, dir_, options);
        return {result.output, status.clicks, result.error.empty()};
    }

    test::TempDir dir_;
};

// A bed of quiet noise with clicks of several kinds; far enough apart to be repaired one by one.
std::vector<int32_t> ClickyMono(size_t count, uint32_t seed)
{
    std::vector<int32_t> v = test::Noise(count, 1, 2000, seed);
    test::AddInto(v, test::Sine(count, 1, 440, kRate, 300000));
    std::mt19937 gen(seed);
    for (size_t p = 700; p + 700 < count; p += 1300 + gen() % 700) {
        const int32_t height = static_cast<int32_t>(3000000 + gen() % 5000000) * (gen() % 2 ? 1 : -1);
        const int width = 1 + static_cast<int>(gen() % 3);
        for (int k = 0; k < width; ++k)
            v[p + k] = std::clamp(v[p + k] + height, -kFull, kFull);
    }
    return v;
}

// --- material without clicks ---------------------------------------------------------------

struct CleanCase {
    bool sine; // else silence
    int channels;
    int32_t type;
    int32_t precision;
};

class CleanMaterialTest : public ImpulseFilterTest, public ::testing::WithParamInterface<CleanCase> { };

TEST_P(CleanMaterialTest, PassesUnchangedAtFullLength)
{
    const CleanCase& c = GetParam();
    const size_t frames = 10007;
    std::vector<int32_t> mono(frames, 0);
    if (c.sine)
        mono = test::Sine(frames, 1, 330, kRate, 2000000);
    const std::vector<int32_t> input
        = c.channels == 1 ? mono : test::Interleave(mono, test::Sine(frames, 1, 97, kRate, 1000000));
    Settings s;
    s.type = c.type;
    s.precision = c.precision;
    const Outcome out = Run(input, c.channels, s);
    EXPECT_TRUE(out.completed);
    EXPECT_EQ(out.clicks, 0);
    EXPECT_EQ(out.output, input);
}

INSTANTIATE_TEST_SUITE_P(Signals, CleanMaterialTest,
    ::testing::Values(CleanCase {false, 1, 0, 0}, CleanCase {false, 1, 1, 1}, CleanCase {false, 1, 2, 0},
        CleanCase {false, 2, 0, 1}, CleanCase {false, 2, 1, 0}, CleanCase {false, 2, 2, 1},
        CleanCase {true, 1, 0, 0}, CleanCase {true, 1, 1, 1}, CleanCase {true, 1, 2, 1},
        CleanCase {true, 2, 0, 0}, CleanCase {true, 2, 1, 1}, CleanCase {true, 2, 2, 0}));

// --- a single spike ---------------------------------------------------------------------------

struct SpikeCase {
    int channels;
    int32_t type;
    int32_t precision;
};

class SpikeTest : public ImpulseFilterTest, public ::testing::WithParamInterface<SpikeCase> { };

TEST_P(SpikeTest, IsOneClickAndRepaired)
{
    const SpikeCase& c = GetParam();
    const size_t frames = 6000, at = 3001;
    std::vector<int32_t> left(frames, 0);
    left[at] = kFull;
    const std::vector<int32_t> input
        = c.channels == 1 ? left : test::Interleave(left, std::vector<int32_t>(frames, 0));
    Settings s;
    s.type = c.type;
    s.precision = c.precision;
    const Outcome out = Run(input, c.channels, s);
    ASSERT_EQ(out.output.size(), input.size());
    EXPECT_EQ(out.clicks, 1);
    const std::vector<int32_t> result = test::ChannelOf(out.output, c.channels, 0);
    if (c.channels == 2) {
        // Stereo repairs blend from the silent neighbours.
        EXPECT_EQ(result, std::vector<int32_t>(frames, 0));
        EXPECT_EQ(test::ChannelOf(out.output, 2, 1), std::vector<int32_t>(frames, 0));
        return;
    }
    // Mono smooths a short stretch: what is left is a low bump of at most 16 samples.
    const auto first = std::find_if(result.begin(), result.end(), [](int32_t v) { return v != 0; });
    const auto last = std::find_if(result.rbegin(), result.rend(), [](int32_t v) { return v != 0; });
    ASSERT_NE(first, result.end());
    EXPECT_LE(result.rend() - last - (first - result.begin()), 16);
    EXPECT_LE(std::abs(first - result.begin() - static_cast<long>(at)), 16);
    for (const int32_t v : result)
        EXPECT_LT(std::abs(v), kFull / 8);
}

INSTANTIATE_TEST_SUITE_P(Modes, SpikeTest,
    ::testing::Values(SpikeCase {1, 0, 0}, SpikeCase {1, 0, 1}, SpikeCase {1, 1, 0}, SpikeCase {1, 2, 1},
        SpikeCase {2, 0, 0}, SpikeCase {2, 0, 1}, SpikeCase {2, 1, 1}, SpikeCase {2, 2, 0}));

// --- threshold and tracking ---------------------------------------------------------------------

struct ThresholdCase {
    int32_t height; // of the spike, relative to the fixed threshold P1 * 256
    int32_t tracking;
    int64_t clicks;
};

class ThresholdTest : public ImpulseFilterTest, public ::testing::WithParamInterface<ThresholdCase> { };

// A burst of high-frequency tone raises the envelope; a spike follows right after it. Only the
// tracking lifts the threshold above P1 * 256 (never above 8388352), and a spike counts when it
// exceeds the threshold.
TEST_P(ThresholdTest, FixedUnlessTracking)
{
    const ThresholdCase& c = GetParam();
    Settings s;
    s.threshold = 12000;
    s.tracking = c.tracking;
    std::vector<int32_t> input(4000, 0);
    const std::vector<int32_t> burst = test::Sine(600, 1, 10000, kRate, 1000000);
    std::copy(burst.begin(), burst.end(), input.begin() + 1000);
    input[1607] = std::min(s.threshold * 256 + c.height, kFull);
    EXPECT_EQ(Run(input, 1, s).clicks, c.clicks);
}

INSTANTIATE_TEST_SUITE_P(Heights, ThresholdTest,
    ::testing::Values(ThresholdCase {1, 0, 1}, ThresholdCase {0, 0, 0}, ThresholdCase {1, 100, 0},
        ThresholdCase {kFull, 100, 1}));

TEST_F(ImpulseFilterTest, LongLoudStretchIsCutIntoRepairsOfAtMost256Samples)
{
    for (const int32_t precision : {0, 1}) {
        std::vector<int32_t> input(8000, 0);
        const size_t loud = 1000;
        for (size_t i = 0; i < loud; ++i)
            input[3000 + i] = i % 2 ? 6000000 : -6000000;
        Settings s;
        s.type = 1;
        s.tracking = 0;
        s.precision = precision;
        const Outcome out = Run(input, 1, s);
        EXPECT_EQ(out.output.size(), input.size());
        // Each repair holds at most 256 samples (plus the few before it was noticed).
        EXPECT_GE(out.clicks, static_cast<int64_t>(loud / 257) + 1) << precision;
        EXPECT_LE(out.clicks, static_cast<int64_t>(loud / 200) + 1) << precision;
    }
}

// --- bypass -----------------------------------------------------------------------------------------

TEST_F(ImpulseFilterTest, BypassGivesTheInputBack)
{
    const std::vector<int32_t> mono = ClickyMono(20000, 3);
    const std::vector<int32_t> stereo = test::Interleave(mono, ClickyMono(20000, 4));
    for (const int32_t type : {0, 1, 2}) {
        Settings s;
        s.type = type;
        s.precision = 1;
        const Outcome m = Run(mono, 1, s, {}, 1);
        EXPECT_EQ(m.output, mono) << type;
        EXPECT_EQ(m.clicks, 0);
        EXPECT_EQ(Run(stereo, 2, s, {}, 1).output, stereo) << type;
    }
}

// --- stereo pairing -----------------------------------------------------------------------------

struct PairingCase {
    int32_t precision;
    bool toggleBypass; // bypass on and off again while the left channel holds a click
    bool changeSize; // a larger Size makes both channels hold a stretch once (the quiet count grows)
};

class StereoPairingTest : public ImpulseFilterTest, public ::testing::WithParamInterface<PairingCase> { };

// The left channel holds clicks back (a long one across block ends, one pending at the very end);
// the right channel is a clean ramp. Every value of the ramp must come out at its own frame.
TEST_P(StereoPairingTest, ChannelsStayPairedAndComplete)
{
    const PairingCase& c = GetParam();
    const size_t frames = 12000;
    std::vector<int32_t> left = ClickyMono(frames, 9);
    for (size_t i = 1900; i < 2400; ++i)
        left[i] = i % 2 ? 5000000 : -5000000;
    for (size_t i = frames - 40; i < frames - 2; ++i)
        left[i] = i % 2 ? 5000000 : -5000000;
    std::vector<int32_t> ramp(frames);
    for (size_t i = 0; i < frames; ++i)
        ramp[i] = static_cast<int32_t>(i * 64);
    const std::vector<int32_t> input = test::Interleave(left, ramp);

    DriveOptions options;
    options.beforeBlock = [&](int block, CAudioFilter& filter) {
        // Block 1 starts at frame 2048, inside the long loud stretch.
        if (c.toggleBypass && (block == 1 || block == 2))
            filter.SetBypass(block == 1);
        if (c.changeSize && block == 1) {
            Settings s;
            s.type = 1;
            s.size = 30;
            s.precision = c.precision;
            filter.SetParams(ParamsOf(s));
        }
    };
    Settings s;
    s.type = 1;
    s.precision = c.precision;
    const Outcome out = Run(input, 2, s, options);
    ASSERT_EQ(out.output.size(), input.size());
    const std::vector<int32_t> right = test::ChannelOf(out.output, 2, 1);
    // A value out of place would shift every frame after it.
    size_t wrong = 0;
    for (size_t i = 0; i < frames; ++i)
        wrong += right[i] != ramp[i];
    EXPECT_LE(wrong, c.changeSize ? 40u : 0u);
    EXPECT_TRUE(std::equal(right.end() - 4000, right.end(), ramp.end() - 4000));
    EXPECT_GT(out.clicks, 3);
}

INSTANTIATE_TEST_SUITE_P(Changes, StereoPairingTest,
    ::testing::Values(PairingCase {0, false, false}, PairingCase {1, false, false},
        PairingCase {0, true, false}, PairingCase {1, true, true}, PairingCase {0, false, true}));

// --- blocks -----------------------------------------------------------------------------------------

struct BlockCase {
    int channels;
    Settings settings;
};

class BlockSplitTest : public ImpulseFilterTest, public ::testing::WithParamInterface<BlockCase> { };

TEST_P(BlockSplitTest, OutputDoesNotDependOnBlockSize)
{
    const BlockCase& c = GetParam();
    const size_t frames = 15000;
    std::vector<int32_t> left = ClickyMono(frames, 21);
    // One stretch long enough for the long repairs.
    for (size_t i = 7000; i < 7040; ++i)
        left[i] = i % 2 ? 4000000 : -4000000;
    const std::vector<int32_t> input
        = c.channels == 1 ? left : test::Interleave(left, ClickyMono(frames, 22));

    const Outcome reference = Run(input, c.channels, c.settings);
    ASSERT_EQ(reference.output.size(), input.size());
    EXPECT_GT(reference.clicks, 5);
    // Whole input in one block, and odd numbers of frames (1001 and 131 frames for stereo).
    for (const int block : {static_cast<int>(input.size()), 1001 * c.channels, 131 * c.channels}) {
        DriveOptions options;
        options.blockValues = {block};
        const Outcome out = Run(input, c.channels, c.settings, options);
        EXPECT_EQ(out.clicks, reference.clicks) << block;
        EXPECT_EQ(out.output, reference.output) << block;
    }
}

Settings BlockSettings(int32_t type, int32_t precision)
{
    Settings s;
    s.type = type;
    s.precision = precision;
    s.threshold = 4000;
    return s;
}

INSTANTIATE_TEST_SUITE_P(Settings, BlockSplitTest,
    ::testing::Values(BlockCase {1, BlockSettings(0, 0)}, BlockCase {1, BlockSettings(1, 1)},
        BlockCase {1, BlockSettings(2, 0)}, BlockCase {2, BlockSettings(0, 1)},
        BlockCase {2, BlockSettings(1, 0)}, BlockCase {2, BlockSettings(2, 1)}));

// --- status, failure, presets ---------------------------------------------------------------------

TEST_F(ImpulseFilterTest, ReportsClicksWhileRunning)
{
    std::vector<int32_t> input(30000, 0);
    input[1000] = kFull;
    input[25000] = kFull;
    RunStatus status;
    CImpulseFilter filter({.status = &status});
    filter.SetParams(ParamsOf({}));
    std::vector<int64_t> seen;
    DriveOptions options;
    options.beforeBlock = [&](int block, CAudioFilter&) {
        if (block > 0)
            seen.push_back(status.clicks);
    };
    test::DriveValues(filter, test::PcmFormat(1, kRate), input, dir_, options);
    // seen[k] is the count before block k + 1; the second spike is in block 6.
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen[0], 1);
    EXPECT_EQ(seen[5], 1);
    EXPECT_EQ(seen[6], 2);
    EXPECT_EQ(status.clicks, 2);
}

TEST_F(ImpulseFilterTest, StopsWhenTheDestinationRefuses)
{
    for (const int channels : {1, 2}) {
        CImpulseFilter filter;
        filter.SetParams(ParamsOf({}));
        DriveOptions refusing;
        refusing.writeDestination = false; // never opened: every PutSample fails
        const test::DriveResult run = test::DriveValues(
            filter, test::PcmFormat(channels, kRate), std::vector<int32_t>(8192, 1000), dir_, refusing);
        EXPECT_TRUE(run.refused) << channels;
        EXPECT_EQ(run.blocks, 1) << channels;
    }
}

TEST_F(ImpulseFilterTest, PresetsHoldTheDialogOrder)
{
    CPrivateProfile presets(dir_.Path() / "presets.ini");
    CImpulseFilter filter({.presets = &presets});
    filter.SetParams({4000, 9, 2, 5, 33, 1, 7, 7, 7, 7, 7});
    ASSERT_EQ(filter.SavePreset("Mine"), 1);
    EXPECT_EQ(presets.ReadString("ImpulseSet", "Mine"), "4000,9,33,2,1,0,0,0,0,0,0");

    ASSERT_TRUE(presets.WriteString("ImpulseSet", "Other", "100,3,50,1,0,9,9,9,9,9,9"));
    ASSERT_EQ(filter.LoadPreset("Other"), 0);
    const FilterParams p = filter.GetParams();
    EXPECT_EQ(p[0], 100); // threshold
    EXPECT_EQ(p[1], 3); // size
    EXPECT_EQ(p[4], 50); // tracking
    EXPECT_EQ(p[2], 1); // record type
    EXPECT_EQ(p[5], 0); // precision
    EXPECT_EQ(p[3], 0); // unused, cleared
    EXPECT_EQ(filter.LoadPreset("Missing"), 1);
}

} // namespace
} // namespace faceton
