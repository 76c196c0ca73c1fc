#pragma once
// The one record of the current filter run, shared by the run, the filter dialogs, the status
// display and the playback engine. It belongs to whoever owns the run (the main frame, the
// command line), never to a global.

#include <cstdint>

#include "core/audio/PreviewPlayer.h"
#include "core/filters/CAudioFilter.h"
#include "core/wave/CWaveFile.h"

namespace faceton {

class CRunStatus;

struct RunState {
    CAudioFilter* runningFilter = nullptr; // the filter object of the current run; none outside it
    FilterParams liveParams {}; // P1 ... P11 given to the filter at its start
    int32_t bypass = 0;
    int32_t keepResidue = 0;
    int32_t typeId = 0;
    int32_t channelMode = 0; // 0 ... 9, see OutputChannels
    bool sync = false; // the document's sync mode at the start of the run
    uint32_t rangeStart = 0; // part of the source to filter, data byte offsets
    uint32_t rangeEnd = 0;
    ReadCursor cursor; // read position; ReadBlock advances it through the range
    RunFlags flags; // cancel (stops the run and the player) and clip
    bool busy = false; // a run is in progress
    RunStatus status; // figures the running filter reports (clicks)
    CRunStatus* statusDialog = nullptr; // the open status display, none outside a run
    // Where the run began to write into the destination file, where its range ends there (the
    // destination's own byte offsets) and whether it changed that file's length; read after the
    // run to refresh the destination's envelope.
    uint32_t writeStart = 0;
    uint32_t writeEnd = 0;
    bool lengthChanged = false;
    StreamLengthSink* previewStream = nullptr; // the player of a running preview; none otherwise

    // The part of the record the player shares.
    operator PlayerRunLink() { return {flags, busy, rangeStart}; }
};

// Channel modes above 9 or below 1 count as 0.
int32_t NormalizeChannelMode(int32_t mode);
// Modes 1, 3, 8 and 9 write stereo, all others mono.
int OutputChannels(int32_t mode);
// Modes 0 and 1 need a mono source, all others a stereo one.
bool NeedsMonoSource(int32_t mode);

} // namespace faceton
