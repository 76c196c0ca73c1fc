/*
 * Turns the play commands into engine calls and keeps the caller's transport state in step with
 * them. New play goes through Play, which writes a playing state only after the engine has opened
 * the range, so that state can be read as the outcome. UpdateStart relies on this: it retries a
 * looped selection through TransportStart and gives up the loop when the state shows that nothing
 * started.
 */
#include "core/audio/TransportCommands.h"

#include "core/audio/AudioMessages.h"
#include "core/platform/Prompter.h"

namespace faceton {

namespace {

// Plays [start, end) and enters the playing state when something plays.
void Play(TransportContext& t, const std::string& path, uint32_t start, uint32_t end)
{
    if (t.audio.OutputCount() == 0) {
        t.prompter.ShowMessage(msg::kNoOutputDevice, msg::kAudioCaption);
        return;
    }
    const bool recording = t.state == TransportState::Recording;
    if (t.engine.PlayFileRange(path, start, end) != 0 || !t.engine.IsOpen())
        return;
    t.state = recording ? TransportState::RecordPlaying : TransportState::Playing;
}

void StopPlay(TransportContext& t)
{
    t.run.flags.cancel = true;
    t.engine.StopPlayback();
}

} // namespace

void TransportStart(TransportContext& t, const PlayRequest& request)
{
    // A busy run takes precedence over the transport state: the command only raises the cancel
    // flag, and no play is started, paused or resumed.
    if (t.run.busy) {
        t.run.flags.cancel = true;
        return;
    }
    if (t.state == TransportState::Playing) {
        t.engine.PausePlayback();
        t.state = TransportState::PlayPaused;
        return;
    }
    if (t.state == TransportState::PlayPaused) {
        t.engine.ResumePlayback();
        t.state = TransportState::Playing;
        return;
    }
    if (request.path.empty()) {
        t.prompter.ShowMessage(msg::kNoFileToPlay, msg::kAudioCaption);
        return;
    }
    // An empty or reversed selection, such as 500 to 500, ends here without a message and leaves
    // the state alone.
    if (request.start >= request.end)
        return;
    Play(t, request.path, request.start, request.end);
}

void TransportPause(TransportContext& t)
{
    if (t.state == TransportState::Playing || t.state == TransportState::RecordPlaying) {
        t.engine.PausePlayback();
        t.state = TransportState::PlayPaused;
    } else if (t.state == TransportState::PlayPaused) {
        t.engine.ResumePlayback();
        t.state = TransportState::Playing;
    }
}

void TransportStop(TransportContext& t, bool& loop)
{
    // Were the flag still set once the state is Stopped, the next UpdateStart would start the
    // selection again.
    loop = false;
    StopPlay(t);
    if (IsPlayingOrPaused(t.state))
        t.state = TransportState::Stopped;
}

void TransportLoop(TransportContext& t, bool& loop, const PlayRequest& request)
{
    loop = !loop;
    if (loop)
        TransportStart(t, request);
    else
        t.engine.StopPlayback();
}

CommandState UpdateStart(TransportContext& t, bool& loop, const PlayRequest& request)
{
    CommandState ui;
    ui.enabled = !t.run.busy;
    switch (t.state) {
    case TransportState::Playing:
    case TransportState::PlayPaused:
    case TransportState::Recording:
    case TransportState::RecordPlaying:
        ui.checked = true;
        return ui;
    default:
        break;
    }
    // TransportStart would take a busy run as a request to cancel it, so a looping selection waits
    // until the run is over.
    if (loop && !t.run.busy) {
        TransportStart(t, request);
        if (!IsPlayingOrPaused(t.state))
            loop = false;
    }
    ui.checked = IsPlayingOrPaused(t.state);
    return ui;
}

void PlayFromHere(TransportContext& t, const std::string& path, uint32_t position)
{
    switch (t.state) {
    case TransportState::Stopped:
    case TransportState::Playing:
    case TransportState::PlayPaused:
    case TransportState::RecordPlaying:
        break;
    default:
        return;
    }
    StopPlay(t);
    // An end of 0 stands for the end of the data, so this path cannot go through the start < end
    // test in TransportStart.
    Play(t, path, position, 0);
}

bool StopOnClick(TransportContext& t)
{
    if (!IsPlayingOrPaused(t.state) && t.state != TransportState::RecordPlaying)
        return false;
    StopPlay(t);
    return true;
}

bool PlayCursorTimerRuns(TransportState state)
{
    return IsPlayingOrPaused(state);
}

} // namespace faceton
