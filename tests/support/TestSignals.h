#pragma once
// Test signals on the 24-bit scale (channels interleaved), measurements of them, and whole wave
// files written and read through CWaveFile.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "core/wave/CWaveFile.h"

namespace faceton::test {

// A speech recording that Debian's alsa-utils ships (mono, 48 kHz, 16 bit).
inline constexpr const char* kSpeechRecording = "/usr/share/sounds/alsa/Front_Center.wav";
// That recording played `passes` times in a row, format receiving its format; empty, the calling
// test failed, when it is missing or not mono.
std::vector<int32_t> SpeechRecording(int passes, WaveFormat& format);

// frames of amplitude * sin(2 pi f t + phase), truncated toward zero, the same in every channel.
std::vector<int32_t> Sine(
    size_t frames, int channels, double frequency, double rate, double amplitude, double phase = 0);
// frames of uniform white noise in [-amplitude, amplitude], reproducible from seed.
std::vector<int32_t> Noise(size_t frames, int channels, int32_t amplitude, uint32_t seed = 1);
// count values of Gaussian white noise of the given standard deviation, rounded.
std::vector<int32_t> GaussianNoise(size_t count, double deviation, uint32_t seed);
// The lines of mains hum: the harmonics 1 ... highest of a fundamental that moves linearly from
// `from` Hz at the first frame to `to` Hz at the last.
struct HumLines {
    double from = 50.0;
    double to = 50.0;
    int highest = 1;
    double amplitude = 0.0; // of every line
    double fundamentalAmplitude = 0.0; // of the fundamental where it differs; 0: amplitude
    double phase = 1.0; // line n starts at phase n * phase in the first channel
};
// Hum of those lines, every further channel with phases of its own, not rounded: a signal it is
// added to (WithHum) is rounded once.
std::vector<double> MainsHum(size_t frames, int channels, double rate, const HumLines& lines);
// signal + hum value by value, rounded (hum is as long as signal).
std::vector<int32_t> WithHum(std::span<const int32_t> signal, std::span<const double> hum);
// The values rounded.
std::vector<int32_t> Rounded(std::span<const double> values);

// count values first, first + 1, ...: any shift or loss shows.
std::vector<int32_t> Staircase(size_t count, int32_t first = 1);

// Adds b to a value by value (a is as long as b or longer).
void AddInto(std::vector<int32_t>& a, std::span<const int32_t> b);
// Interleaves a left and a right channel of equal length.
std::vector<int32_t> Interleave(std::span<const int32_t> left, std::span<const int32_t> right);
// Values of one channel out of interleaved values.
std::vector<int32_t> ChannelOf(std::span<const int32_t> values, int channels, int channel);

// Root mean square of one channel over the frames [from, to), to clipped to the values' end.
double Rms(std::span<const int32_t> values, int channels, int channel, size_t from = 0,
    size_t to = std::numeric_limits<size_t>::max());
// Amplitude of the frequency in values[from, from + count) by the Goertzel recurrence.
double ToneAmplitude(
    std::span<const int32_t> values, size_t from, size_t count, double frequency, double rate);

// A PCM format; 24 bits keep every value of the 24-bit scale exact.
WaveFormat PcmFormat(int channels, uint32_t samplesPerSec = 44100, int bitsPerSample = 24);
// What a value becomes after being written at a depth and read back.
int32_t Quantized(int bits, int32_t value);

// Writes interleaved values with PutSample as a new wave file; returns a wave error code.
int WriteWaveValues(const std::string& path, const WaveFormat& format, const std::vector<int32_t>& values);
// Reads every value of a wave file into values (replacing what they held); returns the open code.
int ReadWaveValues(const std::string& path, std::vector<int32_t>& values, WaveFormat* format = nullptr);
// Every value of a wave file; empty when it cannot be read.
std::vector<int32_t> ReadWaveValues(const std::string& path, WaveFormat* format = nullptr);

} // namespace faceton::test
