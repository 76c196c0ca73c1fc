#include "core/filters/FilterRun.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <new>
#include <optional>

#include "core/audio/PreviewPlayer.h"
#include "core/filters/CRunStatus.h"
#include "core/filters/CreateFilter.h"
#include "core/filters/FilterMessages.h"
#include "core/filters/RunDocument.h"
#include "core/platform/Services.h"
#include "core/wave/FileNames.h"
#include "core/wave/ReplaceFile.h"

namespace faceton {

namespace {

// Returned by a step that lets the run go on.
constexpr int kGoOn = -1;

bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    const bool same = std::filesystem::equivalent(a, b, ec);
    return same && !ec;
}

bool FileExists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// Makes the filter object the running filter and the requesting dialog's filter object for the
// time it runs. The dialog gets it before Prepare, so that it can hand over what only it holds
// (a noise profile).
class FilterLink {
public:
    FilterLink(RunState& state, FilterRequester* requester, CAudioFilter& filter)
        : state_(state)
        , requester_(requester)
    {
        state_.runningFilter = &filter;
        if (requester_)
            requester_->SetFilter(&filter);
    }
    ~FilterLink() { Release(); }
    FilterLink(const FilterLink&) = delete;
    FilterLink& operator=(const FilterLink&) = delete;

    void Release()
    {
        if (requester_)
            requester_->SetFilter(nullptr);
        requester_ = nullptr;
        state_.runningFilter = nullptr;
    }

private:
    RunState& state_;
    FilterRequester* requester_;
};

// One run from the open source to the closed destination. Everything that can refuse the run
// (source, range, channels, the destination's format and length, the user's answers, the
// filter's Prepare) is settled before the destination is touched. A new destination is written
// under a name of its own beside it and takes the destination's name only when the run has
// ended well, so a failed run leaves the user's old file as it was; a sync run writes into the
// existing file in place. The destructor is the common end of every way out: filter deleted,
// player stopped, status closed, files closed, an unfinished replacement removed, busy cleared.
class Run {
public:
    Run(RunContext& ctx, bool preview, int32_t typeId, FilterRequester* requester);
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    int Execute(const std::string& sourcePath, const std::string& destinationPath);

private:
    bool WritesFile() const;
    [[nodiscard]] int OpenSource(const std::string& path);
    [[nodiscard]] int ConfirmDestination(const std::string& sourcePath);
    [[nodiscard]] int CheckChannels();
    void AlignRange();
    [[nodiscard]] int PositionSource();
    WaveFormat OutputFormat() const;
    [[nodiscard]] int InspectSyncDestination();
    [[nodiscard]] int PlaceSyncWrite();
    [[nodiscard]] int CheckSizeLimit();
    [[nodiscard]] int PrepareFilter();
    [[nodiscard]] int OpenDestination();
    [[nodiscard]] int OpenReplacement();
    [[nodiscard]] int OpenSyncDestination();
    int ReportDestinationError(int error) const;
    [[nodiscard]] int StartWriteBuffer();
    [[nodiscard]] int OpenPreview();
    [[nodiscard]] int Filter();
    [[nodiscard]] int EndFilter();
    [[nodiscard]] int FailFilter();
    void DeleteFilter();
    bool ReachedSizeLimit() const;
    [[nodiscard]] bool CloseDestinationFile();
    void DiscardReplacement();
    void Warn(const char* text, MsgIcon icon = MsgIcon::Warning) const;
    void WarnAboutDestination(const char* text) const;
    void WarnWriteFailure(bool sizeLimit) const;

