/*
 * Parses wave files from their raw bytes, without the program's own reader, so tests can check
 * what really reached the disk. Both functions walk the chunks from offset 12 and step over those
 * they do not need. ReadWaveFile is strict and gives nullopt for a header that contradicts itself;
 * DataBytesOf checks neither header nor format and clips an overlong data chunk to the file's end.
 */
#include "support/WaveReadBack.h"

#include <algorithm>
#include <cstring>

#include "support/TempDir.h"

namespace faceton::test {

namespace {

// Returns 32 bits so that the upper half can be shifted by 16 in Get32 without running into a sign
// bit.
uint32_t Get16(const uint8_t* p)
{
    return p[0] | p[1] << 8;
}
uint32_t Get32(const uint8_t* p)
{
    return Get16(p) | Get16(p + 2) << 16;
}

} // namespace

std::optional<WaveBytes> ReadWaveFile(const std::string& path)
{
    const auto bytes = ReadBytes(path);
    // The length test must come first, as it keeps the reads at offsets 4 and 8 inside the buffer.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0
        || std::memcmp(&bytes[8], "WAVE", 4) != 0 || Get32(&bytes[4]) != bytes.size() - 8)
        return std::nullopt;
    WaveBytes wave;
    bool haveFormat = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = Get32(&bytes[at + 4]);
        if (at + 8 + size > bytes.size())
            return std::nullopt;
        const uint8_t* body = &bytes[at + 8];
        // A format chunk under 16 bytes is passed over like an unknown one, so the data after it
        // is then refused for lack of a format.
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && size >= 16) {
            if (Get16(body) != 1)
                return std::nullopt;
            wave.channels = static_cast<uint16_t>(Get16(body + 2));
            wave.samplesPerSec = Get32(body + 4);
            wave.bitsPerSample = static_cast<uint16_t>(Get16(body + 14));
            if (Get16(body + 12) != wave.BlockAlign()
                || Get32(body + 8) != wave.samplesPerSec * wave.BlockAlign())
                return std::nullopt;
            haveFormat = true;
        } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
            if (!haveFormat)
                return std::nullopt;
            wave.data.assign(body, body + size);
            // Stops at the first data chunk; whatever follows it is not examined.
            return wave;
        }
        // The pad byte is not part of size: a chunk of 5 bytes advances by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

std::vector<uint8_t> DataBytesOf(const std::string& path)
{
    const std::vector<uint8_t> file = ReadBytes(path);
    for (size_t at = 12; at + 8 <= file.size();) {
        const uint32_t size = Get32(file.data() + at + 4);
        if (std::memcmp(file.data() + at, "data", 4) == 0)
            return Slice(file, at + 8, std::min<size_t>(file.size(), at + 8 + size));
        at += 8 + size + (size & 1);
    }
    return {};
}

} // namespace faceton::test
