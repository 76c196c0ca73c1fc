/*
 * Reads the preview options of a command line and runs preview sound, with Ctrl+C acted on outside
 * the signal handler. The handler only sets a flag. The session hands itself to its engines as
 * their message pump, so each dispatch call first runs Check, which acts on the flag and counts
 * loop passes, and then drains the queue.
 */
#include "cli/AudioSession.h"

#include <charconv>
#include <csignal>
#include <iostream>

namespace faceton::cli {

namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnSigInt(int)
{
    interrupted = 1;
}

} // namespace

void CatchInterrupt()
{
    std::signal(SIGINT, OnSigInt);
    std::signal(SIGTERM, OnSigInt);
}

bool Interrupted()
{
    return interrupted != 0;
}

int TakeDeviceOption(const std::vector<std::string>& args, size_t& i, std::optional<uint32_t>& device)
{
    // An option that lacks its value returns 0 as well, so the caller decides what to make of it.
    if (args[i] != "--device" || i + 1 >= args.size())
        return 0;
    const std::string& text = args[++i];
    uint32_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text: "3x" stops at the x and is refused.
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) {
        std::cerr << "Ungültige Gerätenummer: " << text << "\n";
        return -1;
    }
    device = value;
    return 1;
}

int TakePreviewOption(const std::vector<std::string>& args, size_t& i, PreviewOptions& options)
{
    if (args[i] == "--preview") {
        options.on = true;
        return 1;
    }
    // Both 1 and -1 count as true here, so a bad device number is passed on at once.
    if (const int taken = TakeDeviceOption(args, i, options.device))
        return taken;
    if (args[i] != "--loop-preview" || i + 1 >= args.size())
        return 0;
    const std::string& text = args[++i];
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), options.passes);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || options.passes < 1) {
        std::cerr << "--loop-preview erwartet eine Anzahl Durchläufe ab 1: " << text << "\n";
        return -1;
    }
    return 1;
}

std::unique_ptr<AudioSession> StartPreviewSession(Services& services, const PreviewOptions& options)
{
    if (!options.on)
        return nullptr;
    auto session = std::make_unique<AudioSession>(services);
    if (options.device)
        session->services.app.devOut = static_cast<int32_t>(*options.device);
    if (options.passes > 0) {
        session->services.app.loopPreview = 1;
        session->LimitPreviewPasses(options.passes);
    }
    CatchInterrupt();
    return session;
}

AudioSession::AudioSession(Services& outer)
    : audio(CreateAudioService(queue))
    , services {outer.prompter, *this, outer.clock, outer.settings, outer.presets, outer.app}
    , player(services, *audio, transport, run)
    , recorder(services, *audio, transport)
    , outer_(outer)
    , drain_(&queue)
{
    onInterrupt_ = [this] {
        run.flags.cancel = true;
        player.StopPlayback();
    };
}

AudioSession::~AudioSession()
{
    // The engines stop while the queue and the audio service they work with still exist.
    recorder.StopRecording();
    player.StopPlayback();
}

void AudioSession::Check()
{
    // The flag is never cleared, so interruptHandled_ keeps the action to a single run.
    if (Interrupted() && !interruptHandled_) {
        interruptHandled_ = true;
        onInterrupt_();
    }
    if (passesLeft_ <= 0 || !run.busy)
        return;
    // Called before every block is read: a pass is complete when the cursor stands at the end.
    const bool atEnd = run.cursor.end != 0 && run.cursor.position >= run.cursor.end;
    // atRangeEnd_ makes one arrival at the end count once, however many calls see it. With 2
    // passes the first end leaves 1, the second leaves 0 and switches looping off.
    if (atEnd && !atRangeEnd_ && --passesLeft_ == 0)
        run.cursor.loop = false;
    atRangeEnd_ = atEnd;
}

void AudioSession::DispatchPending()
{
    Check();
    drain_.DispatchPending();
}

void AudioSession::WaitAndDispatch()
{
    Check();
    drain_.WaitAndDispatch();
}

} // namespace faceton::cli
