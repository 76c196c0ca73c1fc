#pragma once
// Writing and reading whole small wave files through CWaveFile, for the tests of this folder.

#include <string>
#include <vector>

#include "core/wave/CWaveFile.h"

namespace faceton::test {

WaveFormat PcmFormat(int channels, uint32_t rate, int bits);

// Writes values with PutSample into a new file; false when any step fails.
bool WriteWaveValues(const std::string& path, const WaveFormat& format, const std::vector<int32_t>& values);

// Reads every value of the file with ReadSamples; returns the open code.
int ReadWaveValues(const std::string& path, std::vector<int32_t>& values);

// What a value becomes after being written at a depth and read back.
int32_t Quantized(int bits, int32_t value);

} // namespace faceton::test
