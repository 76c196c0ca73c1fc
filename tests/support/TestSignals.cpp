/*
 * Generates signals, measures them, and takes them to disk and back through CWaveFile. Channels
 * are interleaved, so frame i of channel ch sits at index i * channels + ch, and the generators
 * and measurements rely on that. Hum stays in doubles until it is mixed with a signal, so the sum
 * is rounded only once. The random generators are seeded anew on each call, so the same arguments
 * repeat the same signal.
 */
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace faceton::test {

std::vector<int32_t> Sine(
    size_t frames, int channels, double frequency, double rate, double amplitude, double phase)
{
    std::vector<int32_t> values;
    values.reserve(frames * channels);
    for (size_t i = 0; i < frames; ++i) {
        const auto v = static_cast<int32_t>(
            amplitude * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / rate + phase));
        values.insert(values.end(), channels, v);
    }
    return values;
}

std::vector<int32_t> Noise(size_t frames, int channels, int32_t amplitude, uint32_t seed)
{
    std::mt19937 random(seed);
    // The standard fixes the engine's sequence but not how a distribution maps it, so exact values
    // can differ between standard libraries; tests should not hard-code them.
    std::uniform_int_distribution<int32_t> value(-amplitude, amplitude);
    std::vector<int32_t> values(frames * channels);
    for (auto& v : values)
        v = value(random);
    return values;
}

std::vector<int32_t> GaussianNoise(size_t count, double deviation, uint32_t seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> value(0.0, deviation);
    std::vector<int32_t> values(count);
    for (auto& v : values)
        v = static_cast<int32_t>(std::lround(value(random)));
    return values;
}

std::vector<double> MainsHum(size_t frames, int channels, double rate, const HumLines& lines)
{
    std::vector<double> hum(frames * channels, 0.0);
    for (int ch = 0; ch < channels; ++ch) {
        // Each further channel starts 1.7 radians later, so the channels are not copies of each
        // other. Harmonics use multiples of this one phase and so stay locked to the fundamental
        // while it moves.
        double phase = lines.phase + 1.7 * ch;
        for (size_t i = 0; i < frames; ++i) {
            // Linear in the frame number: from 49 to 51 Hz over 100 frames, frame 50 has 50 Hz.
            const double f = lines.from + (lines.to - lines.from) * i / frames;
            for (int n = 1; n <= lines.highest; ++n) {
                const double amplitude = n == 1 && lines.fundamentalAmplitude != 0.0
                    ? lines.fundamentalAmplitude
                    : lines.amplitude;
                hum[i * channels + ch] += amplitude * std::sin(n * phase);
            }
            // The phase is summed step by step because the frequency may move; sin(2 pi f t) with
            // a changing f would sweep twice as fast as asked.
            phase += 2 * std::numbers::pi * f / rate;
        }
    }
    return hum;
}

std::vector<int32_t> WithHum(std::span<const int32_t> signal, std::span<const double> hum)
{
    std::vector<int32_t> values(signal.size());
    for (size_t i = 0; i < signal.size(); ++i)
        values[i] = static_cast<int32_t>(std::lround(signal[i] + hum[i]));
    // lround takes halves away from zero, whereas a plain cast would truncate and pull values
    // toward zero.
    return values;
}