    RunContext& ctx_;
    RunState& state_;
    Prompter& prompter_;
    const bool preview_;
    const int32_t typeId_;
    FilterRequester* requester_;
    CWaveFile source_;
    CWaveFile destination_;
    std::string destinationPath_; // as the document names it
    std::string replacement_; // the new file written beside it, until it takes its name
    bool destinationFile_ = false; // the destination is a file open for writing
    bool playing_ = false; // the destination goes to the player
    bool syncExisting_ = false; // a sync run into an existing file, written in place
    WaveFormat destinationFormat_; // of the file the run writes
    uint32_t destinationLength_ = 0; // its data bytes before the run
    std::unique_ptr<CAudioFilter> filter_;
    std::optional<FilterLink> link_;
    int32_t lookBack_ = 0;
    int32_t lookAhead_ = 0;
    std::optional<CRunStatus> status_;
};

Run::Run(RunContext& ctx, bool preview, int32_t typeId, FilterRequester* requester)
    : ctx_(ctx)
    , state_(ctx.state)
    , prompter_(ctx.services.prompter)
    , preview_(preview)
    , typeId_(typeId)
    , requester_(requester)
{
    state_.busy = true;
    source_.AttachRunFlags(&state_.flags);
    destination_.AttachRunFlags(&state_.flags);
}

Run::~Run()
{
    DeleteFilter();
    if (ctx_.player)
        ctx_.player->StopPlayback();
    state_.statusDialog = nullptr;
    status_.reset();
    // The source was only read. Closing finishes a destination this run created and then gave
    // up on (its failure has been reported, and DiscardReplacement removes the file); one it
    // opened is left as it is.
    static_cast<void>(source_.Close());
    static_cast<void>(destination_.Close());
    DiscardReplacement();
    state_.busy = false;
}

void Run::Warn(const char* text, MsgIcon icon) const
{
    prompter_.ShowMessage(text, msg::kProgramCaption, icon);
}

void Run::WarnAboutDestination(const char* text) const
{
    Warn(FormatPercent1(text, destinationPath_).c_str());
}

void Run::WarnWriteFailure(bool sizeLimit) const
{
    if (sizeLimit)
        WarnAboutDestination(msg::kDestinationTooLarge);
    else
        Warn(msg::kCannotWriteDestination);
}

bool Run::WritesFile() const
{
    return !destinationPath_.empty() && !IsNoDestinationType(typeId_);
}

int Run::Execute(const std::string& sourcePath, const std::string& destinationPath)
{
    destinationPath_ = destinationPath;
    int result = OpenSource(sourcePath);
    if (result == kGoOn)
        result = ConfirmDestination(sourcePath);
    if (result == kGoOn)
        result = CheckChannels();
    if (result == kGoOn) {
        AlignRange();
        result = PositionSource();
    }
    if (result == kGoOn)
        result = InspectSyncDestination();
    if (result == kGoOn)
        result = CheckSizeLimit();
    if (result != kGoOn)
        return result;
    // The filter and the player see the format that will be written before any file is opened.
    destination_.SetFormat(destinationFormat_);
    status_.emplace(state_, source_.Format(), typeId_);
    state_.statusDialog = &*status_;
    result = OpenPreview();
    if (result == kGoOn)
        result = PrepareFilter();
    if (result == kGoOn)
        result = OpenDestination();
    if (result == kGoOn)
        result = StartWriteBuffer();
    if (result != kGoOn)
        return result;
    if (typeId_ == kSpeedChangeType && state_.sync)
        state_.lengthChanged = true;
    return Filter();
}

int Run::OpenSource(const std::string& path)
{
    // A rate of 0 from a damaged header would make every filter write nothing but silence.
    if (source_.OpenRead(path) == WaveOk && source_.Format().samplesPerSec > 0)
        return kGoOn;
    static_cast<void>(source_.Close()); // only read; the failure to open is reported below
    if (!state_.flags.cancel)
        Warn(msg::kCannotReadSource);
    return RunErrSource;
}

int Run::ConfirmDestination(const std::string& sourcePath)
{
    if (!WritesFile())
        return kGoOn;
    // Writing into the file being read would destroy the source.
    if (SameFile(sourcePath, destinationPath_)) {
        Warn(msg::kDestinationIsSource);
        return RunErrDestination;
    }
    // A folder can be neither overwritten nor written into, and a device or pipe must never be
    // replaced by a file: no question about them.
    std::error_code ec;
    const auto status = std::filesystem::status(destinationPath_, ec);
    if (std::filesystem::is_directory(status)) {
        WarnAboutDestination(msg::kDestinationIsFolder);
        return RunErrDestination;
    }
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        WarnAboutDestination(msg::kDestinationNotCreated);
        return RunErrDestination;
    }
    if (preview_ || state_.sync || !FileExists(destinationPath_))
        return kGoOn;
    const std::string_view pattern = msg::kOverwriteDestination;
    const size_t at = pattern.find("%s");
    const std::string text
        = std::string(pattern.substr(0, at)) + destinationPath_ + std::string(pattern.substr(at + 2));
    const MsgAnswer answer
        = prompter_.AskYesNo(text, msg::kFileExistsCaption, MsgIcon::Question, MsgAnswer::No);
    return answer == MsgAnswer::Yes ? kGoOn : RunDeclined;
}

