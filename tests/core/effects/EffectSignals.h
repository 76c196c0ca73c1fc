#pragma once
// Test signals on the 24-bit scale, interleaved for stereo.

#include <cmath>
#include <cstdint>
#include <vector>

namespace faceton::test {

// A sine of frequency hz and the given peak in every channel.
inline std::vector<int32_t> Sine(int frames, int channels, double hz, double sampleRate, double peak)
{
    std::vector<int32_t> values;
    values.reserve(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c)
            values.push_back(static_cast<int32_t>(peak * std::sin(2 * M_PI * hz * i / sampleRate)));
    }
    return values;
}

// Deterministic noise within +-peak, every value different.
inline std::vector<int32_t> Noise(int frames, int channels, int32_t peak, uint32_t seed = 12345)
{
    std::vector<int32_t> values(static_cast<size_t>(frames) * channels);
    for (int32_t& v : values) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<int32_t>(seed >> 8) % (peak + 1);
        if (seed & 1)
            v = -v;
    }
    return values;
}

// Each value its own index from first on, so that any shift or loss shows; 24-bit values.
inline std::vector<int32_t> Staircase(int count, int32_t first = 1)
{
    std::vector<int32_t> values(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        values[i] = first + i;
    return values;
}

// Root mean square of one channel, skipping the first skip frames.
inline double Rms(const std::vector<int32_t>& values, int channels, int channel, size_t skip = 0)
{
    double sum = 0;
    size_t n = 0;
    for (size_t i = skip * channels + channel; i < values.size(); i += channels, ++n)
        sum += static_cast<double>(values[i]) * values[i];
    return n ? std::sqrt(sum / n) : 0;
}

} // namespace faceton::test