std::vector<int32_t> Rounded(std::span<const double> values)
{
    std::vector<int32_t> rounded(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        rounded[i] = static_cast<int32_t>(std::lround(values[i]));
    return rounded;
}

std::vector<int32_t> Staircase(size_t count, int32_t first)
{
    std::vector<int32_t> values(count);
    for (size_t i = 0; i < count; ++i)
        values[i] = first + static_cast<int32_t>(i);
    return values;
}

void AddInto(std::vector<int32_t>& a, std::span<const int32_t> b)
{
    for (size_t i = 0; i < b.size(); ++i)
        a[i] += b[i];
}

std::vector<int32_t> Interleave(std::span<const int32_t> left, std::span<const int32_t> right)
{
    std::vector<int32_t> values;
    values.reserve(2 * left.size());
    for (size_t i = 0; i < left.size(); ++i) {
        values.push_back(left[i]);
        values.push_back(right[i]);
    }
    return values;
}

std::vector<int32_t> ChannelOf(std::span<const int32_t> values, int channels, int channel)
{
    std::vector<int32_t> out;
    out.reserve(values.size() / channels);
    // Starts at the wanted channel and steps one frame at a time: {1, 2, 3, 4} with 2 channels
    // gives {2, 4} for channel 1.
    for (size_t i = channel; i < values.size(); i += channels)
        out.push_back(values[i]);
    return out;
}

double Rms(std::span<const int32_t> values, int channels, int channel, size_t from, size_t to)
{
    // The clipping is what lets the huge default mean "to the end". The division drops an
    // incomplete last frame, and an empty range yields 0 below rather than a division by zero.
    to = std::min(to, values.size() / channels);
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) {
        // Squared as double, since the square of a 24-bit value does not fit an int32_t.
        const double v = values[i * channels + channel];
        sum += v * v;
    }
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

// Runs a two-term recurrence tuned to the frequency, then reads the magnitude from its last two
// states. The range from + count must lie inside values and count must not be 0. The result is
// most exact when count covers whole periods of the tone; otherwise other tones and a constant
// offset leak in.
double ToneAmplitude(
    std::span<const int32_t> values, size_t from, size_t count, double frequency, double rate)
{
    const double w = 2 * std::numbers::pi * frequency / rate;
    const double coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = from; i < from + count; ++i) {
        const double s0 = values[i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // This is the squared magnitude of the spectrum at w. A sine of amplitude A over N values has
    // a magnitude near A * N / 2, hence the factor 2 / count. Rounding can push a near-zero power
    // slightly below 0, which max keeps away from sqrt.
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return 2 * std::sqrt(std::max(0.0, power)) / static_cast<double>(count);
}

WaveFormat PcmFormat(int channels, uint32_t samplesPerSec, int bitsPerSample)
{
    WaveFormat format;
    format.channels = static_cast<uint16_t>(channels);
    format.samplesPerSec = samplesPerSec;
    format.bitsPerSample = static_cast<uint16_t>(bitsPerSample);
    // Bits are rounded up to whole bytes: two channels of 24 bits give 2 * 3 = 6, and 12 bits take
    // 2 bytes each.
    format.blockAlign = static_cast<uint16_t>(channels * ((bitsPerSample + 7) / 8));
    format.avgBytesPerSec = samplesPerSec * format.blockAlign;
    return format;
}

int32_t Quantized(int bits, int32_t value)
{
    // Clamped first, so values beyond the scale end at its limits instead of wrapping when cut to
    // the depth.
    const int32_t v = std::clamp(value, kSampleMin, kSampleMax);
    switch (bits) {
    case 8:
        // The shift rounds down, not toward zero: 70000 becomes 65536, and -1 becomes -65536.
        return (v >> 16) * 65536;
    case 16:
        return (v >> 8) * 256;
    default:
        return v;
    }
}

int WriteWaveValues(const std::string& path, const WaveFormat& format, const std::vector<int32_t>& values)
{
    CWaveFile wave;
    const int code = wave.OpenWrite(path, format, WaveWriteMode::New);
    if (code != WaveOk)
        return code;
    for (const int32_t v : values) {
        if (wave.PutSample(v) == 0)
            return WaveErrWrite;
    }
    // Finishing can fail even after every value was accepted, so its result decides the code
    // returned.
    return wave.FinishWrite() ? WaveOk : WaveErrWrite;
}

int ReadWaveValues(const std::string& path, std::vector<int32_t>& values, WaveFormat* format)
{
    values.clear();
    CWaveFile wave;
    const int code = wave.OpenRead(path);
    if (code != WaveOk)
        return code;
    if (format)
        *format = wave.Format();
    while (wave.ReadSamples(kBlockValues) > 0)
        values.insert(values.end(), wave.BlockBegin(), wave.BlockEnd());
    return WaveOk;
}

std::vector<int32_t> ReadWaveValues(const std::string& path, WaveFormat* format)
{
    std::vector<int32_t> values;
    // The code is dropped: a failed open leaves the cleared vector empty, just like a file without
    // samples, and leaves format untouched.
    ReadWaveValues(path, values, format);
    return values;
}

std::vector<int32_t> SpeechRecording(int passes, WaveFormat& format)
{
    const std::vector<int32_t> once = ReadWaveValues(kSpeechRecording, &format);
    // Emptiness is tested first because format is not filled when the file cannot be opened.
    // ADD_FAILURE does not stop the test, so callers must cope with the empty result.
    if (once.empty() || format.channels != 1) {
        ADD_FAILURE() << kSpeechRecording << " is missing or not mono (package alsa-utils)";
        return {};
    }
    std::vector<int32_t> values;
    values.reserve(once.size() * passes);
    for (int i = 0; i < passes; ++i)
        values.insert(values.end(), once.begin(), once.end());
    return values;
}

} // namespace faceton::test
