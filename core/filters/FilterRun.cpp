#include "core/filters/FilterRun.h"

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

// One run from the open source to the closed destination. The destructor is the common end of
// every way out: player stopped, status closed, files closed, busy cleared.
class Run {
public:
    Run(RunContext& ctx, bool preview, int32_t typeId, FilterRequester* requester);
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    int Execute(const std::string& sourcePath, const std::string& destinationPath);

private:
    int OpenSource(const std::string& path);
    int ConfirmDestination(const std::string& sourcePath, const std::string& destinationPath);
    int CheckChannels();
    void AlignRange();
    WaveFormat OutputFormat() const;
    int OpenDestination(const std::string& path);
    int PlaceSyncWrite();
    int StartWriteBuffer();
    int PositionSource();
    int OpenPreview();
    int Filter();
    int EndFilter(std::unique_ptr<CAudioFilter> filter, FilterLink& link);
    int FailFilter(std::unique_ptr<CAudioFilter> filter, FilterLink& link);
    bool CloseDestinationFile();
    void Warn(const char* text, MsgIcon icon = MsgIcon::Warning) const;

    RunContext& ctx_;
    RunState& state_;
    Prompter& prompter_;
    const bool preview_;
    const int32_t typeId_;
    FilterRequester* requester_;
    CWaveFile source_;
    CWaveFile destination_;
    bool destinationFile_ = false; // the destination is a file open for writing
    bool playing_ = false; // the destination goes to the player
    uint32_t destinationLength_ = 0; // its data bytes when it was opened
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
    if (ctx_.player)
        ctx_.player->StopPlayback();
    state_.statusDialog = nullptr;
    status_.reset();
    source_.Close();
    // Closing finishes a file this run created; one it opened is left as it is.
    destination_.Close();
    state_.busy = false;
}

void Run::Warn(const char* text, MsgIcon icon) const
{
    prompter_.ShowMessage(text, msg::kProgramCaption, icon);
}

int Run::Execute(const std::string& sourcePath, const std::string& destinationPath)
{
    int result = OpenSource(sourcePath);
    if (result == kGoOn)
        result = ConfirmDestination(sourcePath, destinationPath);
    if (result == kGoOn)
        result = CheckChannels();
    if (result != kGoOn)
        return result;
    AlignRange();
    result = OpenDestination(destinationPath);
    if (result == kGoOn)
        result = PlaceSyncWrite();
    if (result == kGoOn)
        result = StartWriteBuffer();
    if (result == kGoOn)
        result = PositionSource();
    if (result != kGoOn)
        return result;
    status_.emplace(state_, source_.Format(), typeId_);
    state_.statusDialog = &*status_;
    result = OpenPreview();
    if (result != kGoOn)
        return result;
    if (typeId_ == kSpeedChangeType && state_.sync)
        state_.lengthChanged = true;
    return Filter();
}

int Run::OpenSource(const std::string& path)
{
    if (source_.OpenRead(path) == WaveOk)
        return kGoOn;
    if (!state_.flags.cancel)
        Warn(msg::kCannotReadSource);
    return RunErrSource;
}

