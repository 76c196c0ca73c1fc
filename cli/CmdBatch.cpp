/*
 * Runs a chain of filters over many wave files by starting this same program once per file and
 * step. The arguments and the chain are checked first, then PlanFiles fixes each destination and
 * asks its questions on the main thread, and only then do worker threads take files from a shared
 * counter. ProcessFile feeds the output of one step to the next inside a temporary folder and
 * finally renames the last output to the destination. Plans and outcomes are parallel vectors, so
 * results are reported in the order of the command line, whichever file finishes first. An
 * interrupt stops running children and keeps further files from starting.
 */
#include "cli/CmdBatch.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "cli/AudioSession.h"
#include "cli/ExitCodes.h"
#include "core/filters/CreateFilter.h"
#include "core/filters/FilterMessages.h"
#include "core/filters/FilterRun.h"
#include "core/filters/restore/NoiseCurve.h"
#include "core/platform/IniDocument.h"
#include "core/wave/FileNames.h"
#include "core/wave/ReplaceFile.h"

// Handed to posix_spawn, so the children run with the environment of this process.
extern char** environ;

namespace faceton::cli {

namespace {

namespace fs = std::filesystem;

constexpr int kSignalBase = 128; // a step that died of signal s ends its file with 128 + s, as a shell says

// One filter of the chain. ParseChain stores a step only after its type was found, so later code
// uses type without a null check; a preset without a value means the filter's defaults.
struct ChainStep {
    const FilterType* type = nullptr;
    std::optional<std::string> preset;
};

// The parsed command line. jobs stays 0 until -j gives a number; ParseArgs then replaces a
// remaining 0 by the processor count.
struct BatchOptions {
    std::vector<ChainStep> chain;
    std::optional<std::string> outDir;
    unsigned jobs = 0;
    std::vector<std::string> files;
};

// One file's work as planned before any file runs.
struct FileJob {
    std::string source;
    std::string destination;
    bool overwrite = false; // the destination exists and the user agreed to replace it
    std::string refusal; // why the file is not processed; empty: it runs
    int refusalCode = 1; // its exit code
};

// What became of the FileJob at the same index. The worker that took the file fills it in, and it
// is read for the summary after the threads are joined.
struct FileOutcome {
    int code = 0; // 0 done, 1 refused, else the failing step's exit code (or 128 + signal)
    std::string result; // the summary's words
    uint64_t clicks = 0;
    double seconds = 0;
    std::string messages; // what the steps printed on stderr
};

void PrintBatchHelp()
{
    std::cout << "Aufruf: faceton-cli [--yes] " << kBatchUsage
              << "\n\n"
                 "Läuft eine Kette von Filtern über viele Wave-Dateien, mehrere Dateien zugleich.\n\n"
                 "  --chain N[=P],... die Filter in ihrer Reihenfolge (Namen wie bei filter), jeder mit\n"
                 "                    seinen Vorgaben oder dem gespeicherten Preset P; continuous und\n"
                 "                    denoise brauchen ein Preset mit Rauschprofil (noise-profile)\n"
                 "  -d ZIELORDNER     schreibt ZIELORDNER/<Name der Quelle>.wav (der Ordner wird angelegt);\n"
                 "                    ohne -d: neben die Quelle mit der nächsten freien Nummer (song1.wav)\n"
                 "  -j N              N Dateien zugleich (Vorgabe: eine je Prozessorkern)\n"
                 "  --yes             überschreibt vorhandene Ziele; ohne --yes wird eine Datei mit\n"
                 "                    vorhandenem Ziel abgelehnt, die anderen laufen weiter\n\n"
                 "Jede Datei läuft in eigenen Prozessen: ein Fehler oder Absturz bei einer Datei hält die\n"
                 "anderen nicht auf. Zwischendateien der Kette entstehen in einem eigenen Ordner neben dem\n"
                 "Ziel und werden immer gelöscht. stderr: eine Zeile je fertiger Datei und eine\n"
                 "Gesamtzeile; stdout: eine Tabelle (Datei, Ergebnis, Klicks, Sekunden).\n\n"
                 "Exit-Code: 0 alle Dateien fertig, 1 Dateien abgelehnt (vorhandenes Ziel ohne --yes,\n"
                 "Ziel gleich einer Quelle), 2 fehlerhafter Aufruf, 6 Filter nicht verfügbar, sonst das\n"
                 "Ergebnis der ersten fehlgeschlagenen Datei (wie bei filter; 128+n: Signal n).\n";
}

// Splits at commas. "a,,b" yields an empty item in the middle, which ParseChain looks up like a
// name; "a," yields just "a", and an empty text yields nothing.
std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> items;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        items.push_back(item);
    return items;
}

// Returns 0 or an exit code.
int ParseChain(const std::string& text, std::vector<ChainStep>& chain)
{
    for (const std::string& item : SplitList(text)) {
        // Only the first equals sign separates: "x=p=2" is filter x with preset "p=2". Without
        // one, find gives npos and substr takes the whole item as the name.
        const auto eq = item.find('=');
        const std::string name = item.substr(0, eq);
        ChainStep step;
        step.type = FindFilterType(std::string_view(name));
        if (!step.type || !step.type->cliName) {
            std::cerr << "Unbekannter Filter: " << name << "\n";
            return kExitBadUsage;
        }
        // Such a filter would leave the next step without an input and the file without a result.
        if (IsNoDestinationType(step.type->typeId)) {
            std::cerr << name << " schreibt keine Datei und kann nicht in einer Kette stehen\n";
            return kExitBadUsage;
        }
        if (eq != std::string::npos) {
            if (eq + 1 == item.size()) {
                std::cerr << "Leerer Presetname bei " << name << "\n";
                return kExitBadUsage;
            }
            step.preset = item.substr(eq + 1);
        }
        chain.push_back(step);
    }
    if (chain.empty()) {
        std::cerr << "--chain nennt keinen Filter\n";
        return kExitBadUsage;
    }
    return 0;
}

// Returns 0 or an exit code.
int ParseArgs(const Args& args, BatchOptions& o)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option in last place has no value; it then matches none of the value branches and
        // ends in the error for unknown or incomplete options.
        const bool hasValue = i + 1 < args.size();
        if (a == "--chain" && hasValue) {
            // ParseChain appends, so a second --chain lengthens the chain and does not replace it.
            if (const int code = ParseChain(args[++i], o.chain))
                return code;
        } else if (a == "-d" && hasValue) {
            o.outDir = args[++i];
        } else if (a == "-j" && hasValue) {
            const std::string& text = args[++i];
            const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), o.jobs);
            // The text must be a number from end to end. A typed 0 is refused, since 0 in jobs
            // stands for "not given".
            if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || o.jobs == 0) {
                std::cerr << "Ungültige Anzahl gleichzeitiger Dateien: " << text << "\n";
                return kExitBadUsage;
            }
        } else if (a.starts_with("-")) {
            // Whatever starts with a dash is taken for an option; a file with such a name can be
            // given as "./-name.wav".
            std::cerr << "Unbekannte oder unvollständige Option: " << a << "\n";
            return kExitBadUsage;
        } else {
            o.files.push_back(a);
        }
    }
    if (o.chain.empty() || o.files.empty()) {
        std::cerr << "Aufruf: faceton-cli " << kBatchUsage << "\n";
        return kExitBadUsage;
    }
    // hardware_concurrency may return 0 when the count is unknown; max turns that into one job.
    if (o.jobs == 0)
        o.jobs = std::max(1u, std::thread::hardware_concurrency());
    return 0;
}

