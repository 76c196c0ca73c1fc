/*
 * Composes and parses PCM wave files byte by byte, and makes the 16-bit sample data that goes into
 * them. Put16 and Put32 build the little-endian fields on the writing side, Get16 and Get32 take
 * them apart on the reading side. WriteWaveFile collects the whole file in memory before writing
 * it, and ReadWaveFile likewise works on the complete contents from FileBytes.
 */
#include "support/frameworkWaveBytes.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace faceton::test {

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Low half first, so 0x12345678 is stored as 78 56 34 12.
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

uint32_t Get16(const uint8_t* p)
{
    return p[0] | p[1] << 8;
}
// The caller must have checked that four bytes are there. Get16 returns an unsigned value, so
// shifting the high half up cannot overflow a signed int.
uint32_t Get32(const uint8_t* p)
{
    return Get16(p) | Get16(p + 2) << 16;
}

} // namespace

void WriteWaveFile(const std::string& path, const WaveBytes& wave)
{
    std::vector<uint8_t> out;
    const auto dataBytes = static_cast<uint32_t>(wave.data.size());
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36. Five data bytes give 36 + 5 + 1 = 42 in a file of 50 bytes.
    Put32(out, 36 + dataBytes + (dataBytes & 1));
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, wave.channels);
    Put32(out, wave.samplesPerSec);
    Put32(out, wave.samplesPerSec * wave.BlockAlign());
    Put16(out, wave.BlockAlign());
    Put16(out, wave.bitsPerSample);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, dataBytes);
    out.insert(out.end(), wave.data.begin(), wave.data.end());
    // Chunks start at even offsets; the pad byte counts in the RIFF size but not in the data size.
    if (dataBytes & 1)
        out.push_back(0);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

std::optional<WaveBytes> ReadWaveFile(const std::string& path)
{
    const auto bytes = FileBytes(path);
    // The length test comes first, since the later ones read up to byte 11. It also turns away the
    // empty result of an unreadable file.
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
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && size >= 16) {
            if (Get16(body) != 1)
                return std::nullopt;
            wave.channels = static_cast<uint16_t>(Get16(body + 2));
            wave.samplesPerSec = Get32(body + 4);
            wave.bitsPerSample = static_cast<uint16_t>(Get16(body + 14));
            // Both fields follow from the others: 16-bit stereo at 44100 Hz needs a block align of
            // 4 and 176400 bytes per second.
            if (Get16(body + 12) != wave.BlockAlign()
                || Get32(body + 8) != wave.samplesPerSec * wave.BlockAlign())
                return std::nullopt;
            haveFormat = true;
        } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
            // The data can be interpreted only with a format, so a data chunk that comes first is
            // refused.
            if (!haveFormat)
                return std::nullopt;
            wave.data.assign(body, body + size);
            return wave;
        }
        // Steps over header, body and pad byte: a chunk of 5 bytes moves on by 14.
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

std::vector<uint8_t> Staircase16(size_t values, int first)
{
    std::vector<int16_t> v(values);
    for (size_t i = 0; i < values; ++i)
        v[i] = static_cast<int16_t>(first + static_cast<int>(i));
    return Bytes16(v);
}

std::vector<uint8_t> Bytes16(const std::vector<int16_t>& values)
{
    std::vector<uint8_t> out;
    out.reserve(values.size() * 2);
    for (const int16_t v : values)
        Put16(out, static_cast<uint16_t>(v));
    return out;
}

std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace faceton::test
