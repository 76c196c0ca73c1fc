// In-place edits killed at random points: whatever the moment, the next command that opens the
// file finds it with its old or its new content, a header that agrees with its size, and nothing
// left over beside it or in the temporary folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/CliRun.h"
#include "support/FileFaults.h"
#include "support/TempDir.h"
#include "support/WaveBuilder.h"
#include "support/WaveReadBack.h"

#include "core/wave/EditJournal.h"

extern char** environ;

namespace faceton::test {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const WaveLayout kStereo16 {2, 16, 44100};
// Large enough that each command runs for a good part of a second, so that the kills land in
// every phase of it.
constexpr size_t kDataBytes = 24u << 20;
constexpr int kKills = 24;

std::vector<uint8_t> NoiseData(size_t bytes)
{
    std::mt19937 random(7);
    std::vector<uint8_t> data(bytes);
    for (size_t i = 0; i + 4 <= bytes; i += 4) {
        const uint32_t word = random();
        std::memcpy(&data[i], &word, 4);
    }
    return data;
}

uint32_t Le32(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, &bytes[at], 4);
    return v;
}

class CrashSafety : public ::testing::Test {
protected:
    CrashSafety()
    {
        fs::create_directory(temp);
        WriteTempFolderSetting(dir.Path() / "config", temp);
        WriteWave(pristine, kStereo16, NoiseData(kDataBytes));
        oldContent = ReadBytes(pristine);
    }

    // Starts faceton-cli with arguments, its output thrown away.
    pid_t Start(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> words {FACETON_CLI_PATH};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        std::vector<std::string> env {"FACETON_CONFIG_DIR=" + (dir.Path() / "config").string()};
        for (char** e = environ; *e; ++e)
            if (!std::string_view(*e).starts_with("FACETON_CONFIG_DIR="))
                env.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        return error == 0 ? pid : -1;
    }

    static int Wait(pid_t pid)
    {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return status;
    }

