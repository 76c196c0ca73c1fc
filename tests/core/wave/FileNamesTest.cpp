/*
 * Checks which names are handed out for temporary and numbered files: the first number whose name
 * nothing in the folder has yet. The tests take names by creating small files or links in a
 * temporary folder, ask for a name, and compare the returned path and, where it matters, the
 * messages the prompter collected. Since whatever exists under a name takes it, the order of
 * creating and asking within a test decides the expected number. One test forks several processes
 * to check that reserving holds between them too.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "core/wave/FileNames.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"

namespace faceton {
namespace {

using test::ScriptedPrompter;
using test::TempDir;
using test::WriteFileBytes;

class FileNamesTest : public ::testing::Test {
protected:
    void Touch(const std::string& name) { WriteFileBytes(dir.Path() / name, "x"); }
    std::string Path(const std::string& name) const { return dir.File(name); }

    TempDir dir;
    ScriptedPrompter prompter;
};

TEST_F(FileNamesTest, TempNameIsTheFirstFreeNumber)
{
    EXPECT_EQ(MakeTempWaveName(dir.Path().string(), &prompter), Path("kxtmp1.wav"));
    Touch("kxtmp1.wav");
    Touch("kxtmp2.wav");
    Touch("kxtmp4.wav");
    // 1, 2 and 4 are taken, so the gap at 3 is used: the search stops at the lowest free number
    // instead of going on after the highest.
    EXPECT_EQ(MakeTempWaveName(dir.Path().string(), &prompter), Path("kxtmp3.wav"));
    // Only a name is chosen: nothing is created.
    EXPECT_FALSE(std::filesystem::exists(Path("kxtmp3.wav")));
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(FileNamesTest, AReservedTempNameIsClaimedByAnEmptyFile)
{
    const std::string folder = dir.Path().string();
    Touch("kxtmp2.wav");
    EXPECT_EQ(ReserveTempWaveName(folder, &prompter), Path("kxtmp1.wav"));
    EXPECT_EQ(std::filesystem::file_size(Path("kxtmp1.wav")), 0u);
    // The empty file of the first call now holds 1 and the touched file holds 2, so this call gets
    // 3. The plain lookup after it finds 3 taken as well and answers 4.
    EXPECT_EQ(ReserveTempWaveName(folder, &prompter), Path("kxtmp3.wav"));
    EXPECT_EQ(MakeTempWaveName(folder, &prompter), Path("kxtmp4.wav"));
    // A folder that cannot take the file leaves the failure to the caller's own open.
    EXPECT_EQ(ReserveTempWaveName(Path("missing"), &prompter), Path("missing/kxtmp1.wav"));
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(FileNamesTest, ProcessesReservingAtOnceNeverShareAName)
{
    // Each child claims names and writes them into a file of its own; the parent checks that no
    // name was handed out twice. The children live until all have written: the files of a process
    // that has ended are free to be cleaned up and named again.
    constexpr int kProcesses = 6;
    // 6 * 25 = 150 names in all, well inside the 999 numbers a folder offers.
    constexpr int kNames = 25;
    const std::string folder = dir.File("tmp");
    std::filesystem::create_directory(folder);
    // Nothing is written to this pipe. A read on it blocks while some process still has the write
    // end open and returns 0 once the last one is closed, so the parent can keep all children
    // alive and release them together.
    int hold[2];
    ASSERT_EQ(::pipe(hold), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child gives up its inherited write end first, or its own read below would never see
        // the end of the pipe. It leaves through _exit, so neither the rest of the test nor any
        // exit handler runs a second time.
        if (pid == 0) {
            ::close(hold[1]);
            std::string names;
            for (int i = 0; i < kNames; ++i)
                names += ReserveTempWaveName(folder, nullptr) + "\n";
            // Written under another name and renamed when complete, because the parent takes the
            // existence of the final name as the sign that the list can be read.
            WriteFileBytes(dir.Path() / ("names" + std::to_string(p) + ".part"), names);
            std::filesystem::rename(dir.Path() / ("names" + std::to_string(p) + ".part"),
                dir.Path() / ("names" + std::to_string(p)));
            char end;
            while (::read(hold[0], &end, 1) > 0) { }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    ::close(hold[0]);
    for (int p = 0; p < kProcesses; ++p)
        while (!std::filesystem::exists(dir.Path() / ("names" + std::to_string(p))))
            ::usleep(1000);
    ::close(hold[1]);
    for (const pid_t pid : children)
        ::waitpid(pid, nullptr, 0);
    std::set<std::string> all;
    for (int p = 0; p < kProcesses; ++p) {
        const std::string text = test::ReadFileBytes(dir.Path() / ("names" + std::to_string(p)));
        for (size_t at = 0, next; (next = text.find('\n', at)) != std::string::npos; at = next + 1) {
            const std::string name = text.substr(at, next - at);
            EXPECT_FALSE(name.empty());
            EXPECT_TRUE(all.insert(name).second) << name << " handed out twice";
        }
    }
    // The set keeps one entry per name, so a size of 150 also shows that no reservation is missing
    // from the lists.
    EXPECT_EQ(all.size(), size_t {kProcesses * kNames});
}

TEST_F(FileNamesTest, AnEmptyTempFolderSettingIsRefused)
{
    EXPECT_EQ(MakeTempWaveName("", &prompter), "");
    EXPECT_EQ(ReserveTempWaveName("", &prompter), "");
    // Both calls report the missing setting, so a caller that gets an empty name need not show a
    // message of its own.
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[0].text, kNoTempFolderText);
    EXPECT_EQ(prompter.messages[0].caption, "File Error");
}

TEST_F(FileNamesTest, TempPathWithAndWithoutFinalSlashGiveTheSameNames)
{
    Touch("kxtmp1.wav");
    const std::string plain = dir.Path().string();
    EXPECT_EQ(MakeTempWaveName(plain, nullptr), Path("kxtmp2.wav"));
    EXPECT_EQ(MakeTempWaveName(plain + "/", nullptr), Path("kxtmp2.wav"));
    EXPECT_EQ(InTempDirectory(plain, "song.wav"), Path("song.wav"));
    EXPECT_EQ(InTempDirectory(plain + "/", "song.wav"), Path("song.wav"));
}

TEST_F(FileNamesTest, LinkToNowhereCountsAsTaken)
{
    // A file created at a dangling link would be written wherever the link points.
    std::filesystem::create_symlink(dir.Path() / "elsewhere.wav", dir.Path() / "kxtmp1.wav");
    // std::filesystem::exists follows links and would call this name free, so the lookup has to
    // look at the link itself.
    EXPECT_EQ(MakeTempWaveName(dir.Path().string(), nullptr), Path("kxtmp2.wav"));
    std::filesystem::create_symlink(dir.Path() / "gone.wav", dir.Path() / "song1.wav");
    EXPECT_EQ(MakeNumberedName(Path("song.wav"), 1), Path("song2.wav"));
}

TEST_F(FileNamesTest, NoFreeNameGivesNothingInsteadOfAnExistingFile)
{
    // Takes the whole range from 1 to 999 for both kinds of name, so neither search has a number
    // left.
    for (int n = 1; n <= 999; ++n) {
        Touch("kxtmp" + std::to_string(n) + ".wav");
        Touch("song" + std::to_string(n) + ".wav");
    }
    EXPECT_EQ(MakeTempWaveName(dir.Path().string(), &prompter), "");
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "Cannot generate a new temporary filename.");
    EXPECT_EQ(prompter.messages[0].caption, "File Error");
    EXPECT_EQ(prompter.messages[0].buttons, MsgButtons::Ok);

    EXPECT_EQ(MakeNumberedName(Path("song.wav"), 1), "");
    // The numbered name shows nothing itself; its callers decide.
    EXPECT_EQ(prompter.messages.size(), 1u);
    // kxtmp0 was never a candidate, and freeing one of the range is enough.
    std::filesystem::remove(Path("kxtmp999.wav"));
    EXPECT_EQ(MakeTempWaveName(dir.Path().string(), &prompter), Path("kxtmp999.wav"));
}

TEST_F(FileNamesTest, NumberedNameCountsOnFromTheBaseNamesDigits)
{
    for (const char* taken : {"take7.wav", "take8.wav", "mix3.wav", "20240101120000.wav", "live1.flac"})
        Touch(taken);
    // Digits ending the base name are the starting number unless the minimum is higher: take7
    // starts at 7, finds 7 and 8 taken and gives 9, while mix1 with minimum 3 starts at 3 and
    // gives 4. Leading zeros are dropped, so take007 also gives 9. The 14-digit name needs more
    // than 32 bits to count on.
    const struct {
        const char* path;
        int minimum;
        const char* expected;
    } cases[] = {
        {"song.wav", 1, "song1.wav"},
        {"song.wav", 0, "song1.wav"},
        {"song.wav", 5, "song5.wav"},
        {"take7.wav", 1, "take9.wav"},
        {"take6.wav", 1, "take6.wav"},
        {"take007.wav", 1, "take9.wav"},
        {"mix3.wav", 10, "mix10.wav"},
        {"mix1.wav", 3, "mix4.wav"},
        {"live.flac", 1, "live2.flac"},
        {"noextension", 1, "noextension1"},
        {"archive.tar.gz", 1, "archive.tar1.gz"},
        {"20240101120000.wav", 1, "20240101120001.wav"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeNumberedName(Path(c.path), c.minimum), Path(c.expected)) << c.path << " " << c.minimum;
}

TEST_F(FileNamesTest, NumberedNameKeepsTheFolder)
{
    const auto folder = dir.Path() / "a.b";
    std::filesystem::create_directory(folder);
    // The dot of the folder is no extension.
    EXPECT_EQ(MakeNumberedName((folder / "song").string(), 1), (folder / "song1").string());
    EXPECT_EQ(MakeNumberedName("song.wav", 1), "song1.wav");
}

TEST_F(FileNamesTest, LongBaseNameIsCut)
{
    const std::string base300(300, 'b');
    // The base is cut to 249 bytes; with one digit and the extension the name has 254, within the
    // 255 that common Linux file systems allow.
    EXPECT_EQ(MakeNumberedName("/x/" + base300 + ".wav", 1), "/x/" + std::string(249, 'b') + "1.wav");
    // Digits beyond the cut do not count; those within it do.
    const std::string digitsCut = std::string(245, 'b') + "0004" + "77";
    // The base has 245 + 4 + 2 = 251 bytes, so the cut removes 77 and leaves 0004, which counts as
    // 4.
    EXPECT_EQ(MakeNumberedName("/x/" + digitsCut + ".wav", 1), "/x/" + std::string(245, 'b') + "4.wav");
    // A character of several bytes is not split.
    const std::string umlauts = std::string(248, 'b') + "\xC3\xBC" + "rest";
    // The two-byte character fills bytes 249 and 250, so the cut moves back to 248.
    EXPECT_EQ(MakeNumberedName("/x/" + umlauts + ".wav", 1), "/x/" + std::string(248, 'b') + "1.wav");
}

} // namespace
} // namespace faceton
