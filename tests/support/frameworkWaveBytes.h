#pragma once
// Wave files for tests, written and parsed byte by byte without the program's own reader, so
// that a fault in the reader cannot hide a fault in what was written.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace faceton::test {

struct WaveBytes {
    uint16_t channels = 2;
    uint32_t samplesPerSec = 44100;
    uint16_t bitsPerSample = 16;
    std::vector<uint8_t> data; // the "data" chunk

    uint16_t BlockAlign() const { return static_cast<uint16_t>(channels * ((bitsPerSample + 7) / 8)); }
};

// Writes RIFF/WAVE with a 16-byte "fmt " chunk and the "data" chunk.
void WriteWaveFile(const std::string& path, const WaveBytes& wave);
// Parses a file; nothing unless it is a consistent RIFF WAVE PCM file (RIFF size = file size - 8,
// data chunk inside the file).
std::optional<WaveBytes> ReadWaveFile(const std::string& path);

// 16-bit samples whose value is their index (wrapping at 16 bits), channels interleaved; any
// shifted or lost byte shows.
std::vector<uint8_t> Staircase16(size_t values, int first = 0);
// 16-bit little-endian bytes of values.
std::vector<uint8_t> Bytes16(const std::vector<int16_t>& values);
std::vector<uint8_t> FileBytes(const std::string& path);

} // namespace faceton::test
