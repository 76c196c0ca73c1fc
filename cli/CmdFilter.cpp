/*
 * Runs one filter over a range of a wave file and writes a new file, lists marker positions or
 * plays a preview. ParseArgs fills FilterOptions and settles the source range, ResolveParams and
 * ChooseChannelMode turn presets and options into parameters, and TakeNoise loads or captures a
 * noise profile once those parameters are known. RunFilter then works through two adapters,
 * CliDocument for paths and selection and CliRequester for what the filter object must be handed.
 * The preparing steps return 0 or an exit code, and the first nonzero code ends the call before
 * the run starts.
 */
#include "cli/CmdFilter.h"

#include <charconv>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>

#include "cli/AudioSession.h"
#include "cli/CliRange.h"
#include "cli/ExitCodes.h"
#include "cli/ProgressLine.h"
#include "core/filters/CreateFilter.h"
#include "core/filters/FilterRun.h"
#include "core/filters/RunDocument.h"
#include "core/filters/effects/CFileConversionFilter.h"
#include "core/filters/eq/CGraphicEqFilter.h"
#include "core/filters/restore/CContinuousNoiseFilter.h"
#include "core/filters/restore/CDeclickFilter.h"
#include "core/filters/restore/CDehumFilter.h"
#include "core/filters/restore/CDenoiseFilter.h"
#include "core/filters/restore/CHarmonicRejectFilter.h"
#include "core/filters/restore/NoiseProfile.h"
#include "core/platform/IniDocument.h"
#include "core/platform/WorkProgress.h"
#include "core/wave/CWaveFile.h"
#include "core/wave/EditJournal.h"
#include "core/wave/FileNames.h"