int Run::CheckChannels()
{
    const bool stereo = source_.Format().channels == 2;
    const bool needsMono = NeedsMonoSource(state_.channelMode);
    if (stereo && needsMono) {
        Warn(msg::kNeedsMonoInput);
        return RunErrNeedsMono;
    }
    if (!stereo && !needsMono) {
        Warn(msg::kNeedsStereoInput);
        return RunErrNeedsStereo;
    }
    return kGoOn;
}

void Run::AlignRange()
{
    source_.AlignToBlock(state_.rangeStart, state_.rangeEnd);
    // The end is settled before the destination is placed, so that a selection ending at 0
    // ("to the end") counts with its real length when the sync placement compares lengths.
    const uint32_t data = source_.DataBytes();
    if (state_.rangeEnd == 0 || state_.rangeEnd > data)
        state_.rangeEnd = data;
    if (state_.rangeEnd < state_.rangeStart)
        state_.rangeEnd = state_.rangeStart;
}

int Run::PositionSource()
{
    const uint32_t data = source_.DataBytes();
    if (data == 0 || data <= state_.rangeStart || source_.Seek(state_.rangeStart, SeekOrigin::Start) < 0) {
        Warn(msg::kPositionNotFound);
        return RunErrPosition;
    }
    state_.cursor
        = ReadCursor {state_.rangeStart, state_.rangeEnd, state_.rangeStart, false, &ctx_.services.pump};
    return kGoOn;
}

WaveFormat Run::OutputFormat() const
{
    const WaveFormat& in = source_.Format();
    WaveFormat out;
    out.formatTag = in.formatTag;
    out.samplesPerSec = in.samplesPerSec;
    out.bitsPerSample = in.bitsPerSample;
    out.channels = static_cast<uint16_t>(OutputChannels(state_.channelMode));
    out.blockAlign = static_cast<uint16_t>((in.bitsPerSample + 7) / 8 * out.channels);
    out.avgBytesPerSec = out.samplesPerSec * out.blockAlign;
    return out;
}

// A sync run writes into the existing destination in the destination's own format (its sample
// width may differ from the source's). Its format and length are read here, without opening it
// for writing, so that a refusal or a declined question leaves it untouched.
int Run::InspectSyncDestination()
{
    destinationFormat_ = OutputFormat();
    if (!WritesFile() || !state_.sync || !FileExists(destinationPath_))
        return PlaceSyncWrite();
    if (const int error = WritableError(destinationPath_))
        return ReportDestinationError(error);
    CWaveFile existing;
    const int code = existing.OpenRead(destinationPath_);
    if (code != WaveOk) {
        CWaveFile::ReportFileError(code, prompter_);
        return RunErrDestination;
    }
    const WaveFormat& format = existing.Format();
    if (format.channels != destinationFormat_.channels
        || format.samplesPerSec != destinationFormat_.samplesPerSec) {
        Warn(msg::kIncompatibleDestination);
        return RunErrDestination;
    }
    destinationFormat_ = format;
    destinationLength_ = existing.DataBytes();
    syncExisting_ = true;
    return PlaceSyncWrite();
}

// Positions are compared and converted in frames: the source's byte offsets mean other frames
// in a destination of another sample width.
int Run::PlaceSyncWrite()
{
    const uint32_t sourceFrame = source_.Format().blockAlign;
    const uint32_t destinationFrame = destinationFormat_.blockAlign;
    const uint64_t startFrames = state_.rangeStart / sourceFrame;
    const uint64_t rangeFrames = (state_.rangeEnd - state_.rangeStart) / sourceFrame;
    uint64_t at = 0;
    if (WritesFile() && state_.sync) {
        const uint32_t length = destinationLength_;
        const uint64_t lengthFrames = length / destinationFrame;
        at = startFrames * destinationFrame;
        if (lengthFrames < startFrames) {
            state_.lengthChanged = true;
            if (length < 4
                || prompter_.AskYesNo(msg::kDestinationTooShort, msg::kProgramCaption) != MsgAnswer::Yes)
                return RunDeclined;
            at = length;
        } else if (startFrames + rangeFrames > lengthFrames) {
            state_.lengthChanged = true;
        }
    }
    state_.writeStart = static_cast<uint32_t>(std::min<uint64_t>(at, kMaxWaveDataBytes));
    state_.writeEnd
        = static_cast<uint32_t>(std::min<uint64_t>(at + rangeFrames * destinationFrame, kMaxWaveDataBytes));
    return kGoOn;
}

