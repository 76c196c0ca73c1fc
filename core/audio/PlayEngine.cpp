/*
 * Plays a range of a wave file or a stream of computed blocks through one output device and a
 * fixed set of buffer slots. For a file, PlayFileRange fills the slots and OnOutputDone refills
 * each one as it comes back. For a stream, OpenPlayStream prepares the device and the running job
 * then calls QueuePlayBlock until its final block. Both share the slots, the device and the
 * positions, so each start first calls StopPlayback. The slot flags decide when everything has
 * drained, and the run's cancel flag carries a stop between engine and job.
 */
#include "core/audio/PlayEngine.h"

#include <algorithm>
#include <new>

#include "core/audio/AudioMessages.h"
#include "core/platform/Services.h"

namespace faceton {

namespace {

constexpr uint32_t kBlockBytesPerSampleSize = 16384; // data block: 16384 × b bytes
// With 2 bytes per value a chunk is 8192 bytes, a quarter of the 32768 bytes allocated for a slot.
constexpr uint32_t kChunkValues = 4096;              // a chunk handed to the device: 4096 × b bytes

uint32_t DeviceIdOf(int32_t setting)
{
    // A setting of -1 becomes 0xFFFFFFFF, which is kAudioDefaultDevice.
    return static_cast<uint32_t>(setting);
}

} // namespace

PlayEngine::PlayEngine(Services& services, AudioService& audio, TransportState& transport, PlayerRunLink run)
    : services_(services)
    , audio_(audio)
    , transport_(transport)
    , run_(run)
    , file_(1, 0)
{
}

PlayEngine::~PlayEngine()
{
    if (device_) {
        // Reset takes the buffers back from the device before the slots that own their memory are
        // destroyed.
        device_->Reset();
        device_.reset();
    }
}

int PlayEngine::OpenDevice(const WaveFormat& format)
{
    // Kept for the level meter, which needs the format of each finished buffer.
    format_ = format;
    const int error = audio_.OpenOutput(DeviceIdOf(services_.app.devOut), format, *this, device_);
    if (error != AudioOk) {
        failed_ = true;
        device_.reset();
        services_.prompter.ShowMessage(audio_.ErrorText(error), msg::kWaveOpenDeviceCaption);
    }
    return error;
}

bool PlayEngine::AllocateBlocks()
{
    const size_t bytes = static_cast<size_t>(kBlockBytesPerSampleSize) * BytesPerValue();
    for (int i = 0; i < kPlayBuffers; ++i) {
        Slot& slot = slots_[i];
        // A failed allocation gives null instead of throwing, so the blocks obtained so far can be
        // released and the caller can report it.
        slot.data.reset(new (std::nothrow) uint8_t[bytes]());
        if (!slot.data) {
            ReleaseBlocks();
            return false;
        }
        slot.header = AudioBuffer {};
        slot.header.data = slot.data.get();
        slot.header.length = kChunkValues * static_cast<uint32_t>(BytesPerValue());
        slot.free = true;
    }
    return true;
}

// The device must have been reset before this, because Unprepare fails for a queued buffer and its
// memory is freed right afterwards.
void PlayEngine::ReleaseBlocks()
{
    for (Slot& slot : slots_) {
        if (device_)
            (void)device_->Unprepare(slot.header);
        slot.data.reset();
        slot.header = AudioBuffer {};
        slot.free = true;
    }
}

bool PlayEngine::AllSlotsFree() const
{
    return std::all_of(slots_.begin(), slots_.end(), [](const Slot& s) { return s.free; });
}

// Undoes a start that failed after the device was opened. Reset comes first because Close refuses
// while buffers are queued. Unlike StopPlayback, it leaves the transport state alone.
void PlayEngine::FailOpenedPlay()
{
    failed_ = true;
    if (device_)
        (void)device_->Reset();
    ReleaseBlocks();
    if (device_)
        (void)device_->Close();
    device_.reset();
    // The played file is only read: closing it has nothing to finish.
    static_cast<void>(file_.Close());
}

// Reads the next chunk into slot i and queues it. Returns 1 when queued, 0 when the file did not
// give the full chunk, and -1 when the device refused it. The caller must make sure that
// queuedPosition_ is below rangeEnd_, since the unsigned difference would wrap. With 10000 bytes
// left at 2 bytes per value, the first call takes 8192 and the next 1808.
int PlayEngine::QueueFileChunk(int i, bool& readError, bool report)
{
    Slot& slot = slots_[i];
    const uint32_t m = std::min(rangeEnd_ - queuedPosition_, kChunkValues * static_cast<uint32_t>(BytesPerValue()));
    const int64_t got = file_.ReadBytes(queuedPosition_, slot.data.get(), m);
    readError = got < 0;
    if (got != static_cast<int64_t>(m))
        return 0;
    slot.header.length = m;
    // OnOutputDone finds the slot again by this index.
    slot.header.user = i;
    if (device_->Prepare(slot.header) != AudioOk) {
        if (report)
            services_.prompter.ShowMessage(msg::kPrepareFailed, msg::kPlayCaption);
        return -1;
    }
    slot.free = false;
    queuedPosition_ += m;
    if (device_->Write(slot.header) != AudioOk) {
        if (report)
            services_.prompter.ShowMessage(msg::kWriteFailed, msg::kPlayCaption);
        return -1;
    }
    return 1;
}

int PlayEngine::PlayFileRange(const std::string& path, uint32_t start, uint32_t end)
{
    StopPlayback();
    finished_ = false;
    failed_ = false;
    streamMode_ = false;
    if (const int error = file_.OpenRead(path); error != WaveOk) {
        static_cast<void>(file_.Close());
        return CWaveFile::ReportFileError(error, services_.prompter);
    }
    file_.AlignToBlock(start, end);
    if (file_.Seek(start, SeekOrigin::Start) < 0) {
        static_cast<void>(file_.Close());
        services_.prompter.ShowMessage(msg::kPlayCannotRead, msg::kAudioCaption);
        return WaveErrOpen;
    }
    const uint32_t data = file_.DataBytes();
    // An end of 0 means up to the end of the data, and an end beyond the data is cut back to it.
    if (end == 0 || end > data)
        end = data;
    rangeStart_ = queuedPosition_ = start;
    rangeEnd_ = end;
    // Nothing to play would leave a device open that never reports an end.
    if (start >= end) {
        static_cast<void>(file_.Close());
        return 0;
    }
    if (const int error = OpenDevice(file_.Format())) {
        static_cast<void>(file_.Close());
        return error;
    }
    if (!AllocateBlocks()) {
        services_.prompter.ShowMessage(msg::kPlayNoMemory, msg::kAudioCaption);
        FailOpenedPlay();
        return WaveErrMemory;
    }
    (void)device_->Pause();
    // The device is held while the slots fill, so the first chunk cannot run out before the others
    // are queued.
    bool readError = false;
    int queued = 0;
    for (int i = 0; i < kPlayBuffers && queuedPosition_ < rangeEnd_; ++i) {
        const int result = QueueFileChunk(i, readError, true);
        if (result < 0) {
            FailOpenedPlay();
            return WaveErrInternal;
        }
        if (result == 0)
            break;
        ++queued;
    }
    // A file whose data end before its header says plays what there is; one that gives nothing
    // at all cannot be read.
    if (readError || queued == 0) {
        // A read error gives up even when earlier chunks were queued, whereas a short read merely
        // ends the filling.
        services_.prompter.ShowMessage(msg::kPlayCannotRead, msg::kAudioCaption);
        FailOpenedPlay();
        return WaveErrOpen;
    }
    (void)device_->Restart();
    return 0;
}

int PlayEngine::OpenPlayStream(const WaveFormat& format, uint32_t length)
{
    StopPlayback();
    finished_ = false;
    failed_ = false;
    if (const int error = OpenDevice(format))
        return error;
    streamMode_ = true;
    // At least two slots are needed: one is always held for the block being filled, so with a
    // single one QueuePlayBlock would never find the next.
    preRoll_ = std::clamp<int32_t>(services_.app.preRollBuffs, 2, kPlayBuffers);
    queuedCount_ = 0;
    started_ = false;
    finalQueued_ = false;
    rangeEnd_ = length;
    rangeStart_ = 0;
    queuedPosition_ = 0;
    if (!AllocateBlocks()) {
        services_.prompter.ShowMessage(msg::kStreamNoMemory, msg::kAudioCaption);
        FailOpenedPlay();
        return WaveErrMemory;
    }
    currentSlot_ = 0;
    // Slot 0 is taken for the first block, so the search for a following slot passes over it.
    slots_[0].free = false;
    (void)device_->Pause();
    if (transport_ != TransportState::RecordPlaying)
        transport_ = TransportState::Playing;
    return 0;
}

// Encodes the wave's current block into the slot held for it and queues it, after reserving a slot
// for the block that follows. Returns 1 while the job may go on, and 0 after the final block or
// once playback has ended.
int PlayEngine::QueuePlayBlock(CWaveFile& wave, bool final)
{
    if (!device_ || !streamMode_)
        return 0;
    MessagePump& pump = services_.pump;
    int next = -1;
    pump.DispatchPending();
    for (;;) {
        // A handler run meanwhile may have stopped playback.
        if (run_.flags.cancel || !device_)
            return 0;
        for (int i = 0; i < preRoll_ && next < 0; ++i)
            if (slots_[i].free)
                next = i;
        if (next >= 0)
            break;
        // Finished buffers are reported through this thread's queue, so a slot can become free
        // only while messages are dispatched here.
        pump.WaitAndDispatch();
    }
    slots_[next].free = false;

    Slot& slot = slots_[currentSlot_];
    const int b = BytesPerValue();
    const auto n = static_cast<uint32_t>(std::min<ptrdiff_t>(wave.BlockEnd() - wave.BlockBegin(), kChunkValues));
    if (n > 0) {
        EncodeSampleValues(wave.BlockBegin(), slot.data.get(), n, b);
        slot.header.user = currentSlot_;
        slot.header.flags = 0;
        slot.header.length = n * static_cast<uint32_t>(b);
        if (const int error = device_->Prepare(slot.header); error != AudioOk) {
            if (error == AudioErrInvalidHandle || error == AudioErrNoMemory)
                run_.flags.cancel = true;
            StopPlayback();
            return 0;
        }
        ++queuedCount_;
    } else {
        // An empty block queues nothing, so no notification would ever free its slot.
        slot.free = true;
    }
    // Output starts one block short of the pre-roll because one slot is always reserved. With a
    // pre-roll of 4 it starts at the third block; the fourth call would otherwise wait for a
    // buffer from a device still on hold. A final block starts even a short run.
    if (!started_ && (queuedCount_ >= preRoll_ - 1 || final)) {
        started_ = true;
        (void)device_->Restart();
    }
    if (n > 0) {
        queuedPosition_ += n * static_cast<uint32_t>(b);
        if (device_->Write(slot.header) != AudioOk) {
            StopPlayback();
            return 0;
        }
    }
    if (final) {
        // No block follows, and a slot still reserved would keep AllSlotsFree from becoming true.
        slots_[next].free = true;
        finalQueued_ = true;
        // A run whose last block was empty has nothing more to wait for.
        if (AllSlotsFree()) {
            finished_ = true;
            StopPlayback();
        }
        return 0;
    }
    currentSlot_ = next;
    return 1;
}

// Ignored for a file, where rangeEnd_ is the end of the range being read.
void PlayEngine::SetStreamLength(uint32_t bytes)
{
    if (streamMode_)
        rangeEnd_ = bytes;
}

void PlayEngine::OnOutputDone(AudioOutput& device, AudioBuffer& header)
{
    // Reset reports every queued buffer, and those reports can arrive after playback was stopped
    // or started anew. Anything that does not match the current device and an occupied slot is
    // dropped.
    if (&device != device_.get() || header.user < 0 || header.user >= kPlayBuffers)
        return;
    const int i = header.user;
    Slot& slot = slots_[i];
    if (&slot.header != &header || !(header.flags & kAudioBufferDone) || slot.free)
        return;
    (void)device_->Unprepare(header);
    if (levels_) {
        // Measured before the slot is refilled, which would overwrite the data.
        const BlockPeaks peaks = ComputeBlockPeaks(format_, header.data, header.length);
        levels_->ShowLevels(peaks.left, peaks.right, format_.samplesPerSec);
    }
    slot.free = true;
    header.user = -1;

    if (streamMode_) {
        if (queuedPosition_ >= rangeEnd_ && services_.app.loopPreview && run_.busy)
            queuedPosition_ = 0;
        // The stream ends when the run has handed over its last block and all of it has played.
        if (finalQueued_ && AllSlotsFree()) {
            run_.flags.cancel = true;
            finished_ = true;
            StopPlayback();
        }
        return;
    }
    if (queuedPosition_ < rangeEnd_) {
        bool readError = false;
        // The slot that just came back takes the next chunk, so the order of play is kept. No
        // message is shown if this fails; what is already queued still plays.
        if (QueueFileChunk(i, readError, false) == 1)
            return;
        slot.free = true;
        slot.header.user = -1;
        EndFileRefill();
        return;
    }
    if (AllSlotsFree()) {
        run_.flags.cancel = true;
        finished_ = true;
        StopPlayback();
    }
}

// The file gave no more data: play ends once what is queued has drained.
void PlayEngine::EndFileRefill()
{
    // Pulling the end back makes later notifications wait for the drain instead of reading again.
    rangeEnd_ = queuedPosition_;
    if (!AllSlotsFree())
        return;
    finished_ = true;
    StopPlayback();
}

void PlayEngine::OnDeviceClosed()
{
    if (closedListener_)
        closedListener_();
}

void PlayEngine::OnDeviceLost()
{
    failed_ = true;
    run_.flags.cancel = true;
    // The engine is already stopped when the message appears.
    StopPlayback();
    services_.prompter.ShowMessage(msg::kOutputLost, msg::kAudioCaption);
}

// Ends playback and releases everything; without a device it affects just the transport state.
// finished_ and failed_ are left alone, so callers set them to tell how playback ended.
void PlayEngine::StopPlayback()
{
    if (device_) {
        (void)device_->Reset();
        queuedCount_ = 0;
        static_cast<void>(file_.Close());
        // Needs the device still open, and after Reset, to unprepare the slots.
        ReleaseBlocks();
        (void)device_->Close();
        device_.reset();
        streamMode_ = false;
        started_ = false;
        finalQueued_ = false;
    }
    // Playing while recording gives the recording back its state; it goes on.
    if (transport_ == TransportState::RecordPlaying)
        transport_ = TransportState::Recording;
    else if (IsPlayingOrPaused(transport_))
        transport_ = TransportState::Stopped;
}

void PlayEngine::PausePlayback()
{
    if (device_)
        (void)device_->Pause();
}

void PlayEngine::ResumePlayback()
{
    if (device_)
        (void)device_->Restart();
}

// While a job runs, or with no device, the answer is what has been handed over, not what has been
// heard. Otherwise it is the device's count, limited to the range: for 1000 to 9000, a count of
// 3000 gives 4000 and one of 9500 gives 9000.
uint32_t PlayEngine::GetPlayPosition()
{
    if (!device_ || run_.busy)
        return queuedPosition_ + run_.rangeStart;
    uint64_t bytes = 0;
    if (device_->GetPosition(bytes) != AudioOk)
        return 0;
    return rangeStart_ + static_cast<uint32_t>(std::min<uint64_t>(bytes, rangeEnd_ - rangeStart_));
}

} // namespace faceton
