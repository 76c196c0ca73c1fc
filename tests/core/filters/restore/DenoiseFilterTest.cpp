#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "core/dsp/Numerics.h"
#include "core/filters/CreateFilter.h"
#include "core/filters/restore/CDenoiseFilter.h"
#include "core/filters/restore/NoiseProfile.h"
#include "core/platform/PrivateProfile.h"
#include "tests/core/filters/restore/HissScene.h"
#include "tests/support/FilterDriver.h"

namespace faceton {
namespace {

using test::DriveOptions;
using test::GaussianNoise;
using test::PcmFormat;
using test::TempDir;

FilterParams Params(int32_t reduction, int32_t fftIndex = 1)
{
    FilterParams params = DefaultParams(CDenoiseFilter::Params());
    params[kDenoiseReduction] = reduction;
    params[kDenoiseFftIndex] = fftIndex;
    // The noise at the profile's own level: the default offset leaves noise peaks above it
    // through on purpose, which would blur how deep the reduction cuts.
    params[kDenoiseNoiseOffset] = 0;
    return params;
}

// The profile's mean band magnitude (the capture's scale) of white noise of deviation sigma.
double WhiteMagnitude(double sigma, int bands)
{
    std::vector<double> window(2 * bands);
    HammingWindow(window);
    double energy = 0.0;
    for (const double w : window)
        energy += w * w;
    return std::sqrt(std::numbers::pi / 4.0 * sigma * sigma * energy) / (2.0 * bands);
}

double Db(double ratio)
{
    return 10.0 * std::log10(ratio);
}

class DenoiseFilterTest : public ::testing::Test {
protected:
    // A filter with the profile of white noise of deviation sigma.
    CDenoiseFilter& Filter(const FilterParams& params, double sigma = 5000.0)
    {
        filter_ = std::make_unique<CDenoiseFilter>();
        filter_->SetParams(params);
        const int bands = NoiseBandsForIndex(params[kDenoiseFftIndex]);
        const std::vector<double> flat(bands, WhiteMagnitude(sigma, bands));
        EXPECT_TRUE(filter_->SetNoiseSpectrum(flat, {}));
        return *filter_;
    }

    std::vector<int32_t> Run(
        CAudioFilter& filter, int channels, const std::vector<int32_t>& input, const DriveOptions& drive = {})
    {
        return test::FilterValues(filter, PcmFormat(channels), input, dir_, drive);
    }

