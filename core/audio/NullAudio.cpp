/*
 * Stands in for a sound card by giving the stream devices a sink and a source that touch no
 * hardware. The service checks the device number and format, then wraps a NullSink or NullSource
 * in a stream device, which does the queueing and the notifications. Both take their pace from a
 * Pacer, which sleeps until the frames so far would have been played. Each copies its options when
 * it is opened, so a later change of pace, capture or byte limit applies to the next device and
 * not to an open one.
 */
#include "core/audio/NullAudio.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "core/audio/StreamDevice.h"

namespace faceton {

namespace {

using Clock = std::chrono::steady_clock;

// Keeps the pace of a device running at the format's rate; does nothing when not real time.
class Pacer {
public:
    // A rate of 0 becomes 1, since Advance divides by it.
    Pacer(bool realTime, uint32_t rate) : realTime_(realTime), rate_(rate ? rate : 1) { }
    void Start()
    {
        // Clock and frame count restart together, so time that passed before Start is not made up
        // for.
        start_ = Clock::now();
        frames_ = 0;
    }
    void Advance(uint32_t frames)
    {
        frames_ += frames;
        // The wake-up time is computed from the start and the total of frames, so late wake-ups do
        // not add up. At 44100 Hz, 22050 frames end 500000 microseconds after the start, however
        // many calls delivered them.
        if (realTime_)
            std::this_thread::sleep_until(start_ + std::chrono::microseconds(frames_ * 1000000 / rate_));
    }

private:
    bool realTime_;
    uint64_t rate_;
    Clock::time_point start_ {};
    uint64_t frames_ = 0;
};

// Swallows output at the chosen pace and can act as a device that vanishes. The byte count runs on
// over repeated starts, so a device once lost stays lost.
class NullSink : public OutputSink {
public:
    NullSink(const NullAudioOptions& options, const WaveFormat& format)
        : pacer_(options.realTime, format.samplesPerSec)
        , align_(format.blockAlign)
        , loseAfter_(options.loseAfterBytes)
        , capture_(options.capture)
    {
    }
    int Start() override
    {
        pacer_.Start();
        // Reaching the limit exactly lets that write succeed but makes the next start fail; a
        // limit of 0 fails the first start.
        return bytes_ >= loseAfter_ ? AudioErrGeneric : AudioOk;
    }
    int Write(const uint8_t* bytes, uint32_t frames) override
    {
        bytes_ += static_cast<uint64_t>(frames) * align_;
        // With a limit of 1000, writes of 400 bytes succeed twice; the third brings the count to
        // 1200 and fails. The bytes of a failing write are not captured.
        if (bytes_ > loseAfter_)
            return AudioErrGeneric;
        if (capture_)
            capture_->append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(frames) * align_);
        pacer_.Advance(frames);
        return AudioOk;
    }
    void Drain() override { }
    uint32_t LatencyFrames() const override { return 0; }

private:
    Pacer pacer_;
    uint32_t align_;
    uint64_t loseAfter_;
    std::string* capture_;
    uint64_t bytes_ = 0;
};

// Delivers the file's data from the beginning and goes on where it stopped when started again. The
// bytes are passed on without conversion, so the file must hold the format the input is opened
// with.
class NullSource : public InputSource {
public:
    NullSource(const NullAudioOptions& options, const WaveFormat& format)
        : pacer_(options.realTime, format.samplesPerSec)
        , align_(format.blockAlign)
    {
        if (!options.inputFile.empty() && file_.OpenRead(options.inputFile) != WaveOk)
            static_cast<void>(file_.Close()); // only read; no file means silence
    }
    int Start() override
    {
        pacer_.Start();
        return AudioOk;
    }
    int Read(uint8_t* bytes, uint32_t frames) override
    {
        const size_t count = static_cast<size_t>(frames) * align_;
        // A missing file and a read error both count as 0 bytes, so the whole buffer becomes
        // silence and recording goes on. If 300 of 1024 bytes are left, the other 724 are filled.
        int64_t got = file_.IsOpen() ? file_.ReadBytes(position_, bytes, count) : 0;
        if (got < 0)
            got = 0;
        position_ += static_cast<uint32_t>(got);
        // Past the end of its file the input hears silence.
        std::memset(bytes + got, silence_, count - static_cast<size_t>(got));
        pacer_.Advance(frames);
        return AudioOk;
    }
    void Stop() override { }
    void SetSilence(uint8_t value) { silence_ = value; }

private:
    Pacer pacer_;
    uint32_t align_;
    CWaveFile file_ {1, 0};
    uint32_t position_ = 0;
    uint8_t silence_ = 0;
};

} // namespace

