#pragma once
// The engines on real services in a per-test folder, with a device back end of the test's
// choosing: the Null back end, or a scripted device that plays only when told.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/audio/NullAudio.h"
#include "core/audio/PlayEngine.h"
#include "core/audio/RecordEngine.h"
#include "core/audio/TransportCommands.h"
#include "core/filters/RunState.h"
#include "core/platform/Services.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"

namespace faceton::test {

// An output device that holds what it is given until the test plays it.
class ScriptedOutput : public AudioOutput, public NotificationSource {
public:
    ScriptedOutput(NotificationQueue& queue, AudioDeviceHandler& handler);
    ~ScriptedOutput() override;

    int Prepare(AudioBuffer& b) override;
    int Unprepare(AudioBuffer& b) override;
    int Write(AudioBuffer& b) override;
    int Pause() override;
    int Restart() override;
    int Reset() override;
    int GetPosition(uint64_t& bytes) override;
    int Close() override;
    bool DeliverOne() override;

    // Plays the first count queued buffers (unless paused); their notifications follow.
    void Play(size_t count);

    NotificationQueue& queue;
    AudioDeviceHandler& handler;
    std::deque<AudioBuffer*> queued;
    std::deque<AudioBuffer*> done;
    std::string played; // bytes of every buffer played, in order
    uint64_t playedBytes = 0;
    bool paused = false;
    int pauses = 0;
    int restarts = 0;
    int writes = 0;
    bool closed = false;
    bool* alive = nullptr; // cleared when the device goes
};

class ScriptedAudio : public AudioService {
public:
    explicit ScriptedAudio(NotificationQueue& queue) : queue_(queue) { }
    uint32_t OutputCount() override { return outputs; }
    std::string OutputName(uint32_t id) override { return "scripted"; }
    uint32_t InputCount() override { return 0; }
    std::string InputName(uint32_t) override { return ""; }
    int OpenOutput(uint32_t id, const WaveFormat& format, AudioDeviceHandler& handler,
        std::unique_ptr<AudioOutput>& device) override;
    int OpenInput(uint32_t, const WaveFormat&, AudioDeviceHandler&, std::unique_ptr<AudioInput>&) override
    {
        return AudioErrBadDeviceId;
    }
    int QueryInputFormat(uint32_t, const WaveFormat&) override { return AudioErrBadDeviceId; }
    std::string ErrorText(int error) override { return AudioErrorText(error); }

    uint32_t outputs = 1;
    int openError = AudioOk;
    ScriptedOutput* last = nullptr; // the device opened last while it lives
    bool lastAlive = false;
    int opens = 0;

private:
    NotificationQueue& queue_;
};

// Counts what the level meter is given.
class RecordingMeter : public LevelSink {
public:
    void ShowLevels(int32_t left, int32_t right, uint32_t rate) override
    {
        calls.push_back({left, right});
        lastRate = rate;
        if (onShow)
            onShow();
    }
    std::vector<BlockPeaks> calls;
    uint32_t lastRate = 0;
    std::function<void()> onShow;
};

class AudioFixture : public ::testing::Test {
protected:
    AudioFixture();

    // A 16-bit wave whose sample values count up from 1 (any loss or shift shows); returns its path.
    std::string MakeStaircaseWave(const std::string& name, int channels, size_t frames, int bits = 16);
    // The data bytes of a wave file.
    static std::string DataOf(const std::string& path);
    // Dispatches until done() holds or timeoutMs passes; returns done().
    bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10000);
    TransportContext Transport(PlayEngine& engine, AudioService& audio);

    TempDir dir;
    ScriptedPrompter prompter;
    NotificationQueue queue;
    HeadlessPump pump {&queue};
    ManualClock clock;
    CSettingsStore settings;
    CPrivateProfile presets;
    Services services;
    TransportState transport = TransportState::Stopped;
    RunState run;
    RecordingMeter meter;
};

} // namespace faceton::test
