/*
 * Exercises a preset file in INI form, in which every section holds named lists of numbers. The
 * tests write, list and delete entries through the profile object and often compare the raw bytes
 * of the file as well, because the position of lines, blank lines and the spelling of keys are
 * part of what is promised. The file does not exist until the first successful write. Other tests
 * change it from outside, by a second object or by hand, and expect the next read to show it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/filters/CAudioFilter.h"
#include "core/platform/PrivateProfile.h"
#include "support/TempDir.h"

namespace faceton {
namespace {

using test::FolderEntries;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;
using Keys = std::vector<std::string>;

class PrivateProfileTest : public ::testing::Test {
protected:
    TempDir dir;
    // Declared after dir, whose path it is built from; constructing it creates no file.
    CPrivateProfile ini {dir.Path() / "KavixmoPresets.INI"};
};

TEST_F(PrivateProfileTest, TheThreePresetFormsReadBackAsTheSameNumbers)
{
    // Saved from a dialog, saved as "Default" when a dialog closes, saved by a filter object.
    ASSERT_TRUE(ini.WriteString("ImpulseSet", "Dialog", "1,2,3,4,5,6,7,8,9,10,-11\n"));
    // The blank before the last number stays in the file, so the parser has to skip it.
    ASSERT_TRUE(ini.WriteString("ImpulseSet", "Default", "1,2,3,4,5,6,7,8,9,10, -11"));
    ASSERT_TRUE(ini.WriteString("ImpulseSet", "Object", "1,2,3,4,5,6,7,8,9,10,-11"));

    const FilterParams expected {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -11};
    for (const char* name : {"Dialog", "Default", "Object"}) {
        const auto text = ini.ReadString("ImpulseSet", name);
        ASSERT_TRUE(text) << name;
        // The line feed given with the value ends up in the file as an empty line but is not part
        // of what is read back.
        EXPECT_EQ(text->find('\n'), std::string::npos) << name;
        // Starts from zeros, and no expected number is zero, so each one must come from the text.
        FilterParams values {};
        ASSERT_TRUE(ParsePresetValue(*text, values)) << name;
        EXPECT_EQ(values, expected) << name;
    }
    // The dialog's form leaves an empty line after its entry, and only one however often it is
    // saved again.
    ASSERT_TRUE(ini.WriteString("ImpulseSet", "Dialog", "1,2,3,4,5,6,7,8,9,10,-11\n"));
    // The second save replaces the Dialog entry where it stands, ahead of Default and Object,
    // together with its empty line. Simply inserting the new text would add another empty line
    // with each save.
    EXPECT_EQ(ReadFileBytes(ini.File()),
        "[ImpulseSet]\n"
        "Dialog=1,2,3,4,5,6,7,8,9,10,-11\n"
        "\n"
        "Default=1,2,3,4,5,6,7,8,9,10, -11\n"
        "Object=1,2,3,4,5,6,7,8,9,10,-11\n");
}

TEST_F(PrivateProfileTest, KeysAreListedInFileOrderWithInternalOnesIncluded)
{
    // The order is chosen so that sorting by name would change it: Alpha would come first. Keys
    // that begin with an underscore are listed like the others.
    for (const char* key : {"Default", "_*NoiseProfile", "_Zebra", "Alpha"})
        ASSERT_TRUE(ini.WriteString("HissfilterSet", key, "1,2,3,4,5,6,7,8,9,10,11\n"));
    // This section's name begins with the whole name of the other one, so matching by prefix would
    // mix their keys. Beta is written afterwards and still has to join the first section.
    ASSERT_TRUE(ini.WriteString("HissfilterSet_bin", "Alpha", "5"));
    ASSERT_TRUE(ini.WriteString("HissfilterSet", "Beta", "1,2,3,4,5,6,7,8,9,10,11"));

    EXPECT_EQ(ini.ListKeys("HissfilterSet"), (Keys {"Default", "_*NoiseProfile", "_Zebra", "Alpha", "Beta"}));
    EXPECT_EQ(ini.ListKeys("HissfilterSet_bin"), (Keys {"Alpha"}));
    EXPECT_EQ(ini.ListKeys("NoSuchSet"), Keys {});
}

TEST_F(PrivateProfileTest, NewKeysGoIntoTheirOwnSection)
{
    // The second section is created before the later keys of the first, so a key merely appended
    // to the end of the file would land in ReverbSet.
    ASSERT_TRUE(ini.WriteString("LowPassSetSet", "Default", "1,2,3,4,5,6,7,8,9,10,11\n"));
    ASSERT_TRUE(ini.WriteString("ReverbSet", "Default", "0,0,0,0,0,0,0,0,0,0,0"));
    ASSERT_TRUE(ini.WriteString("LowPassSetSet", "Warm", "2,2,3,4,5,6,7,8,9,10,11\n"));
    ASSERT_TRUE(ini.WriteString("LowPassSetSet", "Cold", "3,2,3,4,5,6,7,8,9,10,11"));
    // Warm follows the empty line left by Default, and Cold goes in just before the next header.
    EXPECT_EQ(ReadFileBytes(ini.File()),
        "[LowPassSetSet]\n"
        "Default=1,2,3,4,5,6,7,8,9,10,11\n"
        "\n"
        "Warm=2,2,3,4,5,6,7,8,9,10,11\n"
        "\n"
        "Cold=3,2,3,4,5,6,7,8,9,10,11\n"
        "[ReverbSet]\n"
        "Default=0,0,0,0,0,0,0,0,0,0,0\n");
    EXPECT_EQ(ini.ListKeys("ReverbSet"), (Keys {"Default"}));
}

TEST_F(PrivateProfileTest, SectionsAndKeysCompareWithoutCase)
{
    ASSERT_TRUE(ini.WriteString("AnalogNoiseFilterSet", "Vinyl", "1,1,1,1,1,1,1,1,1,1,1"));
    // The second write differs only in case and replaces the value; the key keeps the spelling of
    // the first write, as the list below shows.
    ASSERT_TRUE(ini.WriteString("ANALOGNOISEFILTERSET", "VINYL", "2,2,2,2,2,2,2,2,2,2,2"));
    EXPECT_EQ(ini.ReadString("analognoisefilterset", "vinyl"), "2,2,2,2,2,2,2,2,2,2,2");
    EXPECT_EQ(ini.ListKeys("AnalogNoiseFilterSet"), (Keys {"Vinyl"}));
    EXPECT_TRUE(ini.DeleteKey("analognoiseFILTERset", "vInYl"));
    EXPECT_EQ(ini.ReadString("AnalogNoiseFilterSet", "Vinyl"), std::nullopt);
}

TEST_F(PrivateProfileTest, DeleteRemovesOnlyTheKey)
{
    // Written by hand, because WriteString replaces an existing key and so would not produce two
    // lines that differ only in case.
    WriteFileBytes(ini.File(),
        "[EqSet]\n"
        "Default=1,2,3,4,5,6,7,8,9,10,11\n"
        "Loud=9,9,9,9,9,9,9,9,9,9,9\n"
        "loud=8,8,8,8,8,8,8,8,8,8,8\n"
        "[PitchSet]\n"
        "Loud=7,7,7,7,7,7,7,7,7,7,7\n");
    EXPECT_TRUE(ini.DeleteKey("EqSet", "Loud"));
    // A second line of the same key must not surface once the first is gone.
    EXPECT_EQ(ini.ReadString("EqSet", "Loud"), std::nullopt);
    EXPECT_EQ(ini.ReadString("PitchSet", "Loud"), "7,7,7,7,7,7,7,7,7,7,7");
    EXPECT_EQ(ini.ListKeys("EqSet"), (Keys {"Default"}));

    // Deleting something that is not there reports false and leaves the file byte for byte as it
    // was.
    const std::string before = ReadFileBytes(ini.File());
    EXPECT_FALSE(ini.DeleteKey("EqSet", "Loud"));
    EXPECT_FALSE(ini.DeleteKey("NoSuchSet", "Default"));
    EXPECT_EQ(ReadFileBytes(ini.File()), before);
}

TEST_F(PrivateProfileTest, WritesThatWouldBreakTheFileAreRefused)
{
    ASSERT_TRUE(ini.WriteString("NotchSet", "Default", "1,2,3,4,5,6,7,8,9,10,11\n"));
    const std::string before = ReadFileBytes(ini.File());
    // Each row would be read back as something else: an equals sign ends the key early, a bracket
    // looks like a section header, a leading semicolon makes a comment, a line break starts a new
    // entry. A single line feed at the end of a value is allowed, as the write above shows, but
    // two of them or a CR LF are not.
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"NotchSet", "a=b", "1"},
        {"NotchSet", "[Evil]", "1"},
        {"NotchSet", "half]", "1"},
        {"NotchSet", "two\nlines", "1"},
        {"NotchSet", "", "1"},
        {"NotchSet", "   ", "1"},
        {"NotchSet", ";comment", "1"},
        {"NotchSet", "Default", "1,2\n[Evil]\nx=1"},
        {"NotchSet", "Default", "1,2,3\n\n"},
        {"NotchSet", "Default", "1,2,3\r\n"},
        {"Notch]Set", "Default", "1"},
        {"", "Default", "1"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(ini.WriteString(c.section, c.key, c.value))
            << c.section << "/" << c.key << "/" << c.value;
        EXPECT_EQ(ReadFileBytes(ini.File()), before);
        // Picks the rows in which the key itself is at fault; the remaining rows use the valid key
        // Default with a bad value or section.
        if (std::string(c.section) == "NotchSet" && std::string(c.value) == "1") {
            EXPECT_FALSE(CPrivateProfile::IsValidKey(c.key)) << c.key;
        }
    }
    // Refused writes must not leave a temporary file beside the presets either.
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string> {"KavixmoPresets.INI"});
    // A semicolon is refused only at the start of a key; within it, as in "a;b", it is fine.
    for (const char* name : {"Default", "_*intern", "Hum 50 Hz", "a;b", "Laut & klar!"})
        EXPECT_TRUE(CPrivateProfile::IsValidKey(name)) << name;
}

TEST_F(PrivateProfileTest, MissingFileReadsEmptyAndIsCreatedOnWrite)
{
    // Reading, listing and deleting must not create the file; only the write further down does.
    EXPECT_EQ(ini.ReadString("ImpulseSet", "Default"), std::nullopt);
    EXPECT_EQ(ini.ListKeys("ImpulseSet"), Keys {});
    EXPECT_FALSE(ini.DeleteKey("ImpulseSet", "Default"));
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string> {});
    ASSERT_TRUE(ini.WriteString("ImpulseSet", "Default", "1,2,3,4,5,6,7,8,9,10,11"));
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string> {"KavixmoPresets.INI"});
}

// The profile keeps the file it read; a preset saved or deleted by another window or instance
// shows at the next read all the same, and so does a hand edit of the same size.
TEST_F(PrivateProfileTest, ChangesByOthersShowAtTheNextRead)
{
    ASSERT_TRUE(ini.WriteString("ImpulseSet", "Default", "1,2,3,4,5,6,7,8,9,10,11\n"));
    // Makes ini read the file before the other object changes it, so the later checks fail if old
    // contents are served again.
    EXPECT_EQ(ini.ListKeys("ImpulseSet"), Keys {"Default"});

    CPrivateProfile other {ini.File()};
    ASSERT_TRUE(other.WriteString("ImpulseSet", "Laut", "2,2,3,4,5,6,7,8,9,10,11\n"));
    EXPECT_EQ(ini.ListKeys("ImpulseSet"), (Keys {"Default", "Laut"}));
    ASSERT_TRUE(other.DeleteKey("ImpulseSet", "Default"));
    EXPECT_EQ(ini.ReadString("ImpulseSet", "Default"), std::nullopt);

    const auto before = std::filesystem::last_write_time(ini.File());
    const std::string text = ReadFileBytes(ini.File());
    // Swaps one character for another, so the size stays equal and cannot reveal the edit.
    WriteFileBytes(ini.File(), std::string(text).replace(text.find("2,2"), 1, "3"));
    // Moves the time stamp on explicitly, since two writes in quick succession may get the same
    // one from the file system.
    std::filesystem::last_write_time(ini.File(), before + std::chrono::seconds(1));
    EXPECT_EQ(ini.ReadString("ImpulseSet", "Laut"), "3,2,3,4,5,6,7,8,9,10,11");
}

TEST_F(PrivateProfileTest, FileWithWindowsLineEndsIsReadAndKeptWhole)
{
    // A dialog preset written on a system with CR LF line ends: the value's line feed comes
    // before the entry's own CR LF.
    WriteFileBytes(ini.File(),
        "[HarmRejectSet]\r\n"
        "Default=1,2,3,4,5,6,7,8,9,10,11\n\r\n"
        "Hum 50 Hz=50,2,3,4,5,6,7,8,9,10,11\r\n"
        "\r\n"
        "[HissfilterSet_amp]\r\n"
        "Default=1,2,3\r\n");
    // The line feed inside the entry ends the line early and leaves a line holding only a CR. That
    // line must count as empty and not appear as a key in the list below.
    EXPECT_EQ(ini.ReadString("HarmRejectSet", "Default"), "1,2,3,4,5,6,7,8,9,10,11");
    EXPECT_EQ(ini.ReadString("HarmRejectSet", "Hum 50 Hz"), "50,2,3,4,5,6,7,8,9,10,11");
    EXPECT_EQ(ini.ListKeys("HarmRejectSet"), (Keys {"Default", "Hum 50 Hz"}));

    // The new entry has to go into the first section although the file's line ends differ, and the
    // section after it must stay readable.
    ASSERT_TRUE(ini.WriteString("HarmRejectSet", "Hum 60 Hz", "60,2,3,4,5,6,7,8,9,10,11\n"));
    EXPECT_EQ(ini.ListKeys("HarmRejectSet"), (Keys {"Default", "Hum 50 Hz", "Hum 60 Hz"}));
    EXPECT_EQ(ini.ReadString("HissfilterSet_amp", "Default"), "1,2,3");
}

} // namespace
} // namespace faceton
