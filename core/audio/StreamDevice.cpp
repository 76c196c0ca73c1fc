/*
 * Runs a sound device on its own thread and passes the caller's buffers through it. Queued buffers
 * travel to the thread in toDevice_; Loop plays or fills them and sends notices back in
 * fromDevice_, which DeliverOne turns into handler calls. Stop, reset and quit share the single
 * atomic command_, while pausing and starting are flags the loop reads on each round. Buffer flags
 * are changed on the caller's side alone, and queued_ against returned_ shows whether the thread
 * still holds buffers. A device must have given all of them back, normally through a reset, before
 * it can be closed.
 */
#include "core/audio/StreamDevice.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace faceton {

namespace {

// Frames moved per step of a device thread: small enough that pause and stop act within a few
// milliseconds, large enough to cost nothing.
constexpr uint32_t kChunkFrames = 512;
// Length of the fades at a pause, a resume and a stop in mid-sound (about 6 ms at 44.1 kHz).
constexpr uint32_t kFadeFrames = 256;
// Bounds how long RunCommand holds up its caller when the device thread is stuck in a library
// call.
constexpr auto kCommandTimeout = std::chrono::seconds(3);

// Scales the frames of bytes by a straight ramp: up from silence when in, else down to it.
void Fade(uint8_t* bytes, uint32_t frames, const WaveFormat& format, bool in)
{
    const int width = (format.bitsPerSample + 7) / 8;
    const int channels = format.channels;
    for (uint32_t f = 0; f < frames; ++f) {
        // The ramp leaves out both end points: 3 frames get 0.25, 0.5 and 0.75, so neither full
        // level nor silence is repeated at the joins.
        const double step = static_cast<double>(f + 1) / (frames + 1);
        const double gain = in ? step : 1.0 - step;
        for (int c = 0; c < channels; ++c) {
            uint8_t* p = bytes + (static_cast<size_t>(f) * channels + c) * width;
            switch (width) {
            case 1:
                // Unsigned samples rest at 128, so the distance from there is scaled: 228 at gain
                // 0.5 becomes 178.
                p[0] = static_cast<uint8_t>(128 + static_cast<int>((p[0] - 128) * gain));
                break;
            case 2: {
                int16_t v;
                std::memcpy(&v, p, 2);
                v = static_cast<int16_t>(v * gain);
                std::memcpy(p, &v, 2);
                break;
            }
            case 3: {
                // The three bytes go into the upper 24 bits and the shift back down extends the
                // sign: FF FF FF becomes -1.
                int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16
                                | static_cast<uint32_t>(p[2]) << 24)
                    >> 8;
                v = static_cast<int32_t>(v * gain);
                p[0] = static_cast<uint8_t>(v);
                p[1] = static_cast<uint8_t>(v >> 8);
                p[2] = static_cast<uint8_t>(v >> 16);
                break;
            }
            default: {
                int32_t v;
                std::memcpy(&v, p, 4);
                v = static_cast<int32_t>(v * gain);
                std::memcpy(p, &v, 4);
                break;
            }
            }
        }
    }
}

} // namespace

// ---- shared machinery -------------------------------------------------------------------------

CStreamDevice::CStreamDevice(NotificationQueue& queue, AudioDeviceHandler& handler, const WaveFormat& format)
    : queue_(queue)
    , handler_(handler)
    , format_(format)
{
    queue_.Add(this);
}

CStreamDevice::~CStreamDevice()
{
    // CloseDevice has already removed a closed device, so this can be the second removal.
    queue_.Remove(this);
}

void CStreamDevice::StartThread()
{
    // Called from the derived constructors, because Loop is overridden there and needs their
    // finished members.
    thread_ = std::thread([this] { Loop(); });
}

void CStreamDevice::StopThread()
{
    // A second call, from the destructor after CloseDevice, finds the thread joined and does
    // nothing.
    if (!thread_.joinable())
        return;
    command_.store(CmdQuit, std::memory_order_release);
    thread_.join();
}

void CStreamDevice::Idle()
{
    std::this_thread::sleep_for(std::chrono::microseconds(500));
}

int CStreamDevice::PrepareBuffer(AudioBuffer& buffer)
{
    if (closed_)
        return AudioErrInvalidHandle;
    buffer.flags |= kAudioBufferPrepared;
    return AudioOk;
}

