/*
 * Runs low-pass, high-pass, band-pass and notch filters over synthetic signals and compares the
 * output with the input, with another run or with a computed gain. Filtered makes a filter through
 * a Maker function and drives it over the values in blocks, so two calls share no filter state and
 * can be compared value for value. A beforeBlock hook changes bypass or parameters between blocks
 * of a run. Properties common to the four filters run as one parameterised suite over kFilters,
 * while gains are taken as RMS ratios after the filter has had time to settle.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/filters/eq/CBandPassFilter.h"
#include "core/filters/eq/CHighPassFilter.h"
#include "core/filters/eq/CLowPassFilter.h"
#include "core/filters/eq/CNotchFilter.h"
#include "support/AnalyticResponse.h"
#include "support/FilterDriver.h"
#include "support/TempDir.h"

namespace faceton::test {
namespace {

using Maker = std::unique_ptr<CAudioFilter> (*)(const FilterParams&);

// Each instantiation is a plain function with the same signature, so a table row can name its
// filter class by a Maker pointer. The parameters are set before the filter is handed out, so a
// caller can run it straight away.
template<class F> std::unique_ptr<CAudioFilter> Make(const FilterParams& params)
{
    auto filter = std::make_unique<F>(FilterEnvironment {});
    filter->SetParams(params);
    return filter;
}

// Runs a fresh filter over values and returns its output.
std::vector<int32_t> Filtered(Maker make, const FilterParams& params, const WaveFormat& format,
    const std::vector<int32_t>& values, const DriveOptions& options = {})
{
    // Locals are destroyed in reverse order, so the filter goes before the directory its run used.
    // Both are new on each call, which keeps one run from leaving delay values or files behind for
    // the next.
    TempDir dir;
    auto filter = make(params);
    return FilterValues(*filter, format, values, dir, options);
}

// Noise with a tone on the left only, so the channels differ, and both extremes of the scale.
std::vector<int32_t> TestSignal(int frames, int channels, uint32_t seed)
{
    std::vector<int32_t> v = Noise(frames, channels, 3'000'000, seed);
    // The tone is generated for 44100 Hz whatever format the caller runs. In a 22050 Hz run the
    // same samples make a tone of 498.5 Hz, which does no harm because this signal is used for
    // exact comparisons, not for gain measurements.
    const std::vector<int32_t> tone = Sine(frames, 1, 997.0, 44100.0, 2'000'000.0);
    // The values are interleaved, so i * channels is the left value of frame i: in stereo, frame 3
    // starts at index 6. In mono the tone lands on every value.
    for (int i = 0; i < frames; ++i)
        v[static_cast<size_t>(i) * channels] += tone[i];
    // These positions count values, not frames. In stereo they are the left and right of frame 50;
    // in mono they are two neighbouring samples, a jump across the full scale. The signal must
    // hold at least 102 values for both writes to stay inside it.
    v[100] = kSampleMax;
    v[101] = kSampleMin;
    return v;
}

// ---------------------------------------------------------------------------------------------
// Properties every one of the four filters must have.

struct FilterCase {
    const char* name;
    Maker make;
    FilterParams params;
};

// The first parameter of the low-pass, high-pass and band-pass picks the slope: 0, 1 and 2 give 6,
// 12 and 18 dB per octave. The cut-off follows in Hz, or the lower and upper edge for the
// band-pass. The notch rows give centre, width in hundredths of an octave and mode, where 1 passes
// the band instead of removing it. A row added here runs through every EveryIirFilter test.
const FilterCase kFilters[] = {
    {"LowPass6", Make<CLowPassFilter>, {0, 1000}},
    {"LowPass18", Make<CLowPassFilter>, {2, 3000}},
    {"HighPass12", Make<CHighPassFilter>, {1, 400}},
    {"HighPass18", Make<CHighPassFilter>, {2, 5000}},
    {"BandPass6", Make<CBandPassFilter>, {0, 300, 3000}},
    {"BandPass18", Make<CBandPassFilter>, {2, 300, 3000}},
    {"Notch", Make<CNotchFilter>, {0, 1000, 50, 0}},
    {"Slot", Make<CNotchFilter>, {0, 1000, 50, 1}},
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// messages. Without it the struct would be shown as raw bytes.
void PrintTo(const FilterCase& c, std::ostream* os)
{
    *os << c.name;
}

class EveryIirFilter : public ::testing::TestWithParam<FilterCase> { };

TEST_P(EveryIirFilter, GivesTheSameOutputForAnyBlockSizes)
{
    const FilterCase& c = GetParam();
    for (int channels : {1, 2}) {
        const WaveFormat format = PcmFormat(channels, 44100, 24);
        const int frames = 12000;
        const auto input = TestSignal(frames, channels, 7);
        // The first blocking serves as the reference for the others. The comparison is exact, so
        // delay values lost or applied twice at a block border show up as a difference.
        std::vector<std::vector<int32_t>> outputs;
        for (const auto& blocks : Blockings(frames, channels)) {
            DriveOptions options;
            options.blockValues = blocks;
            outputs.push_back(Filtered(c.make, c.params, format, input, options));
        }
        // Without this check, runs that all lost the same tail would still agree with each other
        // and pass.
        ASSERT_EQ(outputs[0].size(), input.size());
        for (size_t i = 1; i < outputs.size(); ++i)
            EXPECT_EQ(outputs[i], outputs[0]) << "channels " << channels << " blocking " << i;
    }
}

TEST_P(EveryIirFilter, PassesTheInputBitForBitUnderBypass)
{
    const FilterCase& c = GetParam();
    const auto input = TestSignal(9000, 2, 3);
    TempDir dir;
    auto filter = c.make(c.params);
    // Exact equality also shows that the 0.01 added when filtering is not applied here: it would
    // turn an input of -3 into -2.
    filter->SetBypass(1);
    EXPECT_EQ(FilterValues(*filter, PcmFormat(2, 44100, 24), input, dir), input);
}

TEST_P(EveryIirFilter, KeepsItsStateRunningUnderBypass)
{
    // Bypass for the first three blocks, then filtering: from there on the output is exactly what
    // the filter gives when it filtered all along.
    const FilterCase& c = GetParam();
    const WaveFormat format = PcmFormat(2, 44100, 24);
    const auto input = TestSignal(12000, 2, 11);
    const auto filtered = Filtered(c.make, c.params, format, input);
    DriveOptions options;
    // Blocks count from 0, so blocks 0, 1 and 2 are bypassed and block 3 is the first one
    // filtered.
    options.beforeBlock = [](int block, CAudioFilter& f) { f.SetBypass(block < 3 ? 1 : 0); };
    const auto switched = Filtered(c.make, c.params, format, input, options);
    ASSERT_EQ(switched.size(), input.size());
    // This counts interleaved values, so in stereo the switch falls at frame 3 * kBlockValues / 2.
    const size_t from = 3 * kBlockValues;
    // This form of std::equal does not know where the second range ends, which is why the length
    // of switched is asserted first.
    EXPECT_TRUE(std::equal(input.begin(), input.begin() + from, switched.begin()));
    EXPECT_TRUE(std::equal(filtered.begin() + from, filtered.end(), switched.begin() + from));
}

TEST_P(EveryIirFilter, FiltersStereoChannelsIndependently)
{
    const FilterCase& c = GetParam();
    const int frames = 6000;
    // The left channel has the tone and the full-scale values, the right one quieter noise from
    // another seed. A leak in either direction would make a channel differ from its mono run,
    // which uses a filter of its own.
    const auto left = TestSignal(frames, 1, 21);
    const auto right = Noise(frames, 1, 500'000, 22);
    const auto out = Filtered(c.make, c.params, PcmFormat(2, 44100, 24), Interleave(left, right));
    const WaveFormat mono = PcmFormat(1, 44100, 24);
    EXPECT_EQ(ChannelOf(out, 2, 0), Filtered(c.make, c.params, mono, left));
    EXPECT_EQ(ChannelOf(out, 2, 1), Filtered(c.make, c.params, mono, right));
}

TEST_P(EveryIirFilter, StopsTheBlockWhenAValueIsRefused)
{
    const FilterCase& c = GetParam();
    TempDir dir;
    auto filter = c.make(c.params);
    DriveOptions refusing;
    refusing.writeDestination = false; // no file: every PutSample is refused
    const DriveResult run
        = DriveValues(*filter, PcmFormat(1, 44100, 16), Noise(100, 1, 1000, 1), dir, refusing);
    // The refusal has to reach the driver as a stop: the run ends with the block in which it
    // happened and no second block is started.
    EXPECT_TRUE(run.refused);
    EXPECT_EQ(run.blocks, 1);
}

// The suffix becomes part of the test name, so the names in kFilters must be unique and hold
// nothing but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Filters, EveryIirFilter, ::testing::ValuesIn(kFilters),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Identity and parameters.

TEST(IirFilterIdentity, MatchesTheFactoryTable)
{
    struct Row {
        Maker make;
        int32_t typeId;
        const char* section;
        const char* displayName;
        int32_t lookBack;
    };
    const Row rows[] = {
        {Make<CLowPassFilter>, 19, "LowPassSetSet", "LowPass", 0},
        {Make<CHighPassFilter>, 12, "HiPassSetSet", "Hi Pass", 0},
        {Make<CBandPassFilter>, 11, "BandPassSetSet", "BandPass", 0},
        {Make<CNotchFilter>, 13, "NotchSetSet", "Notch", 32},
    };
    for (const Row& r : rows) {
        // Empty braces pass default parameters, so the identity is checked without a meaningful
        // filter setting.
        auto f = r.make({});
        EXPECT_EQ(f->TypeId(), r.typeId);
        EXPECT_EQ(f->PresetSection(), r.section);
        EXPECT_EQ(f->GetDisplayName(), r.displayName);
        EXPECT_EQ(f->GetLookBack(), r.lookBack);
        EXPECT_EQ(f->GetLookAhead(), 0);
    }
}

TEST(IirFilterIdentity, ParameterTablesAreConsistent)
{
    for (FilterParamTable t : {CLowPassFilter::Params(), CHighPassFilter::Params(), CBandPassFilter::Params(),
             CNotchFilter::Params()})
        ExpectConsistentParamTable(t);
}

// ---------------------------------------------------------------------------------------------
// Responses of the filter objects.

struct GainCase {
    const char* name;
    Maker make;
    FilterParams params;
    double rate;
    double frequency;
    double expected; // |H| at the frequency
};

// The order is the slope index plus one: the rows with slope 2 are compared with order 3.
double Bw(IirKind kind, int order, double f, double fc, double fs)
{
    return ButterworthMagnitude(kind, order, f, fc, fs);
}
constexpr auto kLow = IirKind::LowPass;
constexpr auto kHigh = IirKind::HighPass;

// Steady-state gain of a sine through the filter, on both channels.
void ExpectSineGain(const GainCase& c)
{
    // Half a second of signal, of which the first half is left for the filter to settle. At 44100
    // Hz that makes 22050 frames, with the gain taken over frames 11025 to 22050.
    const int frames = static_cast<int>(c.rate / 2);
    const auto input = Sine(frames, 2, c.frequency, c.rate, 4'000'000.0);
    const auto out = Filtered(c.make, c.params, PcmFormat(2, static_cast<uint32_t>(c.rate), 24), input);
    for (int ch = 0; ch < 2; ++ch) {
        // Input and output are measured over the same frames, so the amplitude of the sine cancels
        // out of the ratio.
        const double gain = Rms(out, 2, ch, frames / 2, frames) / Rms(input, 2, ch, frames / 2, frames);
        // The tolerance is 0.2 percent of the expected gain plus a fixed floor. At 0.7071 it comes
        // to about 0.0014. The floor of 2e-5 is 80 steps at an amplitude of 4,000,000 and matters
        // for small gains, where a purely relative limit would ask for more than truncated
        // integers can show.
        EXPECT_NEAR(gain, c.expected, 0.002 * c.expected + 2e-5) << c.name << " channel " << ch;
    }
}

TEST(IirFilterResponse, SineGainsFollowTheButterworthDesign)
{
    // A Butterworth section has a gain of sqrt(0.5), about 0.7071, at its cut-off whatever its
    // order, so the three slopes share that expectation. The clamped rows probe at 0.475 * 22050 =
    // 10473.75 Hz, where the gain is 0.7071 if the design really moved there. The band-pass row
    // uses 11026 because an edge of exactly 11025 is not clamped in that filter.
    const GainCase cases[] = {
        // Each filter at its cut-off, in its pass band and in its stop band.
        {"low 6 at cut-off", Make<CLowPassFilter>, {0, 1000}, 44100, 1000, std::sqrt(0.5)},
        {"low 12 at cut-off", Make<CLowPassFilter>, {1, 1000}, 44100, 1000, std::sqrt(0.5)},
        {"low 18 at cut-off", Make<CLowPassFilter>, {2, 1000}, 44100, 1000, std::sqrt(0.5)},
        {"low 6 an octave up", Make<CLowPassFilter>, {0, 1000}, 44100, 2000, Bw(kLow, 1, 2000, 1000, 44100)},
        {"low 18 an octave up", Make<CLowPassFilter>, {2, 1000}, 44100, 2000, Bw(kLow, 3, 2000, 1000, 44100)},
        {"low 12 pass band", Make<CLowPassFilter>, {1, 5000}, 48000, 300, Bw(kLow, 2, 300, 5000, 48000)},
        {"high 6 at cut-off", Make<CHighPassFilter>, {0, 250}, 44100, 250, std::sqrt(0.5)},
        {"high 12 at cut-off", Make<CHighPassFilter>, {1, 250}, 44100, 250, std::sqrt(0.5)},
        {"high 18 at cut-off", Make<CHighPassFilter>, {2, 250}, 44100, 250, std::sqrt(0.5)},
        {"high 12 octave down", Make<CHighPassFilter>, {1, 2000}, 44100, 1000,
            Bw(kHigh, 2, 1000, 2000, 44100)},
        {"high 18 pass band", Make<CHighPassFilter>, {2, 100}, 32000, 3000, Bw(kHigh, 3, 3000, 100, 32000)},
        // The band-pass is the product of its two sections.
        {"band 6 centre", Make<CBandPassFilter>, {0, 500, 4000}, 44100, 1400,
            Bw(kHigh, 1, 1400, 500, 44100) * Bw(kLow, 1, 1400, 4000, 44100)},
        {"band 12 lower edge", Make<CBandPassFilter>, {1, 500, 4000}, 44100, 500,
            Bw(kHigh, 2, 500, 500, 44100) * Bw(kLow, 2, 500, 4000, 44100)},
        {"band 18 above", Make<CBandPassFilter>, {2, 500, 4000}, 44100, 9000,
            Bw(kHigh, 3, 9000, 500, 44100) * Bw(kLow, 3, 9000, 4000, 44100)},
        // A cut-off at or above half the rate is designed at 0.475 of the rate.
        {"low clamped", Make<CLowPassFilter>, {0, 20000}, 22050, 10473.75, std::sqrt(0.5)},
        {"low 18 clamped", Make<CLowPassFilter>, {2, 11025}, 22050, 10473.75, std::sqrt(0.5)},
        {"high clamped", Make<CHighPassFilter>, {1, 20000}, 22050, 10473.75, std::sqrt(0.5)},
        {"band upper edge clamped", Make<CBandPassFilter>, {0, 100, 11026}, 22050, 10473.75,
            Bw(kHigh, 1, 10473.75, 100, 22050) * std::sqrt(0.5)},
    };
    for (const GainCase& c : cases)
        ExpectSineGain(c);
}

TEST(IirFilterResponse, CutoffAtHalfTheRateIsClampedLikeAnyHigherOne)
{
    const WaveFormat format = PcmFormat(1, 22050, 24);
    const auto input = TestSignal(5000, 1, 5);
    for (Maker make : {Make<CLowPassFilter>, Make<CHighPassFilter>}) {
        // Half the rate is 11025 Hz. A cut-off of 20000 lies above it and 11025 on it, so both are
        // designed at the same clamped frequency and agree exactly. 11024 is just below and keeps
        // its own design, which the last check confirms.
        const auto clamped = Filtered(make, {2, 20000}, format, input);
        EXPECT_EQ(Filtered(make, {2, 11025}, format, input), clamped);
        EXPECT_NE(Filtered(make, {2, 11024}, format, input), clamped);
    }
}

TEST(IirFilterResponse, BandPassEdgeAtHalfTheRateIsKept)
{
    const WaveFormat format = PcmFormat(1, 22050, 24);
    const auto input = TestSignal(5000, 1, 9);
    // The band-pass draws its limit differently from the low-pass and high-pass: 11025 itself is
    // still used as given, and clamping starts above it. Each slope is checked, since each has its
    // own order.
    for (int32_t slope : {0, 1, 2}) {
        // An upper edge at half the rate passes everything: what is left is the high-pass.
        EXPECT_EQ(Filtered(Make<CBandPassFilter>, {slope, 300, 11025}, format, input),
            Filtered(Make<CHighPassFilter>, {slope, 300}, format, input))
            << slope;
        // Only an edge above half the rate is clamped.
        EXPECT_EQ(Filtered(Make<CBandPassFilter>, {slope, 300, 11026}, format, input),
            Filtered(Make<CBandPassFilter>, {slope, 300, 20000}, format, input))
            << slope;
        // A lower edge at half the rate lets nothing through.
        const auto empty = Filtered(Make<CBandPassFilter>, {slope, 11025, 11025}, format, input);
        // The 0.01 added to a result cannot show up here, because 0.01 truncates to 0.
        EXPECT_EQ(empty, std::vector<int32_t>(input.size(), 0)) << slope;
    }
}

TEST(IirFilterResponse, SlopeOutsideTheChoicesIsEighteenDecibels)
{
    const WaveFormat format = PcmFormat(1, 44100, 24);
    const auto input = TestSignal(4000, 1, 13);
    // The choices are 0 to 2. Values on either side of them must give exactly the output of slope
    // 2, so an index is not moved to the nearest choice: -1 does not become 0.
    EXPECT_EQ(Filtered(Make<CLowPassFilter>, {7, 800}, format, input),
        Filtered(Make<CLowPassFilter>, {2, 800}, format, input));
    EXPECT_EQ(Filtered(Make<CHighPassFilter>, {-1, 800}, format, input),
        Filtered(Make<CHighPassFilter>, {2, 800}, format, input));
    EXPECT_EQ(Filtered(Make<CBandPassFilter>, {3, 200, 900}, format, input),
        Filtered(Make<CBandPassFilter>, {2, 200, 900}, format, input));
}

TEST(IirFilterResponse, ConstantInputSettlesTruncatedTowardZero)
{
    struct Case {
        const char* name;
        Maker make;
        FilterParams params;
        int32_t input;
        int32_t settled;
    };
    // Without the added 0.01, a result that rounding left slightly short of 3, such as 2.9999999,
    // would be cut to 2. The filters that remove the offset settle at 0, and 0.01 on top still
    // truncates to 0.
    const Case cases[] = {
        // -3 + 0.01 is -2.99, truncated toward zero to -2; +3.01 to +3.
        {"low 6 negative", Make<CLowPassFilter>, {0, 1000}, -3, -2},
        {"low 6 positive", Make<CLowPassFilter>, {0, 1000}, 3, 3},
        {"low 12 negative", Make<CLowPassFilter>, {1, 1000}, -3, -2},
        {"low 18 negative", Make<CLowPassFilter>, {2, 1000}, -3, -2},
        {"high removes the offset", Make<CHighPassFilter>, {1, 1000}, -300, 0},
        {"band removes the offset", Make<CBandPassFilter>, {0, 100, 5000}, 300, 0},
        {"slot removes the offset", Make<CNotchFilter>, {0, 1000, 100, 1}, -300, 0},
    };
    for (const Case& c : cases) {
        const std::vector<int32_t> constant(20000, c.input);
        const auto out = Filtered(c.make, c.params, PcmFormat(1, 44100, 24), constant);
        ASSERT_EQ(out.size(), 20000u);
        // Only the last value is checked, about 0.45 seconds after the input begins, when the
        // response to its onset has died away.
        EXPECT_EQ(out.back(), c.settled) << c.name;
    }
}

TEST(IirFilterResponse, NewParametersKeepOrClearTheDelayValues)
{
    // Setting the same parameters again mid-run: the low-pass and high-pass keep their delay
    // values, so nothing changes; the band-pass starts over, like a fresh filter from that block.
    const WaveFormat format = PcmFormat(1, 44100, 24);
    const auto input = TestSignal(3 * kBlockValues, 1, 17);
    DriveOptions again;
    // The parameters pushed at block 2 equal those in use, so a difference in the output can come
    // only from what SetParams does to the delay values.
    again.beforeBlock = [](int block, CAudioFilter& f) {
        if (block == 2)
            f.SetParams(f.GetParams());
    };
    for (Maker make : {Make<CLowPassFilter>, Make<CHighPassFilter>}) {
        const FilterParams p {2, 1500};
        EXPECT_EQ(Filtered(make, p, format, input, again), Filtered(make, p, format, input));
    }
    const FilterParams band {2, 300, 3000};
    const auto restarted = Filtered(Make<CBandPassFilter>, band, format, input, again);
    const std::vector<int32_t> tail(input.begin() + 2 * kBlockValues, input.end());
    const auto fresh = Filtered(Make<CBandPassFilter>, band, format, tail);
    EXPECT_TRUE(std::equal(fresh.begin(), fresh.end(), restarted.begin() + 2 * kBlockValues));
    // This keeps the comparison above from passing for nothing: the restart must change the output
    // of an undisturbed run.
    EXPECT_NE(Filtered(Make<CBandPassFilter>, band, format, input), restarted);
}

TEST(IirFilterResponse, NewParametersTakeEffectAtTheNextBlock)
{
    const WaveFormat format = PcmFormat(1, 44100, 24);
    const auto input = Sine(3 * kBlockValues, 1, 5000.0, 44100.0, 3'000'000.0);
    DriveOptions options;
    options.beforeBlock = [](int block, CAudioFilter& f) {
        if (block == 1)
            f.SetParams({2, 200});
    };
    const auto out = Filtered(Make<CLowPassFilter>, {2, 15000}, format, input, options);
    // The first window is the second half of block 0, after the onset. Block 1, where the new
    // cut-off begins, is skipped so that the last window sees the filter settled.
    const double before = Rms(out, 1, 0, kBlockValues / 2, kBlockValues);
    const double after = Rms(out, 1, 0, 2 * kBlockValues, 3 * kBlockValues);
    EXPECT_GT(before, 0.9 * Rms(input, 1, 0, 0, kBlockValues));
    // For a third-order low-pass at 200 Hz, the gain at 5000 Hz is roughly (200 / 5000) cubed, or
    // 0.000064, well under this limit.
    EXPECT_LT(after, 0.001 * before);
}

// ---------------------------------------------------------------------------------------------
// The notch.

TEST(NotchFilter, RemovesOrPassesOnlyTheBand)
{
    struct Case {
        FilterParams params; // centre, width in hundredths of an octave, slot
        double frequency;
        double minGain;
        double maxGain;
    };
    // The bounds are loose because the aim is to tell the band from its surroundings. In the
    // narrow rows 1050 Hz lies log2(1.05), about 0.07 octave, above the centre. That is seven
    // times the whole width, so the tone counts as outside the band.
    const Case cases[] = {
        {{0, 1000, 50, 0}, 1000, 0.0, 0.01},
        {{0, 1000, 50, 1}, 1000, 0.99, 1.01},
        {{0, 1000, 50, 0}, 100, 0.98, 1.01},
        {{0, 1000, 50, 1}, 100, 0.0, 0.1},
        {{0, 1000, 50, 0}, 9000, 0.98, 1.01},
        {{0, 1000, 50, 1}, 9000, 0.0, 0.1},
        // A width of 0.01 octave: a very narrow band.
        {{0, 1000, 1, 0}, 1000, 0.0, 0.01},
        {{0, 1000, 1, 0}, 1050, 0.98, 1.01},
        {{0, 1000, 1, 1}, 1050, 0.0, 0.1},
        // The band's upper edge beyond half the rate is held there; the notch still works.
        {{0, 9000, 200, 0}, 9000, 0.0, 0.01},
        {{0, 9000, 200, 0}, 1000, 0.9, 1.01},
    };
    const double rate = 22050;
    for (const Case& c : cases) {
        // One second of signal, measured over its second half. A narrow band rings longest: 0.01
        // octave at 1000 Hz is only about 7 Hz wide.
        const int frames = 22050;
        const auto input = Sine(frames, 1, c.frequency, rate, 3'000'000.0);
        const auto out = Filtered(Make<CNotchFilter>, c.params, PcmFormat(1, 22050, 24), input);
        const double gain = Rms(out, 1, 0, frames / 2, frames) / Rms(input, 1, 0, frames / 2, frames);
        // Labels a failure with centre, width and mode, for example 1000/50/0 at 1000.000000.
        const std::string what = std::to_string(c.params[1]) + "/" + std::to_string(c.params[2]) + "/"
            + std::to_string(c.params[3]) + " at " + std::to_string(c.frequency);
        EXPECT_GE(gain, c.minGain) << what;
        EXPECT_LE(gain, c.maxGain) << what;
    }
}

TEST(NotchFilter, EmptyBandLeavesTheSignalAlone)
{
    // A centre at or above half the rate, or no width: the notch passes x + 0.01 truncated,
    // the slot nothing.
    const auto input = TestSignal(3000, 1, 31);
    std::vector<int32_t> passed;
    // Positive values and zero come back unchanged, as 5 becomes 5.01 and then 5. Negative ones
    // rise by one, as -5 becomes -4.99 and then -4. Comparing with the input itself would
    // therefore fail.
    for (int32_t x : input)
        passed.push_back(static_cast<int32_t>(x + 0.01));
    const WaveFormat format = PcmFormat(1, 22050, 24);
    // The first centre sits exactly on half the rate and the second above it; the last two have a
    // width of zero and a negative one. The fourth parameter is left at zero, which selects the
    // notch, and the loop sets it to 1 on a copy for the slot.
    const FilterParams empty[] = {{0, 11025, 100}, {0, 19000, 200}, {0, 1000, 0}, {0, 1000, -50}};
    for (const FilterParams& p : empty) {
        EXPECT_EQ(Filtered(Make<CNotchFilter>, p, format, input), passed) << p[1] << "/" << p[2];
        FilterParams slot = p;
        slot[3] = 1;
        EXPECT_EQ(Filtered(Make<CNotchFilter>, slot, format, input), std::vector<int32_t>(input.size(), 0));
    }
}

TEST(NotchFilter, SwitchesModeWithNewParameters)
{
    const int frames = 4 * kBlockValues;
    const auto input = Sine(frames, 1, 1000.0, 44100.0, 3'000'000.0);
    DriveOptions options;
    options.beforeBlock = [](int block, CAudioFilter& f) {
        if (block == 2)
            f.SetParams({0, 1000, 50, 1});
    };
    const auto out = Filtered(Make<CNotchFilter>, {0, 1000, 50, 0}, PcmFormat(1, 44100, 24), input, options);
    const double in = Rms(input, 1, 0, 0, frames);
    // Block 1 is measured before the switch and block 3 after it. Blocks 0 and 2 are left out
    // because the filter is still settling there.
    EXPECT_LT(Rms(out, 1, 0, kBlockValues, 2 * kBlockValues), 0.01 * in);
    EXPECT_GT(Rms(out, 1, 0, 3 * kBlockValues, 4 * kBlockValues), 0.99 * in);
}

} // namespace
} // namespace faceton::test
