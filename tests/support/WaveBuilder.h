#pragma once
// Wave files made byte by byte for tests, independently of the program's own reader and writer so
// that a fault there cannot hide itself. Every header field can be set, so damaged and unusual
// files are as easy to make as ordinary ones; samples of any depth and channel count.

#include <cstdint>
#include <string>
#include <vector>

namespace faceton::test {

// The layout of a PCM file.
struct WaveLayout {
    int channels = 2;
    int bits = 16;
    uint32_t rate = 44100;
};

// Little-endian fields.
std::string U16(uint32_t value);
std::string U32(uint32_t value);

// A chunk: id, size field and payload, plus the pad byte an odd payload needs. sizeField
// overrides the size written (for lying headers).
std::string Chunk(const std::string& id, const std::string& payload);
std::string ChunkWithSize(const std::string& id, uint32_t sizeField, const std::string& payload);

// The payload of a "fmt " chunk; block align and bytes per second follow from the other fields.
// extraBytes zero bytes are appended (an 18-byte chunk has 2: a cbSize of 0).
std::string FmtPayload(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, int extraBytes = 0);

// "RIFF" with the true size, "WAVE" and the chunks in order.
std::string RiffWave(const std::vector<std::string>& chunks);
// A whole PCM file of the given layout whose data chunk holds data.
std::string PcmWave(uint16_t channels, uint32_t rate, uint16_t bits, const std::string& data);
// The canonical 44-byte header of a PCM file with dataBytes of data, alone: for sparse files
// made with a length, or data streamed after it.
std::vector<uint8_t> WaveHeader(const WaveLayout& layout, uint32_t dataBytes);
// Writes the canonical header followed by data; extra chunks, when given, follow the data.
void WriteWave(const std::string& path, const WaveLayout& layout, const std::vector<uint8_t>& data,
    const std::vector<uint8_t>& trailing = {});

// Little-endian sample bytes of values in the depth's own range (8-bit bytes are unsigned: value
// + 128), each cut to the depth; channels are whatever the values interleave.
std::string SampleBytes(int bits, const std::vector<int32_t>& values);
std::vector<uint8_t> ValueBytes(const WaveLayout& layout, const std::vector<int32_t>& values);

// Staircases, so that any shift or loss shows.
// Bytes of values in the layout's depth, value i = first + i (wrapping within the depth).
std::vector<uint8_t> Staircase(const WaveLayout& layout, size_t values, int32_t first = 0);
// Sample bytes whose byte pattern i sits at index i, wrapped to the depth (8, 16, 24 or 32 bits);
// StaircaseValue gives what a reader on the 24-bit scale makes of index i.
std::string StaircaseBytes(int bits, int count);
int32_t StaircaseValue(int bits, int index);

} // namespace faceton::test
