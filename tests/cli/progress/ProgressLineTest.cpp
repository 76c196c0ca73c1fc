// The progress line of long commands: on a terminal only, never with --quiet, and gone before the
// command's results and at its end.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <pty.h>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/TempDir.h"
#include "support/TestSignals.h"
#include "tests/support/CliRun.h"

namespace faceton::test {
namespace {

struct TerminalRun {
    int status = -1;
    std::string screen; // everything written to the terminal, stdout and stderr alike
};

// faceton-cli with stdin, stdout and stderr on a pseudo-terminal, as in an interactive shell.
TerminalRun RunOnTerminal(const TempDir& dir, const std::vector<std::string>& arguments)
{
    TerminalRun run;
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0)
        return run;
    if (pid == 0) {
        ::setenv("FACETON_CONFIG_DIR", dir.File("config").c_str(), 1);
        std::vector<char*> argv {const_cast<char*>(FACETON_CLI_PATH)};
        for (const auto& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(FACETON_CLI_PATH, argv.data());
        ::_exit(127);
    }
    // Read until the program has gone (EIO), so that a full terminal buffer never holds it up.
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0)
            run.screen.append(buffer, static_cast<size_t>(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

const std::regex kFilterProgress("\rfilter  [0-9]+ %  [0-9]+:[0-9]{2}");
const std::regex kAnyProgress("\r[a-z0-9-]+(  [0-9]+ %)?  [0-9]+:[0-9]{2}");

// Whether the last progress text on the screen is wiped out after it.
bool LastProgressCleared(const std::string& screen)
{
    size_t last = std::string::npos;
    for (auto it = std::sregex_iterator(screen.begin(), screen.end(), kAnyProgress);
         it != std::sregex_iterator(); ++it)
        last = static_cast<size_t>(it->position() + it->length());
    return last != std::string::npos && std::regex_search(screen.substr(last), std::regex("\r +\r"));
}

class ProgressLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Long enough for the run to pass several blocks on any machine.
        ASSERT_EQ(WriteWaveValues(source, PcmFormat(2, 44100, 16), Noise(44100 * 60, 2, 1 << 20)), WaveOk);
    }

    TempDir dir;
    const std::string source = dir.File("long.wav");
    const std::string destination = dir.File("out.wav");
};

TEST_F(ProgressLineTest, AFilterRunOnATerminalShowsItsShareAndClearsTheLineBeforeItsResult)
{
    const TerminalRun run = RunOnTerminal(dir, {"filter", "reverb", source, "-o", destination});
    ASSERT_EQ(run.status, 0) << run.screen;
    EXPECT_TRUE(std::regex_search(run.screen, kFilterProgress)) << run.screen;
    // The result starts at the beginning of a line: the progress was taken away before it.
    const size_t result = run.screen.find(destination);
    ASSERT_NE(result, std::string::npos) << run.screen;
    ASSERT_GT(result, 0u);
    EXPECT_TRUE(run.screen[result - 1] == '\r' || run.screen[result - 1] == '\n') << run.screen;
    // Nothing of the line is left standing after the end.
    EXPECT_TRUE(LastProgressCleared(run.screen)) << run.screen;
}

TEST_F(ProgressLineTest, QuietTerminalsAndRedirectedStderrShowNoProgress)
{
    const TerminalRun quiet = RunOnTerminal(dir, {"--quiet", "filter", "reverb", source, "-o", destination});
    ASSERT_EQ(quiet.status, 0) << quiet.screen;
    EXPECT_FALSE(std::regex_search(quiet.screen, kAnyProgress)) << quiet.screen;

    const CliResult redirected
        = RunCli(dir, "filter reverb " + ShellQuote(source) + " -o " + ShellQuote(dir.File("again.wav")));
    ASSERT_EQ(redirected.status, 0) << redirected.err;
    EXPECT_EQ(redirected.err.find('\r'), std::string::npos) << redirected.err;
    EXPECT_FALSE(std::regex_search(redirected.err, kAnyProgress)) << redirected.err;
}

// Silent MPEG-1 Layer I frames (stereo, 44.1 kHz, 128 kbit/s: 136 bytes each).
std::string SilentLayerOne(int frames)
{
    std::string frame(136, '\0');
    frame[0] = static_cast<char>(0xFF);
    frame[1] = static_cast<char>(0xFF);
    frame[2] = static_cast<char>(0x40);
    std::string stream;
    for (int i = 0; i < frames; ++i)
        stream += frame;
    return stream;
}

struct LongCommand {
    const char* name;
    // The arguments, for a fresh copy of the long wave file and an MP3 file; run tells the runs
    // of one command apart.
    std::function<std::vector<std::string>(const std::string& wave, const std::string& mp3, int run)>
        arguments;
};

const LongCommand kLongCommands[] = {
    {"edit",
        [](const std::string& wave, const std::string&, int) {
            return std::vector<std::string> {
                "edit", wave, "cut", "4000:400000", "scale", "0:4000000", "0.5", "0.5"};
        }},
    {"normalize",
        [](const std::string& wave, const std::string&, int) {
            return std::vector<std::string> {"normalize", wave, "--db", "-1"};
        }},
    {"peaks",
        [](const std::string& wave, const std::string&, int) {
            return std::vector<std::string> {"peaks", wave};
        }},
    {"import-mp3",
        [](const std::string&, const std::string& mp3, int) {
            return std::vector<std::string> {"import-mp3", mp3};
        }},
    {"noise-profile",
        [](const std::string& wave, const std::string&, int run) {
            return std::vector<std::string> {
                "noise-profile", wave, "--save", "Rauschen" + std::to_string(run)};
        }},
};

std::string Quoted(const std::vector<std::string>& arguments)
{
    std::string line;
    for (const auto& a : arguments)
        line += (line.empty() ? "" : " ") + ShellQuote(a);
    return line;
}

TEST_F(ProgressLineTest, EachLongCommandShowsItsShareOnATerminalAndNothingWhenQuietOrRedirected)
{
    const std::string mp3 = dir.File("song.mp3");
    WriteFileBytes(mp3, SilentLayerOne(3000));
    const std::string wave = dir.File("work.wav");
    for (const LongCommand& command : kLongCommands) {
        SCOPED_TRACE(command.name);
        const auto fresh = [&] {
            std::filesystem::copy_file(source, wave, std::filesystem::copy_options::overwrite_existing);
            std::filesystem::remove(dir.File("work.pkf"));
        };
        fresh();
        const TerminalRun shown = RunOnTerminal(dir, command.arguments(wave, mp3, 1));
        ASSERT_EQ(shown.status, 0) << shown.screen;
        const std::regex share("\r" + std::string(command.name) + "  [0-9]+ %  [0-9]+:[0-9]{2}");
        EXPECT_TRUE(std::regex_search(shown.screen, share)) << shown.screen;
        EXPECT_TRUE(LastProgressCleared(shown.screen)) << shown.screen;

        fresh();
        std::vector<std::string> quietArguments = command.arguments(wave, mp3, 2);
        quietArguments.insert(quietArguments.begin(), "--quiet");
        const TerminalRun quiet = RunOnTerminal(dir, quietArguments);
        ASSERT_EQ(quiet.status, 0) << quiet.screen;
        EXPECT_FALSE(std::regex_search(quiet.screen, kAnyProgress)) << quiet.screen;

        fresh();
        const CliResult redirected = RunCli(dir, Quoted(command.arguments(wave, mp3, 3)));
        ASSERT_EQ(redirected.status, 0) << redirected.err;
        EXPECT_EQ(redirected.err.find('\r'), std::string::npos) << redirected.err;
    }
}

TEST_F(ProgressLineTest, LongWorkShowsTheTimeBeforeAnyShareAndShortCommandsShowNothing)
{
    const TerminalRun peaks = RunOnTerminal(dir, {"peaks", source});
    ASSERT_EQ(peaks.status, 0) << peaks.screen;
    EXPECT_TRUE(std::regex_search(peaks.screen, std::regex("\rpeaks  [0-9]+:[0-9]{2}"))) << peaks.screen;
    EXPECT_TRUE(LastProgressCleared(peaks.screen)) << peaks.screen;

    const TerminalRun info = RunOnTerminal(dir, {"info", source});
    ASSERT_EQ(info.status, 0) << info.screen;
    EXPECT_FALSE(std::regex_search(info.screen, kAnyProgress)) << info.screen;
}

} // namespace
} // namespace faceton::test
