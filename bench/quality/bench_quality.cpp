// Restoration quality against ground truth: real speech and music from Debian packages, impaired
// with known damage, repaired by our filters and by sox's and ffmpeg's, each scored against the
// clean original and timed. Never part of the tests: it takes minutes and needs sox and ffmpeg.
//
// Usage: bench_quality [--cli PATH] [--work DIR] [--keep] [--anlmdn] [--only
// clicks|crackle|clean|hiss|hum|batch]

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/quality/Damage.h"
#include "bench/quality/QualityScore.h"
#include "bench/quality/WaveIo.h"
#include "core/filters/CreateFilter.h"

namespace fs = std::filesystem;
using namespace faceton::bench;

namespace {

constexpr double kLeadIn = 1.0; // seconds of silence before the material: the noise-only stretch
constexpr size_t kClickMargin = 8; // frames each side of an injected click that belong to its window
// Search range for a filter's delay, about 93 ms at 44.1 kHz; a longer delay cannot be found, and
// the scores would then compare misaligned signals.
constexpr long kMaxLag = 4096;
constexpr double kHumFundamental = 50.0;
// Highest multiple of the fundamental that is injected, filtered and measured: 7 gives lines from
// 50 to 350 Hz. The titles and labels that say 7 are plain text and do not follow a change here.
constexpr int kHumHighest = 7;

struct Options {
    std::string cli = FACETON_CLI_PATH;
    std::string work;
    bool keep = false;
    bool anlmdn = false;
    std::string only; // one table (clicks, crackle, clean, hiss, hum, batch) or all when empty
};

// Makes one shell word of any text. Inside single quotes only the quote itself is special, so it
// is written as close, escaped quote, reopen: it's becomes 'it'\''s'.
std::string Quote(const std::string& text)
{
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Number to table cell or command argument. Infinity is a regular result here, as SnrDb gives it
// for equal signals, so it gets its own text instead of going through the format.
std::string Fixed(double v, int decimals = 1)
{
    if (std::isinf(v))
        return v > 0 ? "inf" : "-inf";
    if (std::isnan(v))
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// A readable table: the first column left-aligned, the others right-aligned.
class Table {
public:
    // The header is kept as row 0, so Print includes it when it measures the column widths.
    explicit Table(std::vector<std::string> header) { rows_.push_back(std::move(header)); }
    void Add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
    // Works in two passes, because a column's width is known only after the last row has been
    // seen. Rows may be shorter than the header: a filter that did not run adds just label, name
    // and note.
    void Print(const std::string& title) const
    {
        std::vector<size_t> width;
        for (const auto& row : rows_)
            for (size_t i = 0; i < row.size(); ++i) {
                width.resize(std::max(width.size(), row.size()));
                width[i] = std::max(width[i], Utf8Length(row[i]));
            }
        std::cout << "\n== " << title << "\n";
        for (const auto& row : rows_) {
            std::string line;
            for (size_t i = 0; i < row.size(); ++i) {
                const std::string pad(width[i] - Utf8Length(row[i]), ' ');
                // The first two columns, usually material and filter, get their padding after the
                // text; the number columns get it before, so that the digits line up.
                line += i < 2 ? row[i] + pad : pad + row[i];
                line += "  ";
            }
            std::cout << line << "\n";
        }
        std::cout << std::flush;
    }

private:
    // Counts characters rather than bytes by skipping UTF-8 continuation bytes (10xxxxxx): a
    // two-byte letter counts as 1, which keeps the padding right for non-ASCII text.
    static size_t Utf8Length(const std::string& s)
    {
        size_t n = 0;
        for (const char c : s)
            n += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
        return n;
    }
    std::vector<std::vector<std::string>> rows_;
};

struct Timed {
    int exitCode = 0;
    double seconds = 0;
};

// Runs a shell command and takes its wall time, shell start included. The parentheses make the
// redirection cover a whole && chain instead of its last command. The log is overwritten by each
// call.
Timed RunTimed(const std::string& command, const std::string& log)
{
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(("( " + command + " ) >" + Quote(log) + " 2>&1").c_str());
    Timed t;
    t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A command that did not exit normally, for instance one killed by a signal, has no exit
    // status of its own; 128 stands in so that callers see a failure.
    t.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return t;
}

// For preparation steps whose time does not matter. On failure the command and its log go to
// stderr, since the next step may reuse the same log file.
bool Run(const std::string& command, const std::string& log)
{
    if (RunTimed(command, log).exitCode == 0)
        return true;
    std::cerr << "failed: " << command << "\n";
    std::ifstream in(log);
    std::cerr << in.rdbuf() << "\n";
    return false;
}

// ---------------------------------------------------------------------------------------------
// Material

struct Material {
    // Also the stem of the input files written for this material, such as speech-clicks.wav, so it
    // must be unique and fit for a file name.
    std::string name;
    Audio clean; // with the silent lead-in
};

std::vector<std::string> Files(
    const std::string& folder, const std::string& extension, const std::string& skip)
{
    std::vector<std::string> files;
    // With an error code the iterator does not throw for a missing folder but is empty, so an
    // uninstalled package simply yields no files.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().extension() == extension && entry.path().filename() != skip)
            files.push_back(entry.path().string());
    // Directory order is unspecified; sorting joins the recordings in the same order on every run,
    // which keeps scores comparable.
    std::sort(files.begin(), files.end());
    return files;
}

// Speech: the spoken channel names of alsa-utils and the audiobook excerpts of
// pocketsphinx-testdata, one after the other. Music: an excerpt of funnyboat's music track.
// Both at 44.1 kHz, 16 bit, stereo, peaks at -6 dBFS, after a second of digital silence.
std::vector<Material> PrepareMaterial(const std::string& work)
{
    // A missing source only skips its material, but a failing tool returns an empty list, even if
    // speech was already loaded, and main then stops.
    std::vector<Material> materials;
    const std::string log = work + "/prepare.log";
    std::vector<std::string> speech = Files("/usr/share/sounds/alsa", ".wav", "Noise.wav");
    for (const auto& f : Files("/usr/share/pocketsphinx/test/data/librivox", ".wav", ""))
        speech.push_back(f);
    if (!speech.empty()) {
        std::string parts;
        for (size_t i = 0; i < speech.size(); ++i) {
            const std::string part = work + "/speech-part" + std::to_string(i) + ".wav";
            // sox can join files only if rate and channel count agree, so each recording is first
            // brought to 44.1 kHz mono.
            if (!Run("sox " + Quote(speech[i]) + " -b 16 -c 1 " + Quote(part) + " rate -v 44100", log))
                return {};
            parts += " " + Quote(part);
        }
        const std::string out = work + "/speech.wav";
        // The effects run in order: the mono signal is doubled to stereo, its peak set to -6 dBFS,
        // then silence put in front and none behind. The parts are listed before the output name,
        // so sox concatenates them.
        if (!Run("sox" + parts + " " + Quote(out) + " remix 1 1 norm -6 pad " + Fixed(kLeadIn) + " 0", log))
            return {};
        if (auto a = ReadWave16(out))
            materials.push_back({"speech", *a});
    } else {
        std::cerr << "no speech recordings (alsa-utils, pocketsphinx-testdata): speech skipped\n";
    }
    const std::string track = "/usr/share/games/funnyboat/data/JDruid-Trip_on_the_Funny_Boat.ogg";
    if (fs::exists(track)) {
        const std::string raw = work + "/music-raw.wav";
        const std::string out = work + "/music.wav";
        // -ss and -t stand before -i and so apply to the input: 30 seconds are taken from second
        // 40 on. sox then sets the same peak and lead-in as for speech.
        if (!Run("ffmpeg -nostdin -loglevel error -y -ss 40 -t 30 -i " + Quote(track)
                    + " -ar 44100 -ac 2 -c:a pcm_s16le -bitexact " + Quote(raw),
                log)
            || !Run("sox " + Quote(raw) + " " + Quote(out) + " norm -6 pad " + Fixed(kLeadIn) + " 0", log))
            return {};
        if (auto a = ReadWave16(out))
            materials.push_back({"music", *a});
    } else {
        std::cerr << "no music track (funnyboat): music skipped\n";
    }
    // Music comes last when both are present; BatchTable takes the last entry.
    return materials;
}

// Copy without the first frames of each channel. Clean, impaired and filtered signals are cut at
// the same frame so that their indices still match. A channel shorter than the cut becomes empty
// instead of being read past its end.
Audio Tail(const Audio& a, size_t from)
{
    Audio t;
    t.rate = a.rate;
    for (const auto& ch : a.channels)
        t.channels.emplace_back(ch.begin() + static_cast<long>(std::min(from, ch.size())), ch.end());
    return t;
}

// ---------------------------------------------------------------------------------------------
// Processors

struct Processor {
    // Row label in the tables; it plays no part in looking up or running the filter.
    std::string name;
    std::string filter; // our filter it needs (looked up by its command-line name); empty: none
    // Command lines with {cli} {in} {out} {tmp} {nb} (noise bytes) {ns} (noise seconds) {nf}
    // (the noise's RMS in dBFS); the first that succeeds counts.
    std::vector<std::string> commands;
};

// Tells whether a processor can be tried at all. sox and ffmpeg entries have an empty filter name
// and always pass; if such a tool is missing, its command fails in Apply instead. One of our
// filters must be found and have both params and create set.
bool Available(const std::string& filter)
{
    if (filter.empty())
        return true;
    const faceton::FilterType* type = faceton::FindFilterType(std::string_view(filter));
    return type && type->params && type->create;
}

// Replaces every placeholder in a command line. The search resumes behind the inserted value, so a
// value that contains its own key cannot loop forever. Paths arrive quoted, and text after a
// placeholder still joins the same shell word: {tmp}.prof becomes '/work/tmp3'.prof.
std::string Expand(std::string text, const std::map<std::string, std::string>& values)
{
    for (const auto& [key, value] : values)
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
            text.replace(at, key.size(), value);
    return text;
}

// Command line for one ffmpeg filter chain. Output is forced to 16-bit PCM because ReadWave16
// takes nothing else. The chain sits in double quotes, so its commas and equals signs reach ffmpeg
// as one argument.
std::string Ffmpeg(const std::string& filters)
{
    return "ffmpeg -nostdin -loglevel error -y -i {in} -af \"" + filters
        + "\" -c:a pcm_s16le -bitexact {out}";
}

// Shared by the click, crackle and clean tables, so an entry added here shows up in all three.
std::vector<Processor> ClickProcessors()
{
    return {
        {"declick", "declick", {"{cli} filter declick {in} -o {out}"}},
        {"impulse", "impulse", {"{cli} filter impulse {in} -o {out}"}},
        {"ffmpeg adeclick", "", {Ffmpeg("adeclick")}},
    };
}

std::vector<Processor> HissProcessors(bool anlmdn)
{
    // Filters that need a noise sample get the lead-in, which holds only hiss: ours as a byte
    // range, sox as a trim in seconds. The denoise entry has two command lines, and Apply tries
    // the second, with a saved profile, only if the first fails.
    std::vector<Processor> p {
        {"denoise", "denoise",
            {"{cli} filter denoise {in} -o {out} --noise 0:{nb}",
                "{cli} noise-profile {in} --save BenchNoise --range 0:{nb} && "
                "{cli} filter denoise {in} -o {out} --preset BenchNoise"}},
        {"continuous", "continuous", {"{cli} filter continuous {in} -o {out} --noise 0:{nb}"}},
        {"sox noisered 0.21", "",
            {"sox {in} -n trim 0 {ns} noiseprof {tmp}.prof && sox {in} {out} noisered {tmp}.prof 0.21"}},
        {"sox noisered 0.5", "",
            {"sox {in} -n trim 0 {ns} noiseprof {tmp}.prof && sox {in} {out} noisered {tmp}.prof 0.5"}},
        // This ffmpeg's noise sampling command (sn start/stop) leaves the output as it is without
        // it, so the floor is measured from the noise-only second and given as nf.
        {"ffmpeg afftdn nf=sampled", "", {Ffmpeg("afftdn=nf={nf}")}},
    };
    // Runs only on request through --anlmdn.
    if (anlmdn)
        p.push_back({"ffmpeg anlmdn", "", {Ffmpeg("anlmdn")}});
    return p;
}

// Builds one && chain with a notch call for each harmonic, every call reading what the previous
// one wrote. Being separate processes, the seven calls count seven program starts in the measured
// time, while sox and ffmpeg do their seven notches in one.
std::string NotchChain()
{
    // Each notch about 2 Hz wide: the width parameter is in hundredths of half an octave.
    std::string chain;
    std::string input = "{in}";
    for (int k = 1; k <= kHumHighest; ++k) {
        const double f = kHumFundamental * k;
        // The same 2 Hz is a smaller part of an octave the higher the line is: 50 Hz gives 5.77,
        // so 6; 100 Hz gives 3, 150 Hz gives 2, and 200 to 350 Hz give 1. The lower limit keeps
        // the width from rounding to 0, which would begin near 577 Hz.
        const int width = std::max(1, static_cast<int>(std::lround(2.0 / (f * 0.0069315))));
        // The last call writes the file that Apply reads back; the earlier ones write {tmp}-n1.wav
        // to {tmp}-n6.wav.
        const std::string output = k == kHumHighest ? "{out}" : "{tmp}-n" + std::to_string(k) + ".wav";
        chain += (k > 1 ? " && " : "") + std::string("{cli} filter notch ") + input + " -o " + output
            + " --set freq=" + std::to_string(static_cast<int>(f)) + ",width=" + std::to_string(width);
        input = output;
    }
    return chain;
}

std::vector<Processor> HumProcessors()
{
    std::string sox = "sox {in} {out}", ffmpeg;
    for (int k = 1; k <= kHumHighest; ++k) {
        const std::string f = std::to_string(static_cast<int>(kHumFundamental * k));
        // The h suffix gives the width in Hz, the same 2 Hz that t=h:w=2 gives ffmpeg below, so
        // that both cut equally narrow notches.
        sox += " bandreject " + f + " 2h";
        ffmpeg += (k > 1 ? "," : "") + std::string("bandreject=f=") + f + ":t=h:w=2";
    }
    return {
        {"dehum", "dehum", {"{cli} filter dehum {in} -o {out}"}},
        {"harmonic odd", "harmonic", {"{cli} filter harmonic {in} -o {out} --set freq=500,harmonics=7"}},
        {"harmonic odd+even", "harmonic",
            {"{cli} filter harmonic {in} -o {tmp}-odd.wav --set freq=500,harmonics=7 && "
             "{cli} filter harmonic {tmp}-odd.wav -o {out} --set freq=500,harmonics=7,even=1"}},
        {"notch x7", "notch", {NotchChain()}},
        {"sox bandreject x7", "", {sox}},
        {"ffmpeg bandreject x7", "", {Ffmpeg(ffmpeg)}},
    };
}

// If ran is false only note is meaningful; the tables then print the note and leave the numbers
// out.
struct Result {
    bool ran = false;
    std::string note; // why there is no output
    Audio out; // aligned with the clean signal, lead-in removed
    // Frames the output lags behind the clean signal, negative if it is early. Already compensated
    // in out, so it is reported but does not lower the scores.
    long delay = 0;
    // Output frames minus input frames, taken before alignment, which would hide any change.
    long lengthChange = 0;
    double realTime = 0; // times real time
};

// RMS level of the first frames in dB of full scale, within what afftdn takes as a noise floor.
double NoiseFloorDb(const Audio& a, size_t frames)
{
    double sum = 0;
    size_t count = 0;
    for (const auto& ch : a.channels)
        for (size_t i = 0; i < std::min(frames, ch.size()); ++i, ++count)
            sum += ch[i] * ch[i];
    // Without samples or with pure silence there is no finite level, so the lowest accepted floor
    // is used. Samples of constant size 0.01 have a mean square of 0.0001 and give -40 dB.
    const double db = count && sum > 0 ? 10 * std::log10(sum / static_cast<double>(count)) : -80;
    return std::clamp(db, -80.0, -20.0);
}

// Runs processors on files in the work folder. It keeps its own copy of the options and a run
// counter, so one instance must serve all tables for the file names to stay distinct.
class Bench {
public:
    explicit Bench(Options o)
        : o_(std::move(o))
    {
    }

    // Runs one processor and returns its output ready for scoring. input must be the file holding
    // inputAudio, and clean must still have its lead-in, since it is cut off here. Failures are
    // reported in the note and never end the benchmark.
    Result Apply(const Processor& p, const std::string& input, const Audio& inputAudio, const Audio& clean)
    {
        Result r;
        if (!Available(p.filter)) {
            r.note = "not available";
            return r;
        }
        // The number keeps output, log and temporary names of different runs apart.
        const std::string id = std::to_string(++runs_);
        const std::string out = o_.work + "/out" + id + ".wav";
        const std::string tmp = o_.work + "/tmp" + id;
        // At 44.1 kHz stereo the lead-in is 44100 frames, so {nb} becomes 44100 * 2 bytes * 2
        // channels = 176400.
        const auto noiseFrames = static_cast<size_t>(kLeadIn * inputAudio.rate);
        const std::map<std::string, std::string> values {{"{cli}", Quote(o_.cli)}, {"{in}", Quote(input)},
            {"{out}", Quote(out)}, {"{tmp}", Quote(tmp)},
            {"{nb}", std::to_string(noiseFrames * 2 * inputAudio.channels.size())},
            {"{ns}", Fixed(kLeadIn, 2)}, {"{nf}", Fixed(NoiseFloorDb(inputAudio, noiseFrames), 1)}};
        Timed t;
        for (const std::string& command : p.commands) {
            // Removes what an earlier attempt or a previous run in the same folder left, so that
            // an old file cannot pass for this command's output.
            fs::remove(out);
            t = RunTimed(Expand(command, values), tmp + ".log");
            // t now holds the time of the command that succeeded; failed attempts before it are
            // not counted.
            if (t.exitCode == 0)
                break;
        }
        std::optional<Audio> a = t.exitCode == 0 ? ReadWave16(out) : std::nullopt;
        // An exit code of 0 is not enough: an output that is missing or not 16-bit PCM is a
        // failure too, and the note then says exit 0.
        if (!a) {
            r.note = "failed (exit " + std::to_string(t.exitCode) + ", see " + tmp + ".log)";
            return r;
        }
        r.ran = true;
        // Lead-in included, as the filter had to process it: 31 s handled in 0.5 s is 62 times
        // real time.
        r.realTime = inputAudio.Seconds() / t.seconds;
        r.lengthChange = static_cast<long>(a->Frames()) - static_cast<long>(inputAudio.Frames());
        const size_t lead = static_cast<size_t>(kLeadIn * clean.rate);
        // The lead-in goes before the delay is measured, because DelayFrames looks at the first
        // seconds and silence would give it nothing to match.
        const Audio tail = Tail(*a, lead);
        r.delay = DelayFrames(Tail(clean, lead), tail, kMaxLag);
        // With a delay of 100, clean frame 0 is found at frame 100 of tail and moved back to 0.
        // The length is forced to that of the clean tail, so the scores can compare frame by
        // frame. The subtraction needs clean to be at least as long as the lead-in.
        r.out = Aligned(tail, r.delay, clean.Frames() - lead);
        if (!o_.keep)
            fs::remove(out);
        return r;
    }

    const Options& options() const { return o_; }

private:
    // A copy, so later changes to the caller's options have no effect here.
    Options o_;
    int runs_ = 0;
};

// The closing cells of a filter row. Their order must match the delay, length and x RT columns
// that end the headers.
std::vector<std::string> Common(const Result& r)
{
    return {std::to_string(r.delay), std::to_string(r.lengthChange), Fixed(r.realTime, 0)};
}

// Stores a damaged signal for the command lines and returns its path. An existing file of that
// name is replaced, so each table adds its own suffix.
std::string Write(const std::string& work, const std::string& name, const Audio& a)
{
    const std::string path = work + "/" + name + ".wav";
    WriteWave16(path, a);
    return path;
}

// ---------------------------------------------------------------------------------------------
// The damage types

void ClickTable(Bench& bench, const std::vector<Material>& materials, bool crackle)
{
    Table table({"material", "filter", "fixed %", "left dB", "SNR outside dB", "delay", "length", "x RT"});
    for (const Material& m : materials) {
        Audio impaired = m.clean;
        ClickDamage damage;
        const size_t lead = static_cast<size_t>(kLeadIn * m.clean.rate);
        // The braces replace the whole struct and fill it by position, so the values depend on the
        // field order of ClickDamage. 31 s of material with its lead-in asks for 40 * 30 = 1200
        // clicks.
        if (crackle) {
            // Dense tiny clicks: about 40 a second, 1-4 frames, 0.01-0.08 of full scale.
            damage = {static_cast<int>(40 * (m.clean.Seconds() - kLeadIn)), 1, 4, 0.01, 0.08, 200, 7};
        }
        // Must follow the assignment above, which would reset it. Starting behind the lead-in also
        // keeps the subtraction from the span starts below from wrapping around.
        damage.from = lead;
        std::vector<Span> spans = InjectClicks(impaired, damage);
        const std::string input
            = Write(bench.options().work, m.name + (crackle ? "-crackle" : "-clicks"), impaired);
        // Spans count from the start of the whole signal, but scoring uses signals without the
        // lead-in, so they move along with the cut.
        for (Span& s : spans)
            s.start -= lead;
        const Audio clean = Tail(m.clean, lead);
        const Audio damaged = Tail(impaired, lead);
        // Scores the damaged signal against itself as a baseline: no click fixed and 0 dB of error
        // energy left.
        const ClickScore none = ScoreClicks(clean, damaged, damaged, spans, kClickMargin);
        table.Add({m.name + " (" + std::to_string(spans.size()) + (crackle ? " crackles)" : " clicks)"),
            "(impaired)", Fixed(100 * none.fixedShare, 0), Fixed(none.energyLeftDb), Fixed(none.snrOutsideDb),
            "", "", ""});
        for (const Processor& p : ClickProcessors()) {
            // Apply takes the uncut signals, as it needs the lead-in; scoring below uses the cut
            // ones.
            const Result r = bench.Apply(p, input, impaired, m.clean);
            if (!r.ran) {
                table.Add({"", p.name, r.note});
                continue;
            }
            const ClickScore s = ScoreClicks(clean, damaged, r.out, spans, kClickMargin);
            std::vector<std::string> row {
                "", p.name, Fixed(100 * s.fixedShare, 0), Fixed(s.energyLeftDb), Fixed(s.snrOutsideDb)};
            for (auto& c : Common(r))
                row.push_back(c);
            table.Add(row);
        }
    }
    // The numbers in the titles are text: change them along with the crackle values above, the
    // defaults of ClickDamage and kClickMargin.
    table.Print(crackle ? "Crackle (dense tiny clicks, 1-4 frames, 0.01-0.08 of full scale)"
                        : "Clicks (40, 1-40 frames, 0.1-0.9 of full scale; window = click +- 8 frames)");
}

// Feeds undamaged material to the click and hum filters, so any difference in the output is harm
// done by the filter. A higher SNR is better, and inf means the output equals the input exactly.
void CleanTable(Bench& bench, const std::vector<Material>& materials)
{
    Table table({"material", "filter", "SNR dB", "delay", "length", "x RT"});
    std::vector<Processor> processors = ClickProcessors();
    for (const Processor& p : HumProcessors())
        processors.push_back(p);
    for (const Material& m : materials) {
        const std::string input = Write(bench.options().work, m.name + "-clean", m.clean);
        const size_t lead = static_cast<size_t>(kLeadIn * m.clean.rate);
        const Audio clean = Tail(m.clean, lead);
        bool first = true;
        for (const Processor& p : processors) {
            const Result r = bench.Apply(p, input, m.clean, m.clean);
            // The material is named only on its first row, whether or not that filter ran.
            const std::string label = first ? m.name : "";
            first = false;
            if (!r.ran) {
                table.Add({label, p.name, r.note});
                continue;
            }
            std::vector<std::string> row {label, p.name, Fixed(SnrDb(clean, r.out))};
            for (auto& c : Common(r))
                row.push_back(c);
            table.Add(row);
        }
    }
    table.Print("Clean input (damage to clean audio: SNR of the output against its own input)");
}

// Tests two hiss colours at two levels, so each material goes through every hiss filter four
// times. The input scores are computed once per combination and repeated in its rows to be read
// next to the output scores.
void HissTable(Bench& bench, const std::vector<Material>& materials)
{
    Table table({"material + hiss", "filter", "SNR in", "SNR out", "gain dB", "LSD in", "LSD out", "delay",
        "length", "x RT"});
    for (const Material& m : materials)
        for (const bool pink : {false, true})
            for (const double level : {-40.0, -30.0}) {
                Audio impaired = m.clean;
                // Unlike clicks, hiss also covers the lead-in, which the filters then use as their
                // noise sample.
                AddHiss(impaired, level, pink, 11);
                const std::string label
                    = m.name + " " + (pink ? "pink " : "white ") + Fixed(level, 0) + " dBFS";
                // The sign is dropped for the file name: white hiss at -40 gives
                // music-white40.wav.
                const std::string input = Write(
                    bench.options().work, m.name + (pink ? "-pink" : "-white") + Fixed(-level, 0), impaired);
                const size_t lead = static_cast<size_t>(kLeadIn * m.clean.rate);
                const Audio clean = Tail(m.clean, lead);
                const Audio damaged = Tail(impaired, lead);
                const double snrIn = SnrDb(clean, damaged);
                const double lsdIn = LogSpectralDistanceDb(clean, damaged);
                bool first = true;
                for (const Processor& p : HissProcessors(bench.options().anlmdn)) {
                    const Result r = bench.Apply(p, input, impaired, m.clean);
                    const std::string l = first ? label : "";
                    first = false;
                    if (!r.ran) {
                        table.Add({l, p.name, r.note});
                        continue;
                    }
                    const double snrOut = SnrDb(clean, r.out);
                    // Gain is the SNR the filter added: 12 dB in and 18 dB out make 6, and a
                    // negative value means it harmed more than it removed. For the spectral
                    // distance (LSD), lower is better.
                    std::vector<std::string> row {l, p.name, Fixed(snrIn), Fixed(snrOut),
                        Fixed(snrOut - snrIn), Fixed(lsdIn), Fixed(LogSpectralDistanceDb(clean, r.out))};
                    for (auto& c : Common(r))
                        row.push_back(c);
                    table.Add(row);
                }
            }
    table.Print("Hiss (noise profile from the first second, which holds only the hiss)");
}

// Levels of the fundamental and its harmonics, in the order of the table's Hz columns. The 1 Hz on
// each side leaves room for the drift: 0.05 Hz at the fundamental is 0.35 Hz at the seventh
// harmonic.
std::vector<double> HumLines(const Audio& a)
{
    std::vector<double> levels;
    for (int k = 1; k <= kHumHighest; ++k)
        levels.push_back(LineLevelDb(a, kHumFundamental * k, 1.0));
    return levels;
}

void HumTable(Bench& bench, const std::vector<Material>& materials)
{
    std::vector<std::string> header {"material", "filter"};
    // One column per entry of HumLines; both loops run to kHumHighest and must stay that way for
    // the cells to sit under their headings.
    for (int k = 1; k <= kHumHighest; ++k)
        header.push_back(std::to_string(static_cast<int>(kHumFundamental * k)) + " Hz");
    for (const char* h : {"worst over clean", "SNR dB", "delay", "length", "x RT"})
        header.push_back(h);
    Table table(header);
    for (const Material& m : materials) {
        Audio impaired = m.clean;
        AddHum(impaired, kHumFundamental, kHumHighest, -30, 0.05, 5);
        const std::string input = Write(bench.options().work, m.name + "-hum", impaired);
        const size_t lead = static_cast<size_t>(kLeadIn * m.clean.rate);
        const Audio clean = Tail(m.clean, lead);
        // Material can have energy of its own at these frequencies, so the lines are judged
        // against the clean signal and not against silence.
        const std::vector<double> floor = HumLines(clean);
        // Appends the line levels and then the largest rise over the clean signal. A line at -52
        // dBFS that was at -60 in the clean signal counts 8 dB; the result is negative if every
        // line ends up below its clean level, a sign that the filter took material away too.
        auto levels = [&](std::vector<std::string>& row, const Audio& a) {
            double worst = -1e9;
            const std::vector<double> lines = HumLines(a);
            for (size_t k = 0; k < lines.size(); ++k) {
                row.push_back(Fixed(lines[k]));
                worst = std::max(worst, lines[k] - floor[k]);
            }
            row.push_back(Fixed(worst));
        };
        std::vector<std::string> cleanRow {m.name, "(clean)"};
        // Compared with itself, the clean signal shows 0.0 as its worst line; the row is there for
        // its levels.
        levels(cleanRow, clean);
        table.Add(cleanRow);
        std::vector<std::string> humRow {"", "(impaired)"};
        levels(humRow, Tail(impaired, lead));
        // The damaged signal has no delay or run time, so its row ends with the SNR.
        humRow.push_back(Fixed(SnrDb(clean, Tail(impaired, lead))));
        table.Add(humRow);
        for (const Processor& p : HumProcessors()) {
            const Result r = bench.Apply(p, input, impaired, m.clean);
            if (!r.ran) {
                table.Add({"", p.name, r.note});
                continue;
            }
            std::vector<std::string> row {"", p.name};
            levels(row, r.out);
            row.push_back(Fixed(SnrDb(clean, r.out)));
            for (auto& c : Common(r))
                row.push_back(c);
            table.Add(row);
        }
    }
    table.Print("Hum (50 Hz drifting +-0.05 Hz, harmonics 2-7, each line at -30 dBFS): line levels dBFS");
}

// ---------------------------------------------------------------------------------------------
// Batch throughput

void BatchTable(Bench& bench, const std::vector<Material>& materials)
{
    const std::string& work = bench.options().work;
    const std::string& cli = bench.options().cli;
    // Needs at least one material, which main makes sure of.
    const Material& m = materials.back();
    Audio piece = m.clean;
    // Ten seconds, lead-in included, or the whole material if it is shorter.
    const size_t frames = std::min(piece.Frames(), static_cast<size_t>(10 * piece.rate));
    for (auto& ch : piece.channels)
        ch.resize(frames);
    InjectClicks(piece, ClickDamage {20, 1, 40, 0.1, 0.9, 2000, 3});
    const std::string folder = work + "/batch-in";
    fs::create_directories(folder);
    std::string files;
    // Twenty identical files, so that the two ways differ only in how the work is started and
    // spread.
    for (int i = 0; i < 20; ++i) {
        const std::string path = folder + "/piece" + std::to_string(i) + ".wav";
        WriteWave16(path, piece);
        files += " " + Quote(path);
    }
    const double audioSeconds = 20 * piece.Seconds();
    Table table({"chain", "way", "seconds", "files/s", "x RT"});
    // A chain is tested only if every filter in it is available; otherwise one row says so and no
    // command is run.
    for (const std::string chain : {"impulse", "declick", "impulse,highpass"}) {
        bool available = true;
        std::stringstream names(chain);
        for (std::string name; std::getline(names, name, ',');)
            available = available && Available(name);
        if (!available) {
            table.Add({chain, "not available"});
            continue;
        }
        const std::string batchOut = work + "/batch-out", loopOut = work + "/loop-out";
        // Leftovers from the previous chain, or from a run in the same work folder, must not mix
        // with the new output.
        fs::remove_all(batchOut);
        fs::remove_all(loopOut);
        fs::create_directories(loopOut);
        const Timed batch = RunTimed(
            Quote(cli) + " batch --chain " + chain + " -d " + Quote(batchOut) + files, work + "/batch.log");
        // The loop a user would write: one filter call per file and step, one file after the other.
        std::string loop = "for f in" + files + "; do b=$(basename \"$f\"); in=\"$f\";";
        std::stringstream steps(chain);
        int step = 0;
        for (std::string name; std::getline(steps, name, ',');) {
            // Double quotes instead of Quote, because the shell must still expand $b. For the
            // chain impulse,highpass the file piece0.wav becomes s1-piece0.wav and then
            // s2-piece0.wav.
            const std::string out = loopOut + "/s" + std::to_string(++step) + "-$b";
            // Each step hands its output to the next through $in. The exit ends the subshell
            // RunTimed puts around the loop; without it a failure in an early file would be masked
            // by the status of the last one.
            loop += " " + Quote(cli) + " filter " + name + " \"$in\" -o \"" + out + "\" || exit 1; in=\""
                + out + "\";";
        }
        loop += " done";
        const Timed shell = RunTimed(loop, work + "/loop.log");
        for (const auto& [way, t] : {std::pair {"batch (one file per core)", batch}, {"shell loop", shell}}) {
            if (t.exitCode != 0) {
                table.Add({chain, way, "failed (exit " + std::to_string(t.exitCode) + ")"});
                continue;
            }
            // 20 files of 10 s done in 4 s make 5 files a second and 50 times real time.
            table.Add({chain, way, Fixed(t.seconds, 2), Fixed(20 / t.seconds, 1),
                Fixed(audioSeconds / t.seconds, 0)});
        }
    }
    table.Print("Batch throughput: 20 files of " + Fixed(piece.Seconds(), 0) + " s (" + m.name
        + ", stereo 44.1 kHz 16 bit)");
}

} // namespace

// Returns 2 for wrong arguments and 1 if the work folder or the material cannot be set up. A
// filter that fails only leaves a note in its table and does not change the exit code.
int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that takes a value matches only if another argument follows; as the last
        // argument it falls through to the usage text.
        if (a == "--cli" && i + 1 < argc)
            o.cli = argv[++i];
        else if (a == "--work" && i + 1 < argc)
            o.work = argv[++i];
        else if (a == "--keep")
            o.keep = true;
        else if (a == "--anlmdn")
            o.anlmdn = true;
        else if (a == "--only" && i + 1 < argc)
            o.only = argv[++i];
        else {
            std::cerr << "Usage: bench_quality [--cli PATH] [--work DIR] [--keep] [--anlmdn]"
                         " [--only clicks|crackle|clean|hiss|hum|batch]\n";
            return 2;
        }
    }
    // Remembered now, because o.work is filled in below and the end must know whose folder it is.
    const bool ownWork = o.work.empty();
    if (ownWork) {
        std::string pattern = (fs::temp_directory_path() / "faceton-quality-XXXXXX").string();
        // mkdtemp writes the final name over the XXXXXX in place, hence the modifiable string.
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            return 1;
        }
        o.work = pattern;
    }
    // Also creates the work folder itself if it does not exist. The variable set next is inherited
    // by the commands run later, so it has to be in place before the first of them.
    fs::create_directories(o.work + "/config");
    ::setenv("FACETON_CONFIG_DIR", (o.work + "/config").c_str(), 1);

    const auto start = std::chrono::steady_clock::now();
    const std::vector<Material> materials = PrepareMaterial(o.work);
    if (materials.empty()) {
        std::cerr << "no material: install the packages of scripts/install-deps.sh --bench\n";
        return 1;
    }
    for (const Material& m : materials)
        std::cout << m.name << ": " << Fixed(m.clean.Seconds() - kLeadIn) << " s after " << Fixed(kLeadIn)
                  << " s of silence, " << m.clean.channels.size() << " channels, " << m.clean.rate << " Hz\n";
    std::cout << "delay: output later than the clean signal, frames (scores are taken after aligning);"
                 " length: output frames minus input frames; x RT: material seconds per second of"
                 " wall time, process start included\n";
    // Copies the options, so they must be complete by now, work folder included.
    Bench bench(o);
    const auto wanted = [&](const char* table) { return o.only.empty() || o.only == table; };
    if (wanted("clicks"))
        ClickTable(bench, materials, false);
    if (wanted("crackle"))
        ClickTable(bench, materials, true);
    if (wanted("clean"))
        CleanTable(bench, materials);
    if (wanted("hiss"))
        HissTable(bench, materials);
    if (wanted("hum"))
        HumTable(bench, materials);
    if (wanted("batch"))
        BatchTable(bench, materials);
    std::cout << "\nwhole run: "
              << Fixed(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0)
              << " s\n";
    // Only a folder created here is deleted, never one given with --work. Use --work or --keep to
    // read the logs that failure notes point to. The early returns above leave the folder in
    // place.
    if (ownWork && !o.keep)
        fs::remove_all(o.work);
    return 0;
}