namespace faceton::cli {

namespace {

// Type ids compared with the chosen filter's typeId wherever an option or a parameter belongs to
// certain filters only.
constexpr int32_t kConversionType = CFileConversionFilter::kTypeId;
constexpr int32_t kContinuousType = CContinuousNoiseFilter::kTypeId;
constexpr int32_t kDenoiseType = CDenoiseFilter::kTypeId;
constexpr int32_t kHarmonicType = CHarmonicRejectFilter::kTypeId;
constexpr int32_t kDeclickType = CDeclickFilter::kTypeId;
constexpr int32_t kDehumType = CDehumFilter::kTypeId;
constexpr int32_t kEqualizerType = CGraphicEqFilter::kTypeId;

// Filled by ParseArgs and then only read. CliDocument and CliRequester keep references to it, so
// it has to outlive the run.
struct FilterOptions {
    const FilterType* type = nullptr;
    std::string source;
    std::string destination;
    std::vector<std::string> sets; // "P1=v" or "name=v", in the order given
    std::optional<std::string> preset;
    std::optional<RealParams> gains;
    // Byte offsets in the source's data. An end of 0 means up to the end of the data until
    // ResolveSourceRange replaces it with the real offset.
    uint32_t start = 0;
    uint32_t end = 0;
    // Also tells whether a range was given at all: only then is one that does not fit refused.
    std::optional<std::string> rangeText; // --range as given
    std::optional<std::pair<uint32_t, uint32_t>> noise; // range to capture the noise profile from
    std::optional<std::string> profile; // --profile: a noise profile saved under this name
    std::optional<int32_t> mode; // --mode: the conversion kind
    bool sync = false;
    bool bypass = false;
    bool keepResidue = false;
    bool json = false;
    PreviewOptions preview;
};

// Accepts the text only if all of it is one number that fits the type: "12" passes, while "12x",
// "+12", " 12" and an empty text do not.
template<class Number> bool ParseNumber(std::string_view text, Number& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return !text.empty() && ec == std::errc() && ptr == end;
}

// An empty item between two commas is kept, but a comma at the very end adds none: "1,,2," gives
// "1", "" and "2". An empty text gives an empty list.
std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> items;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        items.push_back(item);
    return items;
}

// The count must match the size of RealParams exactly. On failure gains may already hold the first
// few values, so callers must not use it then.
bool ParseGains(const std::string& text, RealParams& gains)
{
    const auto items = SplitList(text);
    if (items.size() != gains.size())
        return false;
    for (size_t i = 0; i < gains.size(); ++i) {
        char* end = nullptr;
        gains[i] = std::strtod(items[i].c_str(), &end);
        // The test for an empty item is needed because strtod reads nothing from it and leaves end
        // on the terminator, which looks like a complete number.
        if (items[i].empty() || *end != '\0')
            return false;
    }
    return true;
}

void PrintFilterHelp()
{
    std::cout << "Aufruf: faceton-cli " << kFilterUsage
              << "\n\n"
                 "  -o ZIEL           Zieldatei (Vorgabe: QUELLE mit angehängter Nummer, z.B. song1.wav)\n"
                 "  --set P1=v,...    Parameter nach Nummer (P1 ... P11) oder Namen\n"
                 "  --preset NAME     Preset aus der Presetdatei (danach gilt --set); continuous liest\n"
                 "                    daraus auch das Rauschprofil\n"
                 "  --range S:E       Bytes des data-Chunks der Quelle; E = 0 bis zum Ende (Vorgabe 0:0)\n"
                 "  --noise S:E       continuous, denoise: nimmt das Rauschprofil zuerst aus diesen Bytes\n"
                 "                    der Quelle\n"
                 "  --profile NAME    continuous, denoise: das mit noise-profile gespeicherte Rauschprofil\n"
                 "  --sync            schreibt den Bereich an dieselbe Position des Ziels\n"
                 "  --bypass          Filter überbrücken\n"
                 "  --keep-residue    schreibt den entfernten Anteil (nur continuous, denoise, harmonic,\n"
                 "                    declick, dehum)\n"
                 "  --mode N          Konvertierungsart (nur convert, wie kind=N), Vorgabe nach der Quelle\n"
                 "  --gains g1,...    elf reelle Verstärkungen (nur eq)\n"
                 "  --json            Ergebnis als JSON-Objekt\n\n"
                 "Exit-Code: 0 gelaufen, 1 abgelehnt (Frage mit Nein beantwortet, nichts geschrieben;\n"
                 "--json: \"declined\": true), 2 fehlerhafter Aufruf, sonst das Ergebnis des Filterlaufs.\n\n"
                 "Filter und Parameter "
                 "(Name, Nummer, Vorgabe, Bereich):\n";
    // Built from the filter table, so the help follows it. Types without a command-line name are
    // left out, and those that lack a parameter table or a create function are listed as not
    // available, the same condition on which CmdFilter refuses to run them.
    for (const auto& type : FilterTypes()) {
        if (!type.cliName)
            continue;
        std::cout << "  " << type.cliName;
        if (!type.params || !type.create) {
            std::cout << "  (not available)\n";
            continue;
        }
        std::cout << "\n";
        for (const auto& p : type.params())
            std::cout << "      " << p.name << " (P" << p.index + 1 << ") = " << p.defaultValue << "  ["
                      << p.minValue << " .. " << p.maxValue << "]\n";
    }
}

// Makes the run's range explicit, checked against the source's data; without --range it is the
// whole data. A source that cannot be read is left to the run, which reports it. Returns 0 or an
// exit code.
int ResolveSourceRange(FilterOptions& o, Prompter& prompter)
{
    // A source whose last edit a crash stopped is settled before its length is taken.
    if (!RecoverInterruptedEdit(o.source, prompter))
        return RunErrSource;
    DataExtent extent;
    // Returning 0 here keeps start and end as typed, with an end of 0 still unresolved.
    if (!ExtentOf(o.source, extent))
        return 0;
    ByteRange range {o.start, o.end};
    const std::string problem = ResolveRange(range, extent);
    // Only a typed range is refused. If the default 0:0 does not resolve, the run gets the end of
    // the data as its end instead of an error.
    if (!problem.empty() && o.rangeText)
        return RefuseRange(*o.rangeText, problem);
    o.start = range.start;
    o.end = problem.empty() ? range.end : extent.dataBytes;
    return 0;
}

// Returns 0 or an exit code.
int ParseArgs(const Args& args, FilterOptions& o, Prompter& prompter)
{
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that is the last word has no value, fails its own branch and falls through to
        // the message about unknown or incomplete options.
        const bool hasValue = i + 1 < args.size();
        // Moves i on to the value, which is why the messages below can quote args[i] after the
        // call. It may be called once per option only, and it takes the next word whatever it is,
        // even one that starts with a dash.
        auto value = [&]() -> const std::string& { return args[++i]; };
        if (a == "-o" && hasValue)
            o.destination = value();
        else if (a == "--set" && hasValue)
            for (auto& item : SplitList(value()))
                o.sets.push_back(item);
        else if (a == "--preset" && hasValue)
            o.preset = value();
        else if (a == "--range" && hasValue) {
            if (!ParseRange(value(), o.start, o.end)) {
                std::cerr << "Ungültiger Bereich: " << args[i] << "\n";
                return kExitBadUsage;
            }
            o.rangeText = args[i];
        } else if (a == "--noise" && hasValue) {
            uint32_t start = 0, end = 0;
            // An end of 0 is let through and passed on as it is: 500:0 is accepted here, 500:500
            // and 500:400 are not. Whether the bytes lie in the source is found out at the
            // capture.
            if (!ParseRange(value(), start, end) || (end != 0 && end <= start)) {
                std::cerr << "Ungültiger Rauschbereich: " << args[i] << "\n";
                return kExitBadUsage;
            }
            o.noise = std::make_pair(start, end);
        } else if (a == "--profile" && hasValue)
            o.profile = value();
        else if (a == "--mode" && hasValue) {
            int32_t mode = 0;
            // Any whole number is taken here; ChooseChannelMode checks later that it is a
            // conversion kind.
            if (!ParseNumber(std::string_view(value()), mode)) {
                std::cerr << "Ungültiger Kanalmodus: " << args[i] << "\n";
                return kExitBadUsage;
            }
            o.mode = mode;
        } else if (a == "--gains" && hasValue) {
            RealParams gains {};
            if (!ParseGains(value(), gains)) {
                std::cerr << "--gains erwartet elf Zahlen: " << args[i] << "\n";
                return kExitBadUsage;
            }
            o.gains = gains;
        } else if (a == "--sync")
            o.sync = true;
        else if (a == "--bypass")
            o.bypass = true;
        else if (a == "--keep-residue")
            o.keepResidue = true;
        else if (a == "--json")
            o.json = true;
        else if (const int taken = TakePreviewOption(args, i, o.preview)) {
            if (taken < 0)
                return kExitBadUsage;
        }
        else if (a.starts_with("-")) {
            // A file name that starts with a dash ends up here too, so such a source has to be
            // written with a path in front, as in ./-take.wav.
            std::cerr << "Unbekannte oder unvollständige Option: " << a << "\n";
            return kExitBadUsage;
        } else
            positional.push_back(a);
    }
    if (positional.size() != 2) {
        std::cerr << "Aufruf: faceton-cli " << kFilterUsage << "\n";
        return kExitBadUsage;
    }
    o.type = FindFilterType(positional[0]);
    if (!o.type) {
        std::cerr << "Unbekannter Filter: " << positional[0] << "\n";
        return kExitBadUsage;
    }
    o.source = positional[1];
    // Options a filter cannot take would be ignored or, for --mode, write a destination whose
    // header does not fit its samples: refused before anything is read.
    if (o.mode && o.type->typeId != kConversionType) {
        std::cerr << "--mode gilt nur für convert (die Konvertierungsart)\n";
        return kExitBadUsage;
    }
    if (o.keepResidue && o.type->typeId != kContinuousType && o.type->typeId != kDenoiseType
        && o.type->typeId != kHarmonicType && o.type->typeId != kDeclickType
        && o.type->typeId != kDehumType) {
        std::cerr << "--keep-residue gilt nur für continuous, denoise, harmonic, declick und dehum\n";
        return kExitBadUsage;
    }
    if (o.gains && o.type->typeId != kEqualizerType) {
        std::cerr << "--gains gilt nur für eq\n";
        return kExitBadUsage;
    }
    const bool takesProfile = TakesNoiseProfile(*o.type);
    // The continuous noise filter's own presets carry its profile.
    const bool presetHoldsProfile = o.type->typeId == kContinuousType && o.preset;
    // One source of a profile is enough. For continuous a preset counts as one, so "continuous
    // --preset X" passes, while "denoise --preset X" still needs --noise or --profile.
    if (takesProfile && !presetHoldsProfile && !o.noise && !o.profile) {
        std::cerr << o.type->cliName << " braucht ein Rauschprofil: --noise START:ENDE oder --profile NAME "
                  << "(gespeichert mit noise-profile)"
                  << (o.type->typeId == kContinuousType ? " oder --preset NAME" : "") << "\n";
        return kExitBadUsage;
    }
    if ((o.noise || o.profile) && !takesProfile) {
        std::cerr << "--noise und --profile gelten nur für Filter mit Rauschprofil (continuous, denoise)\n";
        return kExitBadUsage;
    }
    // Comes last because it may have to settle an interrupted edit of the source, which a call
    // with wrong options should not set off.
    return ResolveSourceRange(o, prompter);
}

