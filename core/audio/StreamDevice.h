#pragma once
// The part of every back end's devices that is the same: the queue of buffers handed to a device
// thread, the thread that moves their bytes to or from the back end's stream, the rings that
// bring finished buffers back to the user-interface thread, and short fades where output is held
// or cut mid-sound so that pausing and stopping do not click.

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "core/audio/AudioDevice.h"
#include "core/audio/SpscRing.h"
#include "core/platform/NotificationQueue.h"

namespace faceton {

// A back end's output stream; after construction used only on the device thread.
class OutputSink {
public:
    virtual ~OutputSink() = default;
    // Starts (or starts again) the stream. AudioOk, else the device is gone.
    virtual int Start() = 0;
    // Writes whole frames, blocking while the device is full. Non-zero: the device is gone.
    virtual int Write(const uint8_t* bytes, uint32_t frames) = 0;
    // Lets what the device holds play out, then stops the stream.
    virtual void Drain() = 0;
    // Frames the running device holds that have not been heard yet.
    virtual uint32_t LatencyFrames() const = 0;
};

// A back end's input stream; after construction used only on the device thread.
class InputSource {
public:
    virtual ~InputSource() = default;
    virtual int Start() = 0;
    // Reads whole frames, blocking until they are there. Non-zero: the device is gone.
    virtual int Read(uint8_t* bytes, uint32_t frames) = 0;
    virtual void Stop() = 0;
};

// What a device thread hands back: a finished buffer with its byte count, or the loss of the device.
struct DeviceNotice {
    AudioBuffer* buffer = nullptr; // none: the device is lost
    uint32_t bytes = 0;
};

// Machinery both directions share: buffer rings, the command hand-shake and the notices.
class CStreamDevice : public NotificationSource {
public:
    ~CStreamDevice() override;
    bool DeliverOne() override;

protected:
    enum Command : int { CmdNone, CmdStop, CmdReset, CmdQuit };
    static constexpr size_t kRing = 64;

    CStreamDevice(NotificationQueue& queue, AudioDeviceHandler& handler, const WaveFormat& format);
    // Starts the device thread running Loop; called by the derived constructor.
    void StartThread();
    // Stops the device thread; the derived destructor calls it before its members go.
    void StopThread();
    virtual void Loop() = 0;
    virtual void Deliver(AudioBuffer& buffer) = 0;

    // User-interface side.
    int PrepareBuffer(AudioBuffer& buffer);
    int UnprepareBuffer(AudioBuffer& buffer);
    int QueueBuffer(AudioBuffer& buffer);
    // Hands a command to the device thread and waits until it has been carried out.
    int RunCommand(Command command);
    int CloseDevice();
    bool IsClosed() const { return closed_; }

    // Device-thread side.
    Command PendingCommand() const { return static_cast<Command>(command_.load(std::memory_order_acquire)); }
    void CommandDone() { command_.store(CmdNone, std::memory_order_release); }
    bool TakeQueued(AudioBuffer*& buffer) { return toDevice_.Pop(buffer); }
    void Return(AudioBuffer* buffer, uint32_t bytes);
    void ReportLost();
    static void Idle();

    NotificationQueue& queue_;
    AudioDeviceHandler& handler_;
    const WaveFormat format_;
    std::atomic<bool> lost_ {false};
    std::atomic<uint64_t> frames_ {0}; // played or recorded since open or reset

private:
    SpscRing<AudioBuffer*, kRing> toDevice_;
    SpscRing<DeviceNotice, kRing * 2> fromDevice_;
    std::atomic<int> command_ {CmdNone};
    std::atomic<uint32_t> returned_ {0}; // buffers the thread gave back
    uint32_t queued_ = 0;                // buffers given to the thread
    bool closed_ = false;
    bool lostReported_ = false;
    std::thread thread_;
};

class CStreamOutput final : public CStreamDevice, public AudioOutput {
public:
    CStreamOutput(NotificationQueue& queue, AudioDeviceHandler& handler, const WaveFormat& format,
        std::unique_ptr<OutputSink> sink);
    ~CStreamOutput() override;

    int Prepare(AudioBuffer& buffer) override { return PrepareBuffer(buffer); }
    int Unprepare(AudioBuffer& buffer) override { return UnprepareBuffer(buffer); }
    int Write(AudioBuffer& buffer) override { return QueueBuffer(buffer); }
    int Pause() override;
    int Restart() override;
    int Reset() override { return RunCommand(CmdReset); }
    int GetPosition(uint64_t& bytes) override;
    int Close() override { return CloseDevice(); }

private:
    void Loop() override;
    void Deliver(AudioBuffer& buffer) override;
    // Writes up to frames of the current buffer, faded when asked. False: the device is gone.
    bool WriteCurrent(uint32_t frames, int fade);
    void FadeOutAndDrain();
    void ReturnAll();

    std::unique_ptr<OutputSink> sink_;
    std::atomic<bool> paused_ {false};
    std::atomic<bool> running_ {false};
    std::vector<uint8_t> scratch_; // faded copy of a chunk, allocated once
    // Device thread only.
    AudioBuffer* current_ = nullptr;
    uint32_t offset_ = 0;
    bool fadeIn_ = false;
};

class CStreamInput final : public CStreamDevice, public AudioInput {
public:
    CStreamInput(NotificationQueue& queue, AudioDeviceHandler& handler, const WaveFormat& format,
        std::unique_ptr<InputSource> source);
    ~CStreamInput() override;

    int Prepare(AudioBuffer& buffer) override { return PrepareBuffer(buffer); }
    int Unprepare(AudioBuffer& buffer) override { return UnprepareBuffer(buffer); }
    int AddBuffer(AudioBuffer& buffer) override { return QueueBuffer(buffer); }
    int Start() override;
    int Stop() override { return RunCommand(CmdStop); }
    int Reset() override { return RunCommand(CmdReset); }
    int GetPosition(uint64_t& bytes) override;
    int Close() override { return CloseDevice(); }

private:
    void Loop() override;
    void Deliver(AudioBuffer& buffer) override;
    void StopSource(bool returnAll);

    std::unique_ptr<InputSource> source_;
    std::atomic<bool> started_ {false};
    // Device thread only.
    AudioBuffer* current_ = nullptr;
    uint32_t filled_ = 0;
    bool running_ = false;
};

} // namespace faceton