// Where the output's size follows from the range, a destination that would outgrow what a wave
// file can describe is refused before anything is written. The speed change writes a length of
// its own; it is stopped by the writer at the limit instead.
int Run::CheckSizeLimit()
{
    if (!WritesFile() || typeId_ == kSpeedChangeType)
        return kGoOn;
    const uint64_t frames = (state_.rangeEnd - state_.rangeStart) / source_.Format().blockAlign;
    const uint64_t end = uint64_t {state_.writeStart} + frames * destinationFormat_.blockAlign;
    if (end <= kMaxWaveDataBytes)
        return kGoOn;
    WarnAboutDestination(msg::kDestinationTooLarge);
    return RunErrWrite;
}

int Run::PrepareFilter()
{
    const FilterEnvironment env {&ctx_.services.presets, ctx_.markers, &state_.status, &state_};
    try {
        filter_ = ctx_.createFilter ? ctx_.createFilter(typeId_, env, prompter_)
                                    : CreateFilter(typeId_, env, prompter_);
    } catch (const std::bad_alloc&) {
        // reported below like any filter that could not be made
    }
    if (!filter_) {
        Warn(msg::kNoMemory, MsgIcon::Error);
        return RunErrNoFilter;
    }
    link_.emplace(state_, requester_, *filter_);
    filter_->SetParams(state_.liveParams);
    filter_->SetBypass(state_.bypass);
    filter_->SetKeepResidue(state_.keepResidue);
    int ready = 0;
    const char* failure = nullptr;
    try {
        ready = filter_->Prepare(source_, destination_);
        failure = filter_->PrepareFailureText();
    } catch (const std::bad_alloc&) {
        ready = 0;
    }
    if (ready == 0) {
        DeleteFilter();
        if (failure)
            Warn(failure);
        else
            Warn(msg::kNoMemory, MsgIcon::Error);
        return RunErrNoFilter;
    }
    lookBack_ = filter_->GetLookBack();
    lookAhead_ = filter_->GetLookAhead();
    return kGoOn;
}

int Run::OpenDestination()
{
    if (!WritesFile())
        return kGoOn;
    const int result = syncExisting_ ? OpenSyncDestination() : OpenReplacement();
    if (result != kGoOn)
        return result;
    destinationFile_ = true;
    return kGoOn;
}

// A new destination is written beside the old one (or beside where it will stand) and renamed
// over it at the end; a destination that is a link has its target replaced.
int Run::OpenReplacement()
{
    const std::string target = ReplacementTarget(destinationPath_);
    // A file the user has made read-only is not replaced behind its back.
    if (FileExists(target))
        if (const int error = WritableError(target))
            return ReportDestinationError(error);
    const FileBeside beside = CreateFileBeside(target);
    if (beside.path.empty())
        return ReportDestinationError(beside.error);
    replacement_ = beside.path;
    const int code = destination_.OpenWrite(replacement_, destinationFormat_, WaveWriteMode::New);
    if (code == WaveOk)
        return kGoOn;
    // The header alone did not fit: the disk is full.
    Warn(CWaveFile::ErrorText(code).c_str());
    return code == WaveErrWrite ? RunErrWrite : RunErrDestination;
}

int Run::OpenSyncDestination()
{
    const int code = destination_.OpenWrite(destinationPath_, destinationFormat_, WaveWriteMode::Overwrite);
    if (code != WaveOk) {
        // It changed since it was inspected.
        if (code == WaveErrFormat)
            Warn(msg::kIncompatibleDestination);
        else
            Warn(CWaveFile::ErrorText(code).c_str());
        return RunErrDestination;
    }
    if (destination_.Seek(state_.writeStart, SeekOrigin::Start) < 0) {
        Warn(msg::kPositionNotFound);
        return RunErrPosition;
    }
    return kGoOn;
}

