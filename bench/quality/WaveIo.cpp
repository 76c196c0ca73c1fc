/*
 * Converts between 16-bit wave file bytes and Audio samples with full scale at 1.0. Reading loads
 * the whole file, walks its chunks and needs the format chunk before the data chunk; writing
 * builds header and interleaved samples in one string and stores it in one go. The byte helpers
 * keep both directions little-endian whatever the host's byte order.
 */
#include "bench/quality/WaveIo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace faceton::bench {

namespace {

// The uint8_t casts stop a negative char from sign-extending over the other bytes; the top byte is
// widened before its shift so that it cannot overflow int.
uint32_t U32(const char* p)
{
    return static_cast<uint8_t>(p[0]) | static_cast<uint8_t>(p[1]) << 8 | static_cast<uint8_t>(p[2]) << 16
        | static_cast<uint32_t>(static_cast<uint8_t>(p[3])) << 24;
}

uint16_t U16(const char* p)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | static_cast<uint8_t>(p[1]) << 8);
}

void Put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(v >> (8 * i) & 0xff);
}

void Put16(std::string& out, uint16_t v)
{
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>(v >> 8);
}

} // namespace

std::optional<Audio> ReadWave16(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened yields no bytes and ends here too.
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return std::nullopt;
    int channels = 0, bits = 0, rate = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const size_t size = U32(bytes.data() + at + 4);
        const size_t body = at + 8;
        if (id == "fmt " && size >= 16 && body + 16 <= bytes.size()) {
            channels = U16(bytes.data() + body + 2);
            rate = static_cast<int>(U32(bytes.data() + body + 4));
            bits = U16(bytes.data() + body + 14);
        } else if (id == "data") {
            if (bits != 16 || channels < 1)
                return std::nullopt;
            // The size field may promise more than the file holds, so it is capped at the bytes
            // present.
            const size_t available = std::min(size, bytes.size() - body);
            // An incomplete last frame is dropped: 10 bytes of stereo give 2 frames.
            const size_t frames = available / (2 * static_cast<size_t>(channels));
            Audio a;
            a.rate = rate;
            a.channels.assign(static_cast<size_t>(channels), std::vector<double>(frames));
            for (size_t i = 0; i < frames; ++i)
                for (int c = 0; c < channels; ++c) {
                    const char* p = bytes.data() + body
                        + 2 * (i * static_cast<size_t>(channels) + static_cast<size_t>(c));
                    a.channels[static_cast<size_t>(c)][i] = static_cast<int16_t>(U16(p)) / 32768.0;
                }
            return a;
        }
        // Chunks are padded to even length: a 5-byte chunk with its body at 20 is followed by one
        // at 26.
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

bool WriteWave16(const std::string& path, const Audio& audio)
{
    const auto channels = static_cast<uint16_t>(audio.channels.size());
    const auto dataBytes = static_cast<uint32_t>(audio.Frames() * channels * 2);
    std::string out = "RIFF";
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of format chunk and 8 of data
    // header.
    Put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, channels);
    Put32(out, static_cast<uint32_t>(audio.rate));
    Put32(out, static_cast<uint32_t>(audio.rate) * channels * 2);
    Put16(out, static_cast<uint16_t>(channels * 2));
    Put16(out, 16);
    out += "data";
    Put32(out, dataBytes);
    for (size_t i = 0; i < audio.Frames(); ++i)
        for (const auto& ch : audio.channels) {
            // Rounded first, clamped after: 1.0 becomes 32768 and is stored as 32767.
            const double v = std::lround(ch[i] * 32768.0);
            Put16(out, static_cast<uint16_t>(static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0))));
        }
    std::ofstream file(path, std::ios::binary);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

} // namespace faceton::bench
