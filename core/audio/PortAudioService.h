#pragma once
// The sound card through PortAudio's ALSA host API.

#include <vector>

#include "core/audio/AudioDevice.h"

namespace faceton {

class CPortAudioService : public AudioService {
public:
    explicit CPortAudioService(NotificationQueue& queue);

    uint32_t OutputCount() override { return static_cast<uint32_t>(outputs_.size()); }
    std::string OutputName(uint32_t id) override;
    uint32_t InputCount() override { return static_cast<uint32_t>(inputs_.size()); }
    std::string InputName(uint32_t id) override;
    int OpenOutput(uint32_t id, const WaveFormat& format, AudioDeviceHandler& handler,
        std::unique_ptr<AudioOutput>& device) override;
    int OpenInput(uint32_t id, const WaveFormat& format, AudioDeviceHandler& handler,
        std::unique_ptr<AudioInput>& device) override;
    int QueryInputFormat(uint32_t id, const WaveFormat& format) override;
    std::string ErrorText(int error) override;

private:
    // The library's device index for one of our numbers; -1 when there is none.
    int DeviceIndex(uint32_t id, bool output) const;

    NotificationQueue& queue_;
    bool ready_ = false;
    std::vector<int> outputs_; // library device indices, in our numbering
    std::vector<int> inputs_;
};

} // namespace faceton