int Run::ReportDestinationError(int error) const
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        WarnAboutDestination(msg::kDestinationFolderMissing);
        break;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        WarnAboutDestination(msg::kDestinationNotWritable);
        break;
    case EISDIR:
        WarnAboutDestination(msg::kDestinationIsFolder);
        break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        Warn(msg::kCannotWriteDestination);
        break;
    default:
        WarnAboutDestination(msg::kDestinationNotCreated);
        break;
    }
    return RunErrDestination;
}

int Run::StartWriteBuffer()
{
    if (!destinationFile_ || destination_.StartBufferedWrite())
        return kGoOn;
    prompter_.ShowMessage(msg::kUnknownError, msg::kUnknownErrorCaption, MsgIcon::Warning);
    return RunErrWriteBuffer;
}

int Run::OpenPreview()
{
    if (WritesFile() || IsNoDestinationType(typeId_) || IsPlayingOrPaused(ctx_.transport))
        return kGoOn;
    if (!ctx_.player
        || ctx_.player->OpenPlayStream(destination_.Format(), state_.rangeEnd - state_.rangeStart) != 0)
        return RunEnded;
    destination_.SetOutput(WaveOutput::Play);
    destination_.SetPlaySink(ctx_.player);
    playing_ = true;
    state_.previewStream = ctx_.player;
    state_.cursor.loop = ctx_.services.app.loopPreview != 0;
    return kGoOn;
}

int Run::Filter()
{
    while (source_.ReadBlock(lookBack_, lookAhead_, state_.cursor) == 0)
        if (filter_->ProcessBlock(source_, destination_) == 0)
            return FailFilter();
    // The source came to an end before the range did: it was cut short while the run read it,
    // and a destination made from part of it must not pass for the result.
    if (!state_.flags.cancel && state_.cursor.position < state_.cursor.end) {
        DeleteFilter();
        if (replacement_.empty() && destinationFile_)
            (void)CloseDestinationFile(); // in place: what was written stays readable
        Warn(msg::kCannotReadSource);
        return RunErrSource;
    }
    return EndFilter();
}

void Run::DeleteFilter()
{
    link_.reset();
    filter_.reset();
}

int Run::EndFilter()
{
    // A Finish that could not put its last values met a write failure or the size limit of the
    // destination file, which is reported below; a preview's player reports its own failures.
    const bool finished = filter_->Finish(source_, destination_) != 0;
    if (typeId_ == kNoiseSampleType && requester_)
        requester_->OnNoiseSampleDone();
    DeleteFilter();
    if (destinationFile_) {
        // What Finish wrote may have met the size limit too.
        const bool full = ReachedSizeLimit();
        if (!CloseDestinationFile() || full || !finished) {
            WarnWriteFailure(full);
            return RunErrWrite;
        }
        // A cancelled run keeps what it has written, like one that ended.
        if (!replacement_.empty()) {
            if (ReplaceFileWith(replacement_, ReplacementTarget(destinationPath_)) != 0) {
                WarnAboutDestination(msg::kDestinationNotReplaced);
                return RunErrWrite;
            }
            replacement_.clear();
        }
    } else if (playing_ && !state_.flags.cancel) {
        ctx_.player->QueuePlayBlock(destination_, true);
    }
    // A preview returns when its last buffer has played or the user cancels.
    while ((ctx_.transport == TransportState::Playing || ctx_.transport == TransportState::RecordPlaying)
        && !state_.flags.cancel)
        ctx_.services.pump.DispatchPending();
    return RunEnded;
}

int Run::FailFilter()
{
    DeleteFilter();
    if (!destinationFile_)
        return RunErrWrite;
    const bool full = ReachedSizeLimit();
    // In place, what was written before the failure stays readable; a replacement is dropped.
    if (replacement_.empty())
        (void)CloseDestinationFile(); // the message below covers a failed close too
    WarnWriteFailure(full);
    return RunErrWrite;
}

// The writer refuses the first value that would take the data past what a RIFF header can
// describe; a full disk stops it anywhere else.
bool Run::ReachedSizeLimit() const
{
    return uint64_t {destination_.DataBytes()} + destination_.Format().blockAlign > kMaxWaveDataBytes;
}

