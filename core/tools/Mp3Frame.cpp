/*
 * Turns raw bytes into MPEG audio frame headers and frame lengths, keeping no state between calls.
 * FindMp3Sync proposes a position, ParseFrameHeader has DecodeMp3Header check and unpack the four
 * bytes there, and the length then comes from the bit rate or, for free format, from the distance
 * to later headers. The caller carries a free-format length from one call to the next. The
 * Mp3Header methods index their tables unchecked, so they need a header that DecodeMp3Header
 * accepted; a default one still has layer 0.
 */
#include "core/tools/Mp3Frame.h"

#include <algorithm>
#include <cstring>

namespace faceton {

namespace {

// Kilobits per second by [MPEG-1 or not][layer - 1][index].
constexpr int kBitrates[2][3][15] = {
    {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    },
    {
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
    },
};

constexpr int kSampleRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

int VersionRow(MpegVersion version)
{
    return version == MpegVersion::Mpeg1 ? 0 : version == MpegVersion::Mpeg2 ? 1 : 2;
}

// The free-format length without padding of the frame whose header is at bytes: the first
// distance in range to a header of the same stream, confirmed by the header that follows it
// when the bytes reach that far. 0 when none.
int FindFreeBytes(const uint8_t* bytes, size_t available, const Mp3Header& header)
{
    const size_t end = std::min<size_t>(available, kFreeFormatWindow);
    for (size_t next = kFreeFormatMin; next <= kFreeFormatMax && next + kMp3HeaderBytes <= end; ++next) {
        Mp3Header candidate;
        if (!DecodeMp3Header(bytes + next, end - next, candidate) || !candidate.SameStream(header))
            continue;
        const int freeBytes = static_cast<int>(next) - (header.padding ? header.PaddingBytes() : 0);
        if (freeBytes <= kMp3HeaderBytes)
            continue;
        // The candidate's own padding counts here, not that of the first header: a padded Layer
        // III header with the next one at 418 gives 417, and an unpadded candidate is then
        // confirmed at 418 + 417 = 835.
        const size_t after = next + static_cast<size_t>(candidate.Length(freeBytes));
        Mp3Header confirming;
        if (after + kMp3HeaderBytes > end
            || (DecodeMp3Header(bytes + after, end - after, confirming) && confirming.SameStream(header)))
            return freeBytes;
    }
    return 0;
}

} // namespace

int Mp3Header::Bitrate() const
{
    return kBitrates[version == MpegVersion::Mpeg1 ? 0 : 1][layer - 1][bitrateIndex] * 1000;
}

int Mp3Header::SampleRate() const
{
    return kSampleRates[VersionRow(version)][sampleRateIndex];
}

int Mp3Header::SamplesPerFrame() const
{
    if (layer == 1)
        return 384;
    return layer == 3 && version != MpegVersion::Mpeg1 ? 576 : 1152;
}

int Mp3Header::PaddingBytes() const
{
    return layer == 1 ? 4 : 1;
}

int Mp3Header::FixedLength() const
{
    const int pad = padding ? PaddingBytes() : 0;
    if (bitrateIndex == 0)
        return 0;
    if (layer == 1)
        return 12 * Bitrate() / SampleRate() * 4 + pad;
    const int perSample = layer == 3 && version != MpegVersion::Mpeg1 ? 72 : 144;
    // The division drops the fraction: 144 * 128000 / 44100 gives 417, or 418 with padding.
    return perSample * Bitrate() / SampleRate() + pad;
}

int Mp3Header::Length(int freeBytes) const
{
    if (bitrateIndex != 0)
        return FixedLength();
    return freeBytes + (padding ? PaddingBytes() : 0);
}

bool Mp3Header::SameStream(const Mp3Header& other) const
{
    // The bit rate itself may differ, so a stream of variable bit rate stays one stream, as does
    // one that switches between stereo and joint stereo.
    return version == other.version && layer == other.layer && sampleRateIndex == other.sampleRateIndex
        && Channels() == other.Channels() && (bitrateIndex == 0) == (other.bitrateIndex == 0);
}

bool DecodeMp3Header(const uint8_t* bytes, size_t available, Mp3Header& header)
{
    if (available < kMp3HeaderBytes || bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0)
        return false;
    const int versionBits = bytes[1] >> 3 & 3;
    const int layerBits = bytes[1] >> 1 & 3;
    if (versionBits == 1 || layerBits == 0)
        return false;
    Mp3Header h;
    h.version = versionBits == 3 ? MpegVersion::Mpeg1 : versionBits == 2 ? MpegVersion::Mpeg2 : MpegVersion::Mpeg25;
    // The layer bits run backwards: 3 is Layer I, 1 is Layer III. The bytes FF FB 90 00 thus read
    // as MPEG-1, Layer III, bit rate index 9, which is 128 kbit/s, at 44100 Hz.
    h.layer = 4 - layerBits;
    if (h.version == MpegVersion::Mpeg25 && h.layer != 3)
        return false;
    h.crc = (bytes[1] & 1) == 0;
    h.bitrateIndex = bytes[2] >> 4;
    h.sampleRateIndex = bytes[2] >> 2 & 3;
    if (h.bitrateIndex == 15 || h.sampleRateIndex == 3)
        return false;
    h.padding = (bytes[2] & 2) != 0;
    h.privateBit = (bytes[2] & 1) != 0;
    h.mode = bytes[3] >> 6;
    h.modeExtension = bytes[3] >> 4 & 3;
    h.copyright = (bytes[3] & 8) != 0;
    h.original = (bytes[3] & 4) != 0;
    h.emphasis = bytes[3] & 3;
    // Written only once every check has passed, so a refused header leaves the caller's copy as it
    // was.
    header = h;
    return true;
}

int ParseFrameHeader(const uint8_t* bytes, size_t available, Mp3Header& header, int freeBytes, int* foundFreeBytes)
{
    Mp3Header h;
    if (!DecodeMp3Header(bytes, available, h))
        return 0;
    if (h.bitrateIndex == 0 && freeBytes < 0)
        return 0;
    if (h.bitrateIndex == 0 && freeBytes == 0) {
        freeBytes = FindFreeBytes(bytes, available, h);
        if (freeBytes == 0)
            return 0;
        if (foundFreeBytes)
            *foundFreeBytes = freeBytes;
    }
    header = h;
    return h.Length(freeBytes);
}

size_t FindMp3Sync(const uint8_t* bytes, size_t from, size_t end)
{
    for (size_t i = from; i + 1 < end; ++i) {
        // Looks no further than the last byte but one, so that the second sync byte can be read;
        // an 0xFF at the very end is not reported.
        const auto* hit = static_cast<const uint8_t*>(std::memchr(bytes + i, 0xFF, end - 1 - i));
        if (!hit)
            return end;
        i = static_cast<size_t>(hit - bytes);
        if ((bytes[i + 1] & 0xE0) == 0xE0)
            return i;
    }
    return end;
}

} // namespace faceton
