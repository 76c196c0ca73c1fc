#pragma once
// The back end without a sound card: output consumes buffers on the clock (in real time, or as
// fast as they come), input delivers the data of a wave file and silence after its end.

#include <cstdint>
#include <string>

#include "core/audio/AudioDevice.h"

namespace faceton {

struct NullAudioOptions {
    bool realTime = true;
    std::string inputFile; // wave file whose data input delivers; empty: silence
    uint32_t outputs = 1;
    uint32_t inputs = 1;
    // For trying out failures: an open that answers this error, and a device that vanishes
    // after this many bytes.
    int openError = AudioOk;
    uint64_t loseAfterBytes = UINT64_MAX;
    // Where the played bytes go, when somebody wants to hear them (tests). Written by the device
    // thread; read it only after the device is closed.
    std::string* capture = nullptr;
};

class CNullAudioService : public AudioService {
public:
    CNullAudioService(NotificationQueue& queue, NullAudioOptions options);

    uint32_t OutputCount() override { return options_.outputs; }
    std::string OutputName(uint32_t id) override;
    uint32_t InputCount() override { return options_.inputs; }
    std::string InputName(uint32_t id) override;
    int OpenOutput(uint32_t id, const WaveFormat& format, AudioDeviceHandler& handler,
        std::unique_ptr<AudioOutput>& device) override;
    int OpenInput(uint32_t id, const WaveFormat& format, AudioDeviceHandler& handler,
        std::unique_ptr<AudioInput>& device) override;
    int QueryInputFormat(uint32_t id, const WaveFormat& format) override;
    std::string ErrorText(int error) override;

    NullAudioOptions& Options() { return options_; }

private:
    int Check(uint32_t id, uint32_t count, const WaveFormat& format) const;

    NotificationQueue& queue_;
    NullAudioOptions options_;
};

// Texts of the device errors, shared by the back ends.
std::string AudioErrorText(int error);
// Whether format is PCM the devices can take (1 or 2 channels, 8 to 32 bits, consistent sizes).
bool IsPlayableFormat(const WaveFormat& format);

} // namespace faceton
