/*
 * Checks a spectral noise filter that needs a noise profile, given as a curve or as thresholds,
 * before it can run. The tests set parameters and profile, drive noise through the filter in
 * blocks and compare the result with the input, a second run or the residue. Exact equality is
 * asked for under bypass and between equal runs, and a tolerance of a step or two where gains and
 * truncation are involved. The last tests call the filter directly to check what it refuses before
 * and during a run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/filters/restore/CContinuousNoiseFilter.h"
#include "core/filters/restore/NoiseProfile.h"
#include "tests/core/filters/restore/HissScene.h"
#include "tests/support/FilterDriver.h"

namespace faceton {
namespace {

using test::DriveOptions;
using test::FilterValues;
using test::GaussianNoise;
using test::Interleave;
using test::PcmFormat;
using test::TempDir;

// Fills the four parameters the tests vary and leaves the other seven at zero. The index selects
// the size as a power of two: 0 gives 256 bands, 2 gives 1024 and 3 gives 2048.
FilterParams Params(int32_t attack, int32_t release, int32_t attenuation, int32_t fftIndex)
{
    return {attack, release, attenuation, fftIndex, 0, 0, 0, 0, 0, 0, 0};
}

// A curve of amplitude 1 everywhere: a profile that lets any audible signal pass.
NoiseCurve FlatCurve(int bands)
{
    return BuildCurveFromSpectrum(44100, 22050.0, 1, bands, {}, {});
}

// A curve of the given amplitude everywhere, in both channels.
NoiseCurve LevelCurve(int bands, double amplitude)
{
    // Starting from the flat curve keeps everything but the amplitudes as BuildCurveFromSpectrum
    // made it, including the number of bands.
    NoiseCurve curve = FlatCurve(bands);
    for (auto& p : curve)
        p.ampL = p.ampR = amplitude;
    return curve;
}

// Holds one filter at a time. Filter() destroys the previous one, so a reference from an earlier
// call must not be used afterwards; tests that compare several runs either finish with one filter
// first or create their own.
class ContinuousNoiseFilterTest : public ::testing::Test {
protected:
    // A filter with FFT size 2^(index + 8) and a flat profile of that size.
    CContinuousNoiseFilter& Filter(FilterParams params)
    {
        filter_ = std::make_unique<CContinuousNoiseFilter>();
        filter_->SetParams(params);
        // The curve has to match the size chosen by the parameters, so its band count is derived
        // from the same index.
        filter_->SetCurvePoints(FlatCurve(NoiseBandsForIndex(params[3])));
        return *filter_;
    }

    std::vector<int32_t> Run(
        CAudioFilter& filter, int channels, const std::vector<int32_t>& input, const DriveOptions& drive = {})
    {
        return FilterValues(filter, PcmFormat(channels), input, dir_, drive);
    }

    // Declared before filter_, so it is destroyed after it.
    TempDir dir_;
    std::unique_ptr<CContinuousNoiseFilter> filter_;
};

TEST_F(ContinuousNoiseFilterTest, SilenceStaysSilence)
{
    for (int channels : {1, 2}) {
        const std::vector<int32_t> silence(channels * 20000, 0);
        auto& filter = Filter(Params(20, 200, 100, 2));
        EXPECT_EQ(Run(filter, channels, silence), silence) << channels << " channels";
    }
}

TEST_F(ContinuousNoiseFilterTest, BypassGivesInputBackBitExact)
{
    // Strong attenuation against a profile far above the signal: without bypass nearly
    // everything would be cut.
    const auto input = Interleave(GaussianNoise(30000, 300000, 1), GaussianNoise(30000, 5000, 2));
    auto& filter = Filter(Params(20, 100, 100, 1));
    // Replaces the flat curve that Filter() set. Its 512 bands match index 1, and its amplitude is
    // about seven times the 300000 given for the louder channel.
    const NoiseCurve loud = LevelCurve(512, 2097152.0);
    filter.SetCurvePoints(loud);
    filter.SetBypass(1);
    filter.SetKeepResidue(1); // bypass wins over keep residue
    EXPECT_EQ(Run(filter, 2, input), input);
}

TEST_F(ContinuousNoiseFilterTest, WithoutAttenuationOutputIsInputAndResidueIsSilence)
{
    // Attack 100 ms keeps the attack smoothing from overshooting, so every gain stays 1.
    const auto input = Interleave(GaussianNoise(25000, 400000, 3), GaussianNoise(25000, 20000, 4));
    auto& plain = Filter(Params(100, 100, 0, 2));
    const auto output = Run(plain, 2, input);
    ASSERT_EQ(output.size(), input.size());
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR(output[i], input[i], 1) << i;

    // This call destroys the filter behind plain, whose run is complete by now.
    auto& residue = Filter(Params(100, 100, 0, 2));
    residue.SetKeepResidue(1);
    const auto removed = Run(residue, 2, input);
    ASSERT_EQ(removed.size(), input.size());
    for (size_t i = 0; i < removed.size(); ++i)
        ASSERT_NEAR(removed[i], 0, 1) << i;
}

TEST_F(ContinuousNoiseFilterTest, KeepResidueGivesWhatTheFilterRemoves)
{
    const auto input = GaussianNoise(40000, 50000, 5);
    const NoiseCurve curve = LevelCurve(1024, 3000.0);
    // Each call makes its own filter, so both runs start from the same state and differ only in
    // the residue switch.
    auto run = [&](bool keepResidue) {
        CContinuousNoiseFilter filter;
        filter.SetParams(Params(20, 100, 60, 2));
        filter.SetCurvePoints(curve);
        filter.SetKeepResidue(keepResidue);
        return Run(filter, 1, input);
    };
    const auto cleaned = run(false);
    const auto removed = run(true);
    ASSERT_EQ(cleaned.size(), input.size());
    ASSERT_EQ(removed.size(), input.size());
    double removedPower = 0.0;
    // Each truncation drops less than one step, so the sum is off by less than two. With x = 10
    // and y = 6.6 the parts become 6 and 3, which add up to 9.
    for (size_t i = 0; i < input.size(); ++i) {
        // x - y and y are truncated separately: they add up to x within one step each.
        ASSERT_NEAR(cleaned[i] + removed[i], input[i], 2) << i;
        removedPower += static_cast<double>(removed[i]) * removed[i];
    }
    // A filter that removed nothing would also pass the sum check, so some removal is required.
    EXPECT_GT(removedPower, 0.0);
}

TEST_F(ContinuousNoiseFilterTest, OutputHasAsManySamplesAsInput)
{
    // N = 256: lengths around one and two frames, shorter than the first frame, and odd rests.
    const int n = 256;
    for (int channels : {1, 2}) {
        // For N = 256 these are 0, 1, 100, 255, 256, 257, 511, 512, 513, 785 and 5000 frames. An
        // empty input must give an empty output.
        for (int frames : {0, 1, 100, n - 1, n, n + 1, 2 * n - 1, 2 * n, 2 * n + 1, 3 * n + 17, 5000}) {
            const auto input = GaussianNoise(static_cast<size_t>(frames) * channels, 100000, 6 + frames);
            auto& filter = Filter(Params(10, 100, 100, 0));
            filter.SetBypass(1);
            EXPECT_EQ(Run(filter, channels, input), input)
                << channels << " channels, " << frames << " frames";
            auto& unity = Filter(Params(200, 100, 0, 0));
            const auto out = Run(unity, channels, input);
            ASSERT_EQ(out.size(), input.size()) << channels << " channels, " << frames << " frames";
            // With unit gains even the samples of the last, unfinished frame come back as they went in.
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_NEAR(out[i], input[i], 1)
                    << channels << " channels, " << frames << " frames, value " << i;
        }
    }
}

TEST_F(ContinuousNoiseFilterTest, BlockSplitDoesNotChangeTheOutput)
{
    for (int channels : {1, 2}) {
        const auto input = GaussianNoise(channels * 30000, 200000, 7);
        const NoiseCurve curve = LevelCurve(512, 5000.0);
        std::vector<int32_t> reference;
        // The first size gives the reference for the rest. 4095, 7 and 1 are odd, so in stereo a
        // block can end between the left and right value of a frame, and the filter has to carry
        // the half frame over.
        for (int blockValues : {4096, 1000, 4095, 7, 1}) {
            CContinuousNoiseFilter filter;
            filter.SetParams(Params(20, 100, 80, 1));
            filter.SetCurvePoints(curve);
            DriveOptions drive;
            drive.blockValues = {blockValues};
            const auto out = Run(filter, channels, input, drive);
            ASSERT_EQ(out.size(), input.size()) << blockValues;
            if (reference.empty())
                reference = out;
            else
                EXPECT_EQ(out, reference) << channels << " channels, blocks of " << blockValues;
        }
    }
}

TEST_F(ContinuousNoiseFilterTest, ParametersPushedDuringTheRunApplyFromTheNextBlock)
{
    const auto input = GaussianNoise(60000, 100000, 8);
    const NoiseCurve curve = LevelCurve(512, 20000.0);
    auto run = [&](bool push) {
        CContinuousNoiseFilter filter;
        filter.SetParams(Params(20, 100, 90, 1));
        filter.SetCurvePoints(curve);
        DriveOptions drive;
        // The hook uses the captured filter instead of its argument, which is the same object.
        // Blocks count from 0, so the push happens after six blocks have been processed.
        drive.beforeBlock = [&](int block, CAudioFilter&) {
            if (push && block == 6) {
                filter.SetParams(Params(20, 100, 0, 5)); // the FFT size must not change mid-run
                filter.SetBypass(1);
            }
        };
        return Run(filter, 1, input, drive);
    };
    const auto steady = run(false);
    const auto pushed = run(true);
    ASSERT_EQ(steady.size(), input.size());
    ASSERT_EQ(pushed.size(), input.size());
    // Everything written before block 6 is as in the steady run; the transform of 1024 holds
    // back at most its length.
    const size_t before = 6 * 4096 - 1024;
    for (size_t i = 0; i < before; ++i)
        ASSERT_EQ(pushed[i], steady[i]) << i;
    // Bypass took over for what was written from block 6 on.
    for (size_t i = 6 * 4096; i < input.size(); ++i)
        ASSERT_EQ(pushed[i], input[i]) << i;
    // Makes sure that the steady run really filtered: if it had passed its input through, the
    // checks above could not tell the two runs apart.
    EXPECT_NE(pushed, steady);
}

TEST_F(ContinuousNoiseFilterTest, HissUnderCapturedProfileDropsAndToneStays)
{
    const test::HissScene scene(dir_);
    ASSERT_EQ(scene.Write(), WaveOk);
    NoiseProfile profile;
    // The profile is captured with 2048 bands, the size that index 3 selects for the filter below.
    ASSERT_EQ(scene.CaptureNoise(2048, profile), NoiseCaptureStatus::Ok);

    struct Case {
        const char* name;
        double curveFactor; // 2.25: the curve shifted up two steps
        double maxDropDb;
    };
    // The factor 2.25 is 1.5 * 1.5, about 7 dB. A higher curve classes more of the hiss as noise,
    // so a larger drop is demanded while the tone must stay within half a decibel.
    for (const Case c : {Case {"captured curve", 1.0, -3.0}, Case {"curve shifted up", 2.25, -15.0}}) {
        NoiseProfile shifted = profile;
        for (auto& p : shifted.curve) {
            p.ampL *= c.curveFactor;
            p.ampR *= c.curveFactor;
        }
        // The thresholds derive from the curve, so they are computed again after scaling;
        // otherwise the filter would be given those of the captured curve. The work is done on a
        // copy, so the second case does not build on the first.
        ComputeThresholds(shifted.curve, shifted.bands, shifted.thresholdL, shifted.thresholdR);
        CContinuousNoiseFilter filter;
        filter.SetParams(Params(20, 200, 50, 3));
        ASSERT_TRUE(ApplyNoiseProfile(shifted, filter));
        test::HissChange change;
        // A fatal assertion inside Measure only leaves Measure. The wrapper ends this test as
        // well, before change is read without having been filled.
        ASSERT_NO_FATAL_FAILURE(scene.Measure(filter, 5000, 15000, change)) << c.name;
        EXPECT_LT(change.left, c.maxDropDb) << c.name << ", left";
        EXPECT_LT(change.right, c.maxDropDb) << c.name << ", right";
        EXPECT_NEAR(change.tone, 0.0, 0.5) << c.name;
    }
}

TEST_F(ContinuousNoiseFilterTest, PrepareRefusesWithoutProfile)
{
    CContinuousNoiseFilter filter;
    filter.SetParams(Params(20, 200, 50, 3));
    CWaveFile source, destination;
    source.SetFormat(PcmFormat(1));
    destination.SetFormat(PcmFormat(1));
    // Parameters alone are not enough: without a curve or thresholds Prepare returns 0.
    EXPECT_EQ(filter.Prepare(source, destination), 0);
    // Nothing prepared: blocks stop the run and Finish writes nothing.
    EXPECT_EQ(filter.ProcessBlock(source, destination), 0);
    EXPECT_EQ(filter.Finish(source, destination), 1);
}

TEST_F(ContinuousNoiseFilterTest, ThresholdsFollowSizeAndRefuseSizeChangeWhileRunning)
{
    CContinuousNoiseFilter filter;
    std::vector<double> thresholds(1024, 4.0);
    // A refused call needs both a valid size and two vectors long enough for it to succeed. Here
    // 1000 is not a size the filter has, and in the next call the right vector holds 512 values
    // where 1024 are needed.
    EXPECT_FALSE(filter.SetThresholds(thresholds, thresholds, 1000)); // not one of the sizes
    EXPECT_FALSE(filter.SetThresholds(thresholds, std::vector<double>(512), 1024)); // too short
    ASSERT_TRUE(filter.SetThresholds(thresholds, thresholds, 1024));
    EXPECT_EQ(filter.Bands(), 1024);
    // Setting thresholds also moves the size parameter: 1024 is 2 to the power of 2 + 8, so the
    // index becomes 2.
    EXPECT_EQ(filter.GetParams()[3], 2);

    CWaveFile source, destination;
    source.SetFormat(PcmFormat(2));
    destination.SetFormat(PcmFormat(2));
    ASSERT_EQ(filter.Prepare(source, destination), 1);
    EXPECT_EQ(filter.GetLookBack(), 4 * 1024);
    EXPECT_EQ(filter.ThresholdsL()[100], 4.0);
    // Once Prepare has run, the size is fixed and 512 is refused. New values for the same 1024
    // bands are still accepted and can be read back at once, up to the last band.
    EXPECT_FALSE(filter.SetThresholds(thresholds, thresholds, 512));
    std::vector<double> lower(1024, 1.0);
    EXPECT_TRUE(filter.SetThresholds(lower, lower, 1024));
    EXPECT_EQ(filter.ThresholdsR()[1023], 1.0);
}

} // namespace
} // namespace faceton
