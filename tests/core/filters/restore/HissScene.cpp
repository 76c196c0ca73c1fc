/*
 * Builds a synthetic stereo signal, runs a filter over it as a wave file and reports the change in
 * dB. The constructor only fills the channels in memory, so Write has to come before CaptureNoise
 * and Measure, which read the file. Measure compares the filter's output with the channels kept in
 * memory, not with a reread source.
 */
#include "tests/core/filters/restore/HissScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/dsp/Numerics.h"
#include "support/FilterDriver.h"

namespace faceton::test {

namespace {

// Mean power per sample in the band lo ... hi Hz over [from, to), from Hamming-windowed frames.
double BandPower(const std::vector<int32_t>& x, size_t from, size_t to, double lo, double hi)
{
    const int n = 4096;
    RealFftWork work;
    InitRealFft(n, work);
    std::vector<double> window(n), frame(n);
    HammingWindow(window);
    double sum = 0.0;
    int frames = 0;
    // Only whole frames count: Measure's 110250 samples give 26, and a range under 4096 samples
    // would end in 0 / 0.
    for (size_t start = from; start + n <= to; start += n, ++frames) {
        for (int i = 0; i < n; ++i)
            frame[i] = x[start + i] * window[i];
        RealFftForward(frame, work);
        // Bin k has its two parts at 2k-1 and 2k, so the loop leaves out DC and Nyquist. A bin is
        // 44100 / 4096, about 10.8 Hz, wide.
        for (int k = 1; 2 * k < n; ++k) {
            const double f = k * static_cast<double>(HissScene::kRate) / n;
            if (f >= lo && f <= hi)
                sum += frame[2 * k - 1] * frame[2 * k - 1] + frame[2 * k] * frame[2 * k];
        }
    }
    return sum / frames;
}

} // namespace

HissScene::HissScene(const TempDir& dir)
    : dir_(dir)
    , source_(dir.File("hiss.wav"))
    , left_(GaussianNoise(kLength, 3000, 9))
    , right_(GaussianNoise(kLength, 12000, 10))
{
    for (size_t i = kRate; i < kLength; ++i)
        left_[i] += static_cast<int32_t>(
            std::lround(200000.0 * std::sin(2.0 * std::numbers::pi * 1000.0 * i / kRate)));
}

int HissScene::Write() const
{
    return WriteWaveValues(source_, PcmFormat(2), Interleave(left_, right_));
}

NoiseCaptureStatus HissScene::CaptureNoise(int bands, NoiseProfile& profile) const
{
    const uint32_t noiseBytes = static_cast<uint32_t>(kRate * 6); // the first second, 24-bit stereo
    return CaptureNoiseProfile(source_, 0, noiseBytes, bands, profile);
}

void HissScene::Measure(CAudioFilter& filter, double lo, double hi, HissChange& change) const
{
    const std::string destination = dir_.File("clean.wav");
    // ASSERT leaves only this method, so after a failed run change keeps the values the caller
    // passed in.
    ASSERT_EQ(DriveFilter(filter, source_, destination).error, "");
    const std::vector<int32_t> output = ReadWaveValues(destination);
    ASSERT_EQ(output.size(), 2 * kLength);

    const std::vector<int32_t> outLeft = ChannelOf(output, 2, 0);
    const size_t from = kRate + kRate / 2;
    // The left channel holds the tone as well, so lo ... hi must keep clear of 1 kHz for this to
    // measure hiss alone.
    auto hissDrop = [&](const std::vector<int32_t>& before, const std::vector<int32_t>& after) {
        return 10.0
            * std::log10(BandPower(after, from, kLength, lo, hi) / BandPower(before, from, kLength, lo, hi));
    };
    change.left = hissDrop(left_, outLeft);
    change.right = hissDrop(right_, ChannelOf(output, 2, 1));
    change.tone = 20.0
        * std::log10(ToneAmplitude(outLeft, from, kRate, 1000.0, kRate)
            / ToneAmplitude(left_, from, kRate, 1000.0, kRate));
}

} // namespace faceton::test
