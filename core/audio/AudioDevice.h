#pragma once
// The audio device service: output and input devices that take queued buffers in order and
// report each finished buffer through the notification queue on the user-interface thread.
// Every operation runs on the user-interface thread; the back end's own thread only moves bytes.

#include <cstdint>
#include <memory>
#include <string>

#include "core/wave/CWaveFile.h"

namespace faceton {

class NotificationQueue;

// Results of the device operations; the engines choose their messages by them.
enum AudioError : int {
    AudioOk = 0,
    AudioErrGeneric = 1,
    AudioErrBadDeviceId = 2,
    AudioErrAllocated = 4,
    AudioErrInvalidHandle = 5,
    AudioErrNoDriver = 6,
    AudioErrNoMemory = 7,
    AudioErrBadFormat = 32,
    AudioErrStillPlaying = 33,
    AudioErrUnprepared = 34,
};

// The device's own automatic choice of device (a device list without a selection stores it).
constexpr uint32_t kAudioDefaultDevice = 0xFFFFFFFFu;

enum AudioBufferFlags : uint32_t {
    kAudioBufferDone = 1,
    kAudioBufferPrepared = 2,
    kAudioBufferQueued = 0x10,
};

// One buffer handed to a device. The header is only ever touched on the user-interface thread;
// the bytes belong to the device from Write/AddBuffer until its notification is delivered.
struct AudioBuffer {
    uint8_t* data = nullptr;
    uint32_t length = 0;   // bytes to play, or room to record into
    uint32_t recorded = 0; // input: bytes filled
    uint32_t flags = 0;    // AudioBufferFlags
    int32_t user = -1;     // the owner's slot index; -1 while free
};

class AudioOutput;
class AudioInput;

// Receives what a device reports; called on the user-interface thread while the queue drains.
class AudioDeviceHandler {
public:
    virtual ~AudioDeviceHandler() = default;
    virtual void OnOutputDone(AudioOutput& device, AudioBuffer& buffer) { }
    virtual void OnInputData(AudioInput& device, AudioBuffer& buffer) { }
    // The device was closed by Close.
    virtual void OnDeviceClosed() { }
    // The device stopped working (unplugged, server gone); it takes no more buffers.
    virtual void OnDeviceLost() { }

    // Calls posted for this handler are dropped once it is gone.
    std::weak_ptr<void> Lifetime() const { return lifetime_; }

private:
    std::shared_ptr<void> lifetime_ = std::make_shared<int>(0);
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    [[nodiscard]] virtual int Prepare(AudioBuffer& buffer) = 0;
    // Fails with AudioErrStillPlaying while the buffer is queued.
    virtual int Unprepare(AudioBuffer& buffer) = 0;
    // Queues a prepared buffer behind the others; played in order.
    [[nodiscard]] virtual int Write(AudioBuffer& buffer) = 0;
    // Holds output; buffers written meanwhile wait in order.
    virtual int Pause() = 0;
    virtual int Restart() = 0;
    // Returns every queued buffer (each reported done) and sets the position back to 0.
    virtual int Reset() = 0;
    // Bytes played since the device was opened or reset.
    virtual int GetPosition(uint64_t& bytes) = 0;
    // Fails with AudioErrStillPlaying while buffers are queued; otherwise closes the device and
    // posts the closed notification. The object takes no more calls but its destruction.
    virtual int Close() = 0;
};

class AudioInput {
public:
    virtual ~AudioInput() = default;
    [[nodiscard]] virtual int Prepare(AudioBuffer& buffer) = 0;
    virtual int Unprepare(AudioBuffer& buffer) = 0;
    // Queues an empty buffer to be filled; filled in order.
    [[nodiscard]] virtual int AddBuffer(AudioBuffer& buffer) = 0;
    [[nodiscard]] virtual int Start() = 0;
    // Stops input; the buffer being filled is returned with what it holds.
    virtual int Stop() = 0;
    // Stops input and returns every queued buffer; the position goes back to 0.
    virtual int Reset() = 0;
    // Bytes recorded since the device was opened or reset.
    virtual int GetPosition(uint64_t& bytes) = 0;
    // Fails with AudioErrStillPlaying while buffers are queued.
    virtual int Close() = 0;
};

class AudioService {
public:
    virtual ~AudioService() = default;
    // Devices in the order in which their numbers ("DevOut", "DevIn") count them.
    virtual uint32_t OutputCount() = 0;
    virtual std::string OutputName(uint32_t id) = 0;
    virtual uint32_t InputCount() = 0;
    virtual std::string InputName(uint32_t id) = 0;
    // Opens a device for format; its notifications go to handler through the queue the service
    // was made with. Returns an AudioError; device is set only on success.
    [[nodiscard]] virtual int OpenOutput(uint32_t id, const WaveFormat& format, AudioDeviceHandler& handler,
        std::unique_ptr<AudioOutput>& device)
        = 0;
    [[nodiscard]] virtual int OpenInput(uint32_t id, const WaveFormat& format, AudioDeviceHandler& handler,
        std::unique_ptr<AudioInput>& device)
        = 0;
    // Whether the input device could record format, without opening it.
    [[nodiscard]] virtual int QueryInputFormat(uint32_t id, const WaveFormat& format) = 0;
    // Text of an AudioError, at most 128 characters.
    virtual std::string ErrorText(int error) = 0;
};

// The back end the environment chooses: FACETON_AUDIO=null plays on the clock without a sound
// card (null-fast: as fast as possible; FACETON_AUDIO_IN names a wave file it records from),
// anything else the sound card through PortAudio.
std::unique_ptr<AudioService> CreateAudioService(NotificationQueue& queue);

} // namespace faceton
