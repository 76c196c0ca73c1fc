#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "core/filters/restore/CDeclickFilter.h"
#include "core/platform/PrivateProfile.h"
#include "support/FilterDriver.h"

namespace faceton {
namespace {

constexpr uint32_t kRate = 44100;
constexpr double kFull = 8388607;

struct Click {
    size_t at; // first frame
    int width;
};

// Adds clicks of 1 to 40 samples at 0.1 to 0.9 of full scale to one channel, in the shapes
// record damage takes: a step held for the click's length, a decaying spike and a burst of noise.
std::vector<Click> AddClicks(
    std::vector<int32_t>& values, int channels, int channel, size_t spacing, uint32_t seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<Click> clicks;
    const size_t frames = values.size() / channels;
    for (size_t at = spacing / 2; at + spacing / 2 < frames; at += spacing) {
        const size_t start = at + gen() % (spacing / 4);
        const int width = 1 + static_cast<int>(gen() % 40);
        const double height = (0.1 + 0.8 * unit(gen)) * kFull * (gen() % 2 ? 1 : -1);
        const int shape = static_cast<int>(clicks.size() % 3);
        for (int k = 0; k < width; ++k) {
            const double v = shape == 0 ? height
                : shape == 1            ? height * std::exp(-4.0 * k / width)
                                        : height * (2 * unit(gen) - 1);
            int32_t& sample = values[(start + k) * channels + channel];
            sample = static_cast<int32_t>(std::clamp(sample + v, -kFull, kFull));
        }
        clicks.push_back({start, width});
    }
    return clicks;
}

// How well the clicks were repaired, measured against the undamaged signal (one channel).
struct Score {
    double fixedShare = 0; // clicks whose error dropped by 10 dB or more
    double energyLeftDb = 0; // error energy in the click windows after, relative to before
    double snrOutsideDb = 0; // signal to error outside the click windows
};

Score Measure(const std::vector<int32_t>& clean, const std::vector<int32_t>& damaged,
    const std::vector<int32_t>& repaired, const std::vector<Click>& clicks, int channels, int channel)
{
    auto at
        = [&](const std::vector<int32_t>& v, size_t frame) { return double(v[frame * channels + channel]); };
    std::vector<bool> inside(clean.size() / channels, false);
    double before = 0, after = 0;
    int fixed = 0;
    for (const Click& c : clicks) {
        double b = 0, a = 0;
        for (size_t f = c.at; f < c.at + c.width; ++f) {
            inside[f] = true;
            b += std::pow(at(damaged, f) - at(clean, f), 2);
            a += std::pow(at(repaired, f) - at(clean, f), 2);
        }
        fixed += a <= b / 10;
        before += b;
        after += a;
    }
    double signal = 0, error = 0;
    for (size_t f = 0; f < inside.size(); ++f) {
        if (inside[f])
            continue;
        signal += std::pow(at(clean, f), 2);
        error += std::pow(at(repaired, f) - at(clean, f), 2);
    }
    return {double(fixed) / clicks.size(), 10 * std::log10(after / before),
        error == 0 ? 200 : 10 * std::log10(signal / error)};
}

class DeclickFilterTest : public ::testing::Test {
protected:
    std::vector<int32_t> Filter(const std::vector<int32_t>& input, int channels, uint32_t rate = kRate,
        const test::DriveOptions& options = {}, int32_t bypass = 0, int32_t residue = 0)
    {
        RunStatus status;
        CDeclickFilter filter({.status = &status});
        filter.SetBypass(bypass);
        filter.SetKeepResidue(residue);
        std::vector<int32_t> out
            = test::FilterValues(filter, test::PcmFormat(channels, rate), input, dir_, options);
        clicks_ = status.clicks;
        return out;
    }