// Everything the chain names must exist before the first file runs, or every file would fail
// alike. Returns 0 or an exit code.
int CheckChain(Services& services, const std::vector<ChainStep>& chain)
{
    for (const ChainStep& step : chain) {
        const char* name = step.type->cliName;
        if (!step.type->params || !step.type->create) {
            std::cerr << "filter " << name << ": not available\n";
            return RunErrNoFilter;
        }
        if (!step.preset) {
            if (TakesNoiseProfile(*step.type)) {
                std::cerr << name << " braucht ein Rauschprofil: " << name
                          << "=PRESET mit einem Preset, das noise-profile gespeichert hat\n";
                return kExitBadUsage;
            }
            continue;
        }
        // A noise profile is stored under the preset's name for every filter that reads one.
        NoiseCurve curve;
        // The curve is read only to learn whether it exists. The child gets the preset's name and
        // not this data, so the result is dropped.
        if (TakesNoiseProfile(*step.type)) {
            if (!ReadCurvePreset(services.presets, *step.preset, curve)) {
                std::cerr << "Preset " << *step.preset << " enthält kein Rauschprofil; " << name
                          << " braucht eines (gespeichert mit noise-profile)\n";
                return kExitBadUsage;
            }
            continue;
        }
        // Read for the same reason: the values are dropped, and just the success of the lookup
        // counts.
        FilterParams stored {};
        if (!ReadPresetValue(
                services.presets, std::string(step.type->sectionBase) + "Set", *step.preset, stored)) {
            std::cerr << "Preset nicht gefunden: " << name << "=" << *step.preset << "\n";
            return kExitBadUsage;
        }
    }
    return 0;
}

