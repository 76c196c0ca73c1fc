#include "gui/app/Transport.h"

#include "core/doc/CKavixDoc.h"
#include "core/filters/RunState.h"
#include "core/platform/Services.h"

using faceton::TransportState;

namespace {

constexpr const char* kNoDestinationToPlay
    = "FEHLER: Kann die Datei nicht abspielen. Die Wavedatei durch Anklicken aktivieren.";
constexpr const char* kNoOutputDevice = "FEHLER: Konnte kein Audiogerät zur Wiedergabe in diesem System finden. "
                                        "Stellen Sie sicher, daß der Treiber Ihrer Soundkarte richtig installiert ist.";

bool PlaysFile(TransportState state)
{
    return state == TransportState::Playing || state == TransportState::PlayPaused
        || state == TransportState::RecordPlaying;
}

} // namespace

CTransport::CTransport(faceton::Services& services, faceton::RunState& runState)
    : services_(services), runState_(runState)
{
}

bool CTransport::RunActive() const { return runState_.busy; }

bool CTransport::Start(faceton::CKavixDoc& document)
{
    if (RunActive()) {
        runState_.flags.cancel = true;
        return false;
    }
    if (state_ == TransportState::Playing || state_ == TransportState::PlayPaused) {
        Pause();
        return true;
    }
    if (document.ActivePath().empty()) {
        services_.prompter.ShowMessage(kNoDestinationToPlay, "");
        return false;
    }
    const faceton::CWaveDisplay& panel = document.View().ActivePanel();
    return PlayRange(document, document.ActivePath(), panel.GetSelStart(), panel.GetSelEnd());
}

void CTransport::PlayFile(faceton::CKavixDoc& document, const std::string& path, uint32_t from, uint32_t to)
{
    (void)PlayRange(document, path, from, to);
}

bool CTransport::PlayRange(faceton::CKavixDoc& document, const std::string& path, uint32_t start, uint32_t end)
{
    if (start >= end)
        return false;
    // WIRING POINT (sound engine): PlayFileRange(path, start, end) on the playback engine; on
    // success
    //     state_ = state_ == TransportState::Recording ? TransportState::RecordPlaying
    //                                                  : TransportState::Playing;
    //     document.StartPlayCursorTimer();
    //     return true;
    // Until the engine is there, the program has no output device.
    (void)document;
    (void)path;
    services_.prompter.ShowMessage(kNoOutputDevice, "");
    return false;
}

void CTransport::Pause()
{
    if (state_ == TransportState::Playing || state_ == TransportState::RecordPlaying) {
        // WIRING POINT (sound engine): PausePlayback().
        state_ = TransportState::PlayPaused;
    } else if (state_ == TransportState::PlayPaused) {
        // WIRING POINT (sound engine): ResumePlayback(), then the view's play-cursor timer.
        state_ = TransportState::Playing;
    }
}

void CTransport::StopPlayback()
{
    runState_.flags.cancel = true;
    // WIRING POINT (sound engine): StopPlayback() on the playback engine.
    if (PlaysFile(state_))
        state_ = TransportState::Stopped;
}

void CTransport::Stop(faceton::CKavixDoc* document)
{
    if (document)
        document->SetLoop(false);
    StopPlayback();
}

void CTransport::ToggleLoop(faceton::CKavixDoc& document)
{
    document.SetLoop(!document.Loop());
    if (!document.Loop()) {
        StopPlayback();
        return;
    }
    // A loop that cannot play would otherwise be started again at every refresh.
    if (!PlaysFile(state_) && !Start(document))
        document.SetLoop(false);
}

void CTransport::PlayFrom(faceton::CKavixDoc& document, uint32_t position)
{
    if (!PlaysFile(state_) && state_ != TransportState::Stopped)
        return;
    if (PlaysFile(state_)) {
        StopPlayback();
        while (state_ != TransportState::Stopped)
            services_.pump.DispatchPending();
    }
    PlayRange(document, document.ActivePath(), position, document.View().ActivePanel().GetLength());
}

void CTransport::SpaceKey(faceton::CKavixDoc& document)
{
    if (state_ == TransportState::Stopped || state_ == TransportState::PlayPaused)
        Start(document);
    else
        Stop(&document);
}

void CTransport::EnterKey()
{
    if (state_ == TransportState::Playing && !RunActive())
        Pause();
}

bool CTransport::UpdateStart(faceton::CKavixDoc* document)
{
    if (state_ == TransportState::Playing || state_ == TransportState::PlayPaused
        || state_ == TransportState::Recording || state_ == TransportState::RecordPlaying)
        return true;
    if (document && document->Loop() && !RunActive() && !Start(*document))
        document->SetLoop(false);
    return false;
}

bool CTransport::PauseChecked() const
{
    return state_ == TransportState::PlayPaused || state_ == TransportState::RecordPaused;
}

bool CTransport::SetMarkerEnabled() const { return PlaysFile(state_); }

bool CTransport::StopIfBusy()
{
    if (!RunActive() && !PlaysFile(state_))
        return false;
    StopPlayback();
    return true;
}

std::optional<uint32_t> CTransport::PlayPosition() const
{
    // WIRING POINT (sound engine): GetPlayPosition() while a file plays.
    return std::nullopt;
}
