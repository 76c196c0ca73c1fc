#pragma once
// MPEG audio frame headers (MPEG-1, MPEG-2 and, for Layer III, MPEG-2.5; Layers I to III): the
// fields, the frame length and the search for the next sync.

#include <cstddef>
#include <cstdint>

namespace faceton {

enum class MpegVersion { Mpeg1, Mpeg2, Mpeg25 };

struct Mp3Header {
    MpegVersion version = MpegVersion::Mpeg1;
    int layer = 0;  // 1, 2 or 3
    bool crc = false;  // a 16-bit CRC follows the header
    int bitrateIndex = 0;  // 0 = free format
    int sampleRateIndex = 0;
    bool padding = false;
    bool privateBit = false;
    int mode = 0;  // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
    int modeExtension = 0;
    bool copyright = false;
    bool original = false;
    int emphasis = 0;

    int Bitrate() const;  // bits per second; 0 for free format
    int SampleRate() const;
    int Channels() const { return mode == 3 ? 1 : 2; }
    int SamplesPerFrame() const;
    // Bytes of the padding slot: 4 in Layer I, else 1.
    int PaddingBytes() const;
    // Frame length in bytes, header included, for a header with a bit rate; 0 for free format.
    int FixedLength() const;
    // The frame length when the stream's free-format length without padding is freeBytes.
    int Length(int freeBytes) const;
    // Same version, layer, sample rate, channel count and kind of bit rate (free or not): frames
    // that belong to one stream.
    bool SameStream(const Mp3Header& other) const;
};

constexpr int kMp3HeaderBytes = 4;
// Free-format frames are looked for this far ahead of a header.
constexpr int kFreeFormatMin = 24;
constexpr int kFreeFormatMax = 2000;
constexpr int kFreeFormatWindow = 10000;

// Fields of the 4 bytes at bytes; false when they are no valid header (no sync, reserved
// version, layer, bit rate or sample rate, MPEG-2.5 outside Layer III).
bool DecodeMp3Header(const uint8_t* bytes, size_t available, Mp3Header& header);

// The frame length of a header at bytes (0 = not a valid header). A free-format header takes
// freeBytes when it is above 0, is refused when it is below 0, and with 0 its length is found as
// the distance to the next header of the same stream between kFreeFormatMin and kFreeFormatMax
// bytes ahead that the header after it confirms (within available bytes); *foundFreeBytes (when
// given) then receives the length without padding.
int ParseFrameHeader(const uint8_t* bytes, size_t available, Mp3Header& header, int freeBytes = 0,
    int* foundFreeBytes = nullptr);

// Index of the first sync (0xFF followed by a byte whose upper four bits are 0xE or 0xF) at or
// after from whose two bytes lie before end; end when there is none.
size_t FindMp3Sync(const uint8_t* bytes, size_t from, size_t end);

} // namespace faceton
