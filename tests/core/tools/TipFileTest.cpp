// The tip of the day: reading tips in order with wrapping, the settings kept between openings,
// and the missing or unreadable tips file.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <unistd.h>

#include "core/platform/SettingsStore.h"
#include "core/tools/TipFile.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"

namespace faceton::test {
namespace {

namespace fs = std::filesystem;

// All states opened in a test share one settings store and one tips file, so whatever one opening
// stores is what the next one starts from.
class TipTest : public ::testing::Test {
protected:
    TipTest()
        : settings_(dir_.Path() / "Sonavel.ini")
    {
    }

    std::string Tips(const std::string& text)
    {
        WriteFileBytes(tips_, text);
        return tips_;
    }

    // Builds the window state, reads `next` more tips, tears it down; the tips shown in order.
    std::vector<std::string> Open(int next = 0)
    {
        // Construction already reads a tip, so Open(n) returns n + 1 texts. The state is gone when
        // the function returns, and its position is then in the settings.
        CTipState state(settings_, prompter_, tips_);
        std::vector<std::string> shown {state.TipText()};
        for (int i = 0; i < next; ++i) {
            state.NextTip();
            shown.push_back(state.TipText());
        }
        return shown;
    }

    // The default of -99 stands for a position that was never stored.
    int32_t FilePos() const { return settings_.GetProfileInt("Tip", "FilePos", -99); }

