/*
 * Gives the program its audio devices through PortAudio, limited to the ALSA host API. The
 * service's constructor initializes the library and notes which library devices can play and which
 * can record; callers name a device by its position in one of these lists, and DeviceIndex
 * translates that back. Opening checks the format, opens a blocking stream and hands it to a sink
 * or source, which a CStreamOutput or CStreamInput then owns and works from its own thread. The
 * factory at the end chooses between this service and the null one.
 */
#include "core/audio/PortAudioService.h"

#include <alsa/asoundlib.h>
#include <portaudio.h>

#include <cmath>

#include "core/audio/NullAudio.h"
#include "core/audio/StreamDevice.h"

#ifdef FACETON_HAVE_JACK
extern "C" {
// Declared by hand with C linkage, so no JACK header is needed; the signatures must match the
// library's.
void jack_set_error_function(void (*func)(const char*));
void jack_set_info_function(void (*func)(const char*));
}
#endif

namespace faceton {

namespace {

void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) { }
#ifdef FACETON_HAVE_JACK
void IgnoreJackMessage(const char*) { }
#endif

// The library is set up once per process. Its sound-system probes report every missing card and
// server on stderr, which would bury the program's own output, so their handlers are silenced first.
class PortAudioLibrary {
public:
    static PortAudioLibrary& Instance()
    {
        // Built on the first call and destroyed at process exit, so Pa_Terminate runs after main
        // has returned.
        static PortAudioLibrary library;
        return library;
    }
    bool Ready() const { return ready_; }

private:
    PortAudioLibrary()
    {
        snd_lib_error_set_handler(&IgnoreAlsaMessage);
#ifdef FACETON_HAVE_JACK
        jack_set_error_function(&IgnoreJackMessage);
        jack_set_info_function(&IgnoreJackMessage);
#endif
        ready_ = Pa_Initialize() == paNoError;
    }
    ~PortAudioLibrary()
    {
        // Pa_Terminate may only answer a Pa_Initialize that succeeded.
        if (ready_)
            Pa_Terminate();
    }

