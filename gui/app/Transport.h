#pragma once
// The transport commands of a document window (play, pause, stop, loop, play from a position,
// the space and Enter keys, setting a marker at the play position) and their enable rules: the
// document's panel and loop flag turned into the engine's transport commands, and the view's
// play-cursor timer started whenever something plays.

#include <cstdint>
#include <optional>
#include <string>

#include "core/audio/TransportCommands.h"

namespace faceton {
class CKavixDoc;
} // namespace faceton

class CTransport {
public:
    explicit CTransport(faceton::TransportContext context);

    faceton::TransportState State() const { return t_.state; }
    bool RunActive() const { return t_.run.busy; }

    // "Star&t": pause or resume, else plays the active panel's selection. False when nothing
    // started to play.
    bool Start(faceton::CKavixDoc& document);
    void Pause();
    void Stop(faceton::CKavixDoc* document);
    void ToggleLoop(faceton::CKavixDoc& document);
    // "Von hier abspielen": from position to the end of the active panel's file.
    void PlayFrom(faceton::CKavixDoc& document, uint32_t position);
    // The view's play operation: [from, to) of path, a file of document.
    void PlayFile(faceton::CKavixDoc& document, const std::string& path, uint32_t from, uint32_t to);
    // Stops playback as a click into a panel does: cancel flag, engine stopped, Stopped.
    void StopPlayback();
    void SpaceKey(faceton::CKavixDoc& document);
    void EnterKey();

    // Start's update rule: checked while playing or recording; otherwise a set loop flag plays
    // the selection again.
    bool UpdateStart(faceton::CKavixDoc* document);
    bool PauseChecked() const;
    bool SetMarkerEnabled() const;

    // Closing a document: stops what plays and cancels a run; true when something was busy.
    bool StopIfBusy();
    // Byte position of the playing file, none while nothing plays.
    std::optional<uint32_t> PlayPosition() const;

private:
    // The active panel's file and selection.
    static faceton::PlayRequest ActiveSelection(const faceton::CKavixDoc& document);
    // Runs a command on the document's loop flag and keeps the flag.
    template<class Command> void WithLoop(faceton::CKavixDoc& document, Command command);
    // Starts the document's play-cursor timer when something plays now.
    void FollowPlay(faceton::CKavixDoc& document);

    faceton::TransportContext t_;
};
