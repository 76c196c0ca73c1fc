/*
 * Checks a mains hum filter by adding hum of known frequency to known material and comparing what
 * comes out with the material before the hum went in. A parameter set goes through ParamsOf into a
 * fresh filter, Run drives the whole signal through it, and the result is judged by the ratio of
 * error after to error before, or by exact equality where nothing may change. Since Run builds a
 * new filter per call, the runs within a test share no filter state. The tests for refused writes
 * and for presets handle the filter directly, because they need results that Run does not return.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/filters/restore/CDehumFilter.h"
#include "core/platform/PrivateProfile.h"
#include "support/FilterDriver.h"

namespace faceton {
namespace {

using test::DriveOptions;

constexpr uint32_t kRate = 44100;
// Samples are integers on a 24-bit scale, 2^23 = 8388608, so a line at -30 dBFS has an amplitude
// of about 265271.
constexpr double kFullScale = 8388608;
// -30 dBFS, the level of each hum line below.
const double kLineAmplitude = kFullScale * std::pow(10.0, -30 / 20.0);

// Settings in readable form, so that a test names just the ones it changes. The frequency is in
// hundredths of a hertz: 5000 is 50 Hz and 6010 is 60.1 Hz. Tracking is an on/off value held to 0
// or 1.
struct Dehum {
    int32_t frequency = 5000;
    int32_t harmonics = 20;
    int32_t bandwidth = 10;
    int32_t tracking = 1;
};

// The filter tells its parameters apart by position alone, so this order must match the order in
// which presets store them.
FilterParams ParamsOf(const Dehum& d)
{
    return {d.frequency, d.harmonics, d.bandwidth, d.tracking};
}

// For amplitude or RMS ratios, hence the factor 20: a ratio of 0.0316 gives -30. A ratio of zero
// gives minus infinity, which still passes the "less than" checks below.
double Db(double ratio)
{
    return 20 * std::log10(ratio);
}

// Mains hum whose fundamental moves linearly from 'from' to 'to' Hz over the signal, with the
// harmonics 1 ... highest at -30 dBFS each; line n starts at phase n * phase.
std::vector<double> DriftingHum(
    size_t frames, int channels, double from, double to, int highest, double rate, double phase = 1.0)
{
    return test::MainsHum(frames, channels, rate,
        {.from = from, .to = to, .highest = highest, .amplitude = kLineAmplitude, .phase = phase});
}

// RMS of a - b over the values [from, to).
double ErrorRms(const std::vector<int32_t>& a, const std::vector<int32_t>& b, size_t from = 0, size_t to = 0)
{
    // Zero stands for the end of a. Positions count values, not frames, so a stereo caller would
    // have to multiply by two. An empty range divides zero by zero and yields NaN, which fails any
    // comparison, and b must reach at least as far as a, which is why callers check the sizes
    // first.
    to = to ? to : a.size();
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    return std::sqrt(sum / double(to - from));
}

// Holds the directory that the driven runs and the preset file use, and the one routine that takes
// a signal through the filter.
class DehumTest : public ::testing::Test {
protected:
    // Settings are in place before the first block; a test that wants a change midway passes a
    // beforeBlock callback in the options. The checks inside are EXPECT and not ASSERT because an
    // ASSERT cannot be used in a function that returns a value, so a failed run still returns
    // whatever output it has.
    std::vector<int32_t> Run(const std::vector<int32_t>& input, int channels, const Dehum& d = {},
        const DriveOptions& options = {}, int32_t bypass = 0, int32_t residue = 0, uint32_t rate = kRate,
        double* estimate = nullptr)
    {
        CDehumFilter filter;
        filter.SetParams(ParamsOf(d));
        filter.SetBypass(bypass);
        filter.SetKeepResidue(residue);
        test::DriveResult result
            = test::DriveValues(filter, test::PcmFormat(channels, rate), input, dir_, options);
        EXPECT_EQ(result.prepared, 1);
        EXPECT_EQ(result.error, "");
        // The estimate has to be read here, after the last block and before the local filter is
        // destroyed.
        if (estimate)
            *estimate = filter.EstimatedFrequency();
        // The output is a member of a local and not a local itself, so without the explicit move
        // it would be copied.
        return std::move(result.output);
    }

    test::TempDir dir_;
};

// The hum moves 0.1 Hz in eight seconds; a 440 Hz tone lies 10 Hz from its ninth harmonic.
TEST_F(DehumTest, DriftingHumUnderAToneIsRemovedAndTheToneKept)
{
    // The hum has seven lines, up to about 350 Hz, but the default settings treat twenty
    // harmonics. The filter therefore also works near 450 Hz, and the tone at 440 Hz shows whether
    // it cuts too wide.
    const size_t frames = 8 * kRate;
    for (const int channels : {1, 2}) {
        const std::vector<int32_t> tone = test::Sine(frames, channels, 440, kRate, 0.25 * kFullScale);
        const std::vector<int32_t> input
            = test::WithHum(tone, DriftingHum(frames, channels, 49.95, 50.05, 7, kRate));
        const std::vector<int32_t> out = Run(input, channels);
        ASSERT_EQ(out.size(), tone.size());
        // The error against the clean tone counts both the hum left over and any harm to the tone.
        // The limit of -30 dB leaves about 3 % of the original error.
        const double left = Db(ErrorRms(out, tone) / ErrorRms(input, tone));
        RecordProperty("HumLeftDb" + std::to_string(channels), std::to_string(left));
        EXPECT_LT(left, -30) << channels << " channels";
        for (int ch = 0; ch < channels; ++ch) {
            const std::vector<int32_t> outChannel = test::ChannelOf(out, channels, ch);
            const std::vector<int32_t> toneChannel = test::ChannelOf(tone, channels, ch);
            // The tone's level is checked separately and per channel, since a small loss could
            // hide in the total error. A tolerance of 0.05 dB is about 0.6 % of the amplitude.
            EXPECT_NEAR(Db(test::ToneAmplitude(outChannel, 0, frames, 440, kRate)
                            / test::ToneAmplitude(toneChannel, 0, frames, 440, kRate)),
                0, 0.05)
                << channels << " channels, channel " << ch;
        }
    }
}

// The true fundamental lies up to 0.25 Hz from the nominal one (60.25 against 60), so an estimate
// that merely returned the setting would miss the 0.01 Hz tolerance in every case.
TEST_F(DehumTest, FundamentalIsFoundToAHundredthOfAHertz)
{
    struct Case {
        int32_t nominal;
        double actual;
    };
    const size_t frames = 6 * kRate;
    const std::vector<int32_t> noise = test::Noise(frames, 1, 300000, 3);
    for (const Case c : {Case {5000, 50.07}, Case {5000, 49.82}, Case {6000, 59.93}, Case {6000, 60.25}}) {
        double estimate = 0;
        Dehum d;
        d.frequency = c.nominal;
        // Start and end frequency are equal, so the hum is steady and there is a single right
        // answer. The filtered signal is dropped; this run is made for the estimate.
        Run(test::WithHum(noise, DriftingHum(frames, 1, c.actual, c.actual, 5, kRate)), 1, d, {}, 0, 0, kRate,
            &estimate);
        EXPECT_NEAR(estimate, c.actual, 0.01) << c.nominal;
    }
}

// A real recording: its hum lines go down to its own level there, and without hum it passes.
TEST_F(DehumTest, SpeechKeepsItsOwnLevelAtTheLinesAndPassesWithoutHum)
{
    WaveFormat format;
    const std::vector<int32_t> speech = test::SpeechRecording(2, format);
    ASSERT_FALSE(speech.empty());
    const double rate = format.samplesPerSec;
    const size_t n = speech.size();
    const std::vector<int32_t> cleaned = Run(test::WithHum(speech, DriftingHum(n, 1, 50, 50, 7, rate, 0.4)),
        1, {}, {}, 0, 0, format.samplesPerSec);
    ASSERT_EQ(cleaned.size(), n);
    // The speech has energy of its own at these frequencies, so the yardstick is its level there
    // and not silence. The check is one-sided: a line may end up below the speech's own level, but
    // not 3 dB (about 1.4 times) above it.
    for (int k = 1; k <= 7; ++k) {
        const double line = test::ToneAmplitude(cleaned, 0, n, 50.0 * k, rate);
        const double own = test::ToneAmplitude(speech, 0, n, 50.0 * k, rate);
        EXPECT_LT(Db(line / own), 3) << "line " << k;
    }
    const std::vector<int32_t> untouched = Run(speech, 1, {}, {}, 0, 0, format.samplesPerSec);
    ASSERT_EQ(untouched.size(), n);
    // At least 40 dB signal-to-noise ratio.
    EXPECT_LT(ErrorRms(untouched, speech), 0.01 * test::Rms(speech, 1, 0));
}

// Tones between the lines and noise, no hum: nothing is taken away.
TEST_F(DehumTest, MaterialWithoutHumIsLeftAlone)
{
    const size_t frames = 4 * kRate;
    std::vector<int32_t> input = test::Noise(frames, 2, 500000, 9);
    // The tones keep clear of the multiples of 50 Hz by different distances: 73 and 226 lie more
    // than 20 Hz away, 441 just 9 Hz below the ninth. 1234 is above the twentieth harmonic at 1000
    // Hz, the highest one the default settings treat.
    for (const double f : {73.0, 226.0, 441.0, 1234.0})
        test::AddInto(input, test::Sine(frames, 2, f, kRate, 1000000));
    const std::vector<int32_t> out = Run(input, 2);
    ASSERT_EQ(out.size(), input.size());
    // At least 60 dB signal-to-noise ratio.
    EXPECT_LT(ErrorRms(out, input), 0.001 * test::Rms(input, 2, 0));
}

// One period of 50 Hz is 44100 / 50 = 882 frames, so the lengths 881, 882 and 883 fall just short
// of, on and just past a full period. The others cover a single frame, a whole second and a length
// that is no multiple of either.
TEST_F(DehumTest, SameLengthForEveryLengthAndBypassGivesTheInputBack)
{
    for (const int channels : {1, 2})
        for (const size_t frames :
            {size_t {1}, size_t {881}, size_t {882}, size_t {883}, size_t {kRate}, size_t {3 * kRate + 17}}) {
            std::vector<int32_t> input = test::Noise(frames, channels, 200000, 4);
            test::AddInto(input, test::Sine(frames, channels, 50, kRate, kLineAmplitude));
            EXPECT_EQ(Run(input, channels).size(), input.size()) << channels << " channels, " << frames;
            EXPECT_EQ(Run(input, channels, {}, {}, 1), input) << channels << " channels, " << frames;
        }
}

TEST_F(DehumTest, OutputDoesNotDependOnBlockSize)
{
    // The odd 333 frames keep the length from being a whole number of seconds or of hum periods.
    const int frames = 3 * kRate + 333;
    std::vector<int32_t> left = test::Noise(frames, 1, 300000, 31);
    test::AddInto(left, test::Sine(frames, 1, 50.03, kRate, kLineAmplitude));
    test::AddInto(left, test::Sine(frames, 1, 150.09, kRate, kLineAmplitude));
    // All lines belong to one fundamental of 50.03 Hz: the left channel has the first and third
    // harmonic, the right has just the second, 2 * 50.03 = 100.06. The channels thus differ in
    // content but agree in frequency.
    const std::vector<int32_t> stereo
        = test::Interleave(left, test::Sine(frames, 1, 100.06, kRate, kLineAmplitude));
    for (const int channels : {1, 2}) {
        const std::vector<int32_t>& input = channels == 1 ? left : stereo;
        const std::vector<int32_t> reference = Run(input, channels);
        for (const std::vector<int>& blocks : test::Blockings(frames, channels)) {
            DriveOptions options;
            options.blockValues = blocks;
            // Equality is exact, so whatever the filter carries from one block to the next must
            // not depend on where the input was split.
            EXPECT_EQ(Run(input, channels, {}, options), reference)
                << channels << " channels, first block " << (blocks.empty() ? 0 : blocks[0]);
        }
    }
}

TEST_F(DehumTest, ResidueIsTheRemovedHum)
{
    const size_t frames = 4 * kRate;
    const std::vector<int32_t> tone = test::Sine(frames, 2, 440, kRate, 0.25 * kFullScale);
    const std::vector<double> hum = DriftingHum(frames, 2, 50.02, 50.02, 5, kRate);
    const std::vector<int32_t> input = test::WithHum(tone, hum);
    const std::vector<int32_t> cleaned = Run(input, 2);
    const std::vector<int32_t> residue = Run(input, 2, {}, {}, 0, 1);
    ASSERT_EQ(residue.size(), input.size());
    std::vector<int32_t> together(input.size());
    for (size_t i = 0; i < input.size(); ++i)
        together[i] = cleaned[i] + residue[i];
    // Cleaned signal and residue come from two separate runs and are each whole numbers, so their
    // sum may miss the input by a rounding step; an RMS of 1 allows for that.
    EXPECT_LE(ErrorRms(together, input), 1.0);
    // The sum alone would also hold if nothing had been removed, so the residue is compared with
    // the hum itself.
    EXPECT_LT(Db(ErrorRms(residue, test::Rounded(hum)) / ErrorRms(input, tone)), -30);
}

// Other rates and a 60 Hz grid; at 8 kHz only the lines below 3.6 kHz can be treated.
TEST_F(DehumTest, WorksAtEveryRate)
{
    for (const uint32_t rate : {8000u, 22050u, 48000u, 96000u}) {
        const size_t frames = 4 * rate;
        const std::vector<int32_t> tone = test::Sine(frames, 1, 1000, rate, 0.1 * kFullScale);
        const std::vector<int32_t> input
            = test::WithHum(tone, DriftingHum(frames, 1, 59.95, 59.95, 10, rate));
        // The hum sits at 59.95 Hz, slightly off the nominal 60, so the fundamental has to be
        // found at each rate and not just assumed.
        Dehum d;
        d.frequency = 6000;
        const std::vector<int32_t> out = Run(input, 1, d, {}, 0, 0, rate);
        ASSERT_EQ(out.size(), input.size()) << rate;
        EXPECT_LT(Db(ErrorRms(out, tone) / ErrorRms(input, tone)), -30) << rate;
    }
}

// A damaged header's rate must not size the held input: such a source passes unchanged.
TEST_F(DehumTest, ImplausibleRatePassesUnchanged)
{
    // One rate is far too low and one far too high; the high one exceeds the range of a signed
    // 32-bit integer.
    for (const uint32_t rate : {200u, 4000000000u}) {
        std::vector<int32_t> input = test::Noise(5000, 2, 200000, 4);
        test::AddInto(input, test::Sine(5000, 2, 50, rate, kLineAmplitude));
        EXPECT_EQ(Run(input, 2, {}, {}, 0, 0, rate), input) << rate;
    }
}

// A change during the run (the dialog's controls during a preview) keeps the stream whole and
// the new fundamental is found.
TEST_F(DehumTest, NewParametersDuringTheRunKeepTheLengthAndApply)
{
    const size_t frames = 8 * kRate;
    const std::vector<int32_t> tone = test::Sine(frames, 1, 440, kRate, 0.25 * kFullScale);
    const std::vector<int32_t> input = test::WithHum(tone, DriftingHum(frames, 1, 50, 50, 5, kRate));
    DriveOptions options;
    // At 4096 values per block, twenty blocks are 81920 frames, or about 1.9 seconds.
    options.blockValues = {4096};
    options.beforeBlock = [](int block, CAudioFilter& filter) {
        if (block == 20) // about two seconds in
            filter.SetParams(ParamsOf({5000, 12, 8, 1}));
    };
    // The run starts on a 60 Hz grid while the hum is at 50 Hz, so good removal later on can come
    // only from the new parameters.
    Dehum wrong;
    wrong.frequency = 6000;
    const std::vector<int32_t> out = Run(input, 1, wrong, options);
    ASSERT_EQ(out.size(), input.size());
    // Measuring from five seconds on leaves about three seconds after the change for the filter to
    // settle; the earlier part still holds hum and would spoil the figure.
    const size_t late = 5 * kRate;
    EXPECT_LT(Db(ErrorRms(out, tone, late, frames) / ErrorRms(input, tone, late, frames)), -30);
}

// Run passes on neither the refusal nor the error, so the driver is called directly. Preparing
// must succeed first, which shows that the stop comes from the failed write.
TEST_F(DehumTest, StopsWhenTheDestinationRefuses)
{
    CDehumFilter filter;
    DriveOptions refusing;
    refusing.writeDestination = false;
    const test::DriveResult run = test::DriveValues(
        filter, test::PcmFormat(1, kRate), test::Noise(4 * kRate, 1, 1000, 1), dir_, refusing);
    ASSERT_EQ(run.prepared, 1);
    EXPECT_TRUE(run.refused);
}

TEST_F(DehumTest, PresetsHoldTheFourValuesWithinTheirRanges)
{
    test::ExpectConsistentParamTable(CDehumFilter::Params());
    CPrivateProfile presets(dir_.Path() / "KavixmoPresets.INI");
    FilterEnvironment env;
    // The filters keep using this profile through a plain pointer, so it is declared before them
    // and outlives them.
    env.presets = &presets;
    CDehumFilter saver(env);
    // All four values differ from the defaults in Dehum, and a second filter does the loading, so
    // a match there means that the values went through the file.
    saver.SetParams(ParamsOf({6010, 33, 5, 0}));
    ASSERT_EQ(saver.SavePreset("Tape"), 1);
    EXPECT_EQ(presets.ReadString("DehumSet", "Tape"), "6010,33,5,0,0,0,0,0,0,0,0");
    CDehumFilter loader(env);
    ASSERT_EQ(loader.LoadPreset("Tape"), 0);
    EXPECT_EQ(loader.GetParams(), ParamsOf({6010, 33, 5, 0}));

    // Each value is out of range and lands on the nearest limit: 99999 on 50000, -4 on 1, 1000 on
    // 50 and 7 on 1. Loading still reports success with 0, whereas an unknown name gives 1.
    ASSERT_TRUE(presets.WriteString("DehumSet", "Damaged", "99999,-4,1000,7,0,0,0,0,0,0,0"));
    ASSERT_EQ(loader.LoadPreset("Damaged"), 0);
    EXPECT_EQ(loader.GetParams(), ParamsOf({50000, 1, 50, 1}));
    EXPECT_EQ(loader.LoadPreset("Missing"), 1);
}

} // namespace
} // namespace faceton
