// The command line against a hostile machine: a full disk under the edited file or the
// destination, a temporary folder that is missing, full or read-only, a read-only destination, a
// source cut short while a run reads it, and a destination that is the source itself. Every case
// ends with its German message, a non-zero exit, the user's file as it was and nothing left over.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <sys/mount.h>
#include <unistd.h>

#include "support/CliRun.h"
#include "support/FileFaults.h"
#include "support/TempDir.h"
#include "support/WaveBuilder.h"
#include "support/WaveReadBack.h"

#include "core/wave/EditJournal.h"

namespace faceton::test {

namespace {

namespace fs = std::filesystem;

const WaveLayout kStereo16 {2, 16, 44100};
const std::string kCannotWrite = "FEHLER beim Schreiben in die Datei";
const std::string kNoUndo
    = "FEHLER: Kann Daten für die Funktion Rückgängig nicht speichern. Trotzdem fortfahren?";
const std::string kCannotReadSource = "FEHLER: Kann die Wavedatei nicht lesen.";

// A small file system of its own, mounted for the test and always unmounted after it.
class SmallDisk {
public:
    SmallDisk(const fs::path& where, const std::string& options)
        : where_(where)
    {
        fs::create_directories(where);
        mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(where_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    // Takes every free byte with a file of its own.
    void Fill() const
    {
        std::ofstream filler(where_ / "filler", std::ios::binary);
        const std::vector<char> block(4096, 0);
        while (filler.write(block.data(), block.size()))
            ;
    }

private:
    fs::path where_;
    bool mounted_ = false;
};

#define MOUNT_OR_SKIP(disk)                                                                                  \
    if (!(disk).Mounted())                                                                                   \
    GTEST_SKIP() << "cannot mount a small file system here (the test needs root): " << std::strerror(errno)

class Faults : public ::testing::Test {
protected:
    Faults()
    {
        WriteWave(pristine, kStereo16, Staircase(kStereo16, 100000)); // 200000 bytes
        SetTempFolder(dir.Path() / "tmp");
        fs::create_directories(dir.Path() / "tmp");
    }

    void SetTempFolder(const fs::path& folder) { WriteTempFolderSetting(dir.Path() / "config", folder); }

    // What a folder holds besides the files named.
    static std::vector<std::string> Others(const fs::path& folder, std::vector<std::string> expected)
    {
        std::vector<std::string> found = FolderEntries(folder);
        std::erase_if(found, [&](const std::string& name) {
            return std::find(expected.begin(), expected.end(), name) != expected.end();
        });
        return found;
    }

    TempDir dir;
    std::string pristine = dir.File("pristine.wav");
};

struct EditCase {
    const char* name;
    std::string arguments; // after the file
    std::string message;
};

// Every edit of a file on a full disk: the journal that guards the change cannot be written, so
// nothing changes. Growing edits (insert, silence) are asked about the space first, answered Yes.
TEST_F(Faults, EditsOfAFileOnAFullDiskChangeNothing)
{
    SmallDisk disk(dir.Path() / "full", "size=1m");
    MOUNT_OR_SKIP(disk);
    const std::string file = (dir.Path() / "full" / "take.wav").string();
    fs::copy_file(pristine, file);
    disk.Fill();
    const std::vector<uint8_t> before = ReadBytes(file);
    const EditCase cases[] = {
        {"cut", "edit F cut 4000:40000", kCannotWrite},
        {"mute", "--yes edit F mute 4000:40000", kCannotWrite},
        {"scale", "edit F scale 0:0 0.5 0.5", kCannotWrite},
        {"normalize", "normalize F --db -6", kCannotWrite},
        {"insert", "--yes edit F copy 0:40000 insert 4000", kCannotWrite},
        {"silence", "--yes edit F silence 0.5 start", kCannotWrite},
        {"paste over", "edit F copy 0:40000 paste-over 4000:44000", kCannotWrite},
        {"mix", "edit F copy 0:40000 mix 4000:44000 0 0", kCannotWrite},
        {"interpolate", "edit F interpolate 4000:4400", kCannotWrite},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string arguments = c.arguments;
        arguments.replace(arguments.find(" F"), 2, " " + ShellQuote(file));
        const CliResult r = RunCli(dir, arguments);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(ReadBytes(file), before);
        EXPECT_EQ(
            Others(dir.Path() / "full", {"take.wav", "filler", "take.pkf"}), std::vector<std::string> {});
        EXPECT_EQ(FolderEntries(dir.Path() / "tmp"), std::vector<std::string> {});
    }
}

// Undo copies, the clipboard and silence live in the temporary folder: when it is missing, full or
// read-only, each command says what it could not make and the file stays as it was.
TEST_F(Faults, ATemporaryFolderThatCannotTakeFilesStopsEveryEditBeforeItChangesTheFile)
{
    const EditCase cases[] = {
        {"cut", "edit F cut 4000:40000", kNoUndo},
        {"mix", "edit F copy 0:400 mix 4000:40000 0 0",
            "FEHLER: Kopieren der Wavedatei in die Zwischenablage."},
        {"insert", "edit F copy 0:40000 insert 4000",
            "FEHLER: Kopieren der Wavedatei in die Zwischenablage."},
        {"silence", "edit F silence 0.5 start", "auf dem temporären Laufwerk"},
        {"normalize", "normalize F --db -6 --range 0:40000", kNoUndo},
        {"scale", "edit F scale 0:40000 0.5 0.5", kNoUndo},
    };
    const std::string file = dir.File("take.wav");
    const fs::path missing = dir.Path() / "gone";
    SmallDisk full(dir.Path() / "fulltmp", "size=64k");
    SmallDisk readOnly(dir.Path() / "rotmp", "size=1m,mode=0777");
    MOUNT_OR_SKIP(full);
    MOUNT_OR_SKIP(readOnly);
    full.Fill();
    ASSERT_EQ(::mount("tmpfs", (dir.Path() / "rotmp").c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);
    for (const fs::path& temp : {missing, dir.Path() / "fulltmp", dir.Path() / "rotmp"}) {
        SetTempFolder(temp);
        const std::vector<std::string> tempBefore
            = fs::exists(temp) ? FolderEntries(temp) : std::vector<std::string> {};
        for (const EditCase& c : cases) {
            SCOPED_TRACE(temp.filename().string() + " " + c.name);
            fs::copy_file(pristine, file, fs::copy_options::overwrite_existing);
            std::string arguments = c.arguments;
            arguments.replace(arguments.find(" F"), 2, " " + ShellQuote(file));
            const CliResult r = RunCli(dir, arguments);
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
            EXPECT_EQ(ReadBytes(file), ReadBytes(pristine));
            EXPECT_EQ(fs::exists(temp) ? FolderEntries(temp) : std::vector<std::string> {}, tempBefore);
            EXPECT_FALSE(fs::exists(missing));
        }
    }
}

// A filter's destination that cannot be written: on a full disk the run fails with the disk-full
// message (8), in a read-only place or over a locked file it is refused (10). The source stays,
// an existing destination stays, and no half-written replacement is left beside it.
TEST_F(Faults, ADestinationThatCannotBeWrittenLeavesNothingBehind)
{
    SmallDisk full(dir.Path() / "full", "size=64k");
    SmallDisk readOnly(dir.Path() / "ro", "size=1m");
    MOUNT_OR_SKIP(full);
    MOUNT_OR_SKIP(readOnly);
    full.Fill();
    ASSERT_EQ(::mount("tmpfs", (dir.Path() / "ro").c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);
    const std::string locked = dir.File("locked.wav");
    WriteWave(locked, kStereo16, Staircase(kStereo16, 10));
    const std::vector<uint8_t> lockedBefore = ReadBytes(locked);
    UnwritableFile lock(locked);
    ASSERT_TRUE(lock.Active());
    const struct {
        const char* name;
        std::string destination;
        int status;
        std::string message;
    } cases[] = {
        {"full disk", (dir.Path() / "full" / "out.wav").string(), 8,
            "FEHLER: Kann nicht in spezifizierte Wavedatei schreiben."},
        {"read-only folder", (dir.Path() / "ro" / "out.wav").string(), 10, "Keine Berechtigung"},
        {"locked file", locked, 10, "Keine Berechtigung"},
    };
    const std::vector<uint8_t> source = ReadBytes(pristine);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult r = RunCli(
            dir, "--yes filter lowpass " + ShellQuote(pristine) + " -o " + ShellQuote(c.destination));
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(ReadBytes(pristine), source);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(Others(dir.Path() / "full", {"filler"}), std::vector<std::string> {});
    EXPECT_EQ(ReadBytes(locked), lockedBefore);
    EXPECT_EQ(
        Others(dir.Path(),
            {"pristine.wav", "pristine.pkf", "locked.wav", "full", "ro", "tmp", "config", "stderr.txt"}),
        std::vector<std::string> {});
}

// The destination named as the source itself, by another spelling, through a hard link or a
// symbolic link: the run is refused before anything is written, whatever the name.
TEST_F(Faults, TheSourceIsNeverItsOwnDestination)
{
    fs::create_hard_link(pristine, dir.File("hard.wav"));
    fs::create_symlink(pristine, dir.File("soft.wav"));
    const std::vector<uint8_t> before = ReadBytes(pristine);
    for (const std::string& destination :
        {pristine, dir.File("./pristine.wav"), dir.File("hard.wav"), dir.File("soft.wav")}) {
        for (const char* sync : {"", " --sync"}) {
            SCOPED_TRACE(destination + sync);
            const CliResult r = RunCli(dir,
                "--yes filter lowpass " + ShellQuote(pristine) + " -o " + ShellQuote(destination) + sync);
            EXPECT_EQ(r.status, 10) << r.err;
            EXPECT_NE(r.err.find("ist die Quelldatei selbst"), std::string::npos) << r.err;
            EXPECT_EQ(ReadBytes(pristine), before);
        }
    }
    EXPECT_TRUE(fs::is_symlink(dir.File("soft.wav")));
    EXPECT_EQ(Others(dir.Path(),
                  {"pristine.wav", "pristine.pkf", "hard.wav", "soft.wav", "tmp", "config", "stderr.txt"}),
        std::vector<std::string> {});
}

// A source cut short while a run reads it: the run stops with the source's message (9) and no
// destination appears.
TEST_F(Faults, ASourceCutShortWhileARunReadsItGivesNoDestination)
{
    const std::string big = dir.File("big.wav");
    WriteWave(big, kStereo16, std::vector<uint8_t>(64u << 20, 0));
    const std::string out = dir.File("out.wav");
    const std::string command = "FACETON_CONFIG_DIR=" + ShellQuote((dir.Path() / "config").string()) + " "
        + ShellQuote(FACETON_CLI_PATH) + " filter lowpass " + ShellQuote(big) + " -o " + ShellQuote(out)
        + " 2>" + ShellQuote(dir.File("err.txt"));
    int status = -1;
    std::thread run([&] { RunCapture(command, &status); });
    // Cut short once the run has written part of its destination, so that it is reading for sure.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (bool reading = false; !reading && std::chrono::steady_clock::now() < deadline;) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(dir.Path(), ec))
            reading = reading
                || (entry.path().extension() == ".part" && fs::file_size(entry.path(), ec) > (1u << 20));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    fs::resize_file(big, 100000);
    run.join();
    const std::string err = ReadFileBytes(dir.File("err.txt"));
    EXPECT_EQ(status, 9) << err;
    EXPECT_NE(err.find(kCannotReadSource), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(Others(dir.Path(), {"pristine.wav", "big.wav", "tmp", "config", "err.txt"}),
        std::vector<std::string> {});
}

// Runs a command line in the background, its error output in err.txt, and calls whenRunning once
// ready(dir) says the command is in the middle of its work.
int RunWhile(const TempDir& dir, const std::string& arguments, const std::function<bool()>& ready,
    const std::function<void()>& whenRunning)
{
    const std::string command = "FACETON_CONFIG_DIR=" + ShellQuote((dir.Path() / "config").string()) + " "
        + ShellQuote(FACETON_CLI_PATH) + " " + arguments + " 2>" + ShellQuote(dir.File("err.txt"));
    int status = -1;
    std::thread run([&] { RunCapture(command, &status); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ready() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    whenRunning();
    run.join();
    return status;
}

// The edited file cut short by someone else while a paste over or a mix rewrites it in place: the
// edit notices before it writes past the new end, says so, takes back what it wrote and exits
// non-zero, leaving neither a journal nor a temporary file.
TEST_F(Faults, AFileCutShortDuringAnInPlaceEditFailsTheEdit)
{
    const std::string big = dir.File("big.wav");
    const std::string journal = EditJournalPath(big);
    for (const std::string operation : {"paste-over 32000000:64000000", "mix 32000000:64000000 0 0"}) {
        SCOPED_TRACE(operation);
        WriteWave(big, kStereo16, std::vector<uint8_t>(64u << 20, 1));
        const std::vector<uint8_t> before = ReadBytes(big);
        const int status = RunWhile(
            dir, "edit " + ShellQuote(big) + " copy 0:32000000 " + operation,
            [&] { return fs::exists(journal); }, [&] { fs::resize_file(big, 100000); });
        const std::string err = ReadFileBytes(dir.File("err.txt"));
        EXPECT_EQ(status, 1) << err;
        EXPECT_NE(err.find(kCannotReadSource), std::string::npos) << err;
        EXPECT_NE(err.find("wurde nicht ausgeführt"), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(journal));
        // What survived the cut is as it was; nothing was made up to fill the file again.
        const std::vector<uint8_t> now = ReadBytes(big);
        EXPECT_LE(now.size(), before.size());
        EXPECT_TRUE(
            std::equal(now.begin(), now.begin() + std::min<size_t>(now.size(), 100000), before.begin()));
        EXPECT_EQ(FolderEntries(dir.Path() / "tmp"), std::vector<std::string> {});
    }
}

// A source deleted while a run reads it stays readable through the run's open file: the run ends
// well with the whole result, exactly what it makes from the intact file, or fails without a
// destination. Never a part of the result passed off as the whole.
TEST_F(Faults, ASourceDeletedWhileARunReadsItGivesTheWholeResultOrNone)
{
    const std::string big = dir.File("big.wav");
    const std::string out = dir.File("out.wav");
    WriteWave(big, kStereo16, Staircase(kStereo16, 16u << 20));
    const CliResult reference
        = RunCli(dir, "filter lowpass " + ShellQuote(big) + " -o " + ShellQuote(dir.File("reference.wav")));
    ASSERT_EQ(reference.status, 0) << reference.err;
    const auto reading = [&] {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(dir.Path(), ec))
            if (entry.path().extension() == ".part" && fs::file_size(entry.path(), ec) > (1u << 20))
                return true;
        return false;
    };
    const int status = RunWhile(dir, "filter lowpass " + ShellQuote(big) + " -o " + ShellQuote(out), reading,
        [&] { fs::remove(big); });
    const std::string err = ReadFileBytes(dir.File("err.txt"));
    if (status == 0) {
        EXPECT_EQ(ReadBytes(out), ReadBytes(dir.File("reference.wav")));
    } else {
        EXPECT_NE(err.find("FEHLER"), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(out));
    }
    EXPECT_FALSE(fs::exists(big));
    EXPECT_EQ(Others(dir.Path(),
                  {"pristine.wav", "reference.wav", "reference.pkf", "out.wav", "out.pkf", "tmp", "config",
                      "err.txt", "stderr.txt"}),
        std::vector<std::string> {});
}

} // namespace
} // namespace faceton::test