// Gives paths a form in which they can be compared: "./a.wav" and "a.wav" become equal, and links
// in the existing part are resolved. The weak variant also accepts a destination that does not
// exist yet. When it fails, the path is used as typed.
std::string CanonicalName(const std::string& path)
{
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? path : canonical.string();
}

std::string DestinationFor(const BatchOptions& o, const std::string& source)
{
    if (!o.outDir)
        return MakeNumberedName(source, 1);
    return (fs::path(*o.outDir) / fs::path(source).stem()).string() + ".wav";
}

// Settles every file's destination before anything runs: the overwrite questions are asked one
// after the other, and no two files, nor a file and a source of the batch, share a name.
std::vector<FileJob> PlanFiles(Services& services, const BatchOptions& o)
{
    // All sources are collected before the first destination is checked, so a destination that
    // equals a later source is found too.
    std::set<std::string> sources;
    for (const std::string& file : o.files)
        sources.insert(CanonicalName(file));
    std::set<std::string> claimed;
    std::vector<FileJob> jobs;
    for (const std::string& file : o.files) {
        FileJob job;
        job.source = file;
        job.destination = DestinationFor(o, file);
        const std::string canonical = CanonicalName(job.destination);
        std::error_code ec;
        // The order of the tests matters: clashes within the batch and folders are refused before
        // the overwrite question, so the user is not asked about a file that cannot run anyway.
        if (job.destination.empty())
            job.refusal = "Kein freier Dateiname für das Ziel neben " + file;
        else if (sources.contains(canonical))
            job.refusal = "Das Ziel " + job.destination + " ist eine Quelle des Aufrufs";
        else if (claimed.contains(canonical))
            job.refusal = "Das Ziel " + job.destination + " hat schon eine andere Datei des Aufrufs";
        else if (fs::is_directory(job.destination, ec)) {
            job.refusal = FormatPercent1(msg::kDestinationIsFolder, job.destination);
            job.refusalCode = RunErrDestination;
        } else if (fs::exists(fs::symlink_status(job.destination, ec))) {
            // symlink_status looks at the link itself, so a link whose target is gone still counts
            // as an existing destination.
            const std::string_view pattern = msg::kOverwriteDestination;
            const size_t at = pattern.find("%s");
            const std::string text
                = std::string(pattern.substr(0, at)) + job.destination + std::string(pattern.substr(at + 2));
            // The preset answer is No, and a No turns into a refusal of this one file; the loop
            // goes on with the others.
            job.overwrite
                = services.prompter.AskYesNo(text, msg::kFileExistsCaption, MsgIcon::Question, MsgAnswer::No)
                == MsgAnswer::Yes;
            if (!job.overwrite)
                job.refusal = "Das Ziel " + job.destination + " besteht schon (überschreiben mit --yes)";
        }
        // Only a file that will run claims its name. A refused one leaves the name free for a
        // later file.
        if (job.refusal.empty())
            claimed.insert(canonical);
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// The link names the running executable whatever the working directory or PATH. Returns an empty
// string when it cannot be read, and CmdBatch then gives up before planning.
std::string ThisProgram()
{
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.string();
}

struct ChildResult {
    int code = 0; // exit code, or 128 + signal
    bool crashed = false;
    std::string out;
    std::string err;
};

// Owns both ends of a pipe and closes what is still open at destruction. It cannot be copied, as
// two owners would close the same descriptors.
class Pipe {
public:
    Pipe()
    {
        // O_CLOEXEC keeps the ends out of children that other workers start at the same time. A
        // write end inherited there would hold this pipe open, and Drain would wait for a foreign
        // child as well.
        if (::pipe2(fds_, O_CLOEXEC) != 0)
            fds_[0] = fds_[1] = -1;
    }
    ~Pipe()
    {
        CloseRead();
        CloseWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    bool Ok() const { return fds_[0] >= 0; }
    int Read() const { return fds_[0]; }
    int Write() const { return fds_[1]; }
    void CloseRead() { CloseEnd(0); }
    void CloseWrite() { CloseEnd(1); }

private:
    void CloseEnd(int end)
    {
        if (fds_[end] >= 0)
            ::close(fds_[end]);
        // Marking the end as closed lets the destructor run after an explicit close. A second
        // close could hit a descriptor that another thread has just been given under the same
        // number.
        fds_[end] = -1;
    }
    int fds_[2];
};

// Reads both pipes to their end; an interrupted batch stops the child instead of waiting for it.
void Drain(pid_t pid, Pipe& out, Pipe& err, ChildResult& result)
{
    bool stopped = false;
    // Both pipes are watched together. Reading one to its end first could block for good, with the
    // child stuck on writing to the other, full one.
    pollfd fds[2] = {{out.Read(), POLLIN, 0}, {err.Read(), POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        if (Interrupted() && !stopped) {
            ::kill(pid, SIGTERM);
            // The signal is sent once; the loop then goes on reading until the child's ends are
            // closed.
            stopped = true;
        }
        // The wait ends after 200 ms even if the child prints nothing, so an interrupt is noticed
        // within about that time, even when another thread received the signal.
        const int ready = ::poll(fds, 2, 200);
        if (ready < 0 && errno != EINTR)
            break;
        // After a timeout or EINTR there is nothing to read. On an error revents may still hold
        // older values, and a read based on them could block.
        for (int i = 0; i < 2 && ready > 0; ++i) {
            // revents is compared with 0 and not with POLLIN, because a closed pipe may report
            // just POLLHUP; the read then returns 0 and ends this entry.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            // A negative fd makes poll skip the entry, and the outer loop ends when both are
            // negative. The descriptor itself still belongs to the Pipe, which closes it.
            if (n > 0)
                sinks[i]->append(buffer, static_cast<size_t>(n));
            else if (n == 0 || errno != EINTR)
                fds[i].fd = -1;
        }
    }
}

// Runs this program with arguments and collects what it prints.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments)
{
    ChildResult result;
    Pipe out, err;
    posix_spawn_file_actions_t actions;
    // The actions are set up last in this condition, so the early return never leaves them
    // initialized without a destroy.
    if (!out.Ok() || !err.Ok() || posix_spawn_file_actions_init(&actions) != 0) {
        result.code = RunErrNoFilter;
        result.err = "Faceton: Kein Prozess für den Filterlauf (zu wenig Speicher oder Dateien)\n";
        return result;
    }
    // The copies made on stdout and stderr do not carry the close-on-exec flag, so they survive
    // into the child while the original ends are closed there.
    posix_spawn_file_actions_adddup2(&actions, out.Write(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.Write(), STDERR_FILENO);
    // posix_spawn wants pointers to non-const char but does not change the strings. They belong to
    // program and arguments, which outlive the call.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write ends before Drain: while it held one, the read end would
    // never report end of file.
    out.CloseWrite();
    err.CloseWrite();
    // posix_spawn returns the error number itself, so strerror gets that value and not errno.
    if (spawned != 0) {
        result.code = RunErrNoFilter;
        result.err
            = "Faceton: Kein Prozess für den Filterlauf: " + std::string(std::strerror(spawned)) + "\n";
        return result;
    }
    Drain(pid, out, err, result);
    int status = 0;
    // The child is collected only after its output was read, as a child blocked on a full pipe
    // would never exit. A signal that cuts the wait short just repeats it.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    if (WIFSIGNALED(status)) {
        result.crashed = true;
        // A child ended by SIGTERM, signal 15, gives 143.
        result.code = kSignalBase + WTERMSIG(status);
    } else {
        result.code = WIFEXITED(status) ? WEXITSTATUS(status) : RunErrNoFilter;
    }
    return result;
}

// Picks the number after the first "clicks" key, with exactly one space after the colon: a text
// holding "clicks": 12 gives 12. Without the key, or without digits behind it, the result stays 0.
// It is no general JSON reader.
uint64_t ClicksOf(const std::string& json)
{
    const std::string key = "\"clicks\": ";
    const size_t at = json.find(key);
    uint64_t clicks = 0;
    if (at != std::string::npos) {
        const char* begin = json.data() + at + key.size();
        std::from_chars(begin, json.data() + json.size(), clicks);
    }
    return clicks;
}

// The outputs of a file's steps live in a folder of their own beside the destination, made
// exclusively, so that no other file is ever touched by them; whatever happens to the file, the
// folder goes with it.
class Intermediates {
public:
    ~Intermediates()
    {
        // The overload with an error code does not throw, which a destructor must not do. The
        // guard covers a file that never got as far as making a folder.
        std::error_code ec;
        if (!folder_.empty())
            fs::remove_all(folder_, ec);
    }
    // The path for step's output; empty when the folder cannot be made (error says why).
    std::string PathFor(const std::string& destination, size_t step, int& error)
    {
        // The folder is made on the first call and reused by the later steps of the same file.
        if (folder_.empty()) {
            fs::path parent = fs::path(destination).parent_path();
            // A bare name such as "song1.wav" has no parent path; the folder then goes into the
            // working directory.
            if (parent.empty())
                parent = ".";
            // mkdtemp replaces the six X in place. For out/song.wav the first output is then
            // something like out/.song.wav.Ab12Cd/step1.wav. Lying beside the destination, it can
            // normally take its name by a rename, which does not work across file systems.
            std::string pattern
                = (parent / ("." + fs::path(destination).filename().string() + ".XXXXXX")).string();
            if (!::mkdtemp(pattern.data())) {
                error = errno;
                return {};
            }
            folder_ = pattern;
        }
        return (fs::path(folder_) / ("step" + std::to_string(step + 1) + ".wav")).string();
    }

private:
    std::string folder_;
};

// Every step writes into the file's own folder, so that a step stopped half-way leaves nothing
// beside the destination; the finished file then takes the destination's name in one rename,
// over an existing file only when the user agreed. Returns 0 or an exit code.
int PlaceResult(const std::string& result, const FileJob& job, std::string& messages)
{
    int error = 0;
    if (job.overwrite) {
        // The user agreed to lose the old file, so this path may replace it. The other path uses
        // RENAME_NOREPLACE, where the kernel checks and renames in one operation and no file can
        // slip in between.
        error = ReplaceFileWith(result, ReplacementTarget(job.destination));
    } else if (::renameat2(AT_FDCWD, result.c_str(), AT_FDCWD, job.destination.c_str(), RENAME_NOREPLACE)
        != 0) {
        error = errno;
        // A file that appeared after the question was asked is not replaced either.
        if (error == EEXIST) {
            messages
                += "Faceton: Das Ziel " + job.destination + " besteht inzwischen (überschreiben mit --yes)\n";
            return kExitNotDone;
        }
    }
    if (error == 0)
        return 0;
    messages += "Faceton: " + FormatPercent1(msg::kDestinationNotReplaced, job.destination) + " ("
        + std::strerror(error) + ")\n";
    return RunErrWrite;
}

// Words for the summary, tested from the special to the general: a crash has a code above 128 and
// would otherwise read as a plain error. Code 139 gives "abgestürzt (Signal 11, ...)".
std::string ResultText(const ChildResult& child, const char* filter)
{
    if (child.code == 0)
        return "fertig";
    // A step stopped for Ctrl+C did not crash.
    if (child.crashed && Interrupted())
        return std::string("abgebrochen (") + filter + ")";
    if (child.crashed)
        return "abgestürzt (Signal " + std::to_string(child.code - kSignalBase) + ", " + filter + ")";
    if (child.code == kExitNotDone)
        return std::string("abgelehnt (") + filter + ")";
    return "Fehler " + std::to_string(child.code) + " (" + filter + ")";
}

FileOutcome ProcessFile(const std::string& program, const std::vector<ChainStep>& chain, const FileJob& job)
{
    FileOutcome outcome;
    if (!job.refusal.empty()) {
        outcome.code = job.refusalCode;
        outcome.result
            = job.refusalCode == kExitNotDone ? "abgelehnt" : "Fehler " + std::to_string(job.refusalCode);
        outcome.messages = "Faceton: " + job.refusal + "\n";
        return outcome;
    }
    // Declared before the loop, so each return below removes the folder with whatever the steps
    // have written.
    Intermediates intermediates;
    std::string input = job.source;
    for (size_t i = 0; i < chain.size(); ++i) {
        int error = 0;
        const std::string output = intermediates.PathFor(job.destination, i, error);
        if (output.empty()) {
            outcome.code = RunErrDestination;
            outcome.result = "Fehler " + std::to_string(RunErrDestination);
            outcome.messages += "Faceton: Keine Zwischendatei neben " + job.destination + ": "
                + std::strerror(error) + "\n";
            return outcome;
        }
        // With --no the child answers its own questions without the user; the overwrite question
        // was settled in PlanFiles. --json makes it print the text that ClicksOf searches.
        std::vector<std::string> arguments {
            "--no", "filter", chain[i].type->cliName, input, "-o", output, "--json"};
        if (chain[i].preset) {
            arguments.push_back("--preset");
            arguments.push_back(*chain[i].preset);
        }
        const ChildResult child = RunChild(program, arguments);
        // Clicks add up over the steps, including those a failing step reported before it ended.
        outcome.clicks += ClicksOf(child.out);
        outcome.messages += child.err;
        if (child.code != 0) {
            outcome.code = child.code;
            outcome.result = ResultText(child, chain[i].type->cliName);
            return outcome;
        }
        // The source is read by the first step only; from here on the chain works on its own
        // intermediate files.
        input = output;
    }
    // The last output is moved out of the folder before the folder is deleted on return.
    outcome.code = PlaceResult(input, job, outcome.messages);
    outcome.result = outcome.code == 0 ? "fertig"
        : outcome.code == kExitNotDone ? "abgelehnt"
                                       : "Fehler " + std::to_string(outcome.code);
    return outcome;
}

std::string Seconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

// Sets a file's messages off under its progress line. A last line without a line break gets one,
// so the next progress line starts on its own.
std::string Indented(const std::string& messages)
{
    std::string out;
    std::stringstream in(messages);
    for (std::string line; std::getline(in, line);)
        out += "    " + line + "\n";
    return out;
}

void PrintSummary(const std::vector<FileJob>& jobs, const std::vector<FileOutcome>& outcomes)
{
    // The starting widths are the lengths of the headings "Datei" and "Ergebnis". As maxima over
    // all rows they keep the unsigned subtractions in row from wrapping below zero.
    size_t fileWidth = 5, resultWidth = 8;
    for (size_t i = 0; i < jobs.size(); ++i) {
        fileWidth = std::max(fileWidth, jobs[i].source.size());
        resultWidth = std::max(resultWidth, outcomes[i].result.size());
    }
    auto row = [&](const std::string& file, const std::string& result, const std::string& clicks,
                   const std::string& seconds) {
        std::string line = file + std::string(fileWidth - file.size() + 2, ' ') + result
            + std::string(resultWidth - result.size() + 2, ' ');
        // Numbers are set to the right: "12" gets four spaces in front. The size test avoids a
        // negative count for numbers wider than the column.
        line += std::string(clicks.size() < 6 ? 6 - clicks.size() : 0, ' ') + clicks + "  ";
        line += std::string(seconds.size() < 8 ? 8 - seconds.size() : 0, ' ') + seconds;
        std::cout << line << "\n";
    };
    row("Datei", "Ergebnis", "Klicks", "Sekunden");
    for (size_t i = 0; i < jobs.size(); ++i)
        row(jobs[i].source, outcomes[i].result, std::to_string(outcomes[i].clicks),
            Seconds(outcomes[i].seconds));
}

// The first file that failed decides; refusals alone give 1.
int ExitCode(const std::vector<FileOutcome>& outcomes)
{
    bool refused = false;
    for (const FileOutcome& outcome : outcomes) {
        // Codes above kExitNotDone are real failures and win over refusals, even earlier ones: 1,
        // 0, 139, 4 gives 139. The order is that of the command line, not of finishing.
        if (outcome.code > kExitNotDone)
            return outcome.code;
        refused = refused || outcome.code == kExitNotDone;
    }
    return refused ? kExitNotDone : 0;
}

} // namespace

int CmdBatch(Services& services, const Args& args)
{
    if (AsksForHelp(args)) {
        PrintBatchHelp();
        return 0;
    }
    BatchOptions o;
    if (const int code = ParseArgs(args, o))
        return code;
    if (const int code = CheckChain(services, o.chain))
        return code;
    const std::string program = ThisProgram();
    if (program.empty()) {
        std::cerr << "faceton-cli findet sich selbst nicht (/proc/self/exe)\n";
        return RunErrNoFilter;
    }
    if (o.outDir) {
        std::error_code ec;
        // The error is not examined; the folder test on the next line decides, and it also accepts
        // a folder that was there before.
        fs::create_directories(*o.outDir, ec);
        if (!fs::is_directory(*o.outDir)) {
            std::cerr << "Der Zielordner " << *o.outDir << " kann nicht angelegt werden\n";
            return RunErrDestination;
        }
    }
    const std::vector<FileJob> jobs = PlanFiles(services, o);
    // Installed after the questions and before the first child, so from here on an interrupt sets
    // the flag that the workers and Drain look at.
    CatchInterrupt();

    const auto batchStart = std::chrono::steady_clock::now();
    // Sized once before the threads start and never resized, so references into it stay valid.
    // Each index is handed to one worker, so the slots need no lock.
    std::vector<FileOutcome> outcomes(jobs.size());
    std::atomic<size_t> next {0};
    size_t finished = 0;
    std::mutex printing;
    auto worker = [&] {
        // The atomic increment gives every worker a different index. Each worker ends at its first
        // index past the last file.
        for (size_t i = next++; i < jobs.size(); i = next++) {
            FileOutcome& outcome = outcomes[i];
            // After an interrupt the remaining files are still taken from the counter, but only
            // marked. They carry kExitNotDone and so count as refused in the totals.
            if (Interrupted()) {
                outcome.code = kExitNotDone;
                outcome.result = "nicht begonnen (abgebrochen)";
                continue;
            }
            const auto start = std::chrono::steady_clock::now();
            outcome = ProcessFile(program, o.chain, jobs[i]);
            // Set after the assignment above, which overwrites the whole outcome, seconds
            // included.
            outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // The lock covers the counter finished and the whole output, so the lines of one file
            // stay together. The filters run outside it.
            const std::lock_guard lock(printing);
            std::cerr << "[" << ++finished << "/" << jobs.size() << "] " << jobs[i].source << " -> "
                      << jobs[i].destination << ": " << outcome.result << ", " << outcome.clicks
                      << " Klicks, " << Seconds(outcome.seconds) << " s\n"
                      << Indented(outcome.messages) << std::flush;
        }
    };
    std::vector<std::thread> threads;
    // Starts at 1 because the main thread works too: -j 4 with 2 files starts one extra thread,
    // and a single file none.
    for (unsigned t = 1; t < std::min<size_t>(o.jobs, jobs.size()); ++t)
        threads.emplace_back(worker);
    worker();
    // All threads must have ended before the outcomes are read below without a lock.
    for (std::thread& thread : threads)
        thread.join();

    size_t done = 0, refused = 0;
    for (const FileOutcome& outcome : outcomes) {
        done += outcome.code == 0;
        refused += outcome.code == kExitNotDone;
    }
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - batchStart).count();
    // Failed files are what remains: of 10 files with 7 done and 1 refused, 2 failed.
    std::cerr << "Gesamt: " << jobs.size() << " Dateien, " << done << " fertig, " << refused << " abgelehnt, "
              << jobs.size() - done - refused << " fehlgeschlagen, " << Seconds(total) << " s\n";
    PrintSummary(jobs, outcomes);
    return ExitCode(outcomes);
}

} // namespace faceton::cli
