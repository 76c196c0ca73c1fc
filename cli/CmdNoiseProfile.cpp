/*
 * Measures a noise sample with CaptureNoiseProfile, prints the resulting curve and stores it with
 * the filter parameters as a preset. NoiseProfileOptions carries the parsed call, and the
 * NoiseProfile is filled by the capture, optionally shifted, and then applied to a
 * CContinuousNoiseFilter that does the saving. An existing preset is overwritten only after a Yes,
 * and success is reported only once the stored data can be read back.
 */
#include "cli/CmdNoiseProfile.h"
#include "cli/ExitCodes.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>

#include "core/filters/CreateFilter.h"
#include "core/filters/restore/CContinuousNoiseFilter.h"
#include "core/filters/restore/NoiseCurveEdit.h"
#include "core/filters/restore/NoiseProfile.h"
#include "core/wave/CWaveFile.h"

namespace faceton::cli {

namespace {

constexpr size_t kMaxPresetName = 64;
constexpr const char* kPresetExists = "Das Preset  %1 existiert bereits, soll dieses überschrieben werden? ";
constexpr const char* kSettingExistsCaption = "Setting Exists";

struct NoiseProfileOptions {
    std::string source;
    std::string name;
    uint32_t start = 0;
    uint32_t end = 0; // 0: to the end of the data
    int bands = 2048;
    int shift = 0; // steps of the dialog's shift control: > 0 up, < 0 down
    FilterParams params {};
};

// Accepts a decimal number only if it fills the whole text, so "12ms" and out-of-range numbers
// fail. After a failure value may still have been changed: "12ms" leaves 12 in it, so callers must
// go by the result.
bool ParseInt(std::string_view text, int32_t& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return !text.empty() && ec == std::errc() && ptr == end;
}

int UsageError(const std::string& text)
{
    std::cerr << text << "\nAufruf: faceton-cli " << kNoiseProfileUsage << "\n";
    return kExitBadUsage;
}

// Sets the parameter named by option ("--attack" ...) from text, within its range.
std::optional<std::string> SetNamedParam(
    const std::string& option, const std::string& text, FilterParams& params)
{
    // Option names come from the filter's own parameter table, so a parameter added there can be
    // set here without further code. Returns nothing on success, else the error text.
    for (const auto& param : CContinuousNoiseFilter::Params()) {
        if (option != std::string("--") + param.name)
            continue;
        int32_t value = 0;
        if (!ParseInt(text, value) || value < param.minValue || value > param.maxValue)
            return "Ungültiger Wert für " + option + ": " + text + " (erlaubt "
                + std::to_string(param.minValue) + " bis " + std::to_string(param.maxValue) + ")";
        params[param.index] = value;
        return std::nullopt;
    }
    return "Unbekannte Option: " + option;
}

std::optional<std::string> ParseOptions(const Args& args, NoiseProfileOptions& o)
{
    // Defaults go in first, so that parameters not named in the call keep them.
    o.params = DefaultParams(CContinuousNoiseFilter::Params());
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.rfind("--", 0) != 0) {
            if (!o.source.empty())
                return "Mehr als eine Quelldatei angegeben: " + arg;
            o.source = arg;
            continue;
        }
        // Each option takes one value, so one check serves them all. The next word is taken
        // whatever it looks like, which lets "--shift -3" through.
        if (i + 1 >= args.size())
            return "Wert fehlt nach " + arg;
        const std::string& value = args[++i];
        if (arg == "--save") {
            o.name = value;
        } else if (arg == "--range") {
            if (!ParseRange(value, o.start, o.end))
                return "Ungültiger Bereich: " + value;
        } else if (arg == "--fft") {
            int32_t bands = 0;
            // A negative index marks a size the filter has no entry for. The number is parsed into
            // a local, so o.bands only receives an accepted size.
            if (!ParseInt(value, bands) || NoiseIndexForBands(bands) < 0)
                return "Ungültige FFT-Größe: " + value + " (256, 512, 1024, 2048, 4096 oder 8192)";
            o.bands = bands;
        } else if (arg == "--shift") {
            if (!ParseInt(value, o.shift))
                return "Ungültige Verschiebung: " + value;
        } else if (auto error = SetNamedParam(arg, value, o.params)) {
            return error;
        }
    }
    if (o.source.empty())
        return std::string("Keine Quelldatei angegeben.");
    if (o.name.empty() || o.name.size() > kMaxPresetName)
        return std::string("--save braucht einen Presetnamen mit 1 bis 64 Zeichen.");
    // Written after the loop, so the slot agrees with o.bands, the size the profile is measured
    // with, whatever the options left in it.
    o.params[kContinuousNoiseFftIndex] = NoiseIndexForBands(o.bands);
    return std::nullopt;
}