    static bool HasEnded(pid_t pid)
    {
        siginfo_t ended {};
        return ::waitid(P_PID, pid, &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid != 0;
    }

    struct Timing {
        Clock::duration whole;
        Clock::duration changing; // while the journal stood: the file itself was being changed
    };

    // Runs the command to its end on a fresh copy, and times it.
    Timing RunWhole(const std::vector<std::string>& arguments)
    {
        fs::copy_file(pristine, file, fs::copy_options::overwrite_existing);
        const auto began = Clock::now();
        const pid_t pid = Start(arguments);
        WaitForTheJournal(pid, std::chrono::hours(1));
        const auto journalMade = Clock::now();
        while (fs::exists(journal) && !HasEnded(pid))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto changing = Clock::now() - journalMade;
        const int status = Wait(pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        return {Clock::now() - began, changing};
    }

    // Returns once the command has begun to change the file, or has ended, or the time is up.
    void WaitForTheJournal(pid_t pid, Clock::duration atMost)
    {
        const auto until = Clock::now() + atMost;
        while (!fs::exists(journal) && !HasEnded(pid) && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    void ExpectWholeWave(const std::vector<uint8_t>& bytes)
    {
        ASSERT_GE(bytes.size(), 44u);
        EXPECT_EQ(Le32(bytes, 4), bytes.size() - 8);
        EXPECT_EQ(Le32(bytes, 40), bytes.size() - 44);
    }

    // Kills the command at random moments within its running time; after each kill the next
    // command (info) must find the file whole, with the old or the new content.
    void KillAtRandom(const std::vector<std::string>& arguments, bool mustHitTheChange)
    {
        const Timing timing = RunWhole(arguments);
        const std::vector<uint8_t> newContent = ReadBytes(file);
        ASSERT_NE(newContent, oldContent);
        ClearTemp();
        std::mt19937 random(20261216);
        using std::chrono::microseconds;
        const auto whole = std::chrono::duration_cast<microseconds>(timing.whole).count();
        const auto changing = std::chrono::duration_cast<microseconds>(timing.changing).count();
        int killedHalfWay = 0;
        for (int kill = 0; kill < kKills; ++kill) {
            SCOPED_TRACE("kill " + std::to_string(kill));
            fs::copy_file(pristine, file, fs::copy_options::overwrite_existing);
            const pid_t pid = Start(arguments);
            ASSERT_GT(pid, 0);
            // Every other kill lands in the later half of the time the journal stands, where the
            // file's own bytes are written (before, the journal fills): a random moment of the
            // whole run may miss a short change, the more so under the sanitizers, where the
            // reading around it takes longer.
            const bool aimed = kill % 2 == 1;
            if (aimed)
                WaitForTheJournal(pid, 2 * timing.whole);
            const auto after = aimed ? changing / 2 + random() % (changing / 2 + 1) : random() % (whole + 1);
            std::this_thread::sleep_for(microseconds(after));
            ::kill(pid, SIGKILL);
            const int status = Wait(pid);
            const bool killed = WIFSIGNALED(status);

            const CliResult info = RunCli(dir, "info " + ShellQuote(file));
            EXPECT_EQ(info.status, 0) << info.err;
            const std::vector<uint8_t> now = ReadBytes(file);
            const bool isOld = now == oldContent;
            const bool isNew = now == newContent;
            EXPECT_TRUE(isOld || isNew) << "size " << now.size();
            // An insert whose clipboard went with the killed run is taken back, not finished.
            killedHalfWay += killed && info.err.find("unterbrochene") != std::string::npos;
            ExpectWholeWave(now);
            EXPECT_FALSE(fs::exists(journal));
            EXPECT_EQ(FolderEntries(temp), std::vector<std::string> {});
            ClearTemp();
            if (HasFatalFailure() || (!isOld && !isNew))
                return;
        }
        // Some kills must have hit the change of the file itself, or the loop proved nothing.
        if (mustHitTheChange) {
            EXPECT_GT(killedHalfWay, 0);
        }
    }

    void ClearTemp()
    {
        for (const auto& entry : fs::directory_iterator(temp))
            fs::remove_all(entry.path());
    }

    TempDir dir;
    fs::path temp = dir.Path() / "tmp";
    std::string pristine = dir.File("pristine.wav");
    std::string file = dir.File("take.wav");
    std::string journal = EditJournalPath(file);
    std::vector<uint8_t> oldContent;
};

struct KillCase {
    const char* name; // the test's name
    std::vector<std::string> arguments; // after the file
    // The change of the file itself is too short for a random kill to be sure to land in it.
    bool brief = false;
};

// Every command that changes the file in place, each a test of its own (24 kills of a large file
// take a while under the sanitizers). Cut is carried to its end after a kill; a gain change redone
// from its last window; an insert finished or taken back; paste over, mix and interpolation taken
// back whole.
void PrintTo(const KillCase& c, std::ostream* out)
{
    *out << c.name;
}

class CrashSafetyOf : public CrashSafety, public ::testing::WithParamInterface<KillCase> { };

TEST_P(CrashSafetyOf, KilledAnywhereLeavesTheOldOrTheNewFile)
{
    std::vector<std::string> arguments = GetParam().arguments;
    std::replace(arguments.begin(), arguments.end(), std::string("F"), file);
    KillAtRandom(arguments, !GetParam().brief);
}

INSTANTIATE_TEST_SUITE_P(InPlaceEdits, CrashSafetyOf,
    ::testing::Values(KillCase {"cut", {"edit", "F", "cut", "40000:1040000"}},
        KillCase {"insert", {"edit", "F", "copy", "0:2000000", "insert", "4000"}},
        KillCase {"normalize", {"normalize", "F", "--db", "-3"}},
        KillCase {"paste_over", {"edit", "F", "copy", "0:12000000", "paste-over", "8000000:20000000"}},
        KillCase {"mix", {"edit", "F", "copy", "0:12000000", "mix", "8000000:20000000", "-6", "-6"}},
        KillCase {"interpolate", {"edit", "F", "interpolate", "400000:401000"}, true}),
    [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace faceton::test
