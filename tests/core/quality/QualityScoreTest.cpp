#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "bench/quality/QualityScore.h"

namespace faceton::bench {

namespace {

Audio Tone(double frequency, double amplitude, size_t frames, int channels = 2)
{
    Audio a;
    for (int c = 0; c < channels; ++c) {
        std::vector<double> x(frames);
        for (size_t i = 0; i < frames; ++i)
            x[i] = amplitude * std::sin(2 * M_PI * frequency * static_cast<double>(i) / a.rate + c);
        a.channels.push_back(x);
    }
    return a;
}

Audio Noise(size_t frames)
{
    std::mt19937 random(3);
    std::normal_distribution<double> gauss(0, 0.1);
    Audio a;
    a.channels.assign(2, std::vector<double>(frames));
    for (auto& ch : a.channels)
        for (double& v : ch)
            v = gauss(random);
    return a;
}

Audio Scaled(Audio a, double gain)
{
    for (auto& ch : a.channels)
        for (double& v : ch)
            v *= gain;
    return a;
}

} // namespace

TEST(QualityScore, SnrAndLogSpectralDistanceOfAKnownError)
{
    const Audio clean = Tone(440, 0.5, 44100);
    EXPECT_TRUE(std::isinf(SnrDb(clean, clean)));
    // out = 0.9 clean leaves an error of a tenth of the signal: 20 dB, and every bin 0.92 dB low.
    EXPECT_NEAR(SnrDb(clean, Scaled(clean, 0.9)), 20.0, 1e-9);
    // Halving broadband noise lowers every bin by 6.02 dB; a pure tone's bins mostly lie under
    // the floor, where no distance counts.
    const Audio noise = Noise(44100);
    EXPECT_NEAR(LogSpectralDistanceDb(noise, noise), 0.0, 1e-9);
    EXPECT_NEAR(LogSpectralDistanceDb(noise, Scaled(noise, 0.5)), 20 * std::log10(2.0), 1e-3);
    EXPECT_LT(LogSpectralDistanceDb(clean, Scaled(clean, 0.5)), 2.0);
}

TEST(QualityScore, ClicksCountAsFixedOnlyWhenTheirWindowErrorFellTenDecibels)
{
    const Audio clean = Tone(100, 0.3, 20000);
    Audio impaired = clean, out = clean;
    const std::vector<Span> spans {{1000, 10}, {5000, 10}, {9000, 10}};
    for (const Span& s : spans)
        for (auto& ch : impaired.channels)
            for (size_t i = s.start; i < s.start + s.length; ++i)
                ch[i] += 0.5;
    // The first click removed, the second cut to a third of its amplitude (-9.5 dB: not fixed),
    // the third left as it was.
    for (size_t c = 0; c < out.channels.size(); ++c)
        for (size_t i = 5000; i < 5010; ++i)
            out.channels[c][i] = clean.channels[c][i] + 0.5 / 3;
    for (size_t c = 0; c < out.channels.size(); ++c)
        for (size_t i = 9000; i < 9010; ++i)
            out.channels[c][i] = impaired.channels[c][i];

    const ClickScore s = ScoreClicks(clean, impaired, out, spans, 4);

    EXPECT_NEAR(s.fixedShare, 1.0 / 3, 1e-12);
    EXPECT_NEAR(s.energyLeftDb, 10 * std::log10((1.0 / 9 + 1) / 3), 1e-9);
    EXPECT_TRUE(std::isinf(s.snrOutsideDb));
    // Damage outside the windows shows in the outside SNR only.
    out.channels[0][15000] += 0.1;
    EXPECT_LT(ScoreClicks(clean, impaired, out, spans, 4).snrOutsideDb, 60);
    EXPECT_NEAR(ScoreClicks(clean, impaired, out, spans, 4).fixedShare, 1.0 / 3, 1e-12);
}

TEST(QualityScore, LineLevelsReadTheToneInDecibelsOfFullScale)
{
    const double amplitude = std::pow(10.0, -30.0 / 20);
    const Audio hum = Tone(50, amplitude, 10 * 44100);
    EXPECT_NEAR(LineLevelDb(hum, 50, 1.0), -30.0, 0.3);
    EXPECT_LT(LineLevelDb(hum, 150, 1.0), -90.0);
    EXPECT_NEAR(LineLevelDb(Tone(1000, 1.0, 10 * 44100), 1000, 1.0), 0.0, 0.3);
}

TEST(QualityScore, DelayIsFoundAndUndone)
{
    const Audio reference = Noise(30000);
    for (const long lag : {0L, 37L, -120L}) {
        const Audio moved = Aligned(reference, -lag, reference.Frames());
        EXPECT_EQ(DelayFrames(reference, moved, 1000), lag);
        const Audio back = Aligned(moved, lag, reference.Frames());
        const size_t edge = static_cast<size_t>(std::abs(lag));
        EXPECT_EQ(back.channels[1][edge + 5000], reference.channels[1][edge + 5000]);
    }
}

} // namespace faceton::bench