    // Declared before the members that use it: the settings path and the tips path are both built
    // from this folder during construction.
    TempDir dir_;
    CSettingsStore settings_;
    ScriptedPrompter prompter_;
    std::string tips_ = dir_.File("KavixmoTips.txt");
};

TEST_F(TipTest, FirstStartShowsTheFirstTipWithTheBoxTicked)
{
    Tips("; Kommentar\n\nErster Tip.\nZweiter Tip.\n");
    {
        CTipState state(settings_, prompter_, tips_);
        EXPECT_TRUE(state.HasFile());
        EXPECT_TRUE(state.ShowAtStartup());
        EXPECT_EQ(state.TipText(), "Erster Tip.\n");
    }
    // Stored: the position just behind the tip shown, and the file's time stamp.
    EXPECT_EQ(FilePos(), 25);
    const int fd = ::open(tips_.c_str(), O_RDONLY);
    EXPECT_EQ(settings_.GetProfileString("Tip", "TimeStamp", "-"), TipFileTimeStamp(fd));
    ::close(fd);
    // The descriptor is closed by now, so this covers the failing case: a stamp that cannot be
    // determined is empty text.
    EXPECT_EQ(TipFileTimeStamp(fd).size(), 0u);
    EXPECT_TRUE(prompter_.messages.empty());
}

TEST_F(TipTest, TipsComeInOrderSkippingCommentsAndWrapAround)
{
    // A line that is empty or begins with a blank, a tab or a semicolon is not a tip, which leaves
    // two. Four tips from the top end on the second, so the next opening wraps to the first.
    Tips("Eins\n  zwei mit Leerzeichen\n\tdrei mit Tab\n;vier\n\nFünf\n\n;\n\n");
    EXPECT_EQ(Open(3), (std::vector<std::string> {"Eins\n", "Fünf\n", "Eins\n", "Fünf\n"}));
    // Each opening moves on by one tip from where the last one stopped.
    EXPECT_EQ(Open(), std::vector<std::string> {"Eins\n"});
    EXPECT_EQ(Open(), std::vector<std::string> {"Fünf\n"});
    EXPECT_EQ(Open(), std::vector<std::string> {"Eins\n"});
}

TEST_F(TipTest, LinesAsTheyAreRead)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> shown;
    };
    const std::string longLine = std::string(999, 'a') + std::string(501, 'b') + "\n";
    const std::string longThenSpace = std::string(999, 'c') + " Rest\nNächster\n";
    // A line is read in pieces of at most 999 bytes, and each piece is judged like a line of its
    // own. The 1500 characters therefore give two tips of 999 and 501, while a second piece that
    // begins with a blank is skipped as an indented line would be. A file without tips gives empty
    // text rather than an endless search.
    const Case cases[] = {
        {"long line in two", longLine, {std::string(999, 'a'), std::string(501, 'b') + "\n", std::string(999, 'a')}},
        {"a rest beginning with a blank is skipped", longThenSpace, {std::string(999, 'c'), "Nächster\n", std::string(999, 'c')}},
        {"line ends of another system", "Eins\r\nZwei\r\n\r\n", {"Eins\n", "Zwei\n", "Eins\n"}},
        {"last line without line end", "Eins\nZwei", {"Eins\n", "Zwei", "Eins\n"}},
        {"no tip at all", "; nur\n\n  Kommentare\n", {"", "", ""}},
        {"empty file", "", {"", "", ""}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The cases share one settings store, so without this reset a case could start where the
        // previous one stopped.
        settings_.WriteProfileInt("Tip", "FilePos", 0);
        Tips(test.text);
        EXPECT_EQ(Open(2), test.shown);
    }
    EXPECT_TRUE(prompter_.messages.empty());
}

TEST_F(TipTest, AReplacedFileStartsFromTheTop)
{
    Tips("Eins\nZwei\nDrei\n");
    EXPECT_EQ(Open(1), (std::vector<std::string> {"Eins\n", "Zwei\n"}));
    // Two lines of five bytes each have been read.
    EXPECT_EQ(FilePos(), 10);
    // A file replaced within the same second keeps its stamp; an older stored stamp stands for
    // the file that was there before.
    settings_.WriteProfileString("Tip", "TimeStamp", "Thu Jan  1 00:00:00 1970");
    EXPECT_EQ(Open(), std::vector<std::string> {"Eins\n"});
    // The reset happens once: the opening before this one stored the current stamp, so reading now
    // goes on from the stored position.
    EXPECT_EQ(Open(), std::vector<std::string> {"Zwei\n"});
}

TEST_F(TipTest, MissingFileWritesNothing)
{
    // 1 is the stored value for an unticked box.
    settings_.WriteProfileInt("Tip", "StartUp", 1);
    {
        CTipState state(settings_, prompter_, dir_.File("none.txt"));
        EXPECT_FALSE(state.HasFile());
        EXPECT_FALSE(state.ShowAtStartup());
        EXPECT_EQ(state.TipText(), kTipsMissingText);
        state.NextTip();
        EXPECT_EQ(state.TipText(), kTipsMissingText);
    }
    // A pipe exists but is not a regular file; it must count as missing, and opening it must not
    // wait for a writer.
    ASSERT_EQ(::mkfifo(dir_.File("pipe.txt").c_str(), 0600), 0);
    {
        CTipState state(settings_, prompter_, dir_.File("pipe.txt"));
        EXPECT_FALSE(state.HasFile());
        EXPECT_EQ(state.TipText(), kTipsMissingText);
    }
    EXPECT_EQ(FilePos(), -99);
    EXPECT_EQ(settings_.GetProfileString("Tip", "TimeStamp", "none"), "none");

    // Looked up in the current folder at each opening.
    Tips("Eins\n");
    const fs::path before = fs::current_path();
    fs::current_path(dir_.Path());
    std::string here;
    {
        // Without a path the state looks for the file by its fixed name in the current folder, so
        // the name in the fixture has to match it.
        CTipState state(settings_, prompter_);
        here = state.TipText();
    }
    fs::create_directory(dir_.File("elsewhere"));
    fs::current_path(dir_.File("elsewhere"));
    std::string elsewhere;
    {
        CTipState state(settings_, prompter_);
        elsewhere = state.TipText();
    }
    fs::current_path(before);
    EXPECT_EQ(here, "Eins\n");
    EXPECT_EQ(elsewhere, kTipsMissingText);
    EXPECT_TRUE(prompter_.messages.empty());
}

TEST_F(TipTest, AnUnreachablePositionIsReported)
{
    Tips("Eins\nZwei\n");
    // Stores the stamp of this file first; with no matching stamp the bad position below might be
    // ignored in favour of the top.
    Open();
    settings_.WriteProfileInt("Tip", "FilePos", -5);
    {
        CTipState state(settings_, prompter_, tips_);
        EXPECT_EQ(state.TipText(), "");
        EXPECT_TRUE(state.HasFile());
    }
    // The failed move is reported once and leaves the text empty, yet the file still counts as
    // present.
    EXPECT_EQ(prompter_.Texts(), std::vector<std::string> {kTipsReadProblemText});
    // The position stored is wherever the file then stood.
    EXPECT_EQ(FilePos(), 0);
    // Past the end is reachable: reading wraps to the first tip.
    settings_.WriteProfileInt("Tip", "FilePos", 5000);
    EXPECT_EQ(Open(), std::vector<std::string> {"Eins\n"});
}

// The setting holds the opposite of the box: 1 means do not show, 0 means show. The default of -1
// reveals that closing without the button stored nothing.
TEST_F(TipTest, TheCheckBoxIsStoredOnlyByTheCloseButton)
{
    Tips("Eins\nZwei\n");
    {
        CTipState state(settings_, prompter_, tips_);
        state.SetShowAtStartup(false);
        state.NextTip();
        EXPECT_FALSE(state.ShowAtStartup());
        // Escape: nothing stored for the box.
    }
    EXPECT_EQ(settings_.GetProfileInt("Tip", "StartUp", -1), -1);
    {
        CTipState state(settings_, prompter_, tips_);
        state.SetShowAtStartup(false);
        state.CloseWithButton();
    }
    EXPECT_EQ(settings_.GetProfileInt("Tip", "StartUp", -1), 1);
    {
        CTipState state(settings_, prompter_, tips_);
        // Read back from the stored 1; ticking the box and closing with the button then turns it
        // into 0.
        EXPECT_FALSE(state.ShowAtStartup());
        state.SetShowAtStartup(true);
        state.CloseWithButton();
    }
    EXPECT_EQ(settings_.GetProfileInt("Tip", "StartUp", -1), 0);
}

// A switch may stand anywhere in the list, in any case, with a slash, a dash or no prefix. The
// whole word has to match: "Embedding.wav" is a file name and "/Embed" is too short.
TEST(TipStartup, SwitchesOfAnotherProgramsStart)
{
    EXPECT_TRUE(IsAutomationStart({"/Embedding"}));
    EXPECT_TRUE(IsAutomationStart({"song.wav", "-automation"}));
    EXPECT_TRUE(IsAutomationStart({"EMBEDDING"}));
    EXPECT_FALSE(IsAutomationStart({}));
    EXPECT_FALSE(IsAutomationStart({"Embedding.wav"}));
    EXPECT_FALSE(IsAutomationStart({"/Embed"}));
}

} // namespace
} // namespace faceton::test