    test::TempDir dir_;
    int64_t clicks_ = -1;
};

// Music-like material: a few tones with harmonics, a slow vibrato and a quiet noise bed.
std::vector<int32_t> Tones(size_t frames, uint32_t rate, uint32_t seed)
{
    std::vector<int32_t> v = test::GaussianNoise(frames, 3000, seed);
    const double notes[] = {196, 293.7, 440, 659.3};
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        double s = 0;
        for (double f : notes)
            for (int h = 1; h <= 4; ++h)
                s += std::sin(2 * M_PI * f * h * t + 0.3 * std::sin(2 * M_PI * 5 * t)) / (h * h);
        v[i] += static_cast<int32_t>(s * 0.12 * kFull);
    }
    return v;
}

TEST_F(DeclickFilterTest, RepairsOneClickInASine)
{
    struct Case {
        int width;
        double height;
        int channels;
        uint32_t rate;
    };
    for (const Case c : {Case {1, 0.8, 1, 44100}, Case {7, -0.3, 1, 44100}, Case {25, 0.5, 2, 48000},
             Case {40, 0.9, 1, 96000}, Case {12, 0.2, 2, 22050}}) {
        SCOPED_TRACE(c.width);
        const size_t frames = 30000, at = 14321;
        std::vector<int32_t> clean = test::Sine(frames, c.channels, 523.25, c.rate, 0.4 * kFull);
        std::vector<int32_t> input = clean;
        for (int k = 0; k < c.width; ++k)
            input[(at + k) * c.channels] += static_cast<int32_t>(c.height * kFull);
        const std::vector<int32_t> out = Filter(input, c.channels, c.rate);
        ASSERT_EQ(out.size(), input.size());
        EXPECT_EQ(clicks_, 1);
        double worst = 0;
        for (size_t i = 0; i < out.size(); ++i)
            worst = std::max(worst, std::fabs(double(out[i]) - clean[i]));
        // A pure tone is exactly predictable: the repair lands within a tiny fraction of full scale.
        EXPECT_LT(worst, 1e-3 * kFull);
        // Away from the click nothing changes at all.
        for (size_t f = 0; f < frames; ++f)
            if (f + 100 < at || f > at + c.width + 100) {
                for (int ch = 0; ch < c.channels; ++ch)
                    ASSERT_EQ(out[f * c.channels + ch], input[f * c.channels + ch]) << f;
            }
    }
}

TEST_F(DeclickFilterTest, LeavesCleanMaterialAlone)
{
    // Noise, tones over noise and silence carry nothing a click repair should touch.
    const size_t frames = 50000;
    for (const std::vector<int32_t>& input :
        {test::GaussianNoise(frames, 200000, 3), Tones(frames, kRate, 4), std::vector<int32_t>(frames, 0)}) {
        const std::vector<int32_t> out = Filter(input, 1);
        EXPECT_EQ(out, input);
        EXPECT_EQ(clicks_, 0);
    }
}

TEST_F(DeclickFilterTest, LeavesCleanSpeechWithinTolerance)
{
    std::vector<int32_t> speech;
    WaveFormat format;
    ASSERT_EQ(test::ReadWaveValues(test::kSpeechRecording, speech, &format), 0);
    const std::vector<int32_t> out = Filter(speech, 1, format.samplesPerSec);
    ASSERT_EQ(out.size(), speech.size());
    const Score s = Measure(speech, speech, out, {}, 1, 0);
    EXPECT_GE(s.snrOutsideDb, 45);
}

TEST_F(DeclickFilterTest, RepairsClicksInSpeechAndTones)
{
    std::vector<int32_t> speech;
    WaveFormat format;
    ASSERT_EQ(test::ReadWaveValues(test::kSpeechRecording, speech, &format), 0);
    struct Case {
        const char* name;
        std::vector<int32_t> clean;
        uint32_t rate;
        double fixedShare; // what the defaults reach on this material, with a little room
    };
    // Dense tones hide the gently decaying clicks' tails better than speech does.
    for (const Case& c : {Case {"speech", speech, format.samplesPerSec, 0.9},
             Case {"tones", Tones(100000, kRate, 5), kRate, 0.7}}) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> damaged = c.clean;
        const std::vector<Click> clicks = AddClicks(damaged, 1, 0, 1700, 11);
        const std::vector<int32_t> out = Filter(damaged, 1, c.rate);
        const Score s = Measure(c.clean, damaged, out, clicks, 1, 0);
        EXPECT_GE(s.fixedShare, c.fixedShare);
        EXPECT_LE(s.energyLeftDb, -15);
        // Each repair rebuilds the click's edges and the sample either side of it; a repair
        // that went wrong costs far more.
        EXPECT_GE(s.snrOutsideDb, 40);
        EXPECT_GE(clicks_, static_cast<int64_t>(clicks.size() * c.fixedShare));
    }
}

TEST_F(DeclickFilterTest, StereoChannelsAreRepairedApart)
{
    const size_t frames = 40000;
    const std::vector<int32_t> left = Tones(frames, kRate, 6);
    const std::vector<int32_t> right = test::Sine(frames, 1, 311, kRate, 0.3 * kFull);
    const std::vector<int32_t> clean = test::Interleave(left, right);
    std::vector<int32_t> damaged = clean;
    const std::vector<Click> clicks = AddClicks(damaged, 2, 1, 4000, 12);
    const std::vector<int32_t> out = Filter(damaged, 2);
    ASSERT_EQ(out.size(), damaged.size());
    EXPECT_EQ(test::ChannelOf(out, 2, 0), left);
    const Score s = Measure(clean, damaged, out, clicks, 2, 1);
    EXPECT_EQ(s.fixedShare, 1.0);
}

