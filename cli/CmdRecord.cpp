/*
 * Records from the input device into a wave file for a given time, either into a new file or
 * appended to an existing one. The options become RecordChoices, from which the engine builds the
 * format; that format then turns the seconds into a byte limit. The limit is handed to the engine
 * and also ends the wait loop, which an interrupt or the engine closing can end earlier. Once
 * recording has started, each way out stops the engine and sets the transport back to Stopped.
 */
#include "cli/CmdRecord.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>

#include "cli/AudioSession.h"

namespace faceton::cli {

namespace {

struct RecordOptions {
    std::string file;
    // Negative means that --seconds was not given; the parser accepts nothing but positive values,
    // so the two cannot be confused.
    double seconds = -1;
    RecordChoices choices;
    bool append = false;
    std::optional<uint32_t> device;
};

template<class Number> bool ParseNumber(const std::string& text, Number& value)
{
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && ptr == text.data() + text.size();
}

// The rate as the dialog's choice: one of its four rates, or the custom rate.
void ChooseRate(uint32_t rate, RecordChoices& choices)
{
    // The index in this table is the choice number, so the order matters: 22050 becomes choice 2,
    // while 32000 is not listed and becomes choice 4 with customRate 32000.
    static constexpr uint32_t kRates[] = {48000, 44100, 22050, 11025};
    for (int i = 0; i < 4; ++i)
        if (kRates[i] == rate) {
            choices.rateChoice = i;
            return;
        }
    choices.rateChoice = 4;
    choices.customRate = static_cast<int32_t>(rate);
}

int ParseRecordArgs(const Args& args, RecordOptions& o)
{
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        uint32_t rate = 0;
        if (const int taken = TakeDeviceOption(args, i, o.device)) {
            if (taken < 0)
                return kExitBadUsage;
        } else if (a == "--seconds" && hasValue) {
            char* end = nullptr;
            o.seconds = std::strtod(args[++i].c_str(), &end);
            // Written as !(x > 0) so that NaN is refused too; the cap of 86400 seconds, one day,
            // also stops "inf".
            if (args[i].empty() || *end != '\0' || !(o.seconds > 0) || o.seconds > 24 * 3600) {
                std::cerr << "--seconds erwartet eine Dauer über 0: " << args[i] << "\n";
                return kExitBadUsage;
            }
        } else if (a == "--rate" && hasValue) {
            // This range also guarantees that the rate fits the signed customRate field in
            // ChooseRate.
            if (!ParseNumber(args[++i], rate) || rate < 1000 || rate > 192000) {
                std::cerr << "Ungültige Abtastrate: " << args[i] << "\n";
                return kExitBadUsage;
            }
            ChooseRate(rate, o.choices);
        } else if (a == "--bits" && hasValue) {
            if (!ParseNumber(args[++i], o.choices.bits) || (o.choices.bits != 8 && o.choices.bits != 16)) {
                std::cerr << "--bits erwartet 8 oder 16: " << args[i] << "\n";
                return kExitBadUsage;
            }
        } else if (a == "--mono") {
            o.choices.channelsChoice = 1;
        } else if (a == "--append") {
            o.append = true;
        } else if (a.starts_with("-")) {
            std::cerr << "Unbekannte oder unvollständige Option: " << a << "\n";
            return kExitBadUsage;
        } else {
            positional.push_back(a);
        }
    }
    // Here the negative start value of seconds makes --seconds mandatory.
    if (positional.size() != 1 || o.seconds < 0) {
        std::cerr << "Aufruf: faceton-cli " << kRecordUsage << "\n";
        return kExitBadUsage;
    }
    o.file = positional[0];
    return 0;
}

} // namespace

int CmdRecord(Services& services, const Args& args)
{
    RecordOptions o;
    if (const int code = ParseRecordArgs(args, o))
        return code;
    AudioSession session(services);
    if (o.device)
        session.services.app.devIn = static_cast<int32_t>(*o.device);
    RecordEngine& recorder = session.recorder;
    bool stopped = false;
    session.OnInterrupt([&] { stopped = true; });
    CatchInterrupt();

    if (!recorder.CheckInputDevice())
        return kExitDeviceFailed;
    WaveFormat format;
    int32_t fullScale = kStartFullScale;
    if (recorder.BuildRecordFormat(o.choices, format, true, fullScale) != 0)
        return kExitDeviceFailed;
    std::error_code ec;
    // Without --append the file is created anew; with it, a file that does not exist yet is still
    // created. The error code overload keeps exists from throwing.
    const bool create = !o.append || !std::filesystem::exists(o.file, ec);
    if (recorder.StartRecording(o.file, format, create) != 0)
        return kExitDeviceFailed;
    session.transport = TransportState::Recording;
    // For example, 2.5 s at 44100 Hz is 110250 frames, which at 2 bytes per frame adds 220500
    // bytes to the limit.
    const uint64_t frames = static_cast<uint64_t>(std::llround(o.seconds * format.samplesPerSec));
    // Counted from the position right after the start, so the duration is added to whatever
    // position the engine begins at. The 64-bit sum cannot wrap before it is compared with the
    // largest data size, which makes the later narrowing to 32 bits lossless.
    const uint64_t limit = recorder.RecordPosition() + frames * format.blockAlign;
    if (limit > kMaxWaveDataBytes) {
        recorder.StopRecording();
        session.transport = TransportState::Stopped;
        std::cerr << "Die Aufnahme würde die größte mögliche Wavedatei überschreiten\n";
        return kExitBadUsage;
    }
    recorder.SetDataLimit(static_cast<uint32_t>(limit));
    while (recorder.IsOpen() && recorder.RecordPosition() < limit && !stopped)
        session.WaitAndDispatch();
    // Asked before and after StopRecording, so that a failure that ended the loop and one that
    // shows up while stopping both give the write error code.
    const bool failed = recorder.TakeEndedByFailure();
    recorder.StopRecording();
    session.transport = TransportState::Stopped;
    if (failed || recorder.TakeEndedByFailure())
        return kExitWriteFailed;
    std::cerr << "Aufgenommen: " << (recorder.RecordPosition() / format.blockAlign) << " Frames\n";
    return stopped ? kExitNotDone : 0;
}

} // namespace faceton::cli