const FilterParamRow* FindParam(const FilterParamTable& table, const std::string& key)
{
    // Numbers on the command line count from 1 and table indexes from 0, so P3 looks for index 2.
    // A key that does not start with P leaves -1 and is matched by name, where upper and lower
    // case are equal.
    int index = -1;
    if ((key.starts_with("P") || key.starts_with("p")) && ParseNumber(std::string_view(key).substr(1), index))
        --index;
    for (const auto& entry : table)
        if (entry.index == index || EqualNoCase(key, entry.name))
            return &entry;
    return nullptr;
}

// Defaults, then the preset, then --set. Returns 0 or an exit code.
int ResolveParams(Services& services, const FilterOptions& o, FilterParams& params)
{
    // The order of the three stages decides who wins: each one overwrites what the earlier ones
    // put into params. CmdFilter has made sure before this call that the type has a parameter
    // table.
    const FilterParamTable table = o.type->params();
    params = DefaultParams(*o.type);
    if (o.preset) {
        FilterParams stored {};
        if (!ReadPresetValue(services.presets, std::string(o.type->sectionBase) + "Set", *o.preset, stored)) {
            std::cerr << "Preset nicht gefunden: " << *o.preset << "\n";
            return kExitNotDone;
        }
        // Stored values lie in preset order, not in parameter order, and a row whose presetOrder
        // is outside the array has no stored value. The loop only reports values that LimitToRow
        // would change; TakePresetValues is what carries them into params.
        for (const auto& entry : table)
            if (entry.presetOrder >= 0 && entry.presetOrder < static_cast<int>(stored.size())
                && LimitToRow(entry, stored[entry.presetOrder]) != stored[entry.presetOrder])
                std::cerr << "Preset " << *o.preset << ": " << entry.name << " = "
                          << stored[entry.presetOrder] << " liegt außerhalb von " << entry.minValue << " .. "
                          << entry.maxValue << " und wird begrenzt\n";
        TakePresetValues(table, stored, params);
    }
    // Applied in the order given, so of "--set P1=3,P1=5" the 5 remains.
    for (const auto& item : o.sets) {
        const auto eq = item.find('=');
        const FilterParamRow* entry
            = eq == std::string::npos ? nullptr : FindParam(table, item.substr(0, eq));
        int32_t value = 0;
        // An item without an equals sign has no row and is refused before its value is looked at.
        if (!entry || !ParseNumber(std::string_view(item).substr(eq + 1), value)) {
            std::cerr << "Unbekannter oder ungültiger Parameter: " << item << "\n";
            return kExitBadUsage;
        }
        // Stricter than for a preset: a typed value outside the row's limits ends the call, where
        // a stored one only causes a warning.
        if (value < entry->minValue || value > entry->maxValue) {
            std::cerr << entry->name << " liegt außerhalb von " << entry->minValue << " .. "
                      << entry->maxValue << ": " << value << "\n";
            return kExitBadUsage;
        }
        // Goes by the row's own index, since the place of a row in the table need not be that of
        // its parameter.
        params[entry->index] = value;
    }
    // The harmonic reject filter reads its keep-residue choice from its parameters.
    if (o.keepResidue && o.type->typeId == kHarmonicType)
        params[kHarmonicRejectResidue] = 1;
    return 0;
}

