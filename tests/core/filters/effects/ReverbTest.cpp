#include <gtest/gtest.h>

#include <cmath>

#include "core/filters/effects/CReverbFilter.h"
#include "core/platform/PrivateProfile.h"
#include "support/FilterDriver.h"

namespace faceton::test {
namespace {

enum Room { Klein = 0, Mittel = 1, Gross = 2, SehrGross = 3 };
enum Reflections { Hell = 0, Warm = 1, Dunkel = 2 };

FilterParams ReverbParams(
    int32_t mix, int32_t room = Klein, int32_t reflections = Hell, int32_t decay = 55, int32_t early = 50)
{
    return FilterParams {mix, decay, room, reflections, early};
}

std::vector<int32_t> Reverberate(
    const FilterParams& p, const WaveFormat& format, const std::vector<int32_t>& in, const TempDir& dir)
{
    CReverbFilter reverb;
    reverb.SetParams(p);
    return FilterValues(reverb, format, in, dir);
}

std::vector<int32_t> SpikeInSilence(int frames, int channels, int32_t height = 4000000)
{
    std::vector<int32_t> values(static_cast<size_t>(frames) * channels, 0);
    for (int c = 0; c < channels; ++c)
        values[c] = height;
    return values;
}

TEST(ReverbLengths, LargestPrimeAtMost)
{
    const std::pair<int32_t, int32_t> cases[] = {{-5, -5}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {9, 7},
        {10, 7}, {877, 877}, {1102, 1097}, {8191, 8191}, {8820, 8819}, {32768, 32749}};
    for (auto [n, prime] : cases)
        EXPECT_EQ(CReverbFilter::LargestPrimeAtMost(n), prime) << n;
}

TEST(ReverbLengths, PrimesAt44100ForTheSmallestAndLargestRoom)
{
    struct Case {
        int32_t room;
        std::array<int32_t, 7> sections;
        std::array<int32_t, 5> early;
    };
    const Case cases[] = {
        {Klein, {1097, 877, 701, 557, 443, 353, 281}, {919, 733, 577, 461, 367}},
        // 0.2 x 44100 = 8820 would give 8819: the first section is capped at 8191, and this room
        // shrinks by 0.7 from one section to the next.
        {SehrGross, {8191, 5717, 4001, 2797, 1951, 1361, 947}, {2027, 1409, 983, 683, 467}},
        {7, {8191, 5717, 4001, 2797, 1951, 1361, 947}, {2027, 1409, 983, 683, 467}},
    };
    for (const Case& c : cases) {
        const ReverbLengths lengths = CReverbFilter::ComputeLengths(44100, c.room);
        EXPECT_EQ(lengths.sections, c.sections) << "room " << c.room;
        EXPECT_EQ(lengths.early, c.early) << "room " << c.room;
    }
}

TEST(ReverbLengths, LookBackIsATenthOfASecondWithinTheHistory)
{
    struct Case {
        uint32_t rate;
        int32_t lookBack;
    };
    for (const Case& c : {Case {44100, 4410}, Case {48000, 4800}, Case {8000, 800}, Case {1000000, 32768}}) {
        CWaveFile source, destination;
        source.SetFormat(PcmFormat(2, c.rate, 16));
        CReverbFilter reverb;
        reverb.Prepare(source, destination);
        EXPECT_EQ(reverb.GetLookBack(), c.lookBack) << c.rate;
        // The early taps never reach past the look-back.
        EXPECT_LE(CReverbFilter::ComputeLengths(c.rate, SehrGross).early[0], c.lookBack) << c.rate;
    }
}

TEST(ReverbProcess, MixZeroGivesTheDrySignalPlusAHundredthTruncated)
{
    for (int channels : {1, 2}) {
        TempDir dir;
        const auto in = Noise(6000, channels, 8000000);
        const auto out
            = Reverberate(ReverbParams(0, SehrGross, Dunkel), PcmFormat(channels, 44100, 24), in, dir);
        ASSERT_EQ(out.size(), in.size());
        size_t wrong = 0;
        for (size_t i = 0; i < in.size(); ++i)
            wrong += out[i] != (in[i] < 0 ? in[i] + 1 : in[i]);
        EXPECT_EQ(wrong, 0u) << channels << " channels";
    }
}

TEST(ReverbProcess, MixHundredHasNoDirectSoundOnlyTheReverberation)
{
    for (int channels : {1, 2}) {
        TempDir dir;
        const int32_t spike = 4000000;
        const auto in = SpikeInSilence(20000, channels, spike);
        const auto out = Reverberate(ReverbParams(100), PcmFormat(channels, 44100, 24), in, dir);
        ASSERT_EQ(out.size(), in.size());
        for (int c = 0; c < channels; ++c) {
            // The spike itself comes through only as the sections' small immediate share.
            EXPECT_LT(std::abs(out[c]), spike / 10) << channels << " channels";
            // ... and rings on well after it.
            EXPECT_GT(Rms(out, channels, c, 1000), 1000) << channels << " channels";
        }
    }
}

TEST(ReverbProcess, EarlyReflectionsAreDampedTapsOfTheSourceHistory)
{
    // With a decay of 1 % the sections are nearly pure delays, and nothing of them arrives before
    // C3 + ... + C7 = 2335 frames ("klein"). Until then the output is the early taps alone: the
    // spike comes back at E5 ... E1 with the levels e0 ... e4, each time as the 5 kHz low-pass's
    // impulse response, because the damped value is written back into the source history at E5
    // and the longer taps read it from there.
    TempDir dir;
    const double spike = 4000000;
    const auto out = Reverberate(ReverbParams(100, Klein, Hell, 1, 60), PcmFormat(1, 44100, 24),
        SpikeInSilence(3000, 1, 4000000), dir);
    const double c = 1 / std::tan(5000 * 3.1415926535898 / 44100);
    const double a0 = 1 / (c + 1), b1 = (1 - c) / (c + 1);
    const double damped[2] = {a0, a0 * (1 - b1)}; // first two values of the low-pass's response
    const int32_t taps[5] = {367, 461, 577, 733, 919}; // E5 ... E1
    double level = 0.5; // e0 = 60 / 120
    for (int32_t tap : taps) {
        for (int n = 0; n < 2; ++n)
            EXPECT_NEAR(out[tap + n], level * damped[n] * spike, 0.002 * spike)
                << "tap " << tap << " + " << n;
        level *= 0.93;
    }
    for (int32_t k = 0; k < 367; ++k)
        ASSERT_LT(std::abs(out[k]), 10) << k;
}

TEST(ReverbProcess, DampingTakesTheHighsOutOfTheWetPath)
{
    // A tone near Nyquist: "hell" leaves the wet path undamped, "warm" low-passes its input at
    // 5 kHz, "dunkel" also its tail at 2.5 kHz.
    TempDir dir;
    const auto format = PcmFormat(1, 44100, 24);
    const auto in = Sine(22050, 1, 18000, 44100, 2000000);
    double previous = 1e300;
    for (int32_t reflections : {Hell, Warm, Dunkel}) {
        const double level
            = Rms(Reverberate(ReverbParams(100, Mittel, reflections), format, in, dir), 1, 0, 4410);
        EXPECT_LT(level, previous * 0.7) << "reflections " << reflections;
        previous = level;
    }
}

TEST(ReverbProcess, StereoUsesDifferentChainsForLeftAndRight)
{
    TempDir dir;
    const auto in = SpikeInSilence(10000, 2);
    const auto out = Reverberate(ReverbParams(100, Gross), PcmFormat(2, 44100, 24), in, dir);
    // The early reflections are common to both sides; the tails are not.
    size_t sounding = 0, differ = 0;
    for (size_t i = 0; i + 1 < out.size(); i += 2) {
        sounding += out[i] != 0 || out[i + 1] != 0;
        differ += out[i] != out[i + 1];
    }
    EXPECT_GT(sounding, 100u);
    EXPECT_GT(differ, sounding / 2);
}

TEST(ReverbProcess, BypassCopiesTheInput)
{
    TempDir dir;
    const auto in = Noise(9000, 2, 8000000);
    CReverbFilter reverb;
    reverb.SetParams(ReverbParams(100, SehrGross, Dunkel));
    reverb.SetBypass(1);
    EXPECT_EQ(FilterValues(reverb, PcmFormat(2, 44100, 24), in, dir), in);
}

TEST(ReverbProcess, OddSampleRatesRunWithinTheirBuffers)
{
    // Rates far outside audio use would give lines or taps beyond what the source holds.
    for (uint32_t rate : {5u, 100u, 1000000u}) {
        TempDir dir;
        const auto in = Noise(3000, 2, 1000000);
        const auto out = Reverberate(ReverbParams(50, SehrGross, Dunkel), PcmFormat(2, rate, 24), in, dir);
        EXPECT_EQ(out.size(), in.size()) << rate;
    }
}

TEST(ReverbParams, PresetLoadsTheFiveParameters)
{
    TempDir dir;
    CPrivateProfile presets(dir.Path() / "KavixmoPresets.INI");
    ASSERT_TRUE(presets.WriteString("ReverbSetSet", "Hall", "80,70,3,2,40,9,9,9,9,9,9"));
    FilterEnvironment env;
    env.presets = &presets;
    CReverbFilter reverb(env);
    ASSERT_EQ(reverb.LoadPreset("Hall"), 0);
    EXPECT_EQ(reverb.GetParams(), (FilterParams {80, 70, 3, 2, 40}));
}

} // namespace
} // namespace faceton::test
