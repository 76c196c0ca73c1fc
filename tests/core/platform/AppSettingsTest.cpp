/*
 * Turns the text of an INI file into the settings used at start-up and checks each conversion on
 * the way: defaults, limits, units, colour packing and the number base of the flags. The fixture
 * joins a temporary folder with a store on a file in it; a test either replaces the whole file
 * text or writes through the store, then reads everything back as one structure. The last tests
 * use the stored path of the last file to change the current directory, which belongs to the whole
 * process and is therefore put back after each of them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/platform/AppSettings.h"
#include "core/platform/SettingsStore.h"
#include "support/TempDir.h"

namespace faceton {
namespace {

using test::TempDir;
using test::WriteFileBytes;

class AppSettingsTest : public ::testing::Test {
protected:
    // Replaces the complete file, so nothing from an earlier call in the same test remains. The
    // store object stays the same and has to notice the new contents. The folder passed in is what
    // tempPath becomes when no TempPath is stored.
    AppSettings ReadFrom(const std::string& fileText)
    {
        WriteFileBytes(store.File(), fileText);
        return ReadAppSettings(store, "/opt/faceton/bin");
    }

    TempDir dir;
    // Declared after dir, because its initialiser needs the folder's path.
    CSettingsStore store {dir.Path() / "Sonavel.ini"};
};

TEST_F(AppSettingsTest, EmptyStoreGivesTheDefaults)
{
    const AppSettings a = ReadAppSettings(store, "/opt/faceton/bin");
    EXPECT_EQ(a.tempPath, "/opt/faceton/bin");
    EXPECT_EQ(a.preRollBuffs, 7);
    EXPECT_EQ(a.cleanDisp, 1);
    EXPECT_EQ(a.loopPreview, 1);
    EXPECT_EQ(a.autoSaveDefault, 0);
    EXPECT_EQ(a.dontUsePeakFile, 0);
    EXPECT_EQ(a.devIn, 0);
    EXPECT_EQ(a.devOut, 0);
    // The stored number counts millions of bytes, so this default equals a stored 3.
    EXPECT_EQ(a.dispLimit, 3'000'000);
    EXPECT_EQ(a.nudge, 100);
    EXPECT_EQ(a.reactionTime, 100);
    EXPECT_EQ(a.bkColor, 0xC0FFFFu);
    EXPECT_EQ(a.fgColor, 0x00FFFFu);
    EXPECT_EQ(a.warningFlags, 0xFFFFFFFFu);
    EXPECT_EQ(a.presetsFile, "KavixmoPresets.INI");
    // Nothing is written while reading.
    EXPECT_FALSE(std::filesystem::exists(store.File()));
}

TEST_F(AppSettingsTest, StoredValuesAreTakenWhateverTheSectionSpelling)
{
    const AppSettings a = ReadFrom("[KAVIXPATHS]\n"
                                   "TempPath=/var/tmp/faceton/\n"
                                   "[kavix]\n"
                                   "PreRollBuffs=12\n"
                                   "CleanDisp=0\n"
                                   "LoopPreview=0\n"
                                   "AutoSaveDefault=1\n"
                                   "DontUsePeakFile=1\n"
                                   "DevIn=2\n"
                                   "DevOut=3\n"
                                   "DispLimit=5000\n"
                                   "Nudge=65535\n"
                                   "ReactionTime=0\n");
    EXPECT_EQ(a.tempPath, "/var/tmp/faceton/");
    EXPECT_EQ(a.preRollBuffs, 12);
    EXPECT_EQ(a.cleanDisp, 0);
    EXPECT_EQ(a.loopPreview, 0);
    EXPECT_EQ(a.autoSaveDefault, 1);
    EXPECT_EQ(a.dontUsePeakFile, 1);
    EXPECT_EQ(a.devIn, 2);
    EXPECT_EQ(a.devOut, 3);
    // 5000 MB in bytes does not fit 32 bits.
    EXPECT_EQ(a.dispLimit, 5'000'000'000);
    EXPECT_EQ(a.nudge, 65535);
    EXPECT_EQ(a.reactionTime, 0);
}

TEST_F(AppSettingsTest, BufferCountIsLimited)
{
    // Values on both sides of each limit: counts above 51 become 51, counts below 1, negative ones
    // included, become 1.
    const struct {
        const char* stored;
        int32_t expected;
    } cases[] = {{"80", 51}, {"52", 51}, {"51", 51}, {"50", 50}, {"2", 2}, {"1", 1}, {"0", 1}, {"-3", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(ReadFrom(std::string("[KAVIX]\nPreRollBuffs=") + c.stored + "\n").preRollBuffs, c.expected)
            << c.stored;
}

TEST_F(AppSettingsTest, ColoursPutRedInTheLowestByte)
{
    const AppSettings a = ReadFrom("[KAVIX]\n"
                                   "BkColorR=1\nBkColorG=2\nBkColorB=3\n"
                                   "FgColorR=200\nFgColorB=16\n");
    // Red 1, green 2 and blue 3 are packed as 1 | 2 << 8 | 3 << 16.
    EXPECT_EQ(a.bkColor, 0x030201u);
    // The absent green keeps its default of 255.
    EXPECT_EQ(a.fgColor, 0x10FFC8u);
    // A channel out of 0..255 stays in its own byte.
    EXPECT_EQ(ReadFrom("[KAVIX]\nBkColorR=256\nBkColorG=-1\nBkColorB=0\n").bkColor, 0x00FF00u);
}

TEST_F(AppSettingsTest, WarningFlagsAreReadWithAutomaticBase)
{
    // The prefix picks the base: 0x is hexadecimal, a leading 0 octal (010 is 8), anything else
    // decimal. Negative numbers wrap, so -2 is 0xFFFFFFFE, and text after the digits is ignored. A
    // key that is present without a number gives 0, while an absent key gives all flags set.
    const struct {
        const char* line; // nullptr: key absent
        uint32_t expected;
    } cases[] = {
        {nullptr, 0xFFFFFFFFu},
        {"WarningFlags=0x0", 0},
        {"WarningFlags=2", 2},
        {"WarningFlags=0X1f", 31},
        {"WarningFlags=010", 8},
        {"WarningFlags=0xFFFFFFFF", 0xFFFFFFFFu},
        {"WarningFlags=4294967295", 0xFFFFFFFFu},
        {"WarningFlags=-1", 0xFFFFFFFFu},
        {"WarningFlags=-2", 0xFFFFFFFEu},
        // Beyond 32 bits the value saturates instead of keeping its low bits.
        {"WarningFlags=0x100000002", 0xFFFFFFFFu},
        {"WarningFlags=99999999999999999999999", 0xFFFFFFFFu},
        {"WarningFlags=6 warnings", 6},
        {"WarningFlags=none", 0},
        {"WarningFlags=", 0},
    };
    for (const auto& c : cases) {
        // A null line leaves the section in place but without the key, which is not the same case
        // as an empty value.
        const AppSettings a = ReadFrom(std::string("[KAVIX]\n") + (c.line ? c.line : "") + "\n");
        EXPECT_EQ(a.warningFlags, c.expected) << (c.line ? c.line : "absent");
    }
    // The tested flag is contained in the value 2, is clear in 0, and is set by default when the
    // file is empty.
    EXPECT_EQ(ReadFrom("[KAVIX]\nWarningFlags=0x0\n").warningFlags & settings::kWarnSpeedChangeInSync, 0u);
    EXPECT_NE(ReadFrom("[KAVIX]\nWarningFlags=2\n").warningFlags & settings::kWarnSpeedChangeInSync, 0u);
    EXPECT_NE(ReadFrom("").warningFlags & settings::kWarnSpeedChangeInSync, 0u);
}

TEST_F(AppSettingsTest, ValuesWrittenThroughTheTableAreReadAtStartUp)
{
    ASSERT_TRUE(store.WriteProfileString(settings::kTempPath, "/scratch"));
    // 80 is stored as it is; the limit of 51 applies only when the settings are read.
    ASSERT_TRUE(store.WriteProfileInt(settings::kPreRollBuffs, 80));
    ASSERT_TRUE(store.WriteProfileInt(settings::kDispLimit, 12));
    ASSERT_TRUE(store.WriteProfileInt(settings::kBkColor.blue, 7));
    ASSERT_TRUE(store.WriteProfileString(settings::kWarningFlags, "0x0"));
    const AppSettings a = ReadAppSettings(store, "/opt/faceton/bin");
    EXPECT_EQ(a.tempPath, "/scratch");
    EXPECT_EQ(a.preRollBuffs, 51);
    EXPECT_EQ(a.dispLimit, 12'000'000);
    // Only blue was written, so red and green come from their defaults of 255.
    EXPECT_EQ(a.bkColor, MakeColour(255, 255, 7));
    EXPECT_EQ(a.warningFlags, 0u);
}

TEST_F(AppSettingsTest, ProgramFolderIsTheFolderOfThisExecutable)
{
    const auto folder = std::filesystem::path(ProgramFolder());
    // Relies on the name of the test binary; renaming the build target breaks this check.
    EXPECT_TRUE(std::filesystem::exists(folder / "test_core_platform")) << folder;
    EXPECT_NE(ProgramFolder().back(), '/');
}

class LastFolderTest : public AppSettingsTest {
protected:
    void SetUp() override { start = std::filesystem::current_path(); }
    // Runs before the fixture's members are destroyed, so the process has left the temporary
    // folder by the time dir goes away.
    void TearDown() override { std::filesystem::current_path(start); }
    std::filesystem::path start;
};

TEST_F(LastFolderTest, GoesToTheFolderOfTheLastFile)
{
    const auto music = dir.Path() / "Musik";
    std::filesystem::create_directory(music);
    // The wave file itself is never created: only its folder has to exist.
    ASSERT_TRUE(store.WriteProfileString(settings::kLastPath, (music / "take1.wav").string()));
    EXPECT_EQ(LastFolder(store), music.string());
    GoToLastFolder(store);
    // Compares the folders themselves and not their spelling, since the current directory may be
    // reported with symbolic links resolved.
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), music));

    // For a file directly in the root the folder is "/" and must not shrink to an empty string.
    ASSERT_TRUE(store.WriteProfileString(settings::kLastPath, "/take.wav"));
    EXPECT_EQ(LastFolder(store), "/");
}

TEST_F(LastFolderTest, MissingOrStaleValueChangesNothing)
{
    // The first call runs before the key was ever written; the loop then covers an empty value, a
    // name without a folder and a folder that does not exist.
    GoToLastFolder(store);
    EXPECT_EQ(std::filesystem::current_path(), start);
    for (const char* stale : {"", "take1.wav", "/no/such/folder/take1.wav"}) {
        ASSERT_TRUE(store.WriteProfileString(settings::kLastPath, stale));
        GoToLastFolder(store);
        EXPECT_EQ(std::filesystem::current_path(), start) << stale;
    }
}

} // namespace
} // namespace faceton
