#include "core/audio/RecordEngine.h"

#include <algorithm>
#include <filesystem>
#include <new>

#include "core/audio/AudioMessages.h"
#include "core/platform/Services.h"

namespace faceton {

namespace {

constexpr uint32_t kRecordBlockValues = 8192; // data block: 8192 × b bytes
constexpr uint32_t kRecordChunkValues = 4096; // handed to the device: 4096 × b bytes

bool IsRecordingState(TransportState state)
{
    return state == TransportState::Recording || state == TransportState::RecordPlaying;
}

} // namespace

RecordEngine::RecordEngine(Services& services, AudioService& audio, TransportState& transport)
    : services_(services)
    , audio_(audio)
    , transport_(transport)
    , file_(1, 0)
{
}

RecordEngine::~RecordEngine()
{
    StopRecording();
}

bool RecordEngine::CheckInputDevice()
{
    // An id equal to the count names no device either.
    if (static_cast<uint32_t>(services_.app.devIn) < audio_.InputCount())
        return true;
    services_.prompter.ShowMessage(msg::kNoInputDevice, msg::kAudioCaption);
    return false;
}

int RecordEngine::BuildRecordFormat(const RecordChoices& choices, WaveFormat& format, bool report, int32_t& fullScale)
{
    fullScale = kRecordFullScale;
    static constexpr uint32_t kRates[] = {48000, 44100, 22050, 11025};
    format.formatTag = 1;
    format.samplesPerSec = choices.rateChoice >= 0 && choices.rateChoice < 4
        ? kRates[choices.rateChoice]
        : static_cast<uint32_t>(choices.customRate);
    format.bitsPerSample = static_cast<uint16_t>(choices.bits);
    format.channels = choices.channelsChoice == 0 ? 2 : 1;
    format.blockAlign = static_cast<uint16_t>(format.channels * format.bitsPerSample / 8);
    format.avgBytesPerSec = format.samplesPerSec * format.blockAlign;
    const int error = audio_.QueryInputFormat(static_cast<uint32_t>(services_.app.devIn), format);
    if (error == AudioOk)
        return 0;
    if (report) {
        std::string text;
        switch (error) {
        case AudioErrBadDeviceId:
            text = msg::kInputBadId;
            break;
        case AudioErrAllocated:
            text = msg::kInputInUse;
            break;
        case AudioErrNoDriver:
            text = msg::kInputNoDriver;
            break;
        case AudioErrBadFormat:
            text = msg::kInputBadFormat;
            break;
        default:
            text = audio_.ErrorText(error);
            break;
        }
        services_.prompter.ShowMessage(text, msg::kAudioCaption);
    }
    return 1;
}

int RecordEngine::StartRecording(const std::string& path, const WaveFormat& format, bool create)
{
    StopRecording();
    failed_ = false;
    format_ = format;
    path_ = path;
    peaks_ = {};
    if (file_.OpenWrite(path, format, create ? WaveWriteMode::New : WaveWriteMode::Append, false) != WaveOk) {
        static_cast<void>(file_.Close()); // the failure to open is what is reported
        services_.prompter.ShowMessage(msg::kRecordCannotWrite, msg::kAudioCaption);
        return 1;
    }
    const int error = audio_.OpenInput(static_cast<uint32_t>(services_.app.devIn), format, *this, device_);
    if (error != AudioOk) {
        device_.reset();
        // Nothing was recorded; the device's failure is what is reported.
        static_cast<void>(file_.Close());
        services_.prompter.ShowMessage(audio_.ErrorText(error), msg::kWaveOpenDeviceCaption);
        return error;
    }
    const int b = (format.bitsPerSample + 7) / 8;
    for (int i = 0; i < kRecordBuffers; ++i) {
        Slot& slot = slots_[i];
        slot.data.reset(new (std::nothrow) uint8_t[static_cast<size_t>(kRecordBlockValues) * b]());
        if (!slot.data) {
            services_.prompter.ShowMessage(msg::kStreamNoMemory, msg::kAudioCaption);
            ReleaseAll();
            return WaveErrMemory;
        }
        slot.header = AudioBuffer {};
        slot.header.data = slot.data.get();
        slot.header.length = kRecordChunkValues * static_cast<uint32_t>(b);
        slot.header.user = i;
        if (device_->Prepare(slot.header) != AudioOk || device_->AddBuffer(slot.header) != AudioOk) {
            services_.prompter.ShowMessage(msg::kRecordHardwareError, msg::kAudioCaption);
            ReleaseAll();
            return WaveErrInternal;
        }
    }
    recordPosition_ = file_.DataBytes();
    // A device that does not start would leave the take waiting for data that never come.
    if (device_->Start() != AudioOk) {
        services_.prompter.ShowMessage(msg::kRecordHardwareError, msg::kAudioCaption);
        ReleaseAll();
        return WaveErrInternal;
    }
    return 0;
}

void RecordEngine::OnInputData(AudioInput& device, AudioBuffer& header)
{
    if (&device != device_.get() || header.user < 0 || header.user >= kRecordBuffers
        || &slots_[header.user].header != &header)
        return;
    (void)device_->Unprepare(header);
    uint32_t bytes = header.recorded;
    if (IsRecordingState(transport_)) {
        if (dataLimit_ != 0)
            bytes = std::min(bytes, dataLimit_ > recordPosition_ ? dataLimit_ - recordPosition_ : 0u);
        if (bytes > 0 && !file_.WriteBytes(recordPosition_, header.data, bytes)) {
            EndTakeAfterFailure(msg::kRecordCannotWrite);
            return;
        }
        recordPosition_ += bytes;
        // The sizes follow every buffer (two small writes), so a crash during a long take leaves
        // a file whose header counts all of it.
        if (bytes > 0 && !file_.SetDataBytes(recordPosition_)) {
            EndTakeAfterFailure(msg::kRecordCannotWrite);
            return;
        }
    }
    peaks_ = ComputeBlockPeaks(format_, header.data, header.recorded);
    if (stopping_)
        return;
    if (device_->Prepare(header) != AudioOk || device_->AddBuffer(header) != AudioOk)
        EndTakeAfterFailure(msg::kRecordHardwareError);
}

void RecordEngine::OnDeviceLost()
{
    EndTakeAfterFailure(msg::kInputLost);
}

void RecordEngine::EndTakeAfterFailure(const char* message)
{
    failed_ = true;
    // The header counts every buffer written before; whatever a failed write left behind them is
    // cut off, so that header and file agree.
    if (file_.IsOpen()) {
        const int64_t end = file_.DataOffset() + recordPosition_ + (recordPosition_ & 1);
        // The write has failed already, and the size is set right below.
        static_cast<void>(file_.Close());
        std::error_code ec;
        std::filesystem::resize_file(path_, static_cast<uintmax_t>(end), ec);
    }
    stopping_ = true;
    if (device_)
        (void)device_->Reset();
    ReleaseAll();
    stopping_ = false;
    if (transport_ == TransportState::RecordPlaying)
        transport_ = TransportState::Playing;
    else if (transport_ == TransportState::Recording || transport_ == TransportState::RecordPaused)
        transport_ = TransportState::Stopped;
    services_.prompter.ShowMessage(message, msg::kAudioCaption);
}

void RecordEngine::StopRecording()
{
    if (!device_ || stopping_) {
        if (!stopping_ && !file_.Close() && !failed_) {
            failed_ = true;
            services_.prompter.ShowMessage(msg::kRecordCannotWrite, msg::kAudioCaption);
        }
        return;
    }
    stopping_ = true;
    // The buffer being filled comes back with what it holds; it is written before the file closes.
    (void)device_->Stop();
    services_.pump.DispatchPending();
    if (device_)
        (void)device_->Reset();
    if (file_.IsOpen() && !file_.FinishWrite(true) && !failed_) {
        failed_ = true;
        services_.prompter.ShowMessage(msg::kRecordCannotWrite, msg::kAudioCaption);
    }
    ReleaseAll();
    stopping_ = false;
}

void RecordEngine::ReleaseAll()
{
    if (device_) {
        // Tearing down: the device goes whatever these answer, and the failure that led here,
        // if any, has been reported.
        (void)device_->Reset();
        for (Slot& slot : slots_)
            (void)device_->Unprepare(slot.header);
        (void)device_->Close();
        device_.reset();
    }
    for (Slot& slot : slots_) {
        slot.data.reset();
        slot.header = AudioBuffer {};
    }
    // Closing finishes the take's file: a failure there loses the take's end like any failed write.
    if (!file_.Close() && !failed_) {
        failed_ = true;
        services_.prompter.ShowMessage(msg::kRecordCannotWrite, msg::kAudioCaption);
    }
}

uint32_t RecordEngine::GetRecordPosition()
{
    uint64_t bytes = 0;
    if (!device_ || device_->GetPosition(bytes) != AudioOk || format_.avgBytesPerSec == 0)
        return 0;
    return static_cast<uint32_t>(bytes * 1000 / format_.avgBytesPerSec);
}

} // namespace faceton
