/*
 * Tests a settings file that is read and rewritten as a whole, with the emphasis on what must
 * survive: foreign lines, file permissions, and one complete value at any moment while other
 * processes write. Most tests go through the fixture's store and then look at the raw bytes or the
 * folder's contents, so that leftovers of a write show up too. Where the file cannot be read, the
 * expected answer is the caller's default, and a write must fail instead of replacing contents it
 * does not know. The last test changes environment variables, which the whole process shares, and
 * restores them at its end.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/platform/SettingsStore.h"
#include "support/TempDir.h"

namespace faceton {
namespace {

using test::FolderEntries;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

class SettingsStoreTest : public ::testing::Test {
protected:
    TempDir dir;
    // Needs dir to be constructed first; the file itself appears only with the first write.
    CSettingsStore store {dir.Path() / "Sonavel.ini"};
};

TEST_F(SettingsStoreTest, ValuesReadBackAndAbsentOnesGiveTheDefault)
{
    // There is no file yet, which counts as an absent value and not as an error.
    EXPECT_EQ(store.GetProfileInt("KAVIX", "Nudge", 100), 100);
    EXPECT_EQ(store.GetProfileString("KAVIX", "LastPath", "none"), "none");

    ASSERT_TRUE(store.WriteProfileInt("KAVIX", "Nudge", 250));
    ASSERT_TRUE(store.WriteProfileInt("MarkSilence", "Thresh", -40));
    ASSERT_TRUE(store.WriteProfileString("KAVIX", "LastPath", "/home/u/Musik/take 1.wav"));
    ASSERT_TRUE(store.WriteProfileString("Settings", "WindowPos", ""));

    EXPECT_EQ(store.GetProfileInt("KAVIX", "Nudge", 100), 250);
    EXPECT_EQ(store.GetProfileInt("MarkSilence", "Thresh", 0), -40);
    EXPECT_EQ(store.GetProfileString("KAVIX", "LastPath", ""), "/home/u/Musik/take 1.wav");
    // Present but empty is a value, not an absence.
    EXPECT_EQ(store.GetProfileString("Settings", "WindowPos", "x"), "");
    // The same key in another section is another value.
    EXPECT_EQ(store.GetProfileInt("Impulse", "Nudge", 7), 7);
}

TEST_F(SettingsStoreTest, SectionsAndKeysCompareWithoutCase)
{
    ASSERT_TRUE(store.WriteProfileInt("KAVIX", "SilencePaste", 1));
    ASSERT_TRUE(store.WriteProfileInt("Kavix", "silencepaste", 2));
    // A third spelling of the section, with a new key: it must join the existing section and not
    // open another.
    ASSERT_TRUE(store.WriteProfileString("kavix", "SilenceLength", "4.5"));

    EXPECT_EQ(store.GetProfileInt("kAvIx", "SILENCEPASTE", 0), 2);
    EXPECT_EQ(store.GetProfileString("KAVIX", "SilenceLength", ""), "4.5");
    // One section, one line per key: the spelling of the first write stays.
    EXPECT_EQ(ReadFileBytes(store.File()), "[KAVIX]\nSilencePaste=2\nSilenceLength=4.5\n");
}

TEST_F(SettingsStoreTest, TableOverloadsUseTheTableDefaults)
{
    EXPECT_EQ(store.GetProfileInt(settings::kCDBlockSize), 2352);
    EXPECT_EQ(store.GetProfileString(settings::kSilenceLength), "3.0");
    ASSERT_TRUE(store.WriteProfileInt(settings::kCDBlockSize, 2048));
    ASSERT_TRUE(store.WriteProfileString(settings::kSilenceLength, "0.5"));
    // Reads through plain names to show which section and key the table entry stands for. The
    // default of 0 makes sure that 2048 comes from the file.
    EXPECT_EQ(store.GetProfileInt("kavix", "CDBlockSize", 0), 2048);
    EXPECT_EQ(store.GetProfileString(settings::kSilenceLength), "0.5");
}

TEST_F(SettingsStoreTest, HandWrittenFileIsRead)
{
    // The first three bytes are the UTF-8 byte order mark; unless it is skipped, the first header
    // is not recognised and its keys are lost. The CR at the line ends and the blanks around keys,
    // values and section names have to go as well.
    WriteFileBytes(store.File(),
        "\xEF\xBB\xBF[KAVIX]\r\n"
        "; a comment=not a key\r\n"
        "  Nudge = 42  \r\n"
        "DispLimit=17\r\n"
        "\r\n"
        "[ Impulse2 ]\r\n"
        "Threshold=2000\r\n");
    EXPECT_EQ(store.GetProfileInt("KAVIX", "Nudge", 0), 42);
    EXPECT_EQ(store.GetProfileInt("KAVIX", "DispLimit", 0), 17);
    // The comment line contains an equals sign and would look like an entry if the semicolon were
    // not checked first.
    EXPECT_EQ(store.GetProfileString("KAVIX", "; a comment", "absent"), "absent");
    EXPECT_EQ(store.GetProfileInt("impulse2", "threshold", 0), 2000);
}

TEST_F(SettingsStoreTest, IntegerThatDoesNotParseGivesTheDefault)
{
    // A number beyond 32 bits gives the default and is not cut to the nearest limit, while the
    // smallest 32-bit number is still accepted. Digits followed by text count, as in "12 Samples".
    const struct {
        const char* stored;
        int32_t expected;
    } cases[] = {
        {"abc", 9},
        {"", 9},
        {"99999999999", 9},
        {"-2147483648", INT32_MIN},
        {"12 Samples", 12},
        {"-0", 0},
    };
    // None of the numbers that do parse is 9, so a 9 can only be the default.
    for (const auto& c : cases) {
        WriteFileBytes(store.File(), std::string("[KAVIX]\nNudge=") + c.stored + "\n");
        EXPECT_EQ(store.GetProfileInt("KAVIX", "Nudge", 9), c.expected) << c.stored;
    }
}

TEST_F(SettingsStoreTest, RewriteKeepsEverythingItDoesNotTouch)
{
    // The first line stands before any section and must survive all four writes.
    const std::string original = "; user notes\n"
                                 "[KAVIX]\n"
                                 "Nudge=5\n"
                                 "[Recent File List]\n"
                                 "File1=/a/b.wav\n";
    WriteFileBytes(store.File(), original);
    ASSERT_TRUE(store.WriteProfileInt("KAVIX", "Nudge", 6));
    ASSERT_TRUE(store.WriteProfileInt("KAVIX", "DevIn", 2));
    ASSERT_TRUE(store.WriteProfileString("Recent File List", "File2", "/c.wav"));
    ASSERT_TRUE(store.WriteProfileInt("Tip", "StartUp", 1));
    // Nudge changes in place, DevIn and File2 go to the end of their own sections, and the unknown
    // section Tip is added at the end of the file.
    EXPECT_EQ(ReadFileBytes(store.File()),
        "; user notes\n"
        "[KAVIX]\n"
        "Nudge=6\n"
        "DevIn=2\n"
        "[Recent File List]\n"
        "File1=/a/b.wav\n"
        "File2=/c.wav\n"
        "[Tip]\n"
        "StartUp=1\n");
}

TEST_F(SettingsStoreTest, WritesThatWouldNotReadBackAreRefused)
{
    ASSERT_TRUE(store.WriteProfileString("KAVIX", "LastPath", "/x.wav"));
    const std::string before = ReadFileBytes(store.File());
    // The first value would smuggle in a section of its own when read back. Even a single line
    // break at the end is refused, since the value read would not equal the one written.
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"KAVIX", "LastPath", "/a\n[Evil]\nx=1"},
        {"KAVIX", "LastPath", "/a.wav\n"},
        {"KAVIX", "LastPath", "/a.wav\r"},
        {"KAVIX", "Last=Path", "x"},
        {"KAVIX", "", "x"},
        {"KA]VIX", "LastPath", "x"},
        {"", "LastPath", "x"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(store.WriteProfileString(c.section, c.key, c.value)) << c.section << "/" << c.key;
        EXPECT_EQ(ReadFileBytes(store.File()), before);
    }
}

TEST_F(SettingsStoreTest, WriteCreatesTheFolderAndLeavesNoTemporaryFiles)
{
    // Two levels of folders are missing here, so creating only the last one would not be enough.
    CSettingsStore nested(dir.Path() / "config" / "Trevanne" / "Sonavel.ini");
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(nested.WriteProfileInt("KAVIX", "DevOut", i));
    // After five rewrites the folder must hold the settings file alone; anything left over from a
    // write would be listed.
    EXPECT_EQ(FolderEntries(dir.Path() / "config" / "Trevanne"), std::vector<std::string> {"Sonavel.ini"});
    EXPECT_EQ(nested.GetProfileInt("KAVIX", "DevOut", -1), 4);
}

TEST_F(SettingsStoreTest, RewriteKeepsTheFilePermissions)
{
    ASSERT_TRUE(store.WriteProfileInt("KAVIX", "DevOut", 1));
    // 0640 is set by hand after the first write, so the second must take over the mode of the
    // existing file. A newly created file would otherwise get the mode of its creation.
    ASSERT_EQ(chmod(store.File().c_str(), 0640), 0);
    ASSERT_TRUE(store.WriteProfileInt("KAVIX", "DevOut", 2));
    struct stat st { };
    ASSERT_EQ(stat(store.File().c_str(), &st), 0);
    // The mask removes the file type and keeps the permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(SettingsStoreTest, UnreadableFileIsNeitherReadNorReplaced)
{
    // A folder in the file's place cannot be read; writing must not replace it by a file that
    // holds only the new value.
    std::filesystem::create_directory(store.File());
    EXPECT_EQ(store.GetProfileInt("KAVIX", "Nudge", 100), 100);
    EXPECT_FALSE(store.WriteProfileInt("KAVIX", "Nudge", 5));
    EXPECT_TRUE(std::filesystem::is_directory(store.File()));
    // The failed write must not leave a temporary file beside the folder.
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string> {"Sonavel.ini"});
}

TEST_F(SettingsStoreTest, FileWithoutReadPermissionIsNotReplaced)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop the superuser";
    ASSERT_TRUE(store.WriteProfileInt("KAVIX", "Nudge", 5));
    ASSERT_TRUE(store.WriteProfileInt("KAVIX", "DevIn", 1));
    // Write permission alone: the store could write the file but not see what is in it. Going
    // ahead would drop DevIn, which only the old contents hold.
    ASSERT_EQ(chmod(store.File().c_str(), 0200), 0);
    EXPECT_FALSE(store.WriteProfileInt("KAVIX", "Nudge", 6));
    // Gives read permission back so that the test itself can look at the file.
    ASSERT_EQ(chmod(store.File().c_str(), 0600), 0);
    EXPECT_EQ(ReadFileBytes(store.File()), "[KAVIX]\nNudge=5\nDevIn=1\n");
}

TEST_F(SettingsStoreTest, ConcurrentWritersNeverLeaveAPartialFile)
{
    // Two processes rewrite the file while this one reads it: every read must see one whole value.
    const std::string valueA(3000, 'A');
    const std::string valueB(3000, 'B');
    // Written before the fork, so that even the first read finds a whole value; the empty default
    // would be counted as torn.
    ASSERT_TRUE(store.WriteProfileString("KAVIX", "LastPath", valueA));
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            // Each child uses a store of its own, so the writers share nothing but the file.
            CSettingsStore mine(store.File());
            bool ok = true;
            // The write stands before && ok, so the loop goes on writing after a failure and still
            // remembers it.
            for (int i = 0; i < 150; ++i)
                ok = mine.WriteProfileString("KAVIX", "LastPath", w == 0 ? valueA : valueB) && ok;
            // Leaves the child at once. Returning from the test body instead would run the rest of
            // the tests a second time and destroy the fixture's folder while the parent still uses
            // it.
            _exit(ok ? 0 : 1);
        }
    }
    int torn = 0;
    int reads = 0;
    // Reads until both children have been collected, so the reading overlaps their whole run.
    for (int running = 2; running > 0; ++reads) {
        const std::string seen = store.GetProfileString("KAVIX", "LastPath", "");
        // A mixed, shortened or missing value equals neither string and adds one.
        torn += seen != valueA && seen != valueB;
        for (pid_t& writer : writers) {
            int status = 0;
            // WNOHANG keeps the parent reading while the children work. A collected child is set
            // to 0 and skipped from then on, because waitpid with 0 would wait for any child of
            // the process group.
            if (writer > 0 && waitpid(writer, &status, WNOHANG) == writer) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                writer = 0;
                --running;
            }
        }
    }
    // Guards against a pass without evidence: with hardly any reads, a count of zero torn values
    // would mean little.
    EXPECT_GT(reads, 10);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string> {"Sonavel.ini"});
}

// A FIFO in place of the file would keep every read waiting for a writer.
TEST_F(SettingsStoreTest, AFifoIsNeitherReadNorReplaced)
{
    const auto file = dir.Path() / "Sonavel.ini";
    ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
    EXPECT_EQ(store.GetProfileInt("KAVIX", "Nudge", 100), 100);
    EXPECT_EQ(store.GetProfileString("KAVIX", "LastPath", "none"), "none");
    EXPECT_FALSE(store.WriteProfileInt("KAVIX", "Nudge", 5));
    struct stat st { };
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Still a FIFO: a write that renamed a new file over it would have left a regular one.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The store keeps the file it read, but every change on disk shows at the next read: another
// instance's write (a new file renamed over it), an edit in place, the file's removal.
TEST_F(SettingsStoreTest, ChangesByOthersAreSeenAtTheNextRead)
{
    const auto file = dir.Path() / "Sonavel.ini";
    ASSERT_TRUE(store.WriteProfileInt("KAVIX", "Nudge", 1));
    // Lets the store take in the file first; otherwise the checks below would not show that kept
    // contents are renewed.
    EXPECT_EQ(store.GetProfileInt("KAVIX", "Nudge", 0), 1);

    CSettingsStore other {file};
    ASSERT_TRUE(other.WriteProfileInt("KAVIX", "Nudge", 2));
    EXPECT_EQ(store.GetProfileInt("KAVIX", "Nudge", 0), 2);

    // Same size, written in place a moment later.
    const auto before = std::filesystem::last_write_time(file);
    WriteFileBytes(file, "[KAVIX]\nNudge=3\n");
    // Sets a clearly later time, because a quick rewrite may get the same time stamp and the size
    // does not change either.
    std::filesystem::last_write_time(file, before + std::chrono::seconds(1));
    EXPECT_EQ(store.GetProfileInt("KAVIX", "Nudge", 0), 3);

    std::filesystem::remove(file);
    // The default of 0 has to come back, not the 3 that was read last.
    EXPECT_EQ(store.GetProfileInt("KAVIX", "Nudge", 0), 0);
}

TEST(SettingsStoreFolder, EnvironmentChoosesTheFolder)
{
    // Keeps whether a variable was set apart from its value, since an unset variable and an empty
    // one are restored differently.
    struct SavedEnv {
        const char* name;
        std::string value;
        bool set;
    } saved[] = {{"FACETON_CONFIG_DIR", "", false}, {"XDG_CONFIG_HOME", "", false}, {"HOME", "", false}};
    for (auto& s : saved)
        if (const char* v = std::getenv(s.name)) {
            s.value = v;
            s.set = true;
        }

    // The steps below add one source at a time, each taking precedence over those before: first
    // HOME with .config, then XDG_CONFIG_HOME, last FACETON_CONFIG_DIR.
    setenv("HOME", "/home/u", 1);
    unsetenv("FACETON_CONFIG_DIR");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(CSettingsStore::DefaultFile(), "/home/u/.config/Trevanne/Sonavel.ini");
    // A relative path is ignored, so the folder under HOME stays in force.
    setenv("XDG_CONFIG_HOME", "relative/cfg", 1);
    EXPECT_EQ(CSettingsStore::DefaultFolder(), "/home/u/.config/Trevanne");
    setenv("XDG_CONFIG_HOME", "/xdg", 1);
    EXPECT_EQ(CSettingsStore::DefaultFolder(), "/xdg/Trevanne");
    // This folder is used exactly as given, without the subfolder that the other two sources get.
    setenv("FACETON_CONFIG_DIR", "/tests/cfg", 1);
    EXPECT_EQ(CSettingsStore::DefaultFile(), "/tests/cfg/Sonavel.ini");

    // Reached even if a check above failed, because EXPECT does not end the test.
    for (const auto& s : saved)
        s.set ? setenv(s.name, s.value.c_str(), 1) : unsetenv(s.name);
}

} // namespace
} // namespace faceton
