/*
 * Runs the editing commands on wave files and compares the result byte for byte with pieces of the
 * source. Open writes the source and keeps its bytes, Select turns frame numbers into the byte
 * offsets the panel uses, and the command then acts on the active panel. A table of edits drives
 * one undo round trip in two formats; the other tests cover limits, refusals, questions, progress
 * and failing files. The usual order is Open, Select and EditCopy if a clipboard is needed, then
 * Select again, queue the replies, edit and read back. A command returns 1 when done, even if
 * there was nothing to change, and 0 when refused, declined or failed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "core/doc/EditCommands.h"
#include "core/platform/WorkProgress.h"
#include "core/wave/CWaveFile.h"
#include "core/wave/PeakFile.h"
#include "support/DocFixture.h"
#include "support/FileFaults.h"
#include "support/WaveReadBack.h"

namespace faceton::test {

namespace {

const WaveLayout kStereo16 {2, 16, 44100};
// A frame of 3 bytes, so offsets that are only right for 4-byte frames show up in the round trip.
const WaveLayout kMono24 {1, 24, 48000};

// Frame of the artificial click. Open writes to it without a range check, so a source needs more
// than 520 frames.
constexpr size_t kClickFrame = 520;

class EditTest : public DocFixture {
protected:
    // A staircase source of frames frames with a click at frame 520, opened in a document.
    void Open(const WaveLayout& layout, size_t frames)
    {
        // Bits are rounded up to whole bytes: 24 bits give (24 + 7) / 8 = 3 bytes for mono, 16
        // bits give 2 bytes, or 4 for a stereo frame. Select and Bytes depend on this value.
        frameBytes = layout.channels * ((layout.bits + 7) / 8);
        std::vector<int32_t> values(frames * layout.channels);
        // In a 1000-frame file each sample outside the click equals its own index, so a range that
        // is moved or copied wrongly cannot pass for the right one.
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<int32_t>(i);
        for (int c = 0; c < layout.channels; ++c)
            values[kClickFrame * layout.channels + c] = -5000;
        path = MakeWave("source.wav", layout, ValueBytes(layout, values));
        original = ReadBytes(path);
        data = DataBytesOf(path);
        // On a second Open the new document is created before the old one is destroyed, and
        // closing a document empties the clipboard. Copy only after Open, never before it.
        doc = OpenDocument(path);
    }

    // Follows the active panel. After SetActive(PanelId::Destination), Select works on the
    // destination file, although data and original still describe the source.
    CWaveDisplay& Panel() { return doc->View().ActivePanel(); }

public:
    // Selects frames [start, end); the edits of the table below call it.
    void Select(size_t start, size_t end)
    {
        // The edges are passed on unsorted, so a start behind the end reaches the command as it
        // is. Frame 100 becomes byte 400 in the stereo format and 300 in the mono one.
        Panel().SetSelStart(static_cast<uint32_t>(start * frameBytes));
        Panel().SetSelEnd(static_cast<uint32_t>(end * frameBytes));
    }

protected:
    // Slices the source as it was when opened, not the file as it is now. The end frame is left
    // out.
    std::vector<uint8_t> Bytes(size_t startFrame, size_t endFrame) const
    {
        return Slice(data, startFrame * frameBytes, endFrame * frameBytes);
    }

    std::string path;
    size_t frameBytes = 4;
    // The whole file, header included; data below holds the audio bytes alone. Comparing with
    // original also catches a wrong size field in the header.
    std::vector<uint8_t> original;
    std::vector<uint8_t> data;
    std::unique_ptr<CKavixDoc> doc;
};

struct UndoCase {
    const char* name;
    bool copiesFirst; // copies frames [100, 300) to the clipboard before the edit
    // Makes its own selection and returns the command's result, which the round trip requires to
    // be 1.
    std::function<int(EditTest&, CKavixDoc&)> edit;
};

const UndoCase kUndoCases[] = {
    {"cut", false,
        [](EditTest& t, CKavixDoc& d) {
            t.Select(200, 500);
            return EditCut(d);
        }},
    {"cut to the end", false,
        [](EditTest& t, CKavixDoc& d) {
            // The cut reaches the last frame, so there is no audio behind it to move forward.
            t.Select(700, 1000);
            return EditCut(d);
        }},
    {"paste over a shorter selection", true,
        [](EditTest& t, CKavixDoc& d) {
            // 50 frames are selected and 200 copied, so the selection sets the length. In the next
            // case 400 are selected and the clipboard sets it.
            t.Select(600, 650);
            return EditPasteOver(d);
        }},
    {"paste over a longer selection", true,
        [](EditTest& t, CKavixDoc& d) {
            t.Select(500, 900);
            return EditPasteOver(d);
        }},
    {"paste over at the end", true,
        [](EditTest& t, CKavixDoc& d) {
            // Only 100 frames are left up to the end; pasting over stops there instead of making
            // the file longer.
            t.Select(900, 1000);
            return EditPasteOver(d);
        }},
    {"insert", true,
        [](EditTest& t, CKavixDoc& d) {
            // An empty selection serves as a plain insertion point.
            t.Select(450, 450);
            return EditInsert(d);
        }},
    {"insert at the end", true,
        [](EditTest& t, CKavixDoc& d) {
            t.Select(1000, 1000);
            return EditInsert(d);
        }},
    {"mix", true,
        [](EditTest& t, CKavixDoc& d) {
            t.Select(400, 700);
            // The two levels are in decibels and differ, so the clipboard and the file are mixed
            // with unequal weights.
            return EditMix(d, -6.0, 3.0);
        }},
    {"silence at the start", false,
        [](EditTest&, CKavixDoc& d) { return EditInsertSilence(d, 0.01, SilencePlace::FileStart); }},
    {"silence at the end", false,
        [](EditTest&, CKavixDoc& d) { return EditInsertSilence(d, 0.01, SilencePlace::FileEnd); }},
    {"silence at the selection", false,
        [](EditTest& t, CKavixDoc& d) {
            // 0.01 seconds are 441 frames at 44100 Hz and 480 at 48000 Hz. Only the start, 333, is
            // the insertion point.
            t.Select(333, 600);
            return EditInsertSilence(d, 0.01, SilencePlace::SelectionStart);
        }},
    {"interpolate", false,
        [](EditTest& t, CKavixDoc& d) {
            // 20 frames around the click at 520, well below the 2048-byte limit on interpolation.
            t.Select(510, 530);
            return EditInterpolate(d, InterpolateChannels::Both);
        }},
    {"interpolate left", false,
        [](EditTest& t, CKavixDoc& d) {
            t.Select(510, 530);
            // Also runs on the mono file, where it must still change something, as the round trip
            // rejects an edit that leaves the file equal.
            return EditInterpolate(d, InterpolateChannels::Left);
        }},
    {"mute", false,
        [](EditTest& t, CKavixDoc& d) {
            t.Select(10, 990);
            return EditMute(d);
        }},
    {"scale", false,
        [](EditTest& t, CKavixDoc& d) {
            t.Select(0, 1000);
            // Scaled samples are rounded to whole numbers, so scaling back could not restore them
            // exactly; undo has to write saved bytes.
            return EditScale(d, 0.25, 3.0);
        }},
};

// Adds the parameter through WithParamInterface because EditTest is already a test fixture;
// TestWithParam would bring in testing::Test a second time.
class UndoRoundTrip : public EditTest, public ::testing::WithParamInterface<WaveLayout> { };

TEST_P(UndoRoundTrip, UndoAfterEveryKindOfEditGivesTheOriginalFileBack)
{
    for (const UndoCase& c : kUndoCases) {
        SCOPED_TRACE(c.name);
        Open(GetParam(), 1000);
        prompter.answers = {MsgAnswer::Yes}; // the mute question
        // The copy comes after Open and before the edit, which replaces this selection with its
        // own.
        if (c.copiesFirst) {
            Select(100, 300);
            ASSERT_EQ(EditCopy(*doc), 1);
        }
        ASSERT_EQ(c.edit(*this, *doc), 1) << testing::PrintToString(prompter.Texts());
        // Without this check an edit that did nothing would pass the undo comparison below.
        EXPECT_NE(ReadBytes(path), original);
        ASSERT_TRUE(CanUndo(*doc));
        ASSERT_EQ(EditUndo(*doc), 1) << testing::PrintToString(prompter.Texts());
        EXPECT_EQ(ReadBytes(path), original);
        EXPECT_EQ(Panel().GetLength(), data.size());
        // Undo uses up its record, so nothing may be left to undo.
        EXPECT_EQ(doc->Undo().Count(), 0);
        EXPECT_FALSE(CanUndo(*doc));
        // The clipboard file lives as long as the document, so temporary files can only be counted
        // once it is closed.
        doc.reset();
        EXPECT_TRUE(TempFiles().empty()) << testing::PrintToString(TempFiles());
    }
}

// Builds the test names from the channel count. They must be unique and consist of letters, digits
// or underscores, so a further stereo or mono format needs a finer rule.
INSTANTIATE_TEST_SUITE_P(Formats, UndoRoundTrip, ::testing::Values(kStereo16, kMono24),
    [](const auto& info) { return info.param.channels == 2 ? "Stereo16" : "Mono24"; });

TEST_F(EditTest, CutRemovesExactlyTheSelectionAndTheEmptySelectionNothing)
{
    Open(kStereo16, 1000);
    // An empty selection is a success that writes nothing, so the next cut still starts from the
    // original file.
    Select(250, 250);
    ASSERT_EQ(EditCut(*doc), 1);
    EXPECT_EQ(ReadBytes(path), original);

    Select(600, 250); // edges crossed by the keyboard: still the range between them
    ASSERT_EQ(EditCut(*doc), 1);
    EXPECT_EQ(DataBytesOf(path), Join({Bytes(0, 250), Bytes(600, 1000)}));
    // Frames 250 to 600 are gone: 1000 - 350 = 650 frames of 4 bytes.
    EXPECT_EQ(Panel().GetLength(), 650u * 4);
}

// An edit of several steps (undo copy, edit, envelope) shows one share that rises to the whole,
// and reaches it only at its end. Long enough that every step reports more than once; the gain
// step has the same total as its undo copy and must still count as a step of its own.
TEST_F(EditTest, AnEditOfSeveralStepsReportsOneRisingShareThatIsWholeOnlyAtItsEnd)
{
    const std::pair<const char*, std::function<int(EditTest&, CKavixDoc&)>> edits[] = {
        {"cut",
            [](EditTest& t, CKavixDoc& d) {
                t.Select(1000, 250000);
                return EditCut(d);
            }},
        {"scale",
            [](EditTest& t, CKavixDoc& d) {
                t.Select(1000, 250000);
                return EditScale(d, 0.5, 0.5);
            }},
        {"insert",
            [](EditTest& t, CKavixDoc& d) {
                t.Select(5000, 5000);
                return EditInsert(d);
            }},
        {"undo of a cut",
            [](EditTest& t, CKavixDoc& d) {
                t.Select(1000, 250000);
                {
                    // Takes the cut's reports away from the outer listener. Its block ends before
                    // EditUndo, whose reports then reach the outer listener again; otherwise the
                    // recorded share would rise to the whole twice.
                    const WorkProgress unshown(WorkProgress::Listener {});
                    if (EditCut(d) != 1)
                        return 0;
                }
                return EditUndo(d);
            }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        Open(kStereo16, 400000);
        Select(0, 200000);
        // Copied before the listener exists, so the copy adds nothing to shares.
        ASSERT_EQ(EditCopy(*doc), 1);
        std::vector<uint64_t> shares;
        {
            // Lives only for the edit. The total must be kUnits on each call, however many steps
            // the edit has or however long they are.
            const WorkProgress listening([&shares](uint64_t done, uint64_t total) {
                EXPECT_EQ(total, WorkProgress::kUnits);
                shares.push_back(done);
            });
            ASSERT_EQ(edit(*this, *doc), 1);
        }
        ASSERT_GT(shares.size(), 6u);
        // With less_equal as the comparison, two equal neighbours already count as unsorted, so
        // the shares must rise strictly: 3, 5, 5 would fail. Together with the last value being
        // kUnits, this proves the whole is reported once, at the end.
        EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end(), std::less_equal<>()))
            << testing::PrintToString(shares);
        EXPECT_EQ(shares.back(), WorkProgress::kUnits);
    }
}

TEST_F(EditTest, PasteOverWritesTheShorterOfClipboardAndSelection)
{
    Open(kStereo16, 1000);
    Select(0, 100);
    ASSERT_EQ(EditCopy(*doc), 1);
    // 300 frames are selected but only 100 are on the clipboard: frames 500 to 600 are
    // overwritten, 600 to 800 stay, and the length does not change.
    Select(500, 800);
    ASSERT_EQ(EditPasteOver(*doc), 1);
    EXPECT_EQ(DataBytesOf(path), Join({Bytes(0, 500), Bytes(0, 100), Bytes(600, 1000)}));

    Select(0, 400);
    ASSERT_EQ(EditCopy(*doc), 1);
    // Now the clipboard is longer, 400 frames against 50, so writing must stop at frame 950.
    Select(900, 950);
    ASSERT_EQ(EditPasteOver(*doc), 1);
    const auto now = DataBytesOf(path);
    EXPECT_EQ(Slice(now, 900 * 4, 950 * 4), Slice(now, 0, 50 * 4));
    EXPECT_EQ(Slice(now, 950 * 4, 1000 * 4), Bytes(950, 1000));
}

TEST_F(EditTest, InsertPutsTheClipboardAtTheSelectionStartAndWidensTheView)
{
    Open(kStereo16, 1000);
    Select(100, 300);
    ASSERT_EQ(EditCopy(*doc), 1);
    // The 40 selected frames are not replaced; only the start, 950, counts.
    Select(950, 990);
    ASSERT_EQ(EditInsert(*doc), 1);
    EXPECT_EQ(DataBytesOf(path), Join({Bytes(0, 950), Bytes(100, 300), Bytes(950, 1000)}));
    EXPECT_EQ(Panel().GetLength(), 1200u * 4);
    // The view ends where the inserted piece ends: 950 + 200 = 1150 frames, in a file that now has
    // 1200.
    EXPECT_EQ(Panel().GetViewEnd(), 1150u * 4);
}

TEST_F(EditTest, MixingFullScaleAtPlusTwelveDecibelsClipsAndSetsTheClipFlag)
{
    // 200 samples are 100 stereo frames or 400 bytes. This test bypasses Open, so data and
    // original stay empty.
    const std::vector<int32_t> loud(200, 30000);
    path = MakeWave("loud.wav", kStereo16, ValueBytes(kStereo16, loud));
    doc = OpenDocument(path);
    Panel().SetSelStart(0);
    Panel().SetSelEnd(400);
    ASSERT_EQ(EditCopy(*doc), 1);
    RunFlags flags;
    // 12 dB is 398 percent, so 30000 becomes about 119400 in each of the two signals. The sum is
    // far above 32767 and must stop there instead of wrapping round.
    ASSERT_EQ(EditMix(*doc, 12.0, 12.0, &flags), 1);
    EXPECT_TRUE(flags.clip);
    EXPECT_EQ(DataBytesOf(path), Join({ValueBytes(kStereo16, std::vector<int32_t>(200, 32767))}));
}

TEST_F(EditTest, MixLevelsBecomePercentages)
{
    EXPECT_EQ(MixPercent(0.0), 100);
    // The percentage is 100 * 10^(dB / 20): 12 dB gives 398.1, -6 dB gives 50.1 and -100 dB gives
    // 0.001, each shown as a whole number.
    EXPECT_EQ(MixPercent(12.0), 398);
    EXPECT_EQ(MixPercent(-100.0), 0);
    EXPECT_EQ(MixPercent(-6.0), 50);
}

TEST_F(EditTest, SilenceAtTheEndAppendsAndAZeroLengthInsertsNothing)
{
    Open(kStereo16, 1000);
    ASSERT_EQ(EditInsertSilence(*doc, 0.0, SilencePlace::FileEnd), 1);
    EXPECT_EQ(ReadBytes(path), original);

    ASSERT_EQ(EditInsertSilence(*doc, 0.25, SilencePlace::FileEnd), 1);
    // 0.25 seconds at 44100 Hz are 11025 frames of 4 zero bytes.
    EXPECT_EQ(DataBytesOf(path), Join({data, std::vector<uint8_t>(11025 * 4, 0)}));
    const SilenceSettings stored = ReadSilenceSettings(settings);
    // A completed insertion stores its length and place in the settings, the length as text with a
    // decimal point.
    EXPECT_EQ(settings.GetProfileString(settings::kSilenceLength), "0.25");
    EXPECT_EQ(stored.place, SilencePlace::FileEnd);

    const auto before = ReadBytes(path);
    // A length just over one hour is refused before the file is touched.
    EXPECT_EQ(EditInsertSilence(*doc, 3600.5, SilencePlace::FileEnd), 0);
    EXPECT_EQ(ReadBytes(path), before);
}

TEST_F(EditTest, InterpolatingTakes2048BytesButRefuses2049)
{
    Open(kStereo16, 1000);
    // Set directly in bytes, because Select could only reach whole frames and 2049 is not a
    // multiple of 4.
    Panel().SetSelStart(400);
    Panel().SetSelEnd(400 + 2049);
    EXPECT_EQ(EditInterpolate(*doc, InterpolateChannels::Both), 0);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text,
        "FEHLER: Der gewählte Abschnitt ist zum Interpolieren zu lang. Wählen Sie "
        "einen kürzeren Abschnitt und führen Sie diese Operation nochmals durch.");
    EXPECT_EQ(doc->Undo().Count(), 0);
    EXPECT_EQ(ReadBytes(path), original);

    // 2048 bytes pass the length check and get their undo record.
    Panel().SetSelEnd(400 + 2048);
    EXPECT_EQ(EditInterpolate(*doc, InterpolateChannels::Both), 1);
    // Still the one message from the refused attempt, so the accepted one raised none.
    EXPECT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(doc->Undo().Count(), 1);
}

TEST_F(EditTest, InterpolationMendsTheClickInTheChosenChannels)
{
    Open(kStereo16, 1000);
    // Five frames, 518 to 522, with the click in the middle.
    Select(kClickFrame - 2, kClickFrame + 3);
    ASSERT_EQ(EditInterpolate(*doc, InterpolateChannels::Right), 1);
    const auto now = DataBytesOf(path);
    // Joins two little-endian bytes and restores the sign through the cast: -5000 is stored as
    // 60536. Frame 520, channel 1 starts at byte (520 * 2 + 1) * 2 = 2082.
    const auto value = [&](size_t frame, int channel) {
        const size_t at = (frame * 2 + channel) * 2;
        return static_cast<int16_t>(now[at] | now[at + 1] << 8);
    };
    EXPECT_EQ(value(kClickFrame, 0), -5000);
    // The samples around the click rise in a straight line, so mending it should bring back about
    // 1041. The left channel, not chosen, keeps its -5000.
    EXPECT_NEAR(value(kClickFrame, 1), kClickFrame * 2 + 1, 2);
    EXPECT_EQ(Slice(now, 0, (kClickFrame - 2) * 4), Bytes(0, kClickFrame - 2));
    EXPECT_EQ(Slice(now, (kClickFrame + 3) * 4, 4000), Bytes(kClickFrame + 3, 1000));
}

TEST_F(EditTest, MuteAsksFirstAndSilencesOnlyTheSelection)
{
    Open(kStereo16, 1000);
    Select(100, 200);
    // No must leave both the file and the undo list untouched, so the question has to come before
    // the undo copy.
    prompter.answers = {MsgAnswer::No};
    EXPECT_EQ(EditMute(*doc), 0);
    EXPECT_EQ(prompter.messages.back().text,
        "Mute wird den gewählten Bereich stummschalten. Möchten Sie fortfahren?");
    EXPECT_EQ(ReadBytes(path), original);
    EXPECT_EQ(doc->Undo().Count(), 0);

    prompter.answers = {MsgAnswer::Yes};
    ASSERT_EQ(EditMute(*doc), 1);
    EXPECT_EQ(DataBytesOf(path), Join({Bytes(0, 100), std::vector<uint8_t>(400, 0), Bytes(200, 1000)}));
}

TEST_F(EditTest, CopyReplacesTheClipboardFileAndClosingTheDocumentEmptiesIt)
{
    Open(kStereo16, 1000);
    Select(10, 20);
    ASSERT_EQ(EditCopy(*doc), 1);
    // Remembered because the next copy goes to a file of another name and deletes this one.
    const std::string first = clipboard.Path();
    EXPECT_EQ(DataBytesOf(first), Bytes(10, 20));
    Select(30, 50);
    ASSERT_EQ(EditCopy(*doc), 1);
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_EQ(DataBytesOf(clipboard.Path()), Bytes(30, 50));
    // Copying does not change the document, so it leaves no undo record.
    EXPECT_EQ(doc->Undo().Count(), 0);

    const std::string second = clipboard.Path();
    doc.reset();
    EXPECT_FALSE(clipboard.HasData());
    EXPECT_FALSE(std::filesystem::exists(second));
}

TEST_F(EditTest, PastingAsANewFileCopiesTheClipboardAndOpensIt)
{
    Open(kStereo16, 1000);
    Select(100, 300);
    ASSERT_EQ(EditCopy(*doc), 1);
    const std::string clip = clipboard.Path();
    const std::string pasted = dir.File("pasted.wav");
    prompter.fileAnswers = {{pasted}};
    ASSERT_EQ(EditPasteAsNewFile(*doc), 1);
    // The suggested name is the source's name with a number added, in the same folder.
    EXPECT_EQ(prompter.fileDialogs[0].initialName, dir.File("source1.wav"));
    EXPECT_EQ(DataBytesOf(pasted), Bytes(100, 300));
    EXPECT_EQ(host.opened, std::vector<std::string> {pasted});
    // The clipboard file is copied, not moved, so it can be pasted again.
    EXPECT_EQ(clipboard.Path(), clip);
    EXPECT_TRUE(std::filesystem::exists(clip));
    EXPECT_EQ(ReadBytes(path), original);

    // Chooses the open source itself as the target; declining to overwrite must leave it whole.
    prompter.fileAnswers = {{path}};
    prompter.answers = {MsgAnswer::No};
    EXPECT_EQ(EditPasteAsNewFile(*doc), 0);
    EXPECT_EQ(
        prompter.messages.back().text, "The file " + path + " already exists, Do you want to overwrite it?");
    EXPECT_EQ(ReadBytes(path), original);
}

TEST_F(EditTest, PastingWithoutAClipboardSaysItIsEmpty)
{
    Open(kStereo16, 1000);
    // The plus turns the lambda into a plain function pointer, giving the three entries of the
    // list one common type.
    for (const auto& paste : {EditPasteOver, EditInsert, +[](CKavixDoc& d) { return EditMix(d, 0.0, 0.0); }}) {
        prompter.messages.clear();
        EXPECT_EQ(paste(*doc), 0);
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].text, kEmptyClipboardText);
    }
    EXPECT_EQ(doc->Undo().Count(), 0);
    EXPECT_EQ(ReadBytes(path), original);
}

// The undo copy cannot be written when the temporary folder is gone: the user decides.
TEST_F(EditTest, AnUndoRecordThatCannotBeSavedAsksWhetherToGoOn)
{
    Open(kStereo16, 1000);
    // Changed only after Open, so that just the undo copy meets the missing folder.
    services.app.tempPath = dir.File("missing");
    Select(100, 200);
    prompter.answers = {MsgAnswer::Ok, MsgAnswer::No}; // the failed copy's report, then the question
    EXPECT_EQ(EditCut(*doc), 0);
    EXPECT_EQ(prompter.messages.back().text,
        "FEHLER: Kann Daten für die Funktion Rückgängig nicht speichern. Trotzdem fortfahren?");
    EXPECT_EQ(ReadBytes(path), original);

    prompter.answers = {MsgAnswer::Ok, MsgAnswer::Yes};
    // Going on means editing without a record: the cut is made, 900 frames remain, and it cannot
    // be undone.
    EXPECT_EQ(EditCut(*doc), 1);
    EXPECT_EQ(DataBytesOf(path).size(), 900u * 4);
    EXPECT_FALSE(CanUndo(*doc));
}

// With every temporary name taken, nothing may be overwritten.
TEST_F(EditTest, CopyRefusesWhenNoTemporaryNameIsFree)
{
    Open(kStereo16, 1000);
    Select(0, 10);
    ASSERT_EQ(EditCopy(*doc), 1);
    const std::string kept = clipboard.Path();
    for (int i = 1; i <= 999; ++i) {
        const std::string name = temp + "/kxtmp" + std::to_string(i) + ".wav";
        // The current clipboard file already holds one of these names and is skipped, so its
        // contents can be checked after the refused copy.
        if (name != kept)
            std::ofstream(name) << "taken";
    }
    Select(20, 30);
    EXPECT_EQ(EditCopy(*doc), 0);
    EXPECT_EQ(prompter.messages.back().text, "Cannot generate a new temporary filename.");
    // A refused copy must not drop the old clipboard: its path and its ten frames are still there.
    EXPECT_EQ(clipboard.Path(), kept);
    EXPECT_EQ(DataBytesOf(kept), Bytes(0, 10));
    std::ifstream last(temp + "/kxtmp999.wav");
    std::string content;
    last >> content;
    EXPECT_EQ(content, "taken");
}

TEST_F(EditTest, UndoIsOffOnceThePanelShowsAnotherFile)
{
    Open(kStereo16, 1000);
    const std::string first = MakeStaircase("dest1.wav", kStereo16, 2000);
    const std::string second = MakeStaircase("dest2.wav", kStereo16, 2000);
    // One reply for each of the two OpenDestination calls, in that order.
    prompter.fileAnswers = {{first}, {second}};
    ASSERT_EQ(doc->OpenDestination(), 1);
    // From here on the selection and the cut act on the destination panel.
    doc->View().SetActive(PanelId::Destination);
    Select(0, 100);
    ASSERT_EQ(EditCut(*doc), 1);
    EXPECT_TRUE(CanUndo(*doc));
    const auto cut = ReadBytes(first);

    ASSERT_EQ(doc->OpenDestination(), 1);
    EXPECT_FALSE(CanUndo(*doc));
    EXPECT_EQ(EditUndo(*doc), 0);
    EXPECT_EQ(ReadBytes(first), cut);
    // The record is kept although it cannot be applied. It belongs to the first file, and undoing
    // it now would write into the wrong one.
    EXPECT_EQ(doc->Undo().Count(), 1);
}

// An insert that cannot finish (here the file may not grow) puts the file back as it was: it is
// not reported as half done, and there is nothing to undo.
TEST_F(EditTest, AnInsertThatFailsPartWayLeavesTheFileAsItWas)
{
    Open(kStereo16, 1000);
    Select(0, 500);
    ASSERT_EQ(EditCopy(*doc), 1);
    Select(100, 100);
    {
        // Caps files at the present size, so the 2000 bytes to be inserted have no room. The block
        // ends before the file is read back.
        FileSizeLimit full(original.size());
        EXPECT_EQ(EditInsert(*doc), 0);
    }
    for (const std::string& text : prompter.Texts())
        EXPECT_EQ(text.find("nicht vollständig"), std::string::npos) << text;
    EXPECT_EQ(ReadBytes(path), original);
    EXPECT_EQ(doc->Undo().Count(), 0);
}

} // namespace

} // namespace faceton::test

namespace faceton::test {

namespace {

// Edits refused before they wrote anything give their own reason, say nothing of a half-done
// change, and leave no undo record to restore.
TEST_F(EditTest, RefusedEditsSayWhyAndLeaveNothingToUndo)
{
    struct Case {
        const char* name;
        std::function<int(CKavixDoc&)> edit;
    };
    const Case cases[] = {
        {"cut", EditCut},
        {"insert", EditInsert},
        {"mute", EditMute},
    };
    const std::string lateFormat = "FEHLER: In dieser Wavedatei steht das Format hinter den Audiodaten.";
    for (const bool readOnly : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (readOnly ? ", read-only" : ", format behind the data"));
            // Written afresh for each case, so a header moved in the case before does not carry
            // over.
            Open(kStereo16, 1000);
            Select(0, 100);
            // Done while the file is still in order: the insert needs a filled clipboard to get as
            // far as the refusal being tested.
            ASSERT_EQ(EditCopy(*doc), 1);
            Select(200, 300);
            if (!readOnly) {
                // The same file with its "fmt " chunk moved behind the data.
                const std::vector<uint8_t> header = Slice(original, 12, 36);
                WriteBytes(path, Join({Slice(original, 0, 12), Slice(original, 36, original.size()), header}));
            }
            // Taken after the chunk was moved, so it is the state the refused edit has to leave
            // behind.
            const std::vector<uint8_t> before = ReadBytes(path);
            prompter.messages.clear();
            prompter.answers = {MsgAnswer::Yes};
            {
                // The guard exists in both variants. When the format is the fault it names a file
                // that is not used, so the source stays writable and only the format can be the
                // reason.
                UnwritableFile locked(readOnly ? path : dir.File("unused"));
                EXPECT_EQ(c.edit(*doc), 0);
            }
            EXPECT_EQ(ReadBytes(path), before);
            EXPECT_EQ(doc->Undo().Count(), 0);
            const std::vector<std::string> texts = prompter.Texts();
            ASSERT_FALSE(texts.empty());
            // An insert into a read-only file says "cannot write" with the path and the file rights.
            const std::string reason = !readOnly ? lateFormat
                : std::string(c.name) == "insert" ? std::string("FEHLER beim Schreiben in die Datei ") + path
                                                  : CWaveFile::ErrorText(WaveErrReadOnly);
            // Position 0 means the last message starts with the reason; a path or advice may
            // follow.
            EXPECT_EQ(texts.back().find(reason), 0u) << texts.back();
            for (const std::string& text : texts)
                EXPECT_EQ(text.find("nicht vollständig"), std::string::npos) << text;
        }
    }
}

// An empty selection changes nothing and makes no copy of the file for undo, also at 0.
TEST_F(EditTest, AnEmptySelectionChangesNothing)
{
    Open(kStereo16, 1000);
    Select(0, 100);
    ASSERT_EQ(EditCopy(*doc), 1);
    // The first round ends with an empty copy, so the second one, at frame 400, also runs paste
    // and mix with a clipboard that has a file but no data.
    for (const size_t at : {size_t {0}, size_t {400}}) {
        Select(at, at);
        prompter.answers = {MsgAnswer::Yes};
        // Each of the four edits reports success, not refusal, although nothing is written.
        EXPECT_EQ(EditCut(*doc), 1);
        EXPECT_EQ(EditPasteOver(*doc), 1);
        EXPECT_EQ(EditMute(*doc), 1);
        EXPECT_EQ(EditMix(*doc, 0.0, 0.0), 1);
        EXPECT_EQ(ReadBytes(path), original);
        EXPECT_EQ(doc->Undo().Count(), 0);
        // Copying it gives an empty clipboard, not the whole file.
        ASSERT_EQ(EditCopy(*doc), 1);
        EXPECT_TRUE(DataBytesOf(doc->Clipboard().Path()).empty());
    }
}

} // namespace

} // namespace faceton::test
