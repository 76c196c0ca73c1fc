/*
 * Implements an output device that moves only when a test tells it to, and the fixture that runs
 * the engines on it. A written buffer waits in queued until Play or Reset moves it to done;
 * DeliverOne, called through the notification queue, then marks it finished and tells the handler.
 * Keeping these two steps apart lets a test look at the state between the end of a buffer and its
 * notification.
 */
#include "AudioFixture.h"

#include <chrono>

#include "support/TestSignals.h"

namespace faceton::test {

// Registers with the queue so that dispatching reaches DeliverOne; the destructor has to take the
// entry out again before the object goes.
ScriptedOutput::ScriptedOutput(NotificationQueue& q, AudioDeviceHandler& h) : queue(q), handler(h)
{
    queue.Add(this);
}

ScriptedOutput::~ScriptedOutput()
{
    queue.Remove(this);
    if (alive)
        *alive = false;
}

int ScriptedOutput::Prepare(AudioBuffer& b)
{
    b.flags |= kAudioBufferPrepared;
    return AudioOk;
}

// The queued flag is cleared by DeliverOne, not by Play or Reset, so a buffer that has been played
// but not yet reported is still refused here.
int ScriptedOutput::Unprepare(AudioBuffer& b)
{
    if (b.flags & kAudioBufferQueued)
        return AudioErrStillPlaying;
    b.flags &= ~kAudioBufferPrepared;
    return AudioOk;
}

int ScriptedOutput::Write(AudioBuffer& b)
{
    if (!(b.flags & kAudioBufferPrepared))
        return AudioErrUnprepared;
    b.flags = (b.flags & ~kAudioBufferDone) | kAudioBufferQueued;
    queued.push_back(&b);
    ++writes;
    return AudioOk;
}

int ScriptedOutput::Pause()
{
    paused = true;
    ++pauses;
    return AudioOk;
}

int ScriptedOutput::Restart()
{
    paused = false;
    ++restarts;
    return AudioOk;
}

// Hands back the waiting buffers unplayed and in order: they are not added to played, but their
// notifications still follow through DeliverOne. The pause state stays as it was.
int ScriptedOutput::Reset()
{
    while (!queued.empty()) {
        done.push_back(queued.front());
        queued.pop_front();
    }
    playedBytes = 0;
    return AudioOk;
}

int ScriptedOutput::GetPosition(uint64_t& bytes)
{
    bytes = playedBytes;
    return AudioOk;
}

// Only buffers still waiting to play block closing; those in done do not.
int ScriptedOutput::Close()
{
    if (!queued.empty())
        return AudioErrStillPlaying;
    closed = true;
    return AudioOk;
}

bool ScriptedOutput::DeliverOne()
{
    if (done.empty())
        return false;
    AudioBuffer* b = done.front();
    done.pop_front();
    // The flags change and the buffer leaves done before the handler runs, so the handler sees a
    // finished buffer and may write it again at once.
    b->flags = (b->flags & ~kAudioBufferQueued) | kAudioBufferDone;
    handler.OnOutputDone(*this, *b);
    return true;
}

void ScriptedOutput::Play(size_t count)
{
    for (size_t i = 0; i < count && !paused && !queued.empty(); ++i) {
        AudioBuffer* b = queued.front();
        queued.pop_front();
        played.append(reinterpret_cast<const char*>(b->data), b->length);
        playedBytes += b->length;
        done.push_back(b);
    }
}

// opens counts failed attempts too. A bad device id is reported ahead of the error a test has set
// in openError.
int ScriptedAudio::OpenOutput(uint32_t id, const WaveFormat&, AudioDeviceHandler& handler,
    std::unique_ptr<AudioOutput>& device)
{
    ++opens;
    if (outputs == 0 || (id >= outputs && id != kAudioDefaultDevice))
        return AudioErrBadDeviceId;
    if (openError != AudioOk)
        return openError;
    auto output = std::make_unique<ScriptedOutput>(queue_, handler);
    last = output.get();
    // The device clears this flag in its destructor through the alive pointer; last is not reset,
    // so it may be used only while lastAlive is true.
    lastAlive = true;
    output->alive = &lastAlive;
    device = std::move(output);
    return AudioOk;
}

AudioFixture::AudioFixture()
    : settings(dir.Path() / "Sonavel.ini")
    , presets(dir.Path() / "KavixmoPresets.INI")
    , services {prompter, pump, clock, settings, presets, {}}
{
}

std::string AudioFixture::MakeStaircaseWave(const std::string& name, int channels, size_t frames, int bits)
{
    const std::string path = dir.File(name);
    // Steps of 256 keep every value exact at 16 bits.
    std::vector<int32_t> values = Staircase(frames * static_cast<size_t>(channels));
    // The remainder keeps the largest value at 29999 * 256 = 7679744, below the 24-bit limit of
    // 8388607; longer waves start again from 0.
    for (int32_t& v : values)
        v = (v % 30000) * 256;
    EXPECT_EQ(WriteWaveValues(path, PcmFormat(channels, 44100, bits), values), WaveOk);
    return path;
}

std::string AudioFixture::DataOf(const std::string& path)
{
    const std::string bytes = ReadFileBytes(path);
    // Relies on the plain 44-byte header; a shorter file gives an empty string instead of making
    // substr throw.
    return bytes.size() >= 44 ? bytes.substr(44) : std::string();
}

bool AudioFixture::PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done() && std::chrono::steady_clock::now() < until)
        pump.WaitAndDispatch();
    // Asked once more, so that a condition met by the last dispatch counts even if the time has
    // run out.
    return done();
}

TransportContext AudioFixture::Transport(PlayEngine& engine, AudioService& audio)
{
    return TransportContext {engine, audio, transport, run, prompter};
}

} // namespace faceton::test