int CStreamDevice::UnprepareBuffer(AudioBuffer& buffer)
{
    if (closed_)
        return AudioErrInvalidHandle;
    // The queued flag falls in DeliverOne, so a buffer the thread has given back still counts as
    // queued until its notice is delivered.
    if (buffer.flags & kAudioBufferQueued)
        return AudioErrStillPlaying;
    buffer.flags &= ~kAudioBufferPrepared;
    return AudioOk;
}

int CStreamDevice::QueueBuffer(AudioBuffer& buffer)
{
    if (closed_)
        return AudioErrInvalidHandle;
    if (!(buffer.flags & kAudioBufferPrepared))
        return AudioErrUnprepared;
    if (buffer.flags & kAudioBufferQueued)
        return AudioErrStillPlaying;
    // The fields are set before the push, since the thread may take the buffer at once; a full
    // ring undoes the queued flag.
    buffer.flags = (buffer.flags & ~kAudioBufferDone) | kAudioBufferQueued;
    buffer.recorded = 0;
    if (!toDevice_.Push(&buffer)) {
        buffer.flags &= ~kAudioBufferQueued;
        return AudioErrNoMemory;
    }
    ++queued_;
    return AudioOk;
}

int CStreamDevice::RunCommand(Command command)
{
    if (closed_)
        return AudioErrInvalidHandle;
    command_.store(command, std::memory_order_release);
    const auto until = std::chrono::steady_clock::now() + kCommandTimeout;
    while (command_.load(std::memory_order_acquire) != CmdNone) {
        // After a timeout the command stays posted, and the thread may still carry it out later.
        if (std::chrono::steady_clock::now() > until)
            return AudioErrGeneric;
        Idle();
    }
    return AudioOk;
}

int CStreamDevice::CloseDevice()
{
    if (closed_)
        return AudioErrInvalidHandle;
    // Counts what the thread has returned, not what has been delivered, so closing can succeed
    // right after a reset.
    if (queued_ != returned_.load(std::memory_order_acquire))
        return AudioErrStillPlaying;
    StopThread();
    closed_ = true;
    queue_.Remove(this);
    AudioDeviceHandler* handler = &handler_;
    // The message captures the handler and its lifetime token but not the device, which may be
    // destroyed before it runs.
    queue_.Post([handler, alive = handler_.Lifetime()] {
        if (alive.lock())
            handler->OnDeviceClosed();
    });
    return AudioOk;
}

void CStreamDevice::Return(AudioBuffer* buffer, uint32_t bytes)
{
    // The ring holds twice the buffers that can be queued, so there is always room.
    fromDevice_.Push({buffer, bytes});
    // Counted after the push, so once the counts agree all notices are in the ring.
    returned_.fetch_add(1, std::memory_order_release);
}

void CStreamDevice::ReportLost()
{
    if (lost_.exchange(true))
        return;
    // A null buffer marks the loss. It is not counted in returned_, which stands for buffers.
    fromDevice_.Push({nullptr, 0});
}

bool CStreamDevice::DeliverOne()
{
    DeviceNotice notice;
    if (!fromDevice_.Pop(notice))
        return false;
    if (notice.buffer) {
        AudioBuffer& buffer = *notice.buffer;
        buffer.flags = (buffer.flags & ~kAudioBufferQueued) | kAudioBufferDone;
        buffer.recorded = notice.bytes;
        // The flags are settled first, so the handler can unprepare and queue the buffer again
        // within the call. It may also destroy this device, as RecordEngine does after a failed
        // write, so no member is touched afterwards.
        Deliver(buffer);
        return true;
    }
    if (lostReported_)
        return true;
    // Set before the call, because the handler may destroy the device in it.
    lostReported_ = true;
    handler_.OnDeviceLost();
    return true;
}

// ---- output -----------------------------------------------------------------------------------

CStreamOutput::CStreamOutput(NotificationQueue& queue, AudioDeviceHandler& handler, const WaveFormat& format,
    std::unique_ptr<OutputSink> sink)
    : CStreamDevice(queue, handler, format)
    , sink_(std::move(sink))
    , scratch_(static_cast<size_t>(kChunkFrames) * std::max<int>(1, format.blockAlign))
{
    StartThread();
}