std::string AudioErrorText(int error)
{
    switch (error) {
    case AudioOk:
        return "The command completed successfully.";
    case AudioErrBadDeviceId:
        return "The audio device number does not exist on this system.";
    case AudioErrAllocated:
        return "The audio device is already in use by another program.";
    case AudioErrInvalidHandle:
        return "The audio device has been closed.";
    case AudioErrNoDriver:
        return "No driver is loaded for the audio device.";
    case AudioErrNoMemory:
        return "Not enough memory for the audio device.";
    case AudioErrBadFormat:
        return "The audio device cannot play or record this format.";
    case AudioErrStillPlaying:
        return "The audio device is still playing buffers.";
    case AudioErrUnprepared:
        return "The buffer was not prepared for the audio device.";
    default:
        return "The audio device reported an error.";
    }
}

// The block size must match the sample width rounded up to whole bytes: 24-bit stereo needs 3 × 2
// = 6, and 12-bit mono needs 2. Samples padded to a wider container are therefore refused.
bool IsPlayableFormat(const WaveFormat& format)
{
    const int width = (format.bitsPerSample + 7) / 8;
    return format.formatTag == 1 && (format.channels == 1 || format.channels == 2) && format.bitsPerSample >= 8
        && format.bitsPerSample <= 32 && format.samplesPerSec > 0
        && format.blockAlign == width * format.channels;
}

CNullAudioService::CNullAudioService(NotificationQueue& queue, NullAudioOptions options)
    : queue_(queue)
    , options_(std::move(options))
{
}

std::string CNullAudioService::OutputName(uint32_t id)
{
    // Numbers count from 0 but names from 1. A number out of range, kAudioDefaultDevice included,
    // has an empty name.
    return id < options_.outputs ? "Null-Ausgabe " + std::to_string(id + 1) : std::string();
}

std::string CNullAudioService::InputName(uint32_t id)
{
    return id < options_.inputs ? "Null-Eingang " + std::to_string(id + 1) : std::string();
}

// Shared by opening and querying, so a query answers what an open would. The device number is
// judged first, then the forced error, then the format.
int CNullAudioService::Check(uint32_t id, uint32_t count, const WaveFormat& format) const
{
    // The default device is accepted as long as there is at least one device.
    if (count == 0 || (id >= count && id != kAudioDefaultDevice))
        return AudioErrBadDeviceId;
    if (options_.openError != AudioOk)
        return options_.openError;
    return IsPlayableFormat(format) ? AudioOk : AudioErrBadFormat;
}

int CNullAudioService::OpenOutput(uint32_t id, const WaveFormat& format, AudioDeviceHandler& handler,
    std::unique_ptr<AudioOutput>& device)
{
    if (const int error = Check(id, options_.outputs, format))
        return error;
    device = std::make_unique<CStreamOutput>(queue_, handler, format, std::make_unique<NullSink>(options_, format));
    return AudioOk;
}

int CNullAudioService::OpenInput(uint32_t id, const WaveFormat& format, AudioDeviceHandler& handler,
    std::unique_ptr<AudioInput>& device)
{
    if (const int error = Check(id, options_.inputs, format))
        return error;
    auto source = std::make_unique<NullSource>(options_, format);
    // Samples of 8 bits are unsigned and rest at 128, wider ones at 0. It is set before the stream
    // device takes over the source.
    source->SetSilence(format.bitsPerSample <= 8 ? 128 : 0);
    device = std::make_unique<CStreamInput>(queue_, handler, format, std::move(source));
    return AudioOk;
}

int CNullAudioService::QueryInputFormat(uint32_t id, const WaveFormat& format)
{
    return Check(id, options_.inputs, format);
}

std::string CNullAudioService::ErrorText(int error)
{
    return AudioErrorText(error);
}

} // namespace faceton
