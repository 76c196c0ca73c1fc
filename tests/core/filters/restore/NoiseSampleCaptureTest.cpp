/*
 * Measures known signals with the noise capture and compares the averaged spectra with values
 * worked out independently. The fixture writes samples to a temporary wave file, drives the filter
 * over it and copies the spectra out, while the filter object stays in a member so that a test can
 * still ask for its frame count. Frames hold twice as many samples as there are bands, and nearly
 * every expected number follows from that. The last two tests go one level up, to the function
 * that captures a byte range of a file and fills a whole profile.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "core/dsp/Numerics.h"
#include "core/filters/restore/CNoiseSampleCapture.h"
#include "core/filters/restore/NoiseProfile.h"
#include "tests/support/FilterDriver.h"

namespace faceton {
namespace {

using test::GaussianNoise;
using test::PcmFormat;

class NoiseSampleCaptureTest : public ::testing::Test {
protected:
    // Runs a capture of N bands over the values; returns the left and right spectra.
    std::pair<std::vector<double>, std::vector<double>> Capture(
        int bands, int channels, const std::vector<int32_t>& values)
    {
        // A new object for each call, so a second capture in the same test starts without the
        // frames of the first. Frames() asked afterwards therefore refers to the latest capture.
        capture_ = std::make_unique<CNoiseSampleCapture>();
        FilterParams params {};
        params[0] = bands;
        capture_->SetParams(params);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that returns one.
        EXPECT_EQ(test::WriteWaveValues(dir_.File("noise.wav"), PcmFormat(channels), values), WaveOk);
        test::DriveFilter(*capture_, dir_.File("noise.wav"), dir_.File("none.wav"));
        std::pair<std::vector<double>, std::vector<double>> spectra;
        capture_->CopySpectra(spectra.first, spectra.second);
        return spectra;
    }

    test::TempDir dir_;
    std::unique_ptr<CNoiseSampleCapture> capture_;
};

// Averages the half-open range from..to; the range must not be empty, or the result is 0.0 / 0.
double Mean(const std::vector<double>& v, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += v[i];
    return sum / static_cast<double>(to - from);
}

TEST_F(NoiseSampleCaptureTest, WhiteNoiseGivesItsExpectedMeanMagnitude)
{
    // Each band pairs two independent Gaussian values of variance sigma^2 sum(w^2) / 2, so its
    // magnitude has the mean sigma sqrt(pi sum(w^2)) / 2; the capture divides by M.
    const int bands = 512, m = 2 * bands;
    const double sigma = 20000.0;
    std::vector<double> w(m);
    HammingWindow(w);
    double sumSquares = 0.0;
    for (double v : w)
        sumSquares += v * v;
    // With the usual Hamming coefficients 0.54 and 0.46, sum(w^2) is about 0.3974 * 1024 = 407,
    // which makes the expected mean about 349 for sigma 20000.
    const double expected = sigma * std::sqrt(std::numbers::pi * sumSquares) / 2.0 / m;

    // 60 * 1024 values per channel fill exactly 60 frames if frames do not overlap. The right
    // channel has a quarter of the level, so swapped or mixed channels would miss both expected
    // means.
    const auto left = GaussianNoise(60 * m, sigma, 1);
    const auto right = GaussianNoise(60 * m, sigma / 4, 2);
    const auto [l, r] = Capture(bands, 2, test::Interleave(left, right));
    ASSERT_EQ(l.size(), static_cast<size_t>(bands));
    ASSERT_EQ(r.size(), static_cast<size_t>(bands));
    EXPECT_EQ(capture_->Frames(), 60);
    // The outermost bands are left out because they do not follow the formula: band 0 contains the
    // plain sum and the last band the component at half the sampling rate, and both have twice the
    // variance of the others. The remaining 496 bands over 60 frames average out far below the 3
    // percent allowed.
    EXPECT_NEAR(Mean(l, 8, bands - 8), expected, 0.03 * expected);
    EXPECT_NEAR(Mean(r, 8, bands - 8), expected / 4, 0.03 * expected / 4);
}

TEST_F(NoiseSampleCaptureTest, FramesDoNotOverlapAndARestIsIgnored)
{
    // Three frames of quiet noise followed by most of a frame of loud values: the rest is no
    // complete frame and must not count.
    const int bands = 256, m = 2 * bands;
    auto values = GaussianNoise(3 * m, 1000.0, 3);
    const auto [quiet, unusedR] = Capture(bands, 1, values);
    // 1536 quiet values become 2047, one short of a fourth frame. Overlapping frames, or a padded
    // last one, would take in loud values and raise the spectrum visibly.
    values.resize(3 * m + m - 1, 8000000);
    const auto [withRest, unusedR2] = Capture(bands, 1, values);
    EXPECT_EQ(capture_->Frames(), 3);
    // Exact comparison of doubles is right here: the same three frames go through the same
    // arithmetic in the same order.
    EXPECT_EQ(withRest, quiet);
    EXPECT_TRUE(unusedR2.empty()) << "a mono capture has no right spectrum";
}

TEST_F(NoiseSampleCaptureTest, RangeShorterThanOneFrameIsPaddedWithConstant)
{
    const int bands = 256, m = 2 * bands;
    const int length = 100;
    const std::vector<int32_t> values(length, 0);
    const auto [spectrum, unused] = Capture(bands, 1, values);
    // 100 samples are fewer than the 512 of a frame, yet they count as one, unlike a rest that
    // follows complete frames.
    EXPECT_EQ(capture_->Frames(), 1);
    // The frame is zero for the samples taken and 0.01 (not windowed) after them.
    auto component = [&](int k, bool sine) {
        long double sum = 0.0L;
        // The sum starts at the first padded sample, since the 100 zeros before it add nothing. It
        // runs in long double to keep the reference's own rounding well below the tolerance of
        // 1e-12.
        for (int j = length; j < m; ++j) {
            const long double a = 2.0L * std::numbers::pi_v<long double> * k * j / m;
            sum += 0.01L * (sine ? -std::sin(a) : std::cos(a));
        }
        return static_cast<double>(sum);
    };
    // Band 0 pairs the sum with the real part of frequency 1; band j the imaginary part of j with
    // the real part of j + 1.
    EXPECT_NEAR(spectrum[0], std::hypot(component(0, false), component(1, false)) / m, 1e-12);
    // Band 255 is the upper edge: its second half is frequency 256, half the sampling rate.
    for (int j : {1, 5, 100, 255})
        EXPECT_NEAR(spectrum[j], std::hypot(component(j, true), component(j + 1, false)) / m, 1e-12) << j;
}

TEST_F(NoiseSampleCaptureTest, RefusedSizeLeavesNothingToCopy)
{
    // The first three are not powers of two; 16384 is one, but lies above the largest size
    // accepted.
    for (int bands : {0, 100, 1000, 16384}) {
        CNoiseSampleCapture capture;
        FilterParams params {};
        params[0] = bands;
        capture.SetParams(params);
        CWaveFile source, destination;
        source.SetFormat(PcmFormat(2));
        EXPECT_EQ(capture.Prepare(source, destination), 0) << bands;
        EXPECT_EQ(capture.ProcessBlock(source, destination), 0) << bands;
        EXPECT_EQ(capture.Finish(source, destination), 1) << bands;
        // Filled beforehand, so that an empty result proves the old contents were dropped and not
        // merely left alone.
        std::vector<double> l {1.0}, r {2.0};
        capture.CopySpectra(l, r);
        EXPECT_TRUE(l.empty()) << bands;
    }
}

TEST_F(NoiseSampleCaptureTest, ProfileOfAFileRange)
{
    // Silence, then two seconds of noise: a capture of the noise alone gives a curve well above
    // 1, one of the silence a curve at exactly 1.
    const size_t rate = 44100;
    auto values = std::vector<int32_t>(rate, 0);
    const auto noise = GaussianNoise(2 * rate, 50000.0, 4);
    values.insert(values.end(), noise.begin(), noise.end());
    const auto path = dir_.File("mixed.wav");
    ASSERT_EQ(test::WriteWaveValues(path, PcmFormat(1), values), WaveOk);
    // Ranges are given in bytes of sample data: 44100 mono samples of 3 bytes make 132300 bytes
    // per second, so the noise lies from 132300 to 396900.
    const uint32_t bytesPerSecond = rate * 3;

    NoiseProfile profile;
    ASSERT_EQ(
        CaptureNoiseProfile(path, bytesPerSecond, 3 * bytesPerSecond, 1024, profile), NoiseCaptureStatus::Ok);
    EXPECT_EQ(profile.bands, 1024);
    EXPECT_EQ(profile.channels, 1);
    EXPECT_EQ(profile.sampleRate, 44100);
    // 88200 / 2048 gives 43 complete frames; the remaining 136 samples are not counted.
    EXPECT_EQ(profile.frames, static_cast<int>(2 * rate / 2048));
    EXPECT_EQ(profile.thresholdL.size(), 1024u);
    EXPECT_EQ(profile.curve[10].bin, 1024);
    for (int p = 1; p < 11; ++p) {
        EXPECT_GT(profile.curve[p].ampL, 1000.0) << p;
        EXPECT_EQ(profile.curve[p].ampR, profile.curve[p].ampL) << p;
    }
    std::vector<double> left(1024), right(1024);
    // Recomputing the thresholds from the stored curve shows that both parts of the profile belong
    // together.
    ComputeThresholds(profile.curve, 1024, left, right);
    EXPECT_EQ(profile.thresholdL, left);

    NoiseProfile silent;
    ASSERT_EQ(CaptureNoiseProfile(path, 0, bytesPerSecond, 1024, silent), NoiseCaptureStatus::Ok);
    for (int p = 1; p < 11; ++p)
        EXPECT_DOUBLE_EQ(silent.curve[p].ampL, 1.0) << p;
}

TEST_F(NoiseSampleCaptureTest, ProfileErrorsAreReported)
{
    const auto path = dir_.File("short.wav");
    ASSERT_EQ(test::WriteWaveValues(path, PcmFormat(2), GaussianNoise(2000, 1000.0, 5)), WaveOk);
    const uint32_t dataBytes = 2000 * 3;
    struct Case {
        const char* name;
        std::string path;
        uint32_t start, end;
        int bands;
        NoiseCaptureStatus expected;
    };
    // 2000 stereo values are 1000 sample frames of 6 bytes, 6000 bytes in all. The range 600..605
    // is not empty but holds less than one sample frame, and the range past the data exceeds it by
    // exactly one.
    const Case cases[] = {
        {"missing file", dir_.File("absent.wav"), 0, 600, 256, NoiseCaptureStatus::CannotOpen},
        {"size not a power of two", path, 0, 600, 300, NoiseCaptureStatus::BadFftSize},
        {"size too large", path, 0, 600, 16384, NoiseCaptureStatus::BadFftSize},
        {"empty range", path, 600, 600, 256, NoiseCaptureStatus::BadRange},
        {"range inside one sample frame", path, 600, 605, 256, NoiseCaptureStatus::BadRange},
        {"reversed range", path, 900, 600, 256, NoiseCaptureStatus::BadRange},
        {"past the data", path, 0, dataBytes + 6, 256, NoiseCaptureStatus::BadRange},
        {"whole data", path, 0, dataBytes, 256, NoiseCaptureStatus::Ok},
    };
    for (const auto& c : cases) {
        NoiseProfile profile;
        int waveError = -1;
        EXPECT_EQ(CaptureNoiseProfile(c.path, c.start, c.end, c.bands, profile, &waveError), c.expected)
            << c.name;
        if (c.expected == NoiseCaptureStatus::CannotOpen) {
            EXPECT_EQ(waveError, WaveErrOpen) << c.name;
        }
    }
}

} // namespace
} // namespace faceton
