#pragma once
// Reads wave files back without the program's own reader, so that a fault in the reader cannot
// hide a fault in what was written.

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

// Parses a file; nothing unless it is a consistent RIFF WAVE PCM file (RIFF size = file size - 8,
// block align and bytes per second matching the format, data chunk inside the file).
std::optional<WaveBytes> ReadWaveFile(const std::string& path);
// The bytes of the "data" chunk, found by walking the chunks whatever else the file holds; empty
// when there is none.
std::vector<uint8_t> DataBytesOf(const std::string& path);

} // namespace faceton::test