    bool ready_ = false;
};

PaSampleFormat SampleFormat(const WaveFormat& format)
{
    // Bits are rounded up to whole bytes: 12 bits give (12 + 7) / 8 = 2 and so paInt16. One-byte
    // samples are unsigned, the wider ones signed.
    switch ((format.bitsPerSample + 7) / 8) {
    case 1:
        return paUInt8;
    case 2:
        return paInt16;
    case 3:
        return paInt24;
    default:
        return paInt32;
    }
}

int ToAudioError(PaError error)
{
    switch (error) {
    case paNoError:
        return AudioOk;
    case paInvalidDevice:
        return AudioErrBadDeviceId;
    case paDeviceUnavailable:
        return AudioErrAllocated;
    case paInsufficientMemory:
        return AudioErrNoMemory;
    case paInvalidChannelCount:
    case paInvalidSampleRate:
    case paSampleFormatNotSupported:
    case paBadIODeviceCombination:
        return AudioErrBadFormat;
    case paNotInitialized:
        return AudioErrNoDriver;
    default:
        return AudioErrGeneric;
    }
}

PaStreamParameters StreamParameters(int device, const WaveFormat& format, bool output)
{
    // info is used unchecked, so device must be an index the library knows; callers turn negative
    // ones away first.
    const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
    PaStreamParameters p {};
    p.device = device;
    p.channelCount = format.channels;
    p.sampleFormat = SampleFormat(format);
    p.suggestedLatency = output ? info->defaultHighOutputLatency : info->defaultHighInputLatency;
    return p;
}

// Opens a blocking stream (our device thread does the waiting, so no library callback runs).
int OpenStream(int device, const WaveFormat& format, bool output, PaStream*& stream)
{
    if (!IsPlayableFormat(format))
        return AudioErrBadFormat;
    const PaStreamParameters p = StreamParameters(device, format, output);
    // Exactly one direction is set; PortAudio takes a null pointer as "no input" or "no output".
    const PaStreamParameters* in = output ? nullptr : &p;
    const PaStreamParameters* out = output ? &p : nullptr;
    // paFormatIsSupported is 0 like paNoError, so a refusal here and a failed opening can share
    // the translation at the end.
    PaError error = Pa_IsFormatSupported(in, out, format.samplesPerSec);
    if (error == paFormatIsSupported)
        error = Pa_OpenStream(&stream, in, out, format.samplesPerSec, paFramesPerBufferUnspecified, paClipOff,
            nullptr, nullptr);
    return ToAudioError(error);
}

// Errors after which the stream goes on: a late write or read only lost time.
bool IsTransient(PaError error)
{
    return error == paNoError || error == paOutputUnderflowed || error == paInputOverflowed;
}

// Owns the stream and closes it in its destructor. Start and Write answer 0 or 1, not an AudioErr
// code; the output thread treats non-zero as a lost device.
class PortAudioSink : public OutputSink {
public:
    PortAudioSink(PaStream* stream, const WaveFormat& format) : stream_(stream)
    {
        const PaStreamInfo* info = Pa_GetStreamInfo(stream);
        // Seconds become frames: 0.1 s at 44100 Hz is 4410. Without stream information nothing is
        // deducted from the play position.
        latency_ = info ? static_cast<uint32_t>(std::lround(info->outputLatency * format.samplesPerSec)) : 0;
    }
    ~PortAudioSink() override
    {
        // Abort drops what is still pending instead of waiting for it; sound that should be heard
        // must be drained before.
        Pa_AbortStream(stream_);
        Pa_CloseStream(stream_);
    }
    // Starting a stream that already runs is an error in PortAudio, so an active one counts as
    // started.
    int Start() override { return Pa_IsStreamActive(stream_) == 1 || Pa_StartStream(stream_) == paNoError ? 0 : 1; }
    int Write(const uint8_t* bytes, uint32_t frames) override
    {
        return IsTransient(Pa_WriteStream(stream_, bytes, frames)) ? 0 : 1;
    }
    // Blocks until the pending frames have been played; Start can set the stream going again
    // afterwards.
    void Drain() override { Pa_StopStream(stream_); }
    uint32_t LatencyFrames() const override { return latency_; }

private:
    PaStream* stream_;
    uint32_t latency_ = 0;
};

class PortAudioSource : public InputSource {
public:
    explicit PortAudioSource(PaStream* stream) : stream_(stream) { }
    ~PortAudioSource() override
    {
        Pa_AbortStream(stream_);
        Pa_CloseStream(stream_);
    }
    int Start() override { return Pa_StartStream(stream_) == paNoError ? 0 : 1; }
    int Read(uint8_t* bytes, uint32_t frames) override
    {
        return IsTransient(Pa_ReadStream(stream_, bytes, frames)) ? 0 : 1;
    }
    void Stop() override { Pa_StopStream(stream_); }

private:
    PaStream* stream_;
};

} // namespace

CPortAudioService::CPortAudioService(NotificationQueue& queue)
    : queue_(queue)
    , ready_(PortAudioLibrary::Instance().Ready())
{
    if (!ready_)
        return;
    // A negative count is an error code; the loop then does not run and both lists stay empty.
    const int count = Pa_GetDeviceCount();
    for (int i = 0; i < count; ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        const PaHostApiInfo* api = info ? Pa_GetHostApiInfo(info->hostApi) : nullptr;
        if (!api || api->type != paALSA)
            continue;
        // A device with both directions enters both lists, often under different numbers: if 0
        // only plays and 3 does both, 3 becomes output 1 but input 0.
        if (info->maxOutputChannels > 0)
            outputs_.push_back(i);
        if (info->maxInputChannels > 0)
            inputs_.push_back(i);
    }
}