CStreamOutput::~CStreamOutput()
{
    // The thread must end here, while sink_ and this class's Loop still exist.
    StopThread();
}

void CStreamOutput::Deliver(AudioBuffer& buffer)
{
    handler_.OnOutputDone(*this, buffer);
}

int CStreamOutput::Pause()
{
    if (IsClosed())
        return AudioErrInvalidHandle;
    // Returns before the sound has faded; the loop acts on its next round. Buffers can still be
    // queued meanwhile.
    paused_.store(true, std::memory_order_release);
    return AudioOk;
}

int CStreamOutput::Restart()
{
    if (IsClosed())
        return AudioErrInvalidHandle;
    paused_.store(false, std::memory_order_release);
    return AudioOk;
}

int CStreamOutput::GetPosition(uint64_t& bytes)
{
    if (IsClosed())
        return AudioErrInvalidHandle;
    uint64_t frames = frames_.load(std::memory_order_acquire);
    // What the running device still holds has been written but not heard.
    if (running_.load(std::memory_order_acquire))
        frames -= std::min<uint64_t>(frames, sink_->LatencyFrames());
    bytes = frames * format_.blockAlign;
    return AudioOk;
}

bool CStreamOutput::WriteCurrent(uint32_t frames, int fade)
{
    const uint32_t align = format_.blockAlign;
    // Whole frames only: with 2050 bytes left and 4 per frame, at most 512 are written and 2 bytes
    // remain, which ends the buffer below.
    frames = std::min(frames, (current_->length - offset_) / align);
    const uint8_t* bytes = current_->data + offset_;
    if (fade != 0 && frames > 0) {
        // The fade works on a copy, so the caller's samples stay as they are. scratch_ holds
        // kChunkFrames frames, which a fade must not exceed.
        std::memcpy(scratch_.data(), bytes, static_cast<size_t>(frames) * align);
        Fade(scratch_.data(), frames, format_, fade > 0);
        bytes = scratch_.data();
    }
    if (frames > 0 && sink_->Write(bytes, frames) != 0)
        return false;
    offset_ += frames * align;
    frames_.fetch_add(frames, std::memory_order_release);
    // A length that is not whole frames ends with the buffer's last whole frame.
    if (current_->length - offset_ < align) {
        Return(current_, current_->length);
        current_ = nullptr;
    }
    return true;
}

// Ends the sound in mid-buffer without a click: a short fade of what comes next, then what the
// device holds plays out.
void CStreamOutput::FadeOutAndDrain()
{
    if (!running_.load(std::memory_order_relaxed))
        return;
    // The faded frames count as played, so a resume goes on behind them; they may also finish the
    // buffer and clear current_.
    if (current_ && !lost_.load(std::memory_order_relaxed) && !WriteCurrent(kFadeFrames, -1))
        ReportLost();
    sink_->Drain();
    running_.store(false, std::memory_order_release);
}

void CStreamOutput::ReturnAll()
{
    if (current_)
        Return(current_, offset_);
    current_ = nullptr;
    AudioBuffer* buffer = nullptr;
    while (TakeQueued(buffer))
        Return(buffer, 0);
}

void CStreamOutput::Loop()
{
    for (;;) {
        // Commands come before the lost and paused checks, so a lost or paused device can still be
        // reset and closed.
        switch (PendingCommand()) {
        case CmdQuit:
            // Closing lets the last buffers play out; they were reported done when written.
            if (running_.load(std::memory_order_relaxed))
                sink_->Drain();
            running_.store(false, std::memory_order_release);
            ReturnAll();
            return;
        case CmdReset:
        case CmdStop:
            FadeOutAndDrain();
            ReturnAll();
            offset_ = 0;
            fadeIn_ = false;
            frames_.store(0, std::memory_order_release);
            // Signalled last: when RunCommand returns, the buffers are back and the position is 0.
            CommandDone();
            continue;
        case CmdNone:
            break;
        }
        if (lost_.load(std::memory_order_relaxed)) {
            Idle();
            continue;
        }
        if (paused_.load(std::memory_order_acquire)) {
            if (running_.load(std::memory_order_relaxed)) {
                // Noted before the fade-out, which may use up the current buffer.
                fadeIn_ = current_ != nullptr;
                FadeOutAndDrain();
            }
            Idle();
            continue;
        }
        if (!current_) {
            if (!TakeQueued(current_)) {
                Idle();
                continue;
            }
            offset_ = 0;
        }
        // The sink starts once there is data for it, at the first buffer and again after each
        // pause or reset.
        if (!running_.load(std::memory_order_relaxed)) {
            if (sink_->Start() != 0) {
                ReportLost();
                continue;
            }
            running_.store(true, std::memory_order_release);
        }
        const bool fadeIn = fadeIn_;
        fadeIn_ = false;
        if (!WriteCurrent(fadeIn ? kFadeFrames : kChunkFrames, fadeIn ? 1 : 0)) {
            // A failed sink no longer counts as running, so later commands neither fade nor drain
            // it.
            running_.store(false, std::memory_order_release);
            ReportLost();
        }
    }
}