TEST_F(DeclickFilterTest, OutputDoesNotDependOnBlocks)
{
    // Long enough for many internal blocks, with clicks close to every kind of boundary.
    const size_t frames = 20011;
    std::vector<int32_t> input
        = test::Interleave(Tones(frames, kRate, 7), test::GaussianNoise(frames, 50000, 8));
    AddClicks(input, 2, 0, 700, 13);
    AddClicks(input, 2, 1, 900, 14);
    std::vector<int32_t> first;
    int64_t firstClicks = 0;
    for (const std::vector<int>& blocks : test::Blockings(static_cast<int>(frames), 2)) {
        test::DriveOptions options;
        options.blockValues = blocks;
        const std::vector<int32_t> out = Filter(input, 2, kRate, options);
        ASSERT_EQ(out.size(), input.size());
        if (first.empty()) {
            first = out;
            firstClicks = clicks_;
            EXPECT_GT(firstClicks, 20);
        } else {
            EXPECT_EQ(out, first);
            EXPECT_EQ(clicks_, firstClicks);
        }
    }
}

TEST_F(DeclickFilterTest, KeepsLengthOfShortInputs)
{
    // Shorter than a block, than the model's order, a single frame, nothing.
    for (const size_t frames : {size_t {5000}, size_t {300}, size_t {20}, size_t {1}, size_t {0}}) {
        SCOPED_TRACE(frames);
        std::vector<int32_t> input = test::Interleave(
            test::Sine(frames, 1, 1000, kRate, 0.5 * kFull), test::GaussianNoise(frames, 100000, 9));
        if (frames > 10)
            input[frames] += static_cast<int32_t>(0.8 * kFull); // a click at the very middle
        const std::vector<int32_t> out = Filter(input, 2);
        EXPECT_EQ(out.size(), input.size());
    }
}

TEST_F(DeclickFilterTest, BypassIsExactAndResidueIsWhatWasRemoved)
{
    const size_t frames = 30000;
    std::vector<int32_t> input = Tones(frames, kRate, 10);
    AddClicks(input, 1, 0, 1500, 15);
    const std::vector<int32_t> repaired = Filter(input, 1);
    EXPECT_NE(repaired, input);
    EXPECT_EQ(Filter(input, 1, kRate, {}, 1), input);
    const std::vector<int32_t> residue = Filter(input, 1, kRate, {}, 0, 1);
    ASSERT_EQ(residue.size(), input.size());
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ(residue[i], input[i] - repaired[i]) << i;
}

TEST_F(DeclickFilterTest, ParametersAndPresets)
{
    test::ExpectConsistentParamTable(CDeclickFilter::Params());
    CPrivateProfile presets(dir_.Path() / "presets.ini");
    CDeclickFilter filter({.presets = &presets});
    filter.SetParams({24, 80, 30, 40, 7, 7, 7, 7, 7, 7, 7});
    ASSERT_EQ(filter.SavePreset("Mine"), 1);
    EXPECT_EQ(presets.ReadString("DeclickSet", "Mine"), "24,80,30,40,0,0,0,0,0,0,0");
    // Values beyond the ranges (a hand-edited file) are held to them.
    ASSERT_TRUE(presets.WriteString("DeclickSet", "Wild", "1000,1,32,-5,0,0,0,0,0,0,0"));
    ASSERT_EQ(filter.LoadPreset("Wild"), 0);
    const FilterParams p = filter.GetParams();
    EXPECT_EQ(p[kDeclickOrder], CDeclickFilter::kMaxOrder);
    EXPECT_EQ(p[kDeclickThreshold], 30);
    EXPECT_EQ(p[kDeclickLength], 32);
    EXPECT_EQ(p[kDeclickBlock], 5);
    EXPECT_EQ(filter.LoadPreset("Missing"), 1);
}

TEST_F(DeclickFilterTest, ParametersChangedWhileRunning)
{
    // A dialog's preview pushes new values between blocks: the output keeps its length and
    // the clicks after the change are still repaired.
    const size_t frames = 40000;
    const std::vector<int32_t> clean = Tones(frames, kRate, 16);
    std::vector<int32_t> input = clean;
    const std::vector<Click> clicks = AddClicks(input, 1, 0, 2500, 17);
    test::DriveOptions options;
    options.beforeBlock = [](int block, CAudioFilter& filter) {
        if (block == 3)
            filter.SetParams({16, 80, 50, 5});
        if (block == 6)
            filter.SetParams({64, 120, 10, 100});
    };
    const std::vector<int32_t> out = Filter(input, 1, kRate, options);
    ASSERT_EQ(out.size(), input.size());
    EXPECT_GE(Measure(clean, input, out, clicks, 1, 0).fixedShare, 0.6);
}

} // namespace
} // namespace faceton
