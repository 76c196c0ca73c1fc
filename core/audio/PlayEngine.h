#pragma once
// The single output device of the program with its 51 buffers: file mode plays a byte range of a
// wave file, stream mode plays the blocks a filter preview produces while it runs. Everything
// runs on the user-interface thread; finished buffers arrive through the notification queue.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/audio/AudioDevice.h"
#include "core/audio/BlockPeaks.h"
#include "core/audio/PreviewPlayer.h"
#include "core/audio/TransportState.h"

namespace faceton {

struct Services;

constexpr int kPlayBuffers = 51;

class PlayEngine final : public PreviewPlayer, private AudioDeviceHandler {
public:
    // All references must outlive the engine. run is the processing run's record: the engine
    // reads its busy flag and range start and sets its cancel flag when play ends.
    PlayEngine(Services& services, AudioService& audio, TransportState& transport, PlayerRunLink run);
    ~PlayEngine() override;
    PlayEngine(const PlayEngine&) = delete;
    PlayEngine& operator=(const PlayEngine&) = delete;

    // File mode: plays [start, end) of the data of path (end 0 or beyond the data: to its end).
    // Returns 0 on success (the caller sets Playing), else an error code; every failure has been
    // shown. A range that holds no whole frame plays nothing and returns 0 with nothing open.
    [[nodiscard]] int PlayFileRange(const std::string& path, uint32_t start, uint32_t end);
    // Stream mode (the preview). See PreviewPlayer.
    int OpenPlayStream(const WaveFormat& format, uint32_t length) override;
    int QueuePlayBlock(CWaveFile& wave, bool final) override;
    void SetStreamLength(uint32_t bytes) override;
    // Resets and closes the device, frees the buffers; state Stopped (Recording when it was
    // RecordPlaying). Harmless when nothing plays.
    void StopPlayback() override;
    void PausePlayback();
    void ResumePlayback();
    // Data byte offset for the play cursor.
    uint32_t GetPlayPosition();

    // A device is open (playing, paused or waiting for the preview's pre-roll).
    bool IsOpen() const { return device_ != nullptr; }
    // The last file play ran out by itself (not stopped).
    bool Finished() const { return finished_; }
    // The last play or stream failed (device not opened, no memory, device lost); shown already.
    bool Failed() const { return failed_; }
    // The meter that gets the peaks of every finished buffer; none: no meter.
    void SetLevelSink(LevelSink* sink) { levels_ = sink; }
    // Called (through the queue) whenever the device has been closed, e.g. to start a playlist's
    // next file.
    void SetClosedListener(std::function<void()> listener) { closedListener_ = std::move(listener); }

private:
    struct Slot {
        AudioBuffer header;
        std::unique_ptr<uint8_t[]> data;
        bool free = true;
    };

    void OnOutputDone(AudioOutput& device, AudioBuffer& buffer) override;
    void OnDeviceClosed() override;
    void OnDeviceLost() override;

    // Opens the output for format; shows the device's error text on failure.
    int OpenDevice(const WaveFormat& format);
    // Allocates the 51 blocks; false when memory ran out (nothing is left allocated).
    bool AllocateBlocks();
    void ReleaseBlocks();
    // Reads the next chunk of the file into slot i and queues it. 1 queued, 0 short read or
    // read error (readError tells), -1 prepare or write error (message shown).
    int QueueFileChunk(int i, bool& readError, bool report);
    void EndFileRefill();
    bool AllSlotsFree() const;
    int BytesPerValue() const { return (format_.bitsPerSample + 7) / 8; }
    void FailOpenedPlay();

    Services& services_;
    AudioService& audio_;
    TransportState& transport_;
    PlayerRunLink run_;
    LevelSink* levels_ = nullptr;
    std::function<void()> closedListener_;

    std::unique_ptr<AudioOutput> device_;
    std::array<Slot, kPlayBuffers> slots_ {};
    WaveFormat format_ {};
    CWaveFile file_;           // file mode: the wave file being played
    bool streamMode_ = false;
    int32_t preRoll_ = 7;
    int32_t queuedCount_ = 0;  // stream mode: blocks written since the stream opened
    bool started_ = false;     // stream mode: released from pause
    bool finalQueued_ = false; // stream mode: the run has handed over its last block
    int currentSlot_ = 0;      // stream mode: the slot the next block fills
    uint32_t rangeStart_ = 0;
    uint32_t rangeEnd_ = 0;
    uint32_t queuedPosition_ = 0;
    bool finished_ = false;
    bool failed_ = false;
};

} // namespace faceton
