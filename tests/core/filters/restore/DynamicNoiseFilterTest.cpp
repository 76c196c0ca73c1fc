#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/dsp/IirDesign.h"
#include "core/filters/restore/CDynamicNoiseFilter.h"
#include "support/FilterDriver.h"
#include "support/TempDir.h"

namespace faceton::test {
namespace {

// Dialog defaults: threshold 1000, 1000 Hz, attack 50 ms, release 100 ms, gain 0, enhancer off.
constexpr FilterParams kDefaults {1000, 1000, 50, 100, 0, 0, 0};
constexpr double kRate = 44100.0;

FilterParams With(int index, int32_t value, FilterParams p = kDefaults)
{
    p[index] = value;
    return p;
}

std::vector<int32_t> Filtered(const FilterParams& params, const WaveFormat& format,
    const std::vector<int32_t>& values, const DriveOptions& options = {}, int32_t bypass = 0)
{
    TempDir dir;
    CDynamicNoiseFilter filter({});
    filter.SetParams(params);
    filter.SetBypass(bypass);
    return FilterValues(filter, format, values, dir, options);
}

// |H| of a first-order section y = a0 w + a1 w1, w = x - b1 w1 at f.
double FirstOrderMagnitude(double a0, double a1, double b1, double f, double fs)
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * f / fs);
    return std::abs((a0 + a1 * z1) / (1.0 + b1 * z1));
}

// |H| at f of the first-order low-pass at cutoff.
double LowPassGain(double f, double cutoff)
{
    return 1.0 / std::hypot(1.0, std::tan(M_PI * f / kRate) / std::tan(M_PI * cutoff / kRate));
}

int Ms(double ms)
{
    return static_cast<int>(ms * kRate / 1000.0);
}

// ---------------------------------------------------------------------------------------------
// Derived values.

