#pragma once
// The processing run: RunFilter takes the active document's source, selection and destination,
// ExecuteRun opens the files, creates the filter object and feeds it the source block by block.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/audio/TransportState.h"
#include "core/filters/CAudioFilter.h"
#include "core/filters/CMarkSilenceFilter.h"
#include "core/filters/RunState.h"
#include "core/filters/effects/CSpeedFilter.h"
#include "core/filters/restore/CNoiseSampleCapture.h"

namespace faceton {

class PreviewPlayer;
class Prompter;
class RunDocument;
struct Services;

constexpr int32_t kNoiseSampleType = CNoiseSampleCapture::kTypeId;
constexpr int32_t kSpeedChangeType = CSpeedFilter::kTypeId;
constexpr int32_t kMarkSilenceType = CMarkSilenceFilter::kTypeId;

// Results of ExecuteRun (RunFilter passes them on). Every failure has shown its message; a run
// that fails after it began to write leaves a destination it was to replace as it was.
enum RunResult : int {
    RunEnded = 0, // finished or cancelled (a cancelled run keeps what it wrote)
    RunNotStarted = 1, // another run was in progress (now cancelled), or the player plays
    RunErrPosition = 2, // a position in the source or the destination could not be reached
    // Nothing was written: the user declined the overwrite or the sync-append question, or a
    // sync destination is too short to append to. Not a failure, yet no result either.
    RunDeclined = 3,
    RunErrNeedsMono = 4, // stereo source for a mono-input channel mode
    RunErrNeedsStereo = 5, // mono source for a stereo-input channel mode
    RunErrNoFilter = 6, // the filter object could not be made or prepared (memory, noise profile)
    RunErrWriteBuffer = 7, // the destination's write buffer could not be set up
    RunErrWrite = 8, // writing the destination failed, or it would outgrow a wave file (4 GiB)
    RunErrSource = 9, // the source could not be opened
    RunErrDestination = 10, // the destination cannot be opened or created, or its format differs
};

// The dialog that asked for a run, as the run sees it.
class FilterRequester {
public:
    virtual ~FilterRequester() = default;
    // The filter object of the run from before its Prepare; none again before it is deleted.
    virtual void SetFilter(CAudioFilter* filter) = 0;
    // The noise-sample capture has finished; its filter object is still set.
    virtual void OnNoiseSampleDone() { }
};

using FilterFactory = std::function<std::unique_ptr<CAudioFilter>(
    int32_t typeId, const FilterEnvironment& env, Prompter& prompter)>;

// What a run reaches beyond its arguments. The owner keeps it for as long as runs may happen.
struct RunContext {
    Services& services;
    RunState& state;
    TransportState& transport; // shared with the playback engine, which sets it
    PreviewPlayer* player = nullptr; // none: previews cannot play
    MarkerSink* markers = nullptr; // receives the positions silence marking finds
    FilterFactory createFilter; // empty: CreateFilter
};

// Filters the document's source selection into its destination (or the sound card for a
// preview). channelMode -1 chooses from the source. Returns 1 after a run, 0 when nothing ran,
// else the ExecuteRun result.
[[nodiscard]] int RunFilter(RunContext& ctx, RunDocument* document, int32_t typeId,
    FilterRequester* requester, bool preview, int32_t channelMode, const FilterParams& params);

// The run itself over ctx.state's range, channel mode and sync flag; an empty destination path
// writes no file. Nothing is written before every check has passed; a new destination file is
// written beside its name and replaces it when the run ended (a cancelled run included), a sync
// destination is written in place. Returns a RunResult.
[[nodiscard]] int ExecuteRun(RunContext& ctx, const std::string& sourcePath,
    const std::string& destinationPath, bool preview, int32_t typeId, FilterRequester* requester);

// Types 9 and 27 write no destination.
bool IsNoDestinationType(int32_t typeId);

} // namespace faceton
