/*
 * Assembles wave files as raw bytes: numbers become little-endian strings, these become chunks,
 * and chunks are wrapped in a RIFF body. RiffWave and PcmWave return whole files as strings, while
 * WaveHeader and WriteWave work with byte vectors; both ways share Chunk and FmtPayload. Sample
 * bytes are made from values in the depth's own range, whereas StaircaseValue answers on the
 * 24-bit scale.
 */
#include "support/WaveBuilder.h"

#include <cstring>

#include "support/TempDir.h"
#include "support/TestSignals.h"

namespace faceton::test {

namespace {

std::vector<uint8_t> ToBytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

} // namespace

std::string U16(uint32_t value)
{
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

std::string U32(uint32_t value)
{
    return U16(value & 0xFFFF) + U16(value >> 16);
}

std::string ChunkWithSize(const std::string& id, uint32_t sizeField, const std::string& payload)
{
    std::string chunk = id + U32(sizeField) + payload;
    // The pad follows the real payload length, whatever sizeField claims, and is not counted in
    // it: a 3-byte payload has size 3 but takes 4 + 4 + 3 + 1 = 12 bytes.
    if (payload.size() % 2)
        chunk += '\0';
    return chunk;
}

std::string Chunk(const std::string& id, const std::string& payload)
{
    return ChunkWithSize(id, static_cast<uint32_t>(payload.size()), payload);
}

std::string FmtPayload(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, int extraBytes)
{
    // Stereo at 16 bits gives 2 * 2 = 4 bytes a frame, and at 44100 Hz 176400 bytes per second.
    const uint16_t blockAlign = static_cast<uint16_t>(channels * ((bits + 7) / 8));
    return U16(tag) + U16(channels) + U32(rate) + U32(rate * blockAlign) + U16(blockAlign) + U16(bits)
        + std::string(extraBytes, '\0');
}

std::string RiffWave(const std::vector<std::string>& chunks)
{
    std::string body = "WAVE";
    for (const auto& c : chunks)
        body += c;
    // The size counts "WAVE" and the chunks, but not the 8 bytes of "RIFF" and the size field
    // itself.
    return "RIFF" + U32(static_cast<uint32_t>(body.size())) + body;
}

std::string PcmWave(uint16_t channels, uint32_t rate, uint16_t bits, const std::string& data)
{
    return RiffWave({Chunk("fmt ", FmtPayload(1, channels, rate, bits)), Chunk("data", data)});
}

// The 36 is what follows the RIFF size field before the data: "WAVE" (4), the format chunk (8 +
// 16) and the data chunk's id and size (8).
std::vector<uint8_t> WaveHeader(const WaveLayout& layout, uint32_t dataBytes)
{
    // An odd data chunk is followed by a pad byte.
    return ToBytes("RIFF" + U32(36 + dataBytes + (dataBytes & 1)) + "WAVE"
        + Chunk("fmt ",
            FmtPayload(
                1, static_cast<uint16_t>(layout.channels), layout.rate, static_cast<uint16_t>(layout.bits)))
        + "data" + U32(dataBytes));
}

void WriteWave(const std::string& path, const WaveLayout& layout, const std::vector<uint8_t>& data,
    const std::vector<uint8_t>& trailing)
{
    std::vector<uint8_t> file
        = Join({WaveHeader(layout, static_cast<uint32_t>(data.size())), data, trailing});
    // The header counted the data alone, so the RIFF size is set again from the whole file: 100
    // data and 10 trailing bytes make 154 bytes and a size of 146.
    const uint32_t riff = static_cast<uint32_t>(file.size() - 8);
    std::memcpy(file.data() + 4, &riff, 4);
    WriteBytes(path, file);
}

std::string SampleBytes(int bits, const std::vector<int32_t>& values)
{
    const int width = (bits + 7) / 8;
    std::string bytes;
    bytes.reserve(values.size() * width);
    for (const int32_t v : values) {
        // 8-bit samples are stored offset, -128 as 0 and 127 as 255. Going unsigned lets the loop
        // cut off the upper bytes: -2 at 16 bits becomes FE FF.
        const auto pattern = static_cast<uint32_t>(width == 1 ? v + 128 : v);
        for (int b = 0; b < width; ++b)
            bytes += static_cast<char>((pattern >> (8 * b)) & 0xFF);
    }
    return bytes;
}

std::vector<uint8_t> ValueBytes(const WaveLayout& layout, const std::vector<int32_t>& values)
{
    return ToBytes(SampleBytes(layout.bits, values));
}

std::vector<uint8_t> Staircase(const WaveLayout& layout, size_t values, int32_t first)
{
    return ValueBytes(layout, Staircase(values, first));
}

std::string StaircaseBytes(int bits, int count)
{
    // Starting at -128 cancels the offset SampleBytes adds at 8 bits, so index 0 gets byte 0 there
    // too.
    return SampleBytes(bits, Staircase(count, bits == 8 ? -128 : 0));
}

int32_t StaircaseValue(int bits, int index)
{
    switch (bits) {
    case 8:
        // Undoes the 8-bit offset, then scales up: index 130 gives 2 * 65536 = 131072.
        return ((index & 0xFF) - 128) * 65536;
    case 16:
        return static_cast<int16_t>(index & 0xFFFF) * 256;
    case 24: {
        const int32_t v = index & 0xFFFFFF;
        // Patterns from 0x800000 up are the negative half: 0xFFFFFF gives -1.
        return v >= 0x800000 ? v - 0x1000000 : v;
    }
    default:
        return index;
    }
}

} // namespace faceton::test
