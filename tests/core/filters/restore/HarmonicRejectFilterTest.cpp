/*
 * Checks the removal of mains hum, where a band-pass lowers the fundamental and reduced spectrum
 * bands lower its harmonics. The design tests call the filter's static functions and compare
 * numbers. The signal tests drive whole sample ranges through a filter, mostly by way of Run, and
 * compare the result with the input value by value or by the amplitude of one tone. Tone
 * measurements stay clear of both ends of the range, because the band-pass needs time to settle
 * and the last values held are written unfiltered.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/filters/restore/CHarmonicRejectFilter.h"
#include "support/FilterDriver.h"

namespace faceton {
namespace {

using test::DriveOptions;

constexpr uint32_t kRate = 44100;
// Gain tables have kHalf + 1 entries, for the bands from 0 Hz up to and including half the sample
// rate.
constexpr int kHalf = CHarmonicRejectFilter::kHalf;

// Settings by name, so that a test changes only what it is about. The defaults treat 50 Hz and, of
// the harmonics, only the third.
struct Hum {
    int32_t frequency = 500; // tenths of Hz
    // In dB as a positive number; 0 leaves the level as it is.
    int32_t attenuation = 50;
    // Highest harmonic number treated, not a count: 8 with even = 0 treats 3, 5 and 7.
    int32_t harmonics = 3;
    // Chooses between the two sets: 0 takes the odd harmonics from 3 on, 1 the even ones from 2
    // on, never both.
    int32_t even = 0;
    // 1 outputs the part taken away instead of the cleaned signal.
    int32_t residue = 0;
};

// The filter takes its parameters by position. All of them are int32_t, so a swapped pair would
// still compile and only show as wrong results.
FilterParams ParamsOf(const Hum& h)
{
    return {h.frequency, h.attenuation, h.harmonics, h.even, h.residue};
}

// For amplitudes, hence the factor 20: a ratio of 0.5 gives about -6 dB and 0.01 gives -40 dB.
double Db(double ratio)
{
    return 20 * std::log10(ratio);
}

class HarmonicRejectTest : public ::testing::Test {
protected:
    // Creates a new filter for each call, so no state passes from one run to the next and two
    // results can be compared directly.
    std::vector<int32_t> Run(const std::vector<int32_t>& input, int channels, const Hum& hum,
        const DriveOptions& options = {}, int32_t bypass = 0, uint32_t rate = kRate)
    {
        CHarmonicRejectFilter filter;
        filter.SetParams(ParamsOf(hum));
        filter.SetBypass(bypass);
        test::DriveResult result
            = test::DriveValues(filter, test::PcmFormat(channels, rate), input, dir_, options);
        // EXPECT, since the ASSERT macros return without a value and cannot be used in a function
        // that returns one. Callers that index the output check its size first.
        EXPECT_EQ(result.prepared, 1);
        EXPECT_EQ(result.error, "");
        // A member of a local object is not moved implicitly on return; without std::move the
        // samples would be copied.
        return std::move(result.output);
    }

    test::TempDir dir_;
};

// --- design -------------------------------------------------------------------------------------

TEST(HarmonicRejectDesign, BandPassAroundFiftyHertz)
{
    // The edges lie symmetrically in ratio around the centre: 48.297 * 51.763 is about 50 squared,
    // and 51.763 / 48.297 is about 1.0718, a tenth of an octave. q is the centre over the width,
    // 50 / 3.466.
    const HumBandPass bp = CHarmonicRejectFilter::DesignBandPass(50, 44100);
    EXPECT_TRUE(bp.active);
    EXPECT_NEAR(bp.lower, 48.297, 0.001);
    EXPECT_NEAR(bp.upper, 51.763, 0.001);
    EXPECT_NEAR(bp.q, 14.424, 0.001);
}

TEST(HarmonicRejectDesign, BandPassThatDoesNotFitLeavesTheFundamental)
{
    // At 8 kHz the band around 5 kHz lies above half the sample rate.
    EXPECT_FALSE(CHarmonicRejectFilter::DesignBandPass(5000, 8000).active);
    EXPECT_FALSE(CHarmonicRejectFilter::DesignBandPass(0, 44100).active);
    // Just fits: the upper edge is about 3800 * 1.035 = 3934 Hz, below the limit of 4000 Hz.
    EXPECT_TRUE(CHarmonicRejectFilter::DesignBandPass(3800, 8000).active);
}

// One call of BuildBandGains. Here f0 is in Hz, not in tenths, and highest is inclusive.
struct BandCase {
    double f0;
    int32_t highest;
    bool even;
    std::vector<int> centres; // band of each harmonic treated, at 44.1 kHz
};

class BandGainsTest : public ::testing::TestWithParam<BandCase> { };

TEST_P(BandGainsTest, LowerThreeBandsPerHarmonic)
{
    const BandCase& c = GetParam();
    const double g = 0.01;
    // Starts at -1, which is no valid gain, so a band that BuildBandGains fails to write shows up
    // in the comparison.
    std::vector<double> gains(kHalf + 1, -1);
    CHarmonicRejectFilter::BuildBandGains(c.f0, g, c.highest, c.even, 44100, gains);
    std::vector<double> expected(kHalf + 1, 1.0);
    for (const int b : c.centres) {
        // With g = 0.01 the neighbours get 0.505, halfway between the treated centre and the
        // untouched bands. The centres listed are at least 9 apart, so no triple overwrites
        // another.
        expected[b - 1] = expected[b + 1] = (g + 1) / 2;
        expected[b] = g;
    }
    EXPECT_EQ(gains, expected);
}

INSTANTIATE_TEST_SUITE_P(At44100, BandGainsTest,
    ::testing::Values(BandCase {50, 7, false, {13, 23, 32}}, // 150, 250, 350 Hz in bands of 10.77 Hz
        BandCase {50, 8, true, {9, 18, 27, 37}}, BandCase {50, 2, false, {}}, BandCase {50, 1, true, {}},
        // Harmonics at or above half the sample rate are left alone.
        BandCase {5000, 500, false, {1393}}, BandCase {5000, 500, true, {928, 1857}},
        BandCase {4410, 500, false, {1228}}, BandCase {0, 500, false, {}}));

// --- signals ----------------------------------------------------------------------------------

TEST_F(HarmonicRejectTest, SilenceGivesSilenceOfTheSameLength)
{
    for (const int channels : {1, 2}) {
        const std::vector<int32_t> silence(channels * 10000, 0);
        EXPECT_EQ(Run(silence, channels, {}), silence) << channels;
    }
}

// The input holds a 50 Hz tone that the default settings would lower, so exact equality also shows
// that neither the filtering nor the window loss at the end touches bypassed samples.
TEST_F(HarmonicRejectTest, BypassGivesTheInputBack)
{
    // Lengths below one half frame, between one and two, and over several frames.
    for (const size_t frames : {size_t {700}, size_t {3000}, size_t {20011}}) {
        std::vector<int32_t> mono = test::Sine(frames, 1, 50, kRate, 3000000);
        test::AddInto(mono, test::Noise(frames, 1, 500000, 7));
        const std::vector<int32_t> stereo = test::Interleave(mono, test::Noise(frames, 1, 2000000, 8));
        EXPECT_EQ(Run(mono, 1, {}, {}, 1), mono) << frames;
        EXPECT_EQ(Run(stereo, 2, {}, {}, 1), stereo) << frames;
    }
}

TEST_F(HarmonicRejectTest, NoAttenuationKeepsTheSignalUpToTheUnfilteredTail)
{
    const size_t frames = 3 * kHalf + 1234;
    std::vector<int32_t> input = test::Noise(frames, 1, 4000000, 3);
    Hum hum;
    hum.attenuation = 0;
    // 500 * 50 Hz is beyond half the sample rate, so treated bands are spread over the whole
    // spectrum. At 0 dB their gain is 1, and so is (1 + 1) / 2 for the neighbours, which leaves
    // only rounding.
    hum.harmonics = 500;
    const std::vector<int32_t> out = Run(input, 1, hum);
    ASSERT_EQ(out.size(), input.size());
    // The values still held at the end (the last frame and a half) are written without filtering,
    // lowered by w / (w + 0.01) of their window position: by at most 11 %.
    const size_t tail = frames - (kHalf + 1234);
    for (size_t i = 0; i < frames; ++i) {
        if (i < tail)
            EXPECT_LE(std::abs(out[i] - input[i]), 1) << i;
        else
            EXPECT_LE(std::abs(out[i] - input[i]), std::abs(input[i]) * 0.11 + 1) << i;
    }
}

TEST_F(HarmonicRejectTest, FundamentalIsLoweredByTheAttenuation)
{
    const size_t frames = 3 * kRate;
    const std::vector<int32_t> tone = test::Sine(frames, 1, 50, kRate, 4000000);
    for (const int32_t db : {6, 20, 40}) {
        Hum hum;
        hum.attenuation = db;
        for (const int channels : {1, 2}) {
            const std::vector<int32_t> input = channels == 1 ? tone : test::Interleave(tone, tone);
            // Takes the last channel, so the stereo run checks the right one.
            const std::vector<int32_t> out
                = test::ChannelOf(Run(input, channels, hum), channels, channels - 1);
            // One second in the middle, after the band-pass has settled: whole periods.
            const double before = test::ToneAmplitude(tone, kRate, kRate, 50, kRate);
            const double after = test::ToneAmplitude(out, kRate, kRate, 50, kRate);
            EXPECT_NEAR(Db(after / before), -db, 0.5) << db << " dB, channels " << channels;
        }
    }
}

TEST_F(HarmonicRejectTest, ChosenHarmonicsAreLoweredAndOthersKept)
{
    const size_t frames = 3 * kRate;
    const std::vector<int32_t> input
        = test::Rounded(test::MainsHum(frames, 1, kRate, {.highest = 10, .amplitude = 400000, .phase = 0.3}));
    for (const int32_t even : {0, 1}) {
        Hum hum;
        hum.attenuation = 40;
        hum.harmonics = 8;
        hum.even = even;
        const std::vector<int32_t> out = Run(input, 1, hum);
        for (int i = 2; i <= 10; ++i) {
            const double change = Db(test::ToneAmplitude(out, kRate, kRate, 50.0 * i, kRate)
                / test::ToneAmplitude(input, kRate, kRate, 50.0 * i, kRate));
            // With even = 0 this is 3, 5 and 7, with even = 1 it is 2, 4, 6 and 8. Harmonics 9 and
            // 10 lie above the highest one chosen and must stay in both cases.
            const bool treated = i <= 8 && i % 2 == (even ? 0 : 1);
            // Three bands per harmonic reach about 10 dB, whatever the attenuation asked for.
            if (treated)
                EXPECT_LT(change, -8) << "harmonic " << i << " even " << even;
            else
                EXPECT_NEAR(change, 0, 0.5) << "harmonic " << i << " even " << even;
        }
    }
}

TEST_F(HarmonicRejectTest, ResidueIsWhatTheCleanedSignalLacks)
{
    const size_t frames = 2 * kRate + 777;
    std::vector<int32_t> mono = test::Noise(frames, 1, 1000000, 11);
    test::AddInto(mono, test::Sine(frames, 1, 50, kRate, 2000000));
    test::AddInto(mono, test::Sine(frames, 1, 150, kRate, 1000000));
    // The second channel carries a different signal, so mixing up the channels would break the sum
    // below.
    const std::vector<int32_t> input = test::Interleave(mono, test::Sine(frames, 1, 60, kRate, 1000000));
    Hum hum;
    hum.attenuation = 30;
    const std::vector<int32_t> cleaned = Run(input, 2, hum);
    hum.residue = 1;
    const std::vector<int32_t> residue = Run(input, 2, hum);
    ASSERT_EQ(cleaned.size(), input.size());
    ASSERT_EQ(residue.size(), input.size());
    // Every value, the unfiltered tail included; each side was truncated on its own.
    for (size_t i = 0; i < input.size(); ++i)
        EXPECT_LE(std::abs(cleaned[i] + residue[i] - input[i]), 1) << i;
}

TEST_F(HarmonicRejectTest, ResidueAtFullAttenuationIsTheHum)
{
    const size_t frames = 3 * kRate;
    const std::vector<int32_t> music = test::Noise(frames, 1, 1500000, 12);
    std::vector<int32_t> hum = test::Sine(frames, 1, 50, kRate, 2000000);
    std::vector<int32_t> input = music;
    test::AddInto(input, hum);
    Hum settings;
    settings.attenuation = 100;
    settings.residue = 1;
    const std::vector<int32_t> residue = Run(input, 1, settings);
    // Over the settled middle second: the residue carries the hum, and of the rest only a narrow
    // band of the noise around 50 Hz.
    double humEnergy = 0, error = 0;
    for (size_t i = kRate; i < 2 * kRate; ++i) {
        humEnergy += std::pow(hum[i], 2.0);
        // Compares sample by sample, so timing counts as well as level: a delay of about 31 frames
        // would by itself use up the 5 % allowed below.
        error += std::pow(static_cast<double>(residue[i]) - hum[i], 2);
    }
    EXPECT_LT(error / humEnergy, 0.05);
    EXPECT_NEAR(test::ToneAmplitude(residue, kRate, kRate, 50, kRate), 2000000, 40000);
}

TEST_F(HarmonicRejectTest, NewParametersApplyFromTheNextBlock)
{
    const size_t frames = 4 * kRate;
    const std::vector<int32_t> tone = test::Sine(frames, 1, 60, kRate, 3000000);
    DriveOptions options;
    // The windows measured, 0.5 to 1.5 s and 2.5 to 3.5 s, lie on either side of the switch and
    // leave the new band-pass almost half a second to settle.
    const int switchBlock = 22; // at 90112 values, about 2 s
    options.beforeBlock = [&](int block, CAudioFilter& filter) {
        if (block == switchBlock) {
            Hum hum;
            hum.frequency = 600;
            hum.attenuation = 30;
            filter.SetParams(ParamsOf(hum));
        }
    };
    Hum hum;
    hum.attenuation = 30;
    const std::vector<int32_t> out = Run(tone, 1, hum, options);
    // The tone has constant amplitude, so this one measurement serves as reference for both
    // windows.
    const double before = test::ToneAmplitude(tone, kRate / 2, kRate, 60, kRate);
    // The 50 Hz band-pass reaches 60 Hz only a little; after the switch 60 Hz is the fundamental.
    EXPECT_GT(test::ToneAmplitude(out, kRate / 2, kRate, 60, kRate), 0.7 * before);
    EXPECT_NEAR(Db(test::ToneAmplitude(out, 3 * kRate - kRate / 2, kRate, 60, kRate) / before), -30, 1);
}

TEST_F(HarmonicRejectTest, OutputDoesNotDependOnBlockSize)
{
    const size_t frames = 5 * kHalf + 999;
    std::vector<int32_t> left = test::Noise(frames, 1, 1000000, 31);
    test::AddInto(left, test::Sine(frames, 1, 50, kRate, 2000000));
    const std::vector<int32_t> stereo = test::Interleave(left, test::Sine(frames, 1, 150, kRate, 2000000));
    Hum hum;
    hum.harmonics = 9;
    for (const int channels : {1, 2}) {
        const std::vector<int32_t>& input = channels == 1 ? left : stereo;
        const std::vector<int32_t> reference = Run(input, channels, hum);
        ASSERT_EQ(reference.size(), input.size());
        // Sizes are multiples of the channel count, so a block never splits a stereo frame. The
        // results must be identical, without tolerance: block limits may not shift or change the
        // filter's own frames.
        for (const int block : {static_cast<int>(input.size()), 3001 * channels, 131 * channels}) {
            DriveOptions options;
            options.blockValues = {block};
            EXPECT_EQ(Run(input, channels, hum, options), reference)
                << channels << " channels, block " << block;
        }
    }
}

TEST_F(HarmonicRejectTest, ShortRangeKeepsItsLength)
{
    for (const size_t frames :
        {size_t {1}, size_t {500}, size_t {kHalf - 1}, size_t {kHalf}, size_t {kHalf + 1}}) {
        // Twice as many mono values, read as interleaved stereo: this gives the wanted number of
        // frames with different noise on each side.
        const std::vector<int32_t> input = test::Noise(2 * frames, 1, 3000000, 5);
        const std::vector<int32_t> out = Run(input, 2, {});
        ASSERT_EQ(out.size(), input.size()) << frames;
        // Nothing is filtered: each value only lowered by its window factor.
        for (size_t i = 0; i < input.size(); ++i)
            EXPECT_LE(std::abs(out[i] - input[i]), std::abs(input[i]) * 0.11 + 1) << frames << " at " << i;
    }
}

TEST_F(HarmonicRejectTest, StopsWhenTheDestinationRefuses)
{
    CHarmonicRejectFilter filter;
    filter.SetParams(ParamsOf({}));
    DriveOptions refusing;
    refusing.writeDestination = false; // never opened: every PutSample fails
    // Calls DriveValues directly, because Run returns only the samples and not the refused flag.
    const test::DriveResult run = test::DriveValues(
        filter, test::PcmFormat(1, kRate), test::Noise(4 * kHalf, 1, 1000, 1), dir_, refusing);
    ASSERT_EQ(run.prepared, 1);
    EXPECT_TRUE(run.refused);
}

} // namespace
} // namespace faceton
