/*
 * Turns the window's transport commands into calls on the core's transport functions, which share
 * the single context t_. What to play comes from the document's active panel or from the caller.
 * After a command that may have started playback, FollowPlay looks at the resulting state and
 * starts the play-cursor timer if that state needs it.
 */
#include "gui/app/Transport.h"

#include "core/doc/CKavixDoc.h"

using faceton::TransportState;

CTransport::CTransport(faceton::TransportContext context) : t_(context) {}

faceton::PlayRequest CTransport::ActiveSelection(const faceton::CKavixDoc& document)
{
    const faceton::CWaveDisplay& panel = document.View().ActivePanel();
    return {document.ActivePath(), panel.GetSelStart(), panel.GetSelEnd()};
}

// The command works on a local copy of the flag, which is then written back; a change it made to
// the document's flag directly would be overwritten.
template<class Command> void CTransport::WithLoop(faceton::CKavixDoc& document, Command command)
{
    bool loop = document.Loop();
    command(loop);
    document.SetLoop(loop);
}

void CTransport::FollowPlay(faceton::CKavixDoc& document)
{
    if (faceton::PlayCursorTimerRuns(t_.state))
        document.StartPlayCursorTimer();
}

bool CTransport::Start(faceton::CKavixDoc& document)
{
    faceton::TransportStart(t_, ActiveSelection(document));
    FollowPlay(document);
    return faceton::PlayCursorTimerRuns(t_.state);
}

void CTransport::PlayFile(faceton::CKavixDoc& document, const std::string& path, uint32_t from, uint32_t to)
{
    // While something plays or is paused the request is dropped, and the current file goes on.
    if (t_.state != TransportState::Stopped && t_.state != TransportState::Recording)
        return;
    faceton::TransportStart(t_, {path, from, to});
    FollowPlay(document);
}

void CTransport::Pause() { faceton::TransportPause(t_); }

void CTransport::StopPlayback() { (void)faceton::StopOnClick(t_); }

void CTransport::Stop(faceton::CKavixDoc* document)
{
    // TransportStop wants a flag to work on, but document may be null, so it gets a local one; the
    // document's own flag is cleared separately.
    bool loop = false;
    faceton::TransportStop(t_, loop);
    if (document)
        document->SetLoop(false);
}

void CTransport::ToggleLoop(faceton::CKavixDoc& document)
{
    WithLoop(document, [&](bool& loop) { faceton::TransportLoop(t_, loop, ActiveSelection(document)); });
    FollowPlay(document);
}

void CTransport::PlayFrom(faceton::CKavixDoc& document, uint32_t position)
{
    faceton::PlayFromHere(t_, document.ActivePath(), position);
    FollowPlay(document);
}

// Space starts or resumes from Stopped and PlayPaused; in every other state, recording included,
// it stops.
void CTransport::SpaceKey(faceton::CKavixDoc& document)
{
    if (t_.state == TransportState::Stopped || t_.state == TransportState::PlayPaused)
        Start(document);
    else
        Stop(&document);
}

void CTransport::EnterKey()
{
    if (t_.state == TransportState::Playing && !RunActive())
        Pause();
}

bool CTransport::UpdateStart(faceton::CKavixDoc* document)
{
    // Without a document there is no loop flag and no selection, so nothing can be replayed here.
    if (!document) {
        bool noLoop = false;
        return faceton::UpdateStart(t_, noLoop, {}).checked;
    }
    faceton::CommandState shown;
    WithLoop(*document, [&](bool& loop) { shown = faceton::UpdateStart(t_, loop, ActiveSelection(*document)); });
    FollowPlay(*document);
    return shown.checked;
}

bool CTransport::PauseChecked() const
{
    return t_.state == TransportState::PlayPaused || t_.state == TransportState::RecordPaused;
}

bool CTransport::SetMarkerEnabled() const
{
    return faceton::IsPlayingOrPaused(t_.state) || t_.state == TransportState::RecordPlaying;
}

// Tests before it acts, so an idle transport keeps its cancel flag untouched.
bool CTransport::StopIfBusy()
{
    if (!RunActive() && !SetMarkerEnabled())
        return false;
    StopPlayback();
    t_.run.flags.cancel = true;
    return true;
}

std::optional<uint32_t> CTransport::PlayPosition() const
{
    // The marker rule doubles as the test for a valid play position.
    if (!SetMarkerEnabled())
        return std::nullopt;
    return t_.engine.GetPlayPosition();
}
