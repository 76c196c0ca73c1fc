#pragma once
// Test signals and measurements for the restoration filters: tones, a real speech recording,
// injected clicks and the amplitude of one frequency.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace faceton::test {

// A speech recording that Debian's alsa-utils ships (mono, 48 kHz, 16 bit).
inline constexpr const char* kSpeechRecording = "/usr/share/sounds/alsa/Front_Center.wav";

// Values of one channel out of interleaved values.
std::vector<int32_t> ChannelOf(std::span<const int32_t> values, int channels, int channel);
// Interleaves a left and a right channel of equal length.
std::vector<int32_t> Interleave(std::span<const int32_t> left, std::span<const int32_t> right);

// count samples of amplitude * sin(2 pi f t + phase), truncated toward zero.
std::vector<int32_t> Sine(
    size_t count, double frequency, double amplitude, double sampleRate, double phase = 0);
// Adds b to a value by value (a is as long as b or longer).
void AddInto(std::vector<int32_t>& a, std::span<const int32_t> b);

// Amplitude of the frequency in values[from, from + count) by the Goertzel recurrence.
double ToneAmplitude(
    std::span<const int32_t> values, size_t from, size_t count, double frequency, double sampleRate);

// Deterministic noise in [-amplitude, amplitude].
std::vector<int32_t> Noise(size_t count, int32_t amplitude, uint32_t seed);

} // namespace faceton::test
