// faceton-cli: the core of the program without a window, for batch work and scripting.

#include <cstring>
#include <iostream>
#include <optional>
#include <unistd.h>

#include "cli/CliPrompter.h"
#include "cli/Commands.h"
#include "cli/ProgressLine.h"
#include "core/platform/AppSettings.h"
#include "core/platform/SettingsKeys.h"
#include "core/platform/WorkProgress.h"
#include "core/wave/FileNames.h"

namespace faceton::cli {

static void PrintHelp()
{
    std::cout << "Aufruf: faceton-cli [--yes|--no] [--quiet] BEFEHL [ARGUMENTE]\n\n"
                 "Globale Optionen:\n"
                 "  --yes   beantwortet Fragen mit Ja\n"
                 "  --no    beantwortet Fragen mit Nein (Vorgabe)\n"
                 "  --quiet zeigt keinen Fortschritt an\n"
                 "  --help  zeigt diese Hilfe\n\nBefehle:\n";
    for (const auto& c : AllCommands())
        std::cout << "  " << c.usage << "\n";
}

static int Main(int argc, char** argv)
{
    bool answerYes = false;
    bool quiet = false;
    Args rest;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--yes")
            answerYes = true;
        else if (arg == "--no")
            answerYes = false;
        else if (arg == "--quiet")
            quiet = true;
        else
            rest.push_back(arg);
    }
    if (rest.empty() || rest[0] == "--help" || rest[0] == "-h" || rest[0] == "help") {
        PrintHelp();
        return rest.empty() ? 2 : 0;
    }
    const Command* command = nullptr;
    for (const auto& c : AllCommands())
        if (rest[0] == c.name)
            command = &c;
    if (!command) {
        std::cerr << "Unbekannter Befehl: " << rest[0] << "\n";
        return 2;
    }

    CliPrompter prompter(answerYes);
    ProgressPump pump;
    // The line draws straight to stderr; what the command prints there or on stdout first takes
    // the line away. Declared after the pump, so that it goes before it.
    std::ostream terminal(std::cerr.rdbuf());
    ProgressLine progress(terminal, command->name, command->longWork && ProgressWanted(quiet, STDERR_FILENO));
    pump.line = &progress;
    const ProgressOutputGuard results(progress, std::cout);
    const ProgressOutputGuard messages(progress, std::cerr);
    // The share the core's work reports; with no line shown no one listens, and reports cost nothing.
    std::optional<WorkProgress> share;
    if (progress.Enabled())
        share.emplace([&progress](uint64_t done, uint64_t total) { progress.Report(done, total); });
    SystemClock clock;
    CSettingsStore settings(CSettingsStore::DefaultFile());
    CPrivateProfile presets(CSettingsStore::DefaultFolder() / settings::kPresetsFileName);
    Services services{prompter, pump, clock, settings, presets, ReadAppSettings(settings, ProgramFolder())};
    // Temporary files of a run that was killed are found and removed.
    SweepOrphanedTempFiles(services.app.tempPath);
    return command->run(services, Args(rest.begin() + 1, rest.end()));
}

}  // namespace faceton::cli

int main(int argc, char** argv) { return faceton::cli::Main(argc, argv); }
