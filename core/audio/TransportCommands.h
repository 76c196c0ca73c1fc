#pragma once
// The transport commands of a document window (Start, Pause, Stop, Loop, "Von hier abspielen",
// a click into a panel) as plain functions: the window calls them and then shows the state.
// While the record dialog is open the window hands Start, Pause and Stop to it instead.

#include <cstdint>
#include <string>

#include "core/audio/PlayEngine.h"

namespace faceton {

class AudioService;
class Prompter;

// What the commands act on.
struct TransportContext {
    PlayEngine& engine;
    AudioService& audio;
    TransportState& state;
    PlayerRunLink run;
    Prompter& prompter;
};

// The active panel's file and selection. An empty path: that panel has no file.
struct PlayRequest {
    std::string path;
    uint32_t start = 0;
    uint32_t end = 0;
};

struct CommandState {
    bool enabled = true;
    bool checked = false;
};

// Start (32780): cancels a running run; pauses or resumes play; otherwise plays the selection.
void TransportStart(TransportContext& t, const PlayRequest& request);
// Pause (32781).
void TransportPause(TransportContext& t);
// Stop (32782): clears the document's loop flag and stops play.
void TransportStop(TransportContext& t, bool& loop);
// Loop (33017): toggles the document's loop flag; on starts play, off stops it.
void TransportLoop(TransportContext& t, bool& loop, const PlayRequest& request);
// Start's update rule, run whenever the window refreshes its commands (idle time): with the loop
// flag set and nothing playing it starts the selection again; a start that fails clears the flag,
// so that its message is not repeated at every refresh. Returns how Start shows.
CommandState UpdateStart(TransportContext& t, bool& loop, const PlayRequest& request);
// "Von hier abspielen" (32812) at a data byte position of the panel's file: stops what plays and
// plays from there to the end of the data. Refused in the recording states but RecordPlaying.
void PlayFromHere(TransportContext& t, const std::string& path, uint32_t position);
// A click into a panel while playing or paused stops play; true when it did.
bool StopOnClick(TransportContext& t);
// The view's play-cursor timer runs in these states only.
bool PlayCursorTimerRuns(TransportState state);

} // namespace faceton