    TempDir dir_;
    std::unique_ptr<CDenoiseFilter> filter_;
};

// Hiss of one level throughout, with a 1 kHz tone in the left channel after the first second; the
// first second serves as the noise sample. The filter must lower the hiss by the set amount
// whichever way the profile reaches it (captured at the filter's size, captured at another size,
// read back from the curve a preset stores) and keep the tone. The amount bounds the cut: hiss
// peaks that stand out of the profile by chance keep a little more, the more so the deeper the
// cut.
TEST_F(DenoiseFilterTest, HissUnderItsProfileDropsByTheReductionAndAToneStays)
{
    const test::HissScene scene(dir_);
    ASSERT_EQ(scene.Write(), WaveOk);
    NoiseProfile same, finer, fromCurve;
    ASSERT_EQ(scene.CaptureNoise(NoiseProfileBands(CDenoiseFilter::kTypeId, Params(0)), same),
        NoiseCaptureStatus::Ok);
    ASSERT_EQ(scene.CaptureNoise(4096, finer), NoiseCaptureStatus::Ok);
    fromCurve = finer;
    fromCurve.spectrumL.clear();
    fromCurve.spectrumR.clear();

    struct Case {
        const char* name;
        const NoiseProfile* profile;
        int32_t reduction;
        double leastDrop; // dB
    };
    for (const Case c : {Case {"same size", &same, 6, 5.0}, Case {"same size", &same, 12, 10.0},
             Case {"same size", &same, 24, 18.0}, Case {"finer profile", &finer, 24, 18.0},
             Case {"curve only", &fromCurve, 24, 18.0}}) {
        CDenoiseFilter filter;
        filter.SetParams(Params(c.reduction));
        ASSERT_TRUE(ApplyNoiseProfile(*c.profile, filter)) << c.name;
        test::HissChange change;
        ASSERT_NO_FATAL_FAILURE(scene.Measure(filter, 3000, 20000, change)) << c.name;
        for (const auto& [channel, drop] :
            {std::pair {"left", change.left}, std::pair {"right", change.right}}) {
            EXPECT_LE(drop, -c.leastDrop) << c.name << ", " << channel << ", " << c.reduction << " dB";
            EXPECT_GE(drop, -c.reduction - 0.5) << c.name << ", " << channel << ", " << c.reduction << " dB";
        }
        EXPECT_NEAR(change.tone, 0.0, 0.3) << c.name;
    }
}

TEST_F(DenoiseFilterTest, WithoutReductionOutputIsInputAndResidueIsSilence)
{
    // Any length, both channel counts: the frames put the signal back sample-aligned, also in
    // the part that Finish writes.
    for (int channels : {1, 2}) {
        for (size_t frames : {0, 1, 1023, 1024, 1025, 2048, 5000, 44101}) {
            const auto input = GaussianNoise(frames * channels, 300000, static_cast<uint32_t>(frames + 1));
            const auto output = Run(Filter(Params(0)), channels, input);
            ASSERT_EQ(output.size(), input.size()) << frames << " frames, " << channels << " channels";
            for (size_t i = 0; i < input.size(); ++i)
                ASSERT_NEAR(output[i], input[i], 1) << "value " << i << " of " << frames << " frames";

            CDenoiseFilter& residue = Filter(Params(0));
            residue.SetKeepResidue(1);
            for (const int32_t removed : Run(residue, channels, input))
                ASSERT_LE(std::abs(removed), 1) << frames << " frames";
        }
    }
}

TEST_F(DenoiseFilterTest, KeepResidueGivesWhatTheFilterRemoves)
{
    const auto input = GaussianNoise(2 * 20000, 5000, 3);
    const auto cleaned = Run(Filter(Params(30)), 2, input);
    EXPECT_LT(test::Rms(cleaned, 2, 0), 0.2 * test::Rms(input, 2, 0));
    CDenoiseFilter& residue = Filter(Params(30));
    residue.SetKeepResidue(1);
    const auto removed = Run(residue, 2, input);
    ASSERT_EQ(removed.size(), input.size());
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR(cleaned[i] + removed[i], input[i], 1) << i;
    EXPECT_GT(test::Rms(removed, 2, 0), 0.8 * test::Rms(input, 2, 0));
}

TEST_F(DenoiseFilterTest, BypassGivesInputBackBitExact)
{
    const auto input = GaussianNoise(2 * 12345 + 2, 1000000, 5);
    CDenoiseFilter& filter = Filter(Params(40));
    filter.SetBypass(1);
    EXPECT_EQ(Run(filter, 2, input), input);
}

TEST_F(DenoiseFilterTest, BlockSplitDoesNotChangeTheOutput)
{
    for (int channels : {1, 2}) {
        const auto input = GaussianNoise(channels * 20011, 20000, 7);
        std::vector<int32_t> reference;
        for (const auto& blocks : test::Blockings(20011, channels)) {
            DriveOptions drive;
            drive.blockValues = blocks;
            const auto out = Run(Filter(Params(30, 1), 10000.0), channels, input, drive);
            ASSERT_EQ(out.size(), input.size());
            if (reference.empty())
                reference = out;
            else
                EXPECT_EQ(out, reference) << channels << " channels, first block " << blocks.front();
        }
    }
}

TEST_F(DenoiseFilterTest, ParametersAndProfilePushedDuringTheRunApplyFromTheNextBlock)
{
    const auto input = GaussianNoise(40000, 5000, 11);
    DriveOptions drive;
    drive.blockValues = {4096};
    drive.beforeBlock = [](int block, CAudioFilter& filter) {
        if (block == 5)
            filter.SetParams(Params(6));
    };
    // The level of the output against the input over frames [from, to), in dB.
    auto level = [&input](const std::vector<int32_t>& output, size_t from, size_t to) {
        return 2.0 * Db(test::Rms(output, 1, 0, from, to) / test::Rms(input, 1, 0, from, to));
    };
    const auto output = Run(Filter(Params(30)), 1, input, drive);
    // Before the change the hiss is far down, well after it only 6 dB.
    EXPECT_LT(level(output, 4096, 16384), -15.0);
    EXPECT_NEAR(level(output, 28672, 40000), -6.0, 1.5);

    // The profile of the hiss arrives at the start of a block; before, one far under it lets
    // everything pass.
    drive.beforeBlock = [](int block, CAudioFilter& filter) {
        if (block == 5) {
            const std::vector<double> hiss(1024, WhiteMagnitude(5000.0, 1024));
            static_cast<CDenoiseFilter&>(filter).SetNoiseSpectrum(hiss, {});
        }
    };
    const auto late = Run(Filter(Params(12), 5.0), 1, input, drive);
    EXPECT_NEAR(level(late, 4096, 16384), 0.0, 0.5);
    EXPECT_NEAR(level(late, 28672, 40000), -12.0, 2.0);
}

TEST_F(DenoiseFilterTest, PrepareRefusesWithoutProfile)
{
    CDenoiseFilter filter;
    filter.SetParams(Params(20));
    CWaveFile source, destination;
    source.SetFormat(PcmFormat(1));
    destination.SetFormat(PcmFormat(1));
    EXPECT_EQ(filter.Prepare(source, destination), 0);
    EXPECT_STREQ(filter.PrepareFailureText(), msg::kNoNoiseSample);
    EXPECT_EQ(filter.ProcessBlock(source, destination), 0);
    EXPECT_EQ(filter.Finish(source, destination), 1);

    const std::vector<double> one(1, 5.0), two(2, 5.0);
    EXPECT_FALSE(filter.SetNoiseSpectrum(one, {}));
    EXPECT_FALSE(filter.SetNoiseSpectrum(two, one));
    EXPECT_FALSE(filter.HasNoiseProfile());
}

TEST_F(DenoiseFilterTest, PresetHoldsTheParametersInTheirOrder)
{
    test::ExpectConsistentParamTable(CDenoiseFilter::Params());
    CPrivateProfile presets {dir_.Path() / "KavixmoPresets.INI"};
    FilterEnvironment env {&presets};
    CDenoiseFilter saved(env);
    saved.SetParams({18, 4, 950, -30, 3, 7, 7, 7, 7, 7, 7});
    ASSERT_EQ(saved.SavePreset("Tape"), 1);
    EXPECT_EQ(presets.ReadString("DenoiseSet", "Tape"), "18,4,950,-30,3,0,0,0,0,0,0");
    EXPECT_EQ(saved.SavePreset(""), 0);

    CDenoiseFilter loaded(env);
    ASSERT_EQ(loaded.LoadPreset("Tape"), 0);
    EXPECT_EQ(loaded.GetParams(), (FilterParams {18, 4, 950, -30, 3, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(loaded.LoadPreset("Missing"), 1);
    // A hand-edited value beyond a range is held to it.
    presets.WriteString("DenoiseSet", "Wild", "99,9,5,-99,50,0,0,0,0,0,0");
    ASSERT_EQ(loaded.LoadPreset("Wild"), 0);
    EXPECT_EQ(loaded.GetParams(), (FilterParams {60, 5, 500, -40, 12, 0, 0, 0, 0, 0, 0}));
}

} // namespace
} // namespace faceton
