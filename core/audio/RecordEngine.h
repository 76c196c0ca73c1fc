#pragma once
// Recording from the input device into a wave file through 18 rotating buffers. The input keeps
// running while only monitoring (RecordPaused): the peaks move, nothing is written.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/audio/AudioDevice.h"
#include "core/audio/BlockPeaks.h"
#include "core/audio/TransportState.h"

namespace faceton {

struct Services;

constexpr int kRecordBuffers = 18;

// The format choices of the record dialog.
struct RecordChoices {
    int channelsChoice = 0; // 0 "Stereo", 1 "Mono"
    int rateChoice = 1;     // 0 48000, 1 44100, 2 22050, 3 11025, 4 custom
    int32_t customRate = 48000;
    int bits = 16;          // 8 or 16
};

class RecordEngine final : private AudioDeviceHandler {
public:
    RecordEngine(Services& services, AudioService& audio, TransportState& transport);
    ~RecordEngine() override;
    RecordEngine(const RecordEngine&) = delete;
    RecordEngine& operator=(const RecordEngine&) = delete;

    // Opens path (create: a new file; else appends to it, its format must be format), opens the
    // input device ("DevIn"), queues the buffers and starts input. 0 on success, else non-zero
    // with the failure shown and nothing left open.
    [[nodiscard]] int StartRecording(const std::string& path, const WaveFormat& format, bool create);
    // Stops input, completes the file's sizes, closes file and device, frees the buffers.
    void StopRecording();
    // Milliseconds recorded since the device was started; 0 without a device.
    uint32_t GetRecordPosition();
    // Fills format from the choices and asks the input device whether it can record it; sets
    // fullScale to kRecordFullScale. 0 accepted; 1 refused (shown when report is set).
    [[nodiscard]] int BuildRecordFormat(
        const RecordChoices& choices, WaveFormat& format, bool report, int32_t& fullScale);

    // Whether "DevIn" names an existing input device; shows message 33023 when not.
    [[nodiscard]] bool CheckInputDevice();

    bool IsOpen() const { return device_ != nullptr; }
    // Bytes of the file's data: the write offset when recording started plus what came since.
    uint32_t RecordPosition() const { return recordPosition_; }
    void SetRecordPosition(uint32_t bytes) { recordPosition_ = bytes; }
    // Peaks of the last filled buffer, for the dialog's meters.
    BlockPeaks Peaks() const { return peaks_; }
    // Writing stops once the data reach this many bytes (0: no limit).
    void SetDataLimit(uint32_t bytes) { dataLimit_ = bytes; }
    // A write failed or the device vanished and the take was ended (the message has been shown).
    bool TakeEndedByFailure() const { return failed_; }

private:
    struct Slot {
        AudioBuffer header;
        std::unique_ptr<uint8_t[]> data;
    };

    void OnInputData(AudioInput& device, AudioBuffer& buffer) override;
    void OnDeviceLost() override;
    void ReleaseAll();
    // Ends the take after a failure: what was written stays a valid file.
    void EndTakeAfterFailure(const char* message);

    Services& services_;
    AudioService& audio_;
    TransportState& transport_;
    std::unique_ptr<AudioInput> device_;
    std::array<Slot, kRecordBuffers> slots_ {};
    CWaveFile file_;
    std::string path_;
    WaveFormat format_ {};
    uint32_t recordPosition_ = 0;
    uint32_t dataLimit_ = 0;
    BlockPeaks peaks_ {};
    bool stopping_ = false;
    bool failed_ = false;
};

} // namespace faceton