int Run::ConfirmDestination(const std::string& sourcePath, const std::string& destinationPath)
{
    if (destinationPath.empty() || IsNoDestinationType(typeId_))
        return kGoOn;
    // Writing into the file being read would destroy the source.
    if (SameFile(sourcePath, destinationPath)) {
        Warn(msg::kIncompatibleDestination);
        return RunErrDestination;
    }
    if (preview_ || state_.sync || !FileExists(destinationPath))
        return kGoOn;
    const std::string_view pattern = msg::kOverwriteDestination;
    const size_t at = pattern.find("%s");
    const std::string text
        = std::string(pattern.substr(0, at)) + destinationPath + std::string(pattern.substr(at + 2));
    const MsgAnswer answer
        = prompter_.AskYesNo(text, msg::kFileExistsCaption, MsgIcon::Question, MsgAnswer::No);
    return answer == MsgAnswer::Yes ? kGoOn : RunEnded;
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

int Run::OpenDestination(const std::string& path)
{
    const WaveFormat format = OutputFormat();
    if (path.empty() || IsNoDestinationType(typeId_)) {
        destination_.SetFormat(format);
        return kGoOn;
    }
    const WaveWriteMode mode = state_.sync ? WaveWriteMode::Overwrite : WaveWriteMode::New;
    if (destination_.OpenWrite(path, format, mode) != WaveOk) {
        Warn(msg::kIncompatibleDestination);
        return RunErrDestination;
    }
    destinationFile_ = true;
    destinationLength_ = destination_.DataBytes();
    return kGoOn;
}

int Run::PlaceSyncWrite()
{
    if (!destinationFile_ || !state_.sync)
        return kGoOn;
    const uint32_t length = destinationLength_;
    uint32_t at = state_.rangeStart;
    if (length < state_.rangeStart) {
        state_.lengthChanged = true;
        if (length < 4
            || prompter_.AskYesNo(msg::kDestinationTooShort, msg::kProgramCaption) != MsgAnswer::Yes)
            return RunEnded;
        at = length;
    } else if (state_.rangeEnd > length) {
        state_.lengthChanged = true;
    }
    if (destination_.Seek(at, SeekOrigin::Start) < 0) {
        Warn(msg::kPositionNotFound);
        return RunErrPosition;
    }
    state_.writeStart = at;
    return kGoOn;
}

int Run::StartWriteBuffer()
{
    if (!destinationFile_ || destination_.StartBufferedWrite())
        return kGoOn;
    prompter_.ShowMessage(msg::kUnknownError, msg::kUnknownErrorCaption, MsgIcon::Warning);
    return RunErrWriteBuffer;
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

int Run::OpenPreview()
{
    if (destinationFile_ || IsNoDestinationType(typeId_) || IsPlayingOrPaused(ctx_.transport))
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
    const FilterEnvironment env {&ctx_.services.presets, ctx_.markers, &state_.status, &state_};
    std::unique_ptr<CAudioFilter> filter;
    try {
        filter = ctx_.createFilter ? ctx_.createFilter(typeId_, env, prompter_)
                                   : CreateFilter(typeId_, env, prompter_);
    } catch (const std::bad_alloc&) {
        // reported below like any filter that could not be made
    }
    if (!filter) {
        Warn(msg::kNoMemory, MsgIcon::Error);
        return RunErrNoFilter;
    }
    FilterLink link(state_, requester_, *filter);
    filter->SetParams(state_.liveParams);
    filter->SetBypass(state_.bypass);
    filter->SetKeepResidue(state_.keepResidue);
    try {
        filter->Prepare(source_, destination_);
    } catch (const std::bad_alloc&) {
        link.Release();
        Warn(msg::kNoMemory, MsgIcon::Error);
        return RunErrNoFilter;
    }
    const int32_t lookBack = filter->GetLookBack();
    const int32_t lookAhead = filter->GetLookAhead();

    while (source_.ReadBlock(lookBack, lookAhead, state_.cursor) == 0)
        if (filter->ProcessBlock(source_, destination_) == 0)
            return FailFilter(std::move(filter), link);
    return EndFilter(std::move(filter), link);
}

int Run::EndFilter(std::unique_ptr<CAudioFilter> filter, FilterLink& link)
{
    filter->Finish(source_, destination_);
    if (typeId_ == kNoiseSampleType && requester_)
        requester_->OnNoiseSampleDone();
    link.Release();
    filter.reset();
    if (destinationFile_) {
        if (!CloseDestinationFile()) {
            Warn(msg::kCannotWriteDestination);
            return RunErrWrite;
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

int Run::FailFilter(std::unique_ptr<CAudioFilter> filter, FilterLink& link)
{
    link.Release();
    filter.reset();
    if (!destinationFile_)
        return RunErrWrite;
    // What was written before the failure stays readable.
    CloseDestinationFile();
    Warn(msg::kCannotWriteDestination);
    return RunErrWrite;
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
    destination_.Close();
    destinationFile_ = false;
    return ok;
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
    state.writeStart = 0;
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
        document.RebuildPeakFile(s.writeStart, s.lengthChanged ? 0 : s.rangeEnd);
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