// ---- input ------------------------------------------------------------------------------------

CStreamInput::CStreamInput(NotificationQueue& queue, AudioDeviceHandler& handler, const WaveFormat& format,
    std::unique_ptr<InputSource> source)
    : CStreamDevice(queue, handler, format)
    , source_(std::move(source))
{
    StartThread();
}

CStreamInput::~CStreamInput()
{
    StopThread();
}

void CStreamInput::Deliver(AudioBuffer& buffer)
{
    handler_.OnInputData(*this, buffer);
}

int CStreamInput::Start()
{
    if (IsClosed())
        return AudioErrInvalidHandle;
    // Only raises the flag; if the source then fails to start, that arrives as OnDeviceLost, not
    // as a result here.
    started_.store(true, std::memory_order_release);
    return AudioOk;
}

int CStreamInput::GetPosition(uint64_t& bytes)
{
    if (IsClosed())
        return AudioErrInvalidHandle;
    bytes = frames_.load(std::memory_order_acquire) * format_.blockAlign;
    return AudioOk;
}

void CStreamInput::StopSource(bool returnAll)
{
    // Cleared so that the loop stays idle until the next Start.
    started_.store(false, std::memory_order_release);
    if (running_)
        source_->Stop();
    running_ = false;
    // The buffer being filled comes back with what it holds; empty ones wait unless reset.
    if (current_ && (filled_ > 0 || returnAll)) {
        Return(current_, filled_);
        current_ = nullptr;
        filled_ = 0;
    }
    if (!returnAll)
        return;
    AudioBuffer* buffer = nullptr;
    while (TakeQueued(buffer))
        Return(buffer, 0);
}

void CStreamInput::Loop()
{
    const uint32_t align = std::max<uint32_t>(1, format_.blockAlign);
    for (;;) {
        switch (PendingCommand()) {
        case CmdQuit:
            StopSource(true);
            return;
        // A stop keeps empty buffers and the position for a later start; a reset gives everything
        // back and counts from 0 again.
        case CmdStop:
            StopSource(false);
            CommandDone();
            continue;
        case CmdReset:
            StopSource(true);
            frames_.store(0, std::memory_order_release);
            CommandDone();
            continue;
        case CmdNone:
            break;
        }
        if (!started_.load(std::memory_order_acquire) || lost_.load(std::memory_order_relaxed)) {
            Idle();
            continue;
        }
        if (!current_) {
            if (!TakeQueued(current_)) {
                Idle();
                continue;
            }
            filled_ = 0;
        }
        if (!running_) {
            if (source_->Start() != 0) {
                ReportLost();
                continue;
            }
            running_ = true;
        }
        // An 8192-byte buffer of 16-bit stereo holds 2048 frames and fills in four reads of 512.
        const uint32_t frames = std::min(kChunkFrames, (current_->length - filled_) / align);
        if (frames > 0 && source_->Read(current_->data + filled_, frames) != 0) {
            ReportLost();
            continue;
        }
        filled_ += frames * align;
        frames_.fetch_add(frames, std::memory_order_release);
        // A buffer too short for one frame also ends here, with 0 bytes, instead of holding up the
        // loop.
        if (current_->length - filled_ < align) {
            Return(current_, filled_);
            current_ = nullptr;
            filled_ = 0;
        }
    }
}

} // namespace faceton
