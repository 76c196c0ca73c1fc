#pragma once
// Hand-made RIFF WAVE files for tests: every header field can be set, so that damaged and
// unusual files are as easy to make as ordinary ones.

#include <cstdint>
#include <string>
#include <vector>

namespace faceton::test {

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
// A PCM file of the given layout whose data chunk holds data.
std::string PcmWave(uint16_t channels, uint32_t rate, uint16_t bits, const std::string& data);

// Little-endian sample bytes of values in the depth's own range (8-bit bytes are unsigned: value
// + 128), each cut to the depth.
std::string SampleBytes(int bits, const std::vector<int32_t>& values);
// Sample bytes of a staircase: byte pattern i at index i, wrapped to the depth (8, 16, 24 or 32
// bits). StaircaseValue gives what a reader on the 24-bit scale makes of index i.
std::string StaircaseBytes(int bits, int count);
int32_t StaircaseValue(int bits, int index);

} // namespace faceton::test