bool Run::CloseDestinationFile()
{
    // Any growth of the data must reach the length fields, or the new bytes would be invisible.
    if (destination_.DataBytes() > destinationLength_)
        state_.lengthChanged = true;
    bool ok = destination_.FinishWrite(state_.lengthChanged);
    // A faster speed change in sync mode writes less than the destination held: the data end
    // where its writing ended, or stale samples of the old destination would follow it. A
    // cancelled run keeps everything, since the old samples after it are still the user's.
    if (ok && typeId_ == kSpeedChangeType && state_.sync && !state_.flags.cancel) {
        const int64_t writtenEnd = destination_.Seek(0, SeekOrigin::Current);
        if (writtenEnd >= 0 && writtenEnd < destination_.DataBytes())
            ok = destination_.SetDataBytes(static_cast<uint32_t>(writtenEnd));
    }
    ok = destination_.Close() && ok;
    destinationFile_ = false;
    return ok;
}

void Run::DiscardReplacement()
{
    if (replacement_.empty())
        return;
    std::error_code ec;
    std::filesystem::remove(replacement_, ec);
    replacement_.clear();
}

} // namespace

bool IsNoDestinationType(int32_t typeId)
{
    return typeId == kNoiseSampleType || typeId == kMarkSilenceType;
}

int ExecuteRun(RunContext& ctx, const std::string& sourcePath, const std::string& destinationPath,
    bool preview, int32_t typeId, FilterRequester* requester)
{
    RunState& state = ctx.state;
    // A second request while a run goes on only stops that run; its own figures stay intact.
    if (state.busy) {
        state.flags.cancel = true;
        return RunNotStarted;
    }
    state.flags = {};
    state.typeId = typeId;
    if (IsPlayingOrPaused(ctx.transport))
        return RunNotStarted;
    state.status = {};
    state.writeStart = state.writeEnd = 0;
    state.lengthChanged = false;
    state.previewStream = nullptr;
    Run run(ctx, preview, typeId, requester);
    return run.Execute(sourcePath, destinationPath);
}

namespace {

// The destination of a run that writes a file: the document's, or a new temporary name.
// Empty when no free name exists (the user has been told).
std::string ChooseDestination(RunContext& ctx, RunDocument& document)
{
    std::string path = document.DestinationPath();
    if (!path.empty())
        return path;
    path = MakeTempWaveName(ctx.services.app.tempPath, &ctx.services.prompter);
    if (!path.empty()) {
        document.SetDestinationPath(path);
        document.SetDestinationIsTemp(true);
    }
    return path;
}

void RefreshDestination(RunContext& ctx, RunDocument& document)
{
    const RunState& s = ctx.state;
    ctx.services.pump.ShowStatusText(msg::kBuildingEnvelope);
    // A file the run created holds nothing but the run's output; in sync mode only the written
    // stretch changed, up to the end of the file when the length changed.
    if (!s.sync)
        document.RebuildPeakFile(0, 0);
    else
        document.RebuildPeakFile(s.writeStart, s.lengthChanged ? 0 : s.writeEnd);
    document.UpdateAllViews();
}

} // namespace

int RunFilter(RunContext& ctx, RunDocument* document, int32_t typeId, FilterRequester* requester,
    bool preview, int32_t channelMode, const FilterParams& params)
{
    if (!document)
        return 0;
    RunState& state = ctx.state;
    if (IsPlayingOrPaused(ctx.transport)) {
        state.flags.cancel = true;
        if (ctx.player)
            ctx.player->StopPlayback();
        return 0;
    }
    if (state.busy) {
        state.flags.cancel = true;
        return RunNotStarted;
    }
    const bool writesFile = !preview && !IsNoDestinationType(typeId);
    int result;
    {
        WaitCursorScope wait(ctx.services.pump);
        std::string destination;
        if (writesFile) {
            destination = ChooseDestination(ctx, *document);
            if (destination.empty())
                return 0;
        }
        if (channelMode == -1)
            channelMode = document->SourceChannels() == 2 ? 3 : 0;
        state.channelMode = NormalizeChannelMode(channelMode);
        state.liveParams = params;
        state.sync = document->SyncMode();
        state.rangeStart = document->SelectionStart();
        state.rangeEnd = document->SelectionEnd();
        if (writesFile) {
            document->SetModified(true);
            document->ActivateDestinationPanel();
        }
        document->StartPlayCursorTimer();
        result = ExecuteRun(ctx, document->SourcePath(), destination, preview, typeId, requester);
    }
    if (result != RunEnded)
        return result;
    if (writesFile)
        RefreshDestination(ctx, *document);
    return 1;
}

} // namespace faceton