int CPortAudioService::DeviceIndex(uint32_t id, bool output) const
{
    const std::vector<int>& list = output ? outputs_ : inputs_;
    if (id == kAudioDefaultDevice) {
        // The index is negative when ALSA is not available. Without a default device the first
        // listed one serves, and -1 is left for an empty list.
        const PaHostApiIndex api = Pa_HostApiTypeIdToHostApiIndex(paALSA);
        const PaHostApiInfo* info = api >= 0 ? Pa_GetHostApiInfo(api) : nullptr;
        const int device = info ? (output ? info->defaultOutputDevice : info->defaultInputDevice) : paNoDevice;
        return device != paNoDevice ? device : (list.empty() ? -1 : list.front());
    }
    return id < list.size() ? list[id] : -1;
}

std::string CPortAudioService::OutputName(uint32_t id)
{
    const int device = DeviceIndex(id, true);
    return device >= 0 ? Pa_GetDeviceInfo(device)->name : "";
}

std::string CPortAudioService::InputName(uint32_t id)
{
    const int device = DeviceIndex(id, false);
    return device >= 0 ? Pa_GetDeviceInfo(device)->name : "";
}

int CPortAudioService::OpenOutput(uint32_t id, const WaveFormat& format, AudioDeviceHandler& handler,
    std::unique_ptr<AudioOutput>& device)
{
    if (!ready_)
        return AudioErrNoDriver;
    const int index = DeviceIndex(id, true);
    if (index < 0)
        return AudioErrBadDeviceId;
    PaStream* stream = nullptr;
    if (const int error = OpenStream(index, format, true, stream))
        return error;
    // The sink takes over the stream and the device the sink, so destroying the device closes the
    // stream. The caller's device pointer is not touched on the failure paths above.
    device = std::make_unique<CStreamOutput>(queue_, handler, format, std::make_unique<PortAudioSink>(stream, format));
    return AudioOk;
}

int CPortAudioService::OpenInput(uint32_t id, const WaveFormat& format, AudioDeviceHandler& handler,
    std::unique_ptr<AudioInput>& device)
{
    if (!ready_)
        return AudioErrNoDriver;
    const int index = DeviceIndex(id, false);
    if (index < 0)
        return AudioErrBadDeviceId;
    PaStream* stream = nullptr;
    if (const int error = OpenStream(index, format, false, stream))
        return error;
    device = std::make_unique<CStreamInput>(queue_, handler, format, std::make_unique<PortAudioSource>(stream));
    return AudioOk;
}

// Makes the same checks in the same order as OpenInput, but leaves no stream open.
int CPortAudioService::QueryInputFormat(uint32_t id, const WaveFormat& format)
{
    if (!ready_)
        return AudioErrNoDriver;
    const int index = DeviceIndex(id, false);
    if (index < 0)
        return AudioErrBadDeviceId;
    if (!IsPlayableFormat(format))
        return AudioErrBadFormat;
    const PaStreamParameters p = StreamParameters(index, format, false);
    const PaError error = Pa_IsFormatSupported(&p, nullptr, format.samplesPerSec);
    return error == paFormatIsSupported ? AudioOk : ToAudioError(error);
}

std::string CPortAudioService::ErrorText(int error)
{
    return AudioErrorText(error);
}

std::unique_ptr<AudioService> CreateAudioService(NotificationQueue& queue)
{
    // "null" runs the null service in real time and "null-fast" does not; an unset variable or
    // another value gives PortAudio. The input file is looked up for the null service alone, and
    // PortAudio is then never initialized here.
    const char* choice = std::getenv("FACETON_AUDIO");
    const std::string name = choice ? choice : "";
    if (name == "null" || name == "null-fast") {
        NullAudioOptions options;
        options.realTime = name == "null";
        if (const char* input = std::getenv("FACETON_AUDIO_IN"))
            options.inputFile = input;
        return std::make_unique<CNullAudioService>(queue, options);
    }
    return std::make_unique<CPortAudioService>(queue);
}

} // namespace faceton