// The run's channel mode: for a conversion its kind, from --mode or the kind parameter when
// either was given (they must agree), else chosen from the source (-1). Returns 0 or an exit code.
int ChooseChannelMode(const FilterOptions& o, FilterParams& params, int32_t& channelMode)
{
    // Stays -1 for every filter that is not a conversion, and for a conversion whose kind nobody
    // named.
    channelMode = -1;
    if (o.type->typeId != kConversionType)
        return 0;
    const FilterParamRow* kind = FindParam(o.type->params(), "kind");
    // Any preset counts as naming the kind, whatever it holds. A --set item counts if its key
    // leads to the kind's row, whether written as a number or as a name.
    bool kindGiven = o.preset.has_value();
    for (const auto& item : o.sets)
        kindGiven = kindGiven || FindParam(o.type->params(), item.substr(0, item.find('='))) == kind;
    // Needs the params that ResolveParams has filled and must run before --mode is written into
    // them. With "--set kind=2 --mode 3" it finds 2 against 3 and refuses; with --mode 3 alone
    // there is nothing to contradict.
    if (o.mode && kindGiven && params[kFileConversionKind] != *o.mode) {
        std::cerr << "--mode " << *o.mode << " widerspricht kind=" << params[kFileConversionKind] << "\n";
        return kExitBadUsage;
    }
    if (o.mode)
        params[kFileConversionKind] = *o.mode;
    // Leaves the default kind in params unchecked, because the returned -1 lets the source decide.
    if (!o.mode && !kindGiven)
        return 0;
    // Checked for both ways of giving the kind, as --mode has passed no limit so far.
    if (!CFileConversionFilter::IsKind(params[kFileConversionKind])) {
        std::cerr << "Ungültige Konvertierungsart: " << params[kFileConversionKind] << "\n";
        return kExitBadUsage;
    }
    channelMode = params[kFileConversionKind];
    return 0;
}

