/*
 * Finds the largest magnitude per channel in one buffer by bringing samples of 1 to 4 bytes to a
 * common signed 24-bit scale, so levels of different formats can be compared.
 */
#include "core/audio/BlockPeaks.h"

#include <algorithm>
#include <cstdlib>

namespace faceton {

namespace {

int64_t ValueAt(const uint8_t* p, int width)
{
    // 8-bit samples are unsigned around 128, so 0 becomes -8388608 and 255 becomes 8323072. A
    // 16-bit 32767 becomes 8388352.
    switch (width) {
    case 1:
        return (static_cast<int64_t>(p[0]) - 128) * 65536;
    case 2:
        return static_cast<int16_t>(p[0] | p[1] << 8) * 256;
    case 3:
        // The three bytes go to the top of the word so that the shift back extends the sign: FF FF
        // FF gives -1.
        return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16
                   | static_cast<uint32_t>(p[2]) << 24)
            >> 8;
    default:
        // 32-bit containers hold the 24-bit scale shifted up, as files are written.
        return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8
                   | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24)
            >> 8;
    }
}

} // namespace

BlockPeaks ComputeBlockPeaks(const WaveFormat& format, const uint8_t* bytes, uint32_t count)
{
    BlockPeaks peaks;
    if (format.bitsPerSample == 0 || format.bitsPerSample > 32 || !bytes)
        return peaks;
    const int width = (format.bitsPerSample + 7) / 8;
    const bool stereo = format.channels == 2;
    int64_t peak[2] = {0, 0};
    // Bytes after the last whole sample are ignored.
    const uint32_t samples = count / static_cast<uint32_t>(width);
    for (uint32_t i = 0; i < samples; ++i) {
        const int channel = stereo ? static_cast<int>(i & 1) : 0;
        peak[channel] = std::max(peak[channel], std::abs(ValueAt(bytes + static_cast<size_t>(i) * width, width)));
    }
    peaks.left = static_cast<int32_t>(std::min<int64_t>(peak[0], INT32_MAX));
    peaks.right = static_cast<int32_t>(std::min<int64_t>(peak[1], INT32_MAX));
    return peaks;
}

} // namespace faceton
