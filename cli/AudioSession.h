#pragma once
// The sound side of a command-line run: the notification queue, the audio back end, the engines,
// and a pump that drains the queue and turns Ctrl+C into a clean stop on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cli/ExitCodes.h"
#include "core/audio/PlayEngine.h"
#include "core/audio/RecordEngine.h"
#include "core/filters/RunState.h"
#include "core/platform/Services.h"

namespace faceton::cli {

// Ctrl+C sets a flag that the session's pump acts on; the handler itself does nothing else.
void CatchInterrupt();
bool Interrupted();

// "--device N" (the number "DevOut"/"DevIn" store): takes the option at args[i] if it is one.
// 1 taken, 0 not this option, -1 bad value (reported).
int TakeDeviceOption(const std::vector<std::string>& args, size_t& i, std::optional<uint32_t>& device);

// The preview options of faceton-cli filter.
struct PreviewOptions {
    bool on = false;
    std::optional<uint32_t> device;
    int passes = 0; // --loop-preview N: loop, and stop after N passes; 0: as "LoopPreview" says
};

// Takes --preview, --device N or --loop-preview N at args[i]. 1 taken, 0 not one of them,
// -1 bad value (reported).
int TakePreviewOption(const std::vector<std::string>& args, size_t& i, PreviewOptions& options);

class AudioSession : public MessagePump {
public:
    explicit AudioSession(Services& outer);
    ~AudioSession() override;

    void DispatchPending() override;
    void WaitAndDispatch() override;
    void BeginWaitCursor() override { }
    void EndWaitCursor() override { }
    void ShowStatusText(const std::string& text) override { outer_.pump.ShowStatusText(text); }

    // A looping preview ends after this many passes through its range: the last pass plays out.
    void LimitPreviewPasses(int passes) { passesLeft_ = passes; }
    // What Ctrl+C does; by default it cancels the run and stops playback.
    void OnInterrupt(std::function<void()> action) { onInterrupt_ = std::move(action); }

    NotificationQueue queue;
    std::unique_ptr<AudioService> audio;
    TransportState transport = TransportState::Stopped;
    RunState run;
    Services services; // the caller's services with this pump and the chosen devices
    PlayEngine player;
    RecordEngine recorder;

private:
    void Check();

    Services& outer_;
    HeadlessPump drain_;
    std::function<void()> onInterrupt_;
    bool interruptHandled_ = false;
    int passesLeft_ = 0;
    bool atRangeEnd_ = false;
};

// The session of a preview run, or none when the options ask for no preview.
std::unique_ptr<AudioSession> StartPreviewSession(Services& services, const PreviewOptions& options);

} // namespace faceton::cli