// The document of a command-line run: a source file, a selection and a destination file.
class CliDocument : public RunDocument {
public:
    // If the source's header cannot be read, the channel count stays 0 and the constructor reports
    // nothing.
    CliDocument(const FilterOptions& o, std::string destination)
        : o_(o)
        , destination_(std::move(destination))
    {
        WaveInfo info;
        if (CWaveFile::GetWaveInfo(o.source, info, nullptr) == WaveOk)
            channels_ = info.channels;
    }

    std::string SourcePath() const override { return o_.source; }
    uint32_t SelectionStart() const override { return o_.start; }
    uint32_t SelectionEnd() const override { return o_.end; }
    int SourceChannels() const override { return channels_; }
    std::string DestinationPath() const override { return destination_; }
    // Changes the document's copy only. CmdFilter prints the name it chose itself, not this one.
    void SetDestinationPath(const std::string& path) override { destination_ = path; }
    // The destination counts as a real file throughout, and the setter below drops what it is
    // told. The other empty overrides concern windows, panels and timers, which a command-line run
    // does not have.
    bool DestinationIsTemp() const override { return false; }
    void SetDestinationIsTemp(bool) override { }
    bool SyncMode() const override { return o_.sync; }
    void SetModified(bool) override { }
    void ActivateDestinationPanel() override { }
    void StartPlayCursorTimer() override { }
    // The envelope is rebuilt when a window opens the destination, which is newer than its peak file.
    void RebuildPeakFile(uint32_t, uint32_t) override { }
    void UpdateAllViews() override { }

private:
    const FilterOptions& o_;
    std::string destination_;
    int channels_ = 0;
};

// Hands the filter object what its dialog would: the preset with what only the object stores
// (the noise profile) before Prepare, and the equalizer's real-valued gains once it runs, after
// SetParams has set them from the slider positions. The run's pump passes through here.
class CliRequester : public FilterRequester, public MessagePump {
public:
    CliRequester(const FilterOptions& o, MessagePump& inner, const NoiseProfile* noise)
        : o_(o)
        , inner_(inner)
        , noise_(noise)
    {
    }

    // May be called with null, which only clears the pointer. A preset that fails to load
    // completely gives a warning and the run goes on.
    void SetFilter(CAudioFilter* filter) override
    {
        filter_ = filter;
        if (filter && o_.preset && filter->LoadPreset(*o_.preset) != 0)
            std::cerr << "Preset " << *o_.preset << " konnte nicht vollständig geladen werden\n";
        // A profile captured or named for this call wins over one from the preset.
        if (filter && noise_)
            ApplyNoiseProfile(*noise_, *filter);
    }
    void DispatchPending() override
    {
        // The first dispatch that finds a filter hands over the gains, and the flag keeps later
        // dispatches from setting them again. Without a filter nothing is marked as done, so an
        // early dispatch does not lose them.
        if (filter_ && o_.gains && !gainsGiven_) {
            filter_->SetRealParams(*o_.gains);
            gainsGiven_ = true;
        }
        inner_.DispatchPending();
    }
    void BeginWaitCursor() override { inner_.BeginWaitCursor(); }
    void EndWaitCursor() override { inner_.EndWaitCursor(); }
    void ShowStatusText(const std::string& text) override { inner_.ShowStatusText(text); }

private:
    const FilterOptions& o_;
    MessagePump& inner_;
    // Null when neither --noise nor --profile was given; otherwise it points to CmdFilter's own
    // profile, which must live as long as this object.
    const NoiseProfile* noise_;
    CAudioFilter* filter_ = nullptr;
    bool gainsGiven_ = false;
};