TEST(DynamicNoiseCoefficients, FollowTheParameters)
{
    DynamicNoiseCoefficients k;
    ComputeDynamicNoiseCoefficients(kDefaults, 44100, k);
    EXPECT_EQ(k.threshold, 256000.0);
    // The held level falls to 0.38 in 100 ms = 4410 frames.
    EXPECT_NEAR(k.release, 0.99978, 1e-5);
    EXPECT_NEAR(std::pow(k.release, 4410), 0.38, 1e-12);
    // The envelope smoothing has its corner at 1 / (2 pi * 50 ms), about 3.183 Hz.
    EXPECT_NEAR(FirstOrderMagnitude(k.c0, k.c0, k.d1, 500.0 / (M_PI * 50), kRate), std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(500.0 / (M_PI * 50), 3.183, 1e-3);
    EXPECT_EQ(k.gain, 1.0);
    EXPECT_EQ(k.enhancer, 0);
}

TEST(DynamicNoiseCoefficients, ReleaseAndGainFollowTheirUnits)
{
    struct Case {
        int32_t releaseMs;
        uint32_t rate;
        int frames; // in which the held level falls to 0.38
    };
    for (const Case& c :
        {Case {100, 44100, 4410}, Case {1, 8000, 8}, Case {500, 96000, 48000}, Case {7, 22050, 154}}) {
        DynamicNoiseCoefficients k;
        ComputeDynamicNoiseCoefficients(With(3, c.releaseMs), c.rate, k);
        EXPECT_NEAR(std::pow(k.release, c.frames), 0.38, 1e-12) << c.releaseMs << " ms at " << c.rate;
    }
    struct Gain {
        int32_t tenthsDb;
        double factor;
    };
    for (const Gain& g : {Gain {0, 1.0}, Gain {60, 1.995262}, Gain {-100, 0.316228}, Gain {100, 3.162278}}) {
        DynamicNoiseCoefficients k;
        ComputeDynamicNoiseCoefficients(With(6, 1, With(5, g.tenthsDb)), 44100, k);
        EXPECT_NEAR(k.gain, g.factor, 1e-6) << g.tenthsDb;
        EXPECT_EQ(k.enhancer, 1);
    }
}

TEST(DynamicNoiseCoefficients, TableStepsAreFirstOrderLowPassesUpToHalfTheRate)
{
    for (uint32_t rate : {22050u, 44100u, 48000u}) {
        for (int32_t f : {200, 1000, 5000}) {
            DynamicNoiseCoefficients k;
            ComputeDynamicNoiseCoefficients(With(1, f), rate, k);
            for (int i : {0, 1, 100, 511, 1022, 1023}) {
                double a0, a1, b1;
                DesignLowPass1(f + i * (rate / 2.0 - f) / 1024.0, rate, a0, a1, b1);
                EXPECT_NEAR(k.a[i], a0, 1e-12 * std::fabs(a0)) << rate << " " << f << " step " << i;
                EXPECT_NEAR(k.b[i], b1, 1e-12 + 1e-12 * std::fabs(b1)) << rate << " " << f << " step " << i;
            }
        }
    }
}

TEST(DynamicNoiseCoefficients, FrequencyAtOrAboveHalfTheRateIsPulledBelow)
{
    EXPECT_EQ(DynamicNoiseFrequency(20000, 22050), 0.475 * 22050);
    EXPECT_EQ(DynamicNoiseFrequency(11025, 22050), 0.475 * 22050);
    EXPECT_EQ(DynamicNoiseFrequency(11024, 22050), 11024.0);
    EXPECT_EQ(DynamicNoiseFrequency(20000, 44100), 20000.0);
    // Every step of the table stays a stable low-pass.
    DynamicNoiseCoefficients k;
    ComputeDynamicNoiseCoefficients(With(1, 20000), 22050, k);
    for (int i = 0; i < DynamicNoiseCoefficients::kSteps; ++i)
        ASSERT_LT(std::fabs(k.b[i]), 1.0) << i;
}

// ---------------------------------------------------------------------------------------------
// Identity, parameters, framework behaviour.

TEST(DynamicNoiseFilter, MatchesTheFactoryTable)
{
    CDynamicNoiseFilter filter({});
    EXPECT_EQ(filter.TypeId(), 18);
    EXPECT_EQ(filter.PresetSection(), "AnalogNoiseFilterSet");
    EXPECT_EQ(filter.GetDisplayName(), "Dynamic Noise");
    EXPECT_EQ(filter.GetLookBack(), 0);
    EXPECT_EQ(filter.GetLookAhead(), 0);
    ExpectConsistentParamTable(CDynamicNoiseFilter::Params());
}

std::vector<int32_t> MusicLike(int frames, int channels, uint32_t seed)
{
    // Loud and quiet stretches of noise over a tone, so the cut-off moves.
    std::vector<int32_t> v = Noise(frames, channels, 200 * 256, seed);
    const auto tone = Sine(frames, channels, 440.0, kRate, 1'000'000.0);
    const auto burst = Noise(frames, channels, 3'000'000, seed + 1);
    for (size_t i = 0; i < v.size(); ++i) {
        v[i] += tone[i];
        if ((i / channels / 3000) % 3 == 1)
            v[i] += burst[i];
    }
    return v;
}

TEST(DynamicNoiseFilter, GivesTheSameOutputForAnyBlockSizes)
{
    for (int channels : {1, 2}) {
        for (const FilterParams& p : {kDefaults, With(6, 1, With(5, 60))}) {
            const int frames = 15000;
            const auto input = MusicLike(frames, channels, 5);
            std::vector<std::vector<int32_t>> outputs;
            for (const auto& blocks : Blockings(frames, channels)) {
                DriveOptions options;
                options.blockValues = blocks;
                outputs.push_back(Filtered(p, PcmFormat(channels, 44100, 24), input, options));
            }
            ASSERT_EQ(outputs[0].size(), input.size());
            for (size_t i = 1; i < outputs.size(); ++i)
                EXPECT_EQ(outputs[i], outputs[0]) << "channels " << channels << " blocking " << i;
        }
    }
}

TEST(DynamicNoiseFilter, BypassPassesTheInputAndKeepsTheStateRunning)
{
    const WaveFormat format = PcmFormat(2, 44100, 24);
    auto input = MusicLike(12000, 2, 9);
    input[10] = kSampleMax;
    input[11] = kSampleMin;
    EXPECT_EQ(Filtered(kDefaults, format, input, {}, 1), input);

    const auto filtered = Filtered(kDefaults, format, input);
    DriveOptions options;
    options.beforeBlock = [](int block, CAudioFilter& f) { f.SetBypass(block < 3 ? 1 : 0); };
    const auto switched = Filtered(kDefaults, format, input, options);
    const size_t from = 3 * kBlockValues;
    ASSERT_EQ(switched.size(), input.size());
    EXPECT_TRUE(std::equal(input.begin(), input.begin() + from, switched.begin()));
    EXPECT_TRUE(std::equal(filtered.begin() + from, filtered.end(), switched.begin() + from));
}

TEST(DynamicNoiseFilter, NewParametersClearNoState)
{
    // Set again 3 ms after a burst, while the release still holds the cut-off open.
    const WaveFormat format = PcmFormat(2, 44100, 24);
    const auto input = MusicLike(12000, 2, 13);
    const FilterParams fastAttack = With(2, 1);
    DriveOptions again;
    again.beforeBlock = [](int block, CAudioFilter& f) {
        if (block == 3)
            f.SetParams(f.GetParams());
    };
    EXPECT_EQ(Filtered(fastAttack, format, input, again), Filtered(fastAttack, format, input));
}

TEST(DynamicNoiseFilter, StopsTheBlockWhenAValueIsRefused)
{
    TempDir dir;
    CDynamicNoiseFilter filter({});
    filter.SetParams(kDefaults);
    DriveOptions refusing;
    refusing.writeDestination = false; // no file: every PutSample is refused
    const DriveResult run
        = DriveValues(filter, PcmFormat(2, 44100, 16), Noise(100, 2, 1000, 1), dir, refusing);
    EXPECT_TRUE(run.refused);
    EXPECT_EQ(run.blocks, 1);
}

// ---------------------------------------------------------------------------------------------
// How the cut-off follows the signal.

TEST(DynamicNoiseFilter, SilenceStaysSilence)
{
    for (int channels : {1, 2}) {
        const std::vector<int32_t> silence(static_cast<size_t>(20000) * channels, 0);
        EXPECT_EQ(Filtered(kDefaults, PcmFormat(channels, 44100, 24), silence), silence);
    }
}

// A quiet 8 kHz hiss (100 in 16-bit units) with a loud 8 kHz burst (20000) in the middle.
struct Burst {
    int start = Ms(1000);
    int end = Ms(1500);
    int frames = Ms(3000);
};

std::vector<int32_t> HissWithBurst(const Burst& b)
{
    const auto hiss = Sine(b.frames, 1, 8000.0, kRate, 100 * 256.0);
    const auto loud = Sine(b.frames, 1, 8000.0, kRate, 20000 * 256.0);
    std::vector<int32_t> v = hiss;
    std::copy(loud.begin() + b.start, loud.begin() + b.end, v.begin() + b.start);
    return v;
}

double Gain(const std::vector<int32_t>& in, const std::vector<int32_t>& out, int from, int to)
{
    return Rms(out, 1, 0, from, to) / Rms(in, 1, 0, from, to);
}

TEST(DynamicNoiseFilter, QuietPassagesAreCutAtTheFilterFrequency)
{
    // After a second below the threshold the held level has decayed and the cut-off sits at the
    // filter frequency.
    const Burst b;
    const auto in = HissWithBurst(b);
    for (int32_t f : {1000, 3000}) {
        const auto out = Filtered(With(1, f), PcmFormat(1, 44100, 24), in);
        EXPECT_NEAR(Gain(in, out, Ms(700), b.start), LowPassGain(8000, f), 0.01) << f;
        EXPECT_NEAR(Gain(in, out, b.frames - Ms(300), b.frames), LowPassGain(8000, f), 0.01) << f;
    }
}

TEST(DynamicNoiseFilter, LoudHighFrequenciesOpenTheCutoff)
{
    const Burst b;
    const auto in = HissWithBurst(b);
    const auto out = Filtered(kDefaults, PcmFormat(1, 44100, 24), in);
    // Fully open: the highest step, 1000 + 1023 * (22050 - 1000) / 1024 Hz.
    const double top = 1000 + 1023 * (22050.0 - 1000) / 1024;
    EXPECT_NEAR(Gain(in, out, b.start + Ms(100), b.end), LowPassGain(8000, top), 0.005);
}

TEST(DynamicNoiseFilter, AttackAndReleaseShapeTheOpening)
{
    struct Case {
        const char* name;
        int32_t attack;
        int32_t release;
        bool afterBurst; // window relative to the burst's end, else to its start
        double fromMs;
        double toMs;
        double minGain;
        double maxGain;
    };
    const double closed = LowPassGain(8000, 1000);
    const Case cases[] = {
        {"fast attack opens at once", 1, 100, false, 1, 5, 0.95, 1.01},
        {"slow attack opens late", 300, 100, false, 1, 5, closed, 0.5},
        // With a fast attack the envelope falls at once after the burst; the release holds it.
        {"long release holds open", 1, 500, true, 60, 100, 0.95, 1.01},
        {"short release closes soon", 1, 5, true, 60, 100, closed - 0.01, closed + 0.01},
        {"release ends", 50, 100, true, 1000, 1400, closed - 0.01, closed + 0.01},
    };
    const Burst b;
    const auto in = HissWithBurst(b);
    for (const Case& c : cases) {
        const auto out = Filtered(With(3, c.release, With(2, c.attack)), PcmFormat(1, 44100, 24), in);
        const int origin = c.afterBurst ? b.end : b.start;
        const double gain = Gain(in, out, origin + Ms(c.fromMs), origin + Ms(c.toMs));
        EXPECT_GE(gain, c.minGain) << c.name;
        EXPECT_LE(gain, c.maxGain) << c.name;
    }
}

TEST(DynamicNoiseFilter, ZeroThresholdLetsTheHissItselfOpenTheCutoff)
{
    const Burst b;
    const auto in = HissWithBurst(b);
    const auto withThreshold = Filtered(kDefaults, PcmFormat(1, 44100, 24), in);
    const auto without = Filtered(With(0, 0), PcmFormat(1, 44100, 24), in);
    const double g0 = Gain(in, withThreshold, Ms(700), b.start);
    const double g1 = Gain(in, without, Ms(700), b.start);
    // Hiss of 100 holds the level near 100 * 2 / pi: step ~63, a cut-off near 2.3 kHz.
    EXPECT_GT(g1, 2 * g0);
    EXPECT_NEAR(g1, LowPassGain(8000, 1000 + 63 * 21050.0 / 1024), 0.03);
}

TEST(DynamicNoiseFilter, StereoChannelsShareTheCutoff)
{
    // A burst on one channel opens the filter for the hiss on the other as well.
    const Burst b;
    const auto burst = HissWithBurst(b);
    const auto hiss = Sine(b.frames, 1, 8000.0, kRate, 100 * 256.0);
    for (int loud : {0, 1}) {
        std::vector<int32_t> stereo;
        for (int i = 0; i < b.frames; ++i)
            stereo.insert(stereo.end(), {loud == 0 ? burst[i] : hiss[i], loud == 1 ? burst[i] : hiss[i]});
        const auto out = Filtered(kDefaults, PcmFormat(2, 44100, 24), stereo);
        const int other = 1 - loud;
        const auto gain = [&](int from, int to) {
            return Rms(out, 2, other, from, to) / Rms(stereo, 2, other, from, to);
        };
        EXPECT_GT(gain(b.start + Ms(100), b.end), 0.95) << "burst on " << loud;
        EXPECT_NEAR(gain(Ms(700), b.start), LowPassGain(8000, 1000), 0.01) << "burst on " << loud;
    }
}

TEST(DynamicNoiseFilter, EnhancerAddsWhatTheLowPassRemoves)
{
    // Output x + G (x - y), y being what the filter alone gives; the state is the same either way.
    const Burst b;
    const auto in = HissWithBurst(b);
    const WaveFormat format = PcmFormat(1, 44100, 24);
    const auto plain = Filtered(kDefaults, format, in);
    for (int32_t tenthsDb : {0, 60, -100}) {
        const auto out = Filtered(With(6, 1, With(5, tenthsDb)), format, in);
        const double g = std::pow(10.0, tenthsDb / 200.0);
        ASSERT_EQ(out.size(), in.size());
        double worst = 0.0;
        for (size_t i = 0; i < in.size(); ++i) {
            // Where the burst starts the sum goes beyond full scale and is clipped.
            const double expected
                = std::clamp(in[i] + g * (in[i] - plain[i]), double {kSampleMin}, double {kSampleMax});
            worst = std::max(worst, std::fabs(out[i] - expected));
        }
        // Both outputs are truncated: they differ from the exact values by less than 1 and g.
        EXPECT_LT(worst, 1.0 + g) << tenthsDb;
    }
}

TEST(DynamicNoiseFilter, FilterFrequencyAboveHalfTheRateStaysStable)
{
    const WaveFormat format = PcmFormat(1, 22050, 24);
    const auto input = Noise(22050, 1, 4'000'000, 3);
    const auto out = Filtered(With(1, 20000), format, input);
    EXPECT_EQ(out, Filtered(With(1, 11025), format, input));
    EXPECT_LT(Rms(out, 1, 0, 0, 22050), Rms(input, 1, 0, 0, 22050));
}

} // namespace
} // namespace faceton::test
