/*
 * Generates tones and noise, splits and joins channels, and measures how strong one frequency is
 * in a signal. The functions share no state and can be combined freely: a tone laid over noise
 * with AddInto can be measured with ToneAmplitude before and after filtering.
 */
#include "support/impulseSignals.h"

#include <cmath>
#include <numbers>
#include <random>

namespace faceton::test {

std::vector<int32_t> ChannelOf(std::span<const int32_t> values, int channels, int channel)
{
    std::vector<int32_t> out;
    out.reserve(values.size() / channels);
    // Starts at the channel's own offset and steps by whole frames: channel 1 of 2 takes indexes
    // 1, 3, 5.
    for (size_t i = channel; i < values.size(); i += channels)
        out.push_back(values[i]);
    return out;
}

std::vector<int32_t> Interleave(std::span<const int32_t> left, std::span<const int32_t> right)
{
    std::vector<int32_t> out;
    out.reserve(2 * left.size());
    for (size_t i = 0; i < left.size(); ++i) {
        out.push_back(left[i]);
        out.push_back(right[i]);
    }
    return out;
}

std::vector<int32_t> Sine(size_t count, double frequency, double amplitude, double sampleRate, double phase)
{
    std::vector<int32_t> out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<int32_t>(amplitude
            * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / sampleRate + phase));
    return out;
}

void AddInto(std::vector<int32_t>& a, std::span<const int32_t> b)
{
    for (size_t i = 0; i < b.size(); ++i)
        a[i] += b[i];
}

double ToneAmplitude(
    std::span<const int32_t> values, size_t from, size_t count, double frequency, double sampleRate)
{
    // The result is exact for a whole number of periods, such as 480 samples of 1000 Hz at 48000;
    // count must not be 0.
    const double w = 2 * std::numbers::pi * frequency / sampleRate;
    const double coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = from; i < from + count; ++i) {
        const double s0 = values[i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // Rounding can push a power near zero slightly negative, hence the max before the root. A tone
    // of amplitude A yields about A * count / 2, which the factor 2 / count undoes.
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return 2 * std::sqrt(std::max(0.0, power)) / static_cast<double>(count);
}

std::vector<int32_t> Noise(size_t count, int32_t amplitude, uint32_t seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int32_t> dist(-amplitude, amplitude);
    std::vector<int32_t> out(count);
    for (auto& v : out)
        v = dist(gen);
    return out;
}

} // namespace faceton::test