// Keeps positions in the order the run reports them; CmdFilter prints them one per line or as a
// JSON array.
class CollectedMarkers : public MarkerSink {
public:
    void AddMarker(uint32_t position) override { positions.push_back(position); }
    std::vector<uint32_t> positions;
};

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        // Without the cast a byte from 0x80 up would be negative where char is signed and be taken
        // for a control character. As it is, such bytes pass through unchanged, so UTF-8 text
        // stays whole.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else
            out += c;
    }
    return out + "\"";
}

// 0 stands for an empty path as well as for a file whose header cannot be read, so the JSON fields
// have a number in either case.
uint32_t DataBytesOf(const std::string& path)
{
    WaveInfo info;
    return !path.empty() && CWaveFile::GetWaveInfo(path, info, nullptr) == WaveOk ? info.dataBytes : 0;
}

// Called after the run, since both data sizes are read from the files at this point. It prints an
// object for failed and declined runs too.
void PrintJson(const FilterOptions& o, const std::string& destination, int result, bool declined,
    const RunState& state, const CollectedMarkers& markers)
{
    std::cout << "{\"result\": " << result << ", \"declined\": " << (declined ? "true" : "false")
              << ", \"type\": " << o.type->typeId << ", \"filter\": " << JsonString(o.type->cliName)
              << ", \"source\": " << JsonString(o.source) << ", \"destination\": " << JsonString(destination)
              << ", \"clip\": " << (state.flags.clip ? "true" : "false")
              << ", \"clicks\": " << state.status.clicks
              << ", \"source_data_bytes\": " << DataBytesOf(o.source)
              << ", \"dest_data_bytes\": " << DataBytesOf(destination);
    // The key appears for this filter even when nothing was found, then with an empty array.
    if (o.type->typeId == kMarkSilenceType) {
        std::cout << ", \"markers\": [";
        for (size_t i = 0; i < markers.positions.size(); ++i)
            std::cout << (i ? ", " : "") << markers.positions[i];
        std::cout << "]";
    }
    std::cout << "}\n";
}

// The noise profile of --profile, or the one --noise captures with the size the parameters
// choose. Returns 0 or an exit code.
int TakeNoise(Services& services, const FilterOptions& o, const FilterParams& params, NoiseProfile& profile)
{
    // A named profile wins if --noise was given as well; the capture is then skipped.
    if (o.profile) {
        if (ReadNoiseProfilePreset(services.presets, *o.profile, profile))
            return 0;
        std::cerr << "Rauschprofil nicht gefunden oder nicht lesbar: " << *o.profile << "\n";
        return kExitNotDone;
    }
    int waveError = WaveOk;
    // Relies on the caller, which comes here only if one of the two options was given: without
    // --profile, --noise must be set.
    const auto [start, end] = *o.noise;
    // The number of bands follows from the parameters, so these have to be final, with preset and
    // --set applied, before the capture.
    switch (CaptureNoiseProfile(
        o.source, start, end, NoiseProfileBands(o.type->typeId, params), profile, &waveError)) {
    case NoiseCaptureStatus::Ok:
        return 0;
    case NoiseCaptureStatus::CannotOpen:
        CWaveFile::ReportFileError(waveError, services.prompter);
        return RunErrSource;
    case NoiseCaptureStatus::NoMemory:
        return RunErrNoFilter;
    case NoiseCaptureStatus::BadFftSize:
    case NoiseCaptureStatus::BadRange:
        break;
    }
    std::cerr << "Der Rauschbereich liegt nicht in den Daten der Quelle\n";
    return kExitBadUsage;
}

} // namespace

