#pragma once
// MP3 test material: streams made at test time by the Debian encoders, frames built here, and
// the samples of the converted wave files.

#include <cstdint>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace faceton::test {

// Whether a program is on the PATH.
bool HaveProgram(const std::string& name);

// A wave file of a tone and a sweep (different ones per channel), seconds long.
std::string SineWave(const TempDir& dir, const std::string& name, int channels, int rate, double seconds);

// Runs a shell command, its output discarded; fails the test when it does not succeed.
void MustRun(const std::string& command);

// The 16-bit samples of a wave file written by the converter; channels and rate receive its
// format. Empty when it cannot be read.
std::vector<int16_t> ConvertedSamples(const std::string& path, int* channels = nullptr, int* rate = nullptr);
// The samples ffmpeg decodes from an MP3 file, in the file's channel count, without trimming
// the encoder delay.
std::vector<int16_t> FfmpegSamples(const TempDir& dir, const std::string& mp3);

// The best alignment of ours against reference (ours[i + shift] against reference[i], in sample
// frames, within maxShift either way) and the largest difference over the overlap there.
struct Alignment {
    long shift = 0;
    int maxDifference = 1 << 30;
    long overlapFrames = 0;
};
Alignment Align(const std::vector<int16_t>& ours, const std::vector<int16_t>& reference, int channels, long maxShift);

// A four-byte MPEG frame header from its fields.
std::string FrameHeader(int versionBits, int layerBits, int bitrateIndex, int rateIndex, bool padding, int mode,
    bool noCrc = true);
// A Layer I frame with every bit allocation zero (it decodes to silence), length bytes long.
std::string SilentFrame(const std::string& header, int length);

} // namespace faceton::test
