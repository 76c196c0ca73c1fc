/*
 * Exercises the preset list against a real INI file in a temporary folder, with a scripted
 * prompter standing in for the user. A test names a section, fills the combo from the file, then
 * loads, saves or deletes by what the combo holds. Results are checked in three places: the return
 * code (0 for done, 1 for refused or not found), the combo, and the file itself. FillList has to
 * follow the writes that a test wants to see listed, because loading by name goes through the
 * combo entries. The last test also reads the same file through the filter objects.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/filters/CPresetList.h"
#include "core/filters/effects/CReverbFilter.h"
#include "core/filters/eq/CGraphicEqFilter.h"
#include "core/filters/restore/CImpulseFilter.h"
#include "core/platform/PrivateProfile.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"
#include "support/WaveBuilder.h"

namespace faceton::test {

namespace {

class PresetFile : public ::testing::Test {
protected:
    // Writes the presets file as text, exactly as given.
    void WriteFile(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    // Returns the file's full content, so a comparison also covers key order, line ends and blank
    // lines that a read by key would hide.
    std::string FileText() const
    {
        const auto bytes = ReadBytes(file);
        return {bytes.begin(), bytes.end()};
    }
    // Loads the named entry into eleven targets; returns LoadSelected's answer.
    int LoadByName(const std::string& name, FilterParams& values)
    {
        // The name is looked up among the combo entries, so the section must be set and the list
        // filled before this is called.
        list.Combo().Select(list.Combo().Find(name));
        std::array<int32_t*, 11> targets {};
        // Each target points straight into the caller's values. A load that fails therefore leaves
        // whatever the caller put there, which the short value cases rely on.
        for (size_t i = 0; i < targets.size(); ++i)
            targets[i] = &values[i];
        return list.LoadSelected(targets);
    }

    // The order of these members matters: the file path comes from the folder, the profile opens
    // on that path, and the list is built on the profile and the prompter. They are destroyed in
    // reverse, so the folder goes last.
    TempDir dir;
    std::string file = dir.File("KavixmoPresets.INI");
    CPrivateProfile presets {file};
    ScriptedPrompter prompter;
    CPresetList list {presets, prompter};
};

// Every position holds a different number, so a swapped or shifted parameter shows up. The
// negative one checks that the sign survives the text form.
const FilterParams kSeven = {1, -2, 3, 40, 5, 6, 7, 8, 9, 10, 11};

} // namespace

TEST_F(PresetFile, TheThreeWrittenFormsReadBackAlike)
{
    // The section name is the given base with "Set" added, even when the base already ends that
    // way: "LowPassSet" becomes "LowPassSetSet" in a later test.
    list.SetSection("Impulse");
    EXPECT_EQ(list.Section(), "ImpulseSet");
    presets.WriteString("ImpulseSet", "dialog", FormatPresetValue(kSeven, PresetForm::Dialog));
    presets.WriteString("ImpulseSet", "closing", FormatPresetValue(kSeven, PresetForm::AutoDefault));
    presets.WriteString("ImpulseSet", "object", FormatPresetValue(kSeven, PresetForm::FilterObject));
    EXPECT_EQ(presets.ReadString("ImpulseSet", "dialog"), "1,-2,3,40,5,6,7,8,9,10,11");
    // The closing form differs from the other two by one blank before the last number. Reading has
    // to accept it, or the eleventh value would be lost from presets written that way.
    EXPECT_EQ(presets.ReadString("ImpulseSet", "closing"), "1,-2,3,40,5,6,7,8,9,10, 11");
    EXPECT_EQ(presets.ReadString("ImpulseSet", "object"), "1,-2,3,40,5,6,7,8,9,10,11");
    // The entries were written behind the list's back, so it must be filled again before they can
    // be selected by name.
    list.FillList();
    for (const char* name : {"dialog", "closing", "object"}) {
        FilterParams values {};
        EXPECT_EQ(LoadByName(name, values), 0) << name;
        EXPECT_EQ(values, kSeven) << name;
        EXPECT_EQ(list.CurrentName(), name);
    }
}

TEST_F(PresetFile, ShortValuesAreNoPresetAndMissingNumbersAreZero)
{
    struct Case {
        const char* value;
        int result;
        FilterParams expected;
    };
    // Minus one marks a target nobody wrote. It tells a refused load, which leaves the targets
    // alone, from an accepted one that fills missing numbers with zero.
    const FilterParams untouched = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    // Six numbers are the least that count as a preset. "1,2,3,4,5" is refused with 1, while
    // "1,2,3,4,5,6" loads and sets the remaining five values to 0.
    for (const Case& c : {Case {"1,2,3", 1, untouched}, Case {"1,2,3,4,5", 1, untouched},
             Case {"1,2,3,4,5,6", 0, {1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0}}, Case {"", 1, untouched}}) {
        WriteFile(std::string("[LowPassSetSet]\nx=") + c.value + "\n");
        list.SetSection("LowPassSet");
        list.FillList();
        FilterParams values = untouched;
        EXPECT_EQ(LoadByName("x", values), c.result) << c.value;
        EXPECT_EQ(values, c.expected) << c.value;
    }
}

TEST_F(PresetFile, ListShowsKeysInFileOrderWithoutInternalOnes)
{
    WriteFile("[HissfilterSet]\nzeta=1,1,1,1,1,1\n_*profile=2,2,2,2,2,2\nDefault=3,3,3,3,3,3\n_hidden?=4,4,4,"
              "4,4,4\n"
              "alpha=5,5,5,5,5,5\n[Other]\nbeta=1\n");
    list.SetSection("Hissfilter");
    list.FillList();
    // Only the "_*" prefix hides a key: "_*profile" is left out, but "_hidden?" stays although it
    // also starts with an underscore. The order is that of the file, not alphabetical, and beta is
    // absent because it belongs to another section.
    EXPECT_EQ(list.Combo().entries, (std::vector<std::string> {"zeta", "Default", "_hidden?", "alpha"}));
}

TEST_F(PresetFile, AMissingSectionListsOnlyDefaultAndLeavesTheControls)
{
    list.SetSection("AnalogNoiseFilter");
    list.FillList();
    int32_t attack = 50, release = 100;
    int32_t* targets[] = {&attack, &release};

    // The answer is 1 because there is nothing to read, yet the combo still gets a selected
    // "Default" entry. That entry comes from this call, since filling from a missing section
    // leaves the combo empty, as the save tests show.
    EXPECT_EQ(list.LoadDefault(targets), 1);

    EXPECT_EQ(list.Combo().entries, std::vector<std::string> {"Default"});
    EXPECT_EQ(list.Combo().selected, 0);
    EXPECT_EQ(list.CurrentName(), "Default");
    EXPECT_EQ(attack, 50);
    EXPECT_EQ(release, 100);
}

TEST_F(PresetFile, LoadFillsOnlyTheTargetsGiven)
{
    WriteFile("[EqSet]\nDefault=1,2,3,4,5,6,7,8,9,10,11\n");
    list.SetSection("Eq");
    list.FillList();
    int32_t first = 0, third = 0;
    // A null target skips its number without shifting the rest: the 2 is dropped and the third
    // target still receives 3. The eight numbers past the end of the array are ignored.
    int32_t* targets[] = {&first, nullptr, &third};

    EXPECT_EQ(list.LoadDefault(targets), 0);

    EXPECT_EQ(first, 1);
    EXPECT_EQ(third, 3);
    EXPECT_EQ(list.Combo().entries, std::vector<std::string> {"Default"});
}

TEST_F(PresetFile, SaveAsksForANameAndAddsTheNewPreset)
{
    list.SetSection("Impulse");
    list.FillList();
    // Text typed into the combo is offered as the starting name in the prompt. The name that gets
    // saved is the prompter's answer, here "Rock" rather than "typed".
    list.Combo().text = "typed";
    prompter.textAnswers = {std::string("Rock")};

    EXPECT_EQ(list.SaveFromDialog(kSeven), 0);

    ASSERT_EQ(prompter.textRequests.size(), 1u);
    const TextRequest& asked = prompter.textRequests[0];
    EXPECT_EQ(asked.caption, "Preset Name");
    EXPECT_EQ(asked.label, "Geben Sie einen Namen für dieses Preset ein:");
    EXPECT_EQ(asked.initial, "typed");
    EXPECT_EQ(asked.maxLength, 64);
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(list.Combo().entries, std::vector<std::string> {"Rock"});
    EXPECT_EQ(list.Combo().selected, 0);
    EXPECT_EQ(list.CurrentName(), "Rock");
    // The save creates the file and its section, using the dialog form without a blank before 11.
    // The blank line at the end belongs to the expected text when the section is new; the tests
    // that change an existing section expect none.
    EXPECT_EQ(FileText(), "[ImpulseSet]\nRock=1,-2,3,40,5,6,7,8,9,10,11\n\n");
}

TEST_F(PresetFile, SaveEndsWithoutWritingOnCancelOrAnUnusableName)
{
    list.SetSection("Impulse");
    list.FillList();
    struct Case {
        std::optional<std::string> answer;
        size_t messages;
    };
    // Cancelling ends quietly, while a bad name brings one message. Blanks alone count as empty,
    // "=" would split the key, "[x]" would read as a section header, ";" would start a comment,
    // and a "_*" name would be hidden from the list.
    for (const Case& c : {Case {std::nullopt, 0}, Case {std::string(""), 1}, Case {std::string("   "), 1},
             Case {std::string("a=b"), 1}, Case {std::string("[x]"), 1}, Case {std::string("_*mine"), 1},
             Case {std::string(";note"), 1}}) {
        // The prompter keeps adding to its messages, so they are cleared to make the count belong
        // to this case alone.
        prompter.messages.clear();
        prompter.textAnswers = {c.answer};
        EXPECT_EQ(list.SaveFromDialog(kSeven), 1) << c.answer.value_or("(cancel)");
        ASSERT_EQ(prompter.messages.size(), c.messages) << c.answer.value_or("(cancel)");
        if (c.messages) {
            EXPECT_EQ(prompter.messages[0].text,
                "Geben Sie einen Namen ein mit dem die Eistellungen abgespeichert werden.");
        }
    }
    EXPECT_TRUE(list.Combo().entries.empty());
    // A refused save must not even create an empty file or a bare section.
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(PresetFile, SaveTrimsBlanksAndCutsLongNames)
{
    list.SetSection("Impulse");
    list.FillList();
    // Blanks go before the cut. Of these 74 characters the trim leaves 70, and the cut then leaves
    // 64; cutting first would keep the two leading blanks and end with 62 letters.
    prompter.textAnswers = {"  " + std::string(70, 'n') + "  "};

    EXPECT_EQ(list.SaveFromDialog(kSeven), 0);

    EXPECT_EQ(list.CurrentName(), std::string(64, 'n'));
    FilterParams values {};
    EXPECT_TRUE(ReadPresetValue(presets, "ImpulseSet", std::string(64, 'n'), values));
}

TEST_F(PresetFile, SavingOverAnExistingNameAsksButDefaultIsOverwrittenSilently)
{
    WriteFile("[ImpulseSet]\nDefault=1,1,1,1,1,1,1,1,1,1,1\nRock=2,2,2,2,2,2,2,2,2,2,2\n");
    list.SetSection("Impulse");
    list.FillList();

    // Names match without regard to case, so "rock" collides with the stored "Rock". The question
    // quotes the name as typed.
    prompter.textAnswers = {std::string("rock")};
    prompter.answers = {MsgAnswer::No};
    EXPECT_EQ(list.SaveFromDialog(kSeven), 1);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(
        prompter.messages[0].text, "Das Preset  rock existiert bereits, soll dieses überschrieben werden? ");
    EXPECT_EQ(prompter.messages[0].caption, "Setting Exists");
    EXPECT_EQ(prompter.messages[0].buttons, MsgButtons::YesNo);
    // Refusing the overwrite must leave the stored numbers alone, so the first value is still 2.
    FilterParams values {};
    ASSERT_TRUE(ReadPresetValue(presets, "ImpulseSet", "Rock", values));
    EXPECT_EQ(values[0], 2);

    prompter.textAnswers = {std::string("Rock")};
    prompter.answers = {MsgAnswer::Yes};
    EXPECT_EQ(list.SaveFromDialog(kSeven), 0);
    ASSERT_TRUE(ReadPresetValue(presets, "ImpulseSet", "Rock", values));
    EXPECT_EQ(values, kSeven);

    // Two questions have been recorded by now. Clearing them lets the empty check below prove that
    // Default was replaced without asking.
    prompter.messages.clear();
    prompter.textAnswers = {std::string("Default")};
    EXPECT_EQ(list.SaveFromDialog(kSeven), 0);
    EXPECT_TRUE(prompter.messages.empty());
    ASSERT_TRUE(ReadPresetValue(presets, "ImpulseSet", "Default", values));
    EXPECT_EQ(values, kSeven);
    // Overwriting keeps each entry in its place and adds no duplicate.
    EXPECT_EQ(list.Combo().entries, (std::vector<std::string> {"Default", "Rock"}));
    EXPECT_EQ(list.Combo().text, "Default");
}

TEST_F(PresetFile, SaveDefaultWritesTheClosingFormAndSelectsIt)
{
    WriteFile("[ReverbSetSet]\nHall=1,1,1,1,1,1,1,1,1,1,1\n");
    list.SetSection("ReverbSet");
    list.FillList();

    // Default does not exist in this section yet, so it is appended after Hall both in the file
    // and in the combo, and the new entry at index 1 becomes the selected one.
    list.SaveDefault(kSeven);

    EXPECT_EQ(list.Combo().entries, (std::vector<std::string> {"Hall", "Default"}));
    EXPECT_EQ(list.Combo().selected, 1);
    EXPECT_EQ(FileText(), "[ReverbSetSet]\nHall=1,1,1,1,1,1,1,1,1,1,1\nDefault=1,-2,3,40,5,6,7,8,9,10, 11\n");
}

TEST_F(PresetFile, DeleteRefusesDefaultAndUnknownNames)
{
    const std::string text = "[ImpulseSet]\nDefault=1,1,1,1,1,1,1,1,1,1,1\nRock=2,2,2,2,2,2,2,2,2,2,2\n";
    WriteFile(text);
    list.SetSection("Impulse");
    list.FillList();

    // Deleting goes by the combo's text, not by its selected index, which is how a name that is
    // not in the list can be tried at all.
    list.Combo().text = "Default";
    EXPECT_EQ(list.DeleteSelected(), 1);
    list.Combo().text = "Jazz";
    EXPECT_EQ(list.DeleteSelected(), 1);

    // Both refusals are plain notices with no question, so no scripted answer is needed.
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[0].text, "Die Grundeinstellung kann nicht gelöscht werden.");
    EXPECT_EQ(prompter.messages[1].text, "Das Preset  Jazz  konnte nicht gefunden werden.");
    EXPECT_EQ(prompter.messages[1].caption, "Delete Setting");
    EXPECT_EQ(prompter.messages[1].buttons, MsgButtons::Ok);
    EXPECT_EQ(FileText(), text);
}

TEST_F(PresetFile, DeleteAsksAndRemovesOnYes)
{
    const std::string text = "[ImpulseSet]\nDefault=1,1,1,1,1,1,1,1,1,1,1\nRock=2,2,2,2,2,2,2,2,2,2,2\n";
    WriteFile(text);
    list.SetSection("Impulse");
    list.FillList();
    list.Combo().Select(1);

    // Answering No counts as not deleted and returns 1, with the file unchanged to the byte.
    prompter.answers = {MsgAnswer::No};
    EXPECT_EQ(list.DeleteSelected(), 1);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "Sind Sie sicher, daß das Preset Rock gelöscht werden soll?");
    EXPECT_EQ(prompter.messages[0].caption, "Delete preset");
    EXPECT_EQ(prompter.messages[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(prompter.messages[0].icon, MsgIcon::Question);
    EXPECT_EQ(FileText(), text);

    prompter.answers = {MsgAnswer::Yes};
    EXPECT_EQ(list.DeleteSelected(), 0);
    // With Rock gone, the selection moves to the remaining entry rather than staying on index 1,
    // which no longer exists.
    EXPECT_EQ(list.Combo().entries, std::vector<std::string> {"Default"});
    EXPECT_EQ(list.Combo().selected, 0);
    EXPECT_EQ(list.CurrentName(), "Default");
    EXPECT_EQ(FileText(), "[ImpulseSet]\nDefault=1,1,1,1,1,1,1,1,1,1,1\n");
}

// A presets file edited by hand or damaged must not carry a filter beyond what its controls allow:
// the dialog's load and every filter object's load hold each value to its parameter's range.
TEST_F(PresetFile, LoadedValuesAreHeldToTheParameterRanges)
{
    // Mixes the two ends of the 32-bit range with values one step outside 0 to 100. So 2147483647
    // and 101 become 100, -2147483648 and -1 become 0, and the 50s pass unchanged.
    const std::string extreme = "2147483647,-2147483648,50,101,-1,50,50,50,50,50,-2147483648";
    presets.WriteString("EqSet", "Wild", extreme);
    // The second argument supplies the ranges. Without it, as in the tests above, numbers load as
    // stored, which is why -2 comes back there.
    list.SetSection("Eq", CGraphicEqFilter::Params());
    list.FillList();
    FilterParams values {};
    EXPECT_EQ(LoadByName("Wild", values), 0);
    EXPECT_EQ(values, (FilterParams {100, 0, 50, 100, 0, 50, 50, 50, 50, 50, 0}));

    // Loading a preset needs only the profile, so the other services stay null.
    const FilterEnvironment env {&presets, nullptr, nullptr, nullptr};
    CGraphicEqFilter eq(env);
    EXPECT_EQ(eq.LoadPreset("Wild"), 0);
    EXPECT_EQ(eq.GetParams(), (FilterParams {100, 0, 50, 100, 0, 50, 50, 50, 50, 50, 0}));

    // Clamping follows each parameter's own range: -5 becomes 0, 1000 becomes 99, 9 becomes 3 and
    // -3 becomes 0. The fifth has a minimum of 1, so even a plain 0 is raised.
    presets.WriteString("ReverbSetSet", "Wild", "-5,1000,9,-3,0,0,0,0,0,0,0");
    CReverbFilter reverb(env);
    EXPECT_EQ(reverb.LoadPreset("Wild"), 0);
    const FilterParams reverbParams = reverb.GetParams();
    EXPECT_EQ((std::vector<int32_t>(reverbParams.begin(), reverbParams.begin() + 5)),
        (std::vector<int32_t> {0, 99, 3, 0, 1}));

    // The threshold 999999 is cut to 12000, the size 0 is raised to 2 and the precision 0 is
    // raised to 1.
    presets.WriteString("ImpulseSet", "Wild", "999999,0,2,-1,5,0,0,0,0,0,0");
    CImpulseFilter impulse(env);
    EXPECT_EQ(impulse.LoadPreset("Wild"), 0);
    const FilterParams impulseParams = impulse.GetParams();
    EXPECT_EQ(impulseParams[0], 12000); // threshold
    EXPECT_EQ(impulseParams[1], 2); // size
    EXPECT_EQ(impulseParams[2], 0); // type
    EXPECT_EQ(impulseParams[5], 1); // precision
}

} // namespace faceton::test
