#include "core/tools/Mp3Decoder.h"

#include <cstring>
#include <mpg123.h>

namespace faceton {

namespace {

struct HandleDeleter {
    void operator()(mpg123_handle* handle) const { mpg123_delete(handle); }
};

// The library's own set-up, once per process (a no-op in current versions, required by old ones).
bool LibraryReady()
{
    static const bool ready = mpg123_init() == MPG123_OK;
    return ready;
}

} // namespace

struct CMp3Decoder::Impl {
    std::unique_ptr<mpg123_handle, HandleDeleter> handle;
    Mp3Header first;
    Mp3OutputInfo info;
    int freeBytes = 0;

    // A fresh stream on the handle: after a refused frame nothing of it may linger in the
    // library's input buffer.
    bool OpenStream()
    {
        return mpg123_open_feed(handle.get()) == MPG123_OK;
    }
};

CMp3Decoder::CMp3Decoder()
    : d_(std::make_unique<Impl>())
{
}

CMp3Decoder::~CMp3Decoder() = default;

bool CMp3Decoder::InitDecoder(const Mp3Header& header, int frameLength, int freeBytes)
{
    d_->handle.reset();
    if (!LibraryReady())
        return false;
    int error = MPG123_OK;
    d_->handle.reset(mpg123_new(nullptr, &error));
    mpg123_handle* h = d_->handle.get();
    if (!h)
        return false;
    // Every flag named: gapless trimming, resampling, resynchronisation and the read-ahead check
    // are all off, because the frames fed are exactly the frames our search found.
    const long flags = MPG123_QUIET | MPG123_NO_RESYNC | MPG123_NO_READAHEAD | MPG123_IGNORE_INFOFRAME
        | MPG123_IGNORE_STREAMLENGTH | MPG123_SKIP_ID3V2;
    const int channels = header.Channels() == 1 ? MPG123_MONO : MPG123_STEREO;
    bool ok = mpg123_param(h, MPG123_FLAGS, flags, 0) == MPG123_OK
        && mpg123_param(h, MPG123_REMOVE_FLAGS, MPG123_GAPLESS | MPG123_AUTO_RESAMPLE, 0) == MPG123_OK
        && mpg123_format_none(h) == MPG123_OK
        && mpg123_format(h, header.SampleRate(), channels, MPG123_ENC_SIGNED_16) == MPG123_OK;
    // The library counts a free-format frame without its four header bytes.
    if (ok && header.bitrateIndex == 0)
        ok = mpg123_param(h, MPG123_FREEFORMAT_SIZE, freeBytes - kMp3HeaderBytes, 0) == MPG123_OK;
    if (!ok || !d_->OpenStream()) {
        d_->handle.reset();
        return false;
    }
    d_->first = header;
    d_->freeBytes = freeBytes;
    d_->info = {header.Channels(), header.SamplesPerFrame(), header.SampleRate(), 16, frameLength};
    return true;
}

Mp3OutputInfo CMp3Decoder::DecoderOutputInfo() const
{
    return d_->info;
}

FrameDecode CMp3Decoder::DecodeFrame(const uint8_t* bytes, size_t available, int16_t* output)
{
    FrameDecode out;
    mpg123_handle* h = d_->handle.get();
    // The stream is checked before the length: a free-format header in a stream with a bit rate
    // must not start a search for its length at every sync.
    Mp3Header header;
    if (!h || !DecodeMp3Header(bytes, available, header) || !header.SameStream(d_->first))
        return out;
    const int length = ParseFrameHeader(bytes, available, header, d_->freeBytes);
    if (length <= kMp3HeaderBytes)
        return out;
    if (static_cast<size_t>(length) > available) {
        out.result = FrameResult::Incomplete;
        return out;
    }
    out.result = FrameResult::Damaged;
    if (mpg123_feed(h, bytes, static_cast<size_t>(length)) != MPG123_OK)
        return out;
    off_t number = 0;
    unsigned char* audio = nullptr;
    size_t produced = 0;
    int status = MPG123_NEW_FORMAT;
    for (int tries = 0; status == MPG123_NEW_FORMAT && tries < 3; ++tries)
        status = mpg123_decode_frame(h, &number, &audio, &produced);
    const size_t expected = static_cast<size_t>(d_->info.samplesPerFrame * d_->info.channels) * 2;
    if (status != MPG123_OK || produced != expected) {
        // Whatever the library kept of this frame would spoil the next one.
        if (!d_->OpenStream())
            d_->handle.reset();
        return out;
    }
    std::memcpy(output, audio, produced);
    out.result = FrameResult::Decoded;
    out.consumed = static_cast<size_t>(length);
    out.produced = produced;
    return out;
}

} // namespace faceton
