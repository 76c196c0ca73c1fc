#pragma once
// Decodes single MPEG audio frames to 16-bit PCM. The frames are found by the caller; the
// decoder is handed exactly one frame at a time, so it never searches, skips or trims on its own
// (no resynchronisation, no gapless trimming, the info frame decoded like any other).

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/tools/Mp3Frame.h"

namespace faceton {

struct Mp3OutputInfo {
    int channels = 0;
    int samplesPerFrame = 0;
    int sampleRate = 0;
    int bits = 16;
    int frameLength = 0;  // of the first frame
};

enum class FrameResult {
    Decoded,     // consumed bytes gave produced bytes of PCM
    NotAFrame,   // no header of this stream at the position
    Incomplete,  // a header of this stream whose frame runs past the available bytes
    Damaged,     // the decoder refused the frame
};

struct FrameDecode {
    FrameResult result = FrameResult::NotAFrame;
    size_t consumed = 0;
    size_t produced = 0;
};

// Largest PCM output of one frame: 1152 stereo samples of 2 bytes.
constexpr size_t kMaxFramePcmBytes = 1152 * 2 * 2;

class CMp3Decoder {
public:
    CMp3Decoder();
    ~CMp3Decoder();
    CMp3Decoder(const CMp3Decoder&) = delete;
    CMp3Decoder& operator=(const CMp3Decoder&) = delete;

    // Sets the decoder up for the stream whose first frame has this header and length (freeBytes:
    // the free-format length without padding, 0 for a stream with a bit rate). False when the
    // decoding library refuses.
    [[nodiscard]] bool InitDecoder(const Mp3Header& header, int frameLength, int freeBytes);
    Mp3OutputInfo DecoderOutputInfo() const;

    // Decodes the frame at bytes into output (kMaxFramePcmBytes), interleaved 16-bit samples in
    // native byte order. Only frames of the first frame's stream are decoded.
    FrameDecode DecodeFrame(const uint8_t* bytes, size_t available, int16_t* output);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace faceton
