// Hum added to a real speech recording is lowered where the filter's bands reach.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/filters/restore/CHarmonicRejectFilter.h"
#include "support/FilterDriver.h"

namespace faceton {
namespace {

TEST(HumRemovalTest, FundamentalByTheAttenuationAndOddHarmonicsByTheirBands)
{
    WaveFormat format;
    // Two passes of the recording: enough for the band-pass to settle and a clean second after.
    const std::vector<int32_t> speech = test::SpeechRecording(2, format);
    ASSERT_FALSE(speech.empty());
    const double rate = format.samplesPerSec;
    const size_t n = speech.size();

    // 50 Hz mains hum with its first eleven harmonics.
    const std::vector<double> humLines = test::MainsHum(
        n, 1, rate, {.highest = 12, .amplitude = 300000, .fundamentalAmplitude = 600000, .phase = 0.7});
    const std::vector<int32_t> hum = test::Rounded(humLines);
    const std::vector<int32_t> input = test::WithHum(speech, humLines);

    constexpr int32_t kAttenuation = 40, kHighest = 9;
    CHarmonicRejectFilter filter;
    filter.SetParams({500, kAttenuation, kHighest, 0, 0});
    test::TempDir dir;
    const test::DriveResult result
        = test::DriveValues(filter, test::PcmFormat(1, format.samplesPerSec), input, dir);
    ASSERT_EQ(result.output.size(), n);

    // What is left of the hum, measured over one second from the middle (whole periods).
    std::vector<int32_t> left(n);
    for (size_t i = 0; i < n; ++i)
        left[i] = result.output[i] - speech[i];
    const size_t from = n / 2 - static_cast<size_t>(rate) / 2, count = static_cast<size_t>(rate);
    for (int i = 1; i <= 12; ++i) {
        const double f = 50.0 * i;
        const double change = 20
            * std::log10(test::ToneAmplitude(left, from, count, f, rate)
                / test::ToneAmplitude(hum, from, count, f, rate));
        RecordProperty("Harmonic" + std::to_string(i) + "Db", std::to_string(change));
        if (i == 1)
            EXPECT_LT(change, -(kAttenuation - 3));
        else if (i % 2 == 1 && i <= kHighest)
            EXPECT_LT(change, -5) << "harmonic " << i;
        else
            EXPECT_NEAR(change, 0, 1) << "harmonic " << i;
    }
}

} // namespace
} // namespace faceton