int CmdFilter(Services& services, const Args& args)
{
    if (AsksForHelp(args)) {
        PrintFilterHelp();
        return 0;
    }
    FilterOptions o;
    if (const int code = ParseArgs(args, o, services.prompter))
        return code;
    // Stands before ResolveParams, which calls the type's params function without testing it.
    if (!o.type->params || !o.type->create) {
        std::cerr << "filter " << o.type->cliName << ": not available\n";
        return RunErrNoFilter;
    }
    FilterParams params {};
    if (const int code = ResolveParams(services, o, params))
        return code;
    int32_t channelMode = -1;
    if (const int code = ChooseChannelMode(o, params, channelMode))
        return code;

    // A preview and a filter that has no destination leave the name empty. No file name is
    // searched for then, and DataBytesOf reports 0 for it.
    const bool writesFile = !o.preview.on && !IsNoDestinationType(o.type->typeId);
    std::string destination;
    if (writesFile) {
        // Without -o a free numbered name next to the source is taken; an empty answer means that
        // none was found.
        destination = o.destination.empty() ? MakeNumberedName(o.source, 1) : o.destination;
        if (destination.empty()) {
            std::cerr << "Kein freier Dateiname für das Ziel neben " << o.source << "\n";
            return kExitNotDone;
        }
    }

    NoiseProfile noise;
    const bool noiseGiven = o.noise || o.profile;
    if (noiseGiven)
        if (const int code = TakeNoise(services, o, params, noise))
            return code;

    // Null means a run without the sound card. The references below then refer to the local state
    // and transport instead of those of the session, so the rest of the function need not tell the
    // two cases apart.
    const std::unique_ptr<AudioSession> audio = StartPreviewSession(services, o.preview);
    Services& base = audio ? audio->services : services;
    RunState ownState;
    RunState& state = audio ? audio->run : ownState;
    state.bypass = o.bypass;
    state.keepResidue = o.keepResidue;
    TransportState ownTransport = TransportState::Stopped;
    TransportState& transport = audio ? audio->transport : ownTransport;
    CollectedMarkers markers;
    CliRequester requester(o, base.pump, noiseGiven ? &noise : nullptr);
    // The same services as in base except for the pump: the requester takes its place, so that
    // every dispatch of the run passes through DispatchPending above.
    Services runServices {base.prompter, requester, base.clock, base.settings, base.presets, base.app};
    RunContext ctx {runServices, state, transport, audio ? &audio->player : nullptr, &markers, {}};
    CliDocument document(o, destination);

    const ProgressSourceScope progress(services.pump, [&state] {
        // With a range of 1000 to 5000 and the cursor at 3000 this reports 2000 of 4000. A cursor
        // before the start counts as 0, and std::min keeps the unsigned total from wrapping if the
        // end lies before the start.
        const uint32_t done
            = state.cursor.position > state.rangeStart ? state.cursor.position - state.rangeStart : 0;
        return std::pair<uint64_t, uint64_t>(
            done, state.rangeEnd - std::min(state.rangeStart, state.rangeEnd));
    });
    // The share shown is the filter's alone: the envelope made after the run does not start it over.
    const WorkProgress filterOnly(WorkProgress::Listener {});
    // RunFilter answers 1 for a run that took place and 0 when none began (the reason has been
    // shown); no other run can be in progress here.
    const int ran = RunFilter(ctx, &document, o.type->typeId, &requester, o.preview.on, channelMode, params);
    // Translates the two plain answers into run codes and keeps any other value, such as
    // RunDeclined, as it is.
    int result = ran == 1 ? RunEnded : ran == 0 ? RunNotStarted : ran;
    const bool declined = result == RunDeclined;
    // Taken from the run's own result first; a device failure or an interrupted preview then
    // replaces both result and exitCode, so the JSON and the process report the same cause. The
    // device failure is tested first and wins if both apply.
    int exitCode = ExitForRun(result);
    // A preview that could not reach the sound card did not run (its code is the audio
    // commands' one, which a preview, asking no question, cannot confuse with a declined run).
    if (audio && audio->player.Failed())
        result = exitCode = kExitDeviceFailed;
    else if (audio && Interrupted())
        result = exitCode = kExitNotDone;
    // JSON is printed whatever the result. The plain form puts only results on standard output,
    // the written file's name or the marker positions, and only after a run that ended normally,
    // so a script can read them directly.
    if (o.json)
        PrintJson(o, destination, result, declined, state, markers);
    else if (result == RunEnded && writesFile)
        std::cout << destination << "\n";
    else if (result == RunEnded)
        for (const uint32_t position : markers.positions)
            std::cout << position << "\n";
    // A question answered No wrote nothing: no result, yet no failure either.
    if (declined && !o.json)
        std::cerr << "Nichts geschrieben: " << destination << " bleibt unverändert.\n";
    return exitCode;
}

} // namespace faceton::cli