// The level the dialog shows for an amplitude: 0 dB at 2^21.
double Level(double amplitude)
{
    // Half of 2^21, 1048576, gives about -6.0 dB. The lower branch also keeps zero away from
    // log10.
    return amplitude > 1.0 ? 20.0 * std::log10(amplitude / 2097152.0) : -100.0;
}

void PrintCurve(const NoiseProfile& profile)
{
    std::printf(
        "Rauschprofil: %d Bänder, %d Kanäle, %d Frames\n", profile.bands, profile.channels, profile.frames);
    for (int p = 0; p < kCurvePoints; ++p) {
        const auto& point = profile.curve[p];
        // The bands span zero to half the sample rate: at 44100 Hz with 2048 bands, bin 1024 lies
        // at 1024 * 22050 / 2048 = 11025 Hz. The 0.5 makes the calculation floating point, so
        // nothing is truncated.
        const double frequency = point.bin * (profile.sampleRate * 0.5) / profile.bands;
        // The amplitudes of both sides are averaged before the conversion to dB, not their levels.
        std::printf("  Punkt %2d: Band %5d  %8.0f Hz  %7.1f dB\n", p, point.bin, frequency,
            Level((point.ampL + point.ampR) / 2.0));
    }
}

bool MayWritePreset(Services& services, const std::string& name)
{
    // "Default" is overwritten without asking, and a name with no entry has nothing to lose.
    if (name == "Default" || !services.presets.ReadString("HissfilterSet", name))
        return true;
    return services.prompter.AskYesNo(
               FormatPercent1(kPresetExists, name), kSettingExistsCaption, MsgIcon::Question, MsgAnswer::No)
        == MsgAnswer::Yes;
}

int ReportCaptureError(Services& services, NoiseCaptureStatus status, int waveError)
{
    // waveError matters only for CannotOpen. A bad range counts as a usage error because the
    // caller chose it; the cases that break out end in kExitNotDone.
    switch (status) {
    case NoiseCaptureStatus::CannotOpen:
        return CWaveFile::ReportFileError(waveError, services.prompter);
    case NoiseCaptureStatus::BadRange:
        std::cerr << "Der Bereich ist leer oder reicht über das Ende der Daten hinaus.\n";
        return kExitBadUsage;
    case NoiseCaptureStatus::NoMemory:
        std::cerr
            << "FEHLER: Konnte keinen Speicher für die internen Arrays zuordnen. Bitte schließen Sie alle "
               "anderen Programme und versuchen Sie es nochmal. \n";
        break;
    default:
        std::cerr << "Ungültige FFT-Größe.\n";
        break;
    }
    return kExitNotDone;
}

} // namespace

int CmdNoiseProfile(Services& services, const Args& args)
{
    NoiseProfileOptions o;
    if (auto error = ParseOptions(args, o))
        return UsageError(*error);
    // An end of 0 stands for the end of the data, which only the header can tell; it must be
    // filled in before the capture.
    if (o.end == 0) {
        WaveInfo info;
        if (const int code = CWaveFile::GetWaveInfo(o.source, info, &services.prompter))
            return code;
        o.end = info.dataBytes;
    }
    NoiseProfile profile;
    int waveError = WaveOk;
    const auto status = CaptureNoiseProfile(o.source, o.start, o.end, o.bands, profile, &waveError);
    if (status != NoiseCaptureStatus::Ok)
        return ReportCaptureError(services, status, waveError);
    // The thresholds are worked out from the curve, so moving the points means computing them
    // again; otherwise the profile would hold a shifted curve with the old thresholds.
    if (o.shift != 0) {
        ShiftCurve(profile.curve, o.shift);
        ComputeThresholds(profile.curve, profile.bands, profile.thresholdL, profile.thresholdR);
    }
    // Printed before the question, so the measured curve is shown even if the preset is then not
    // saved.
    PrintCurve(profile);

    if (!MayWritePreset(services, o.name)) {
        std::cerr << "Preset nicht gespeichert.\n";
        return kExitNotDone;
    }
    FilterEnvironment env;
    env.presets = &services.presets;
    CContinuousNoiseFilter filter(env);
    // Parameters and profile must both be in the filter before SavePreset is called.
    filter.SetParams(o.params);
    ApplyNoiseProfile(profile, filter);
    // Saving reports nothing of its own: read back what a later load will find.
    NoiseCurve stored;
    // The curve and the "HissfilterSet" entry are checked separately, and both must be found. The
    // entry is the one MayWritePreset looks for.
    if (!filter.SavePreset(o.name) || !ReadCurvePreset(services.presets, o.name, stored)
        || !services.presets.ReadString("HissfilterSet", o.name)) {
        std::cerr << "FEHLER: Das Preset konnte nicht in " << services.presets.File()
                  << " geschrieben werden.\n";
        return kExitNotDone;
    }
    std::printf("Preset \"%s\" gespeichert.\n", o.name.c_str());
    return 0;
}

} // namespace faceton::cli
