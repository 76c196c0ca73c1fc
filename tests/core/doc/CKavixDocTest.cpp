/*
 * Exercises a document holding a source and a destination wave: closing, saving, turning the
 * destination into the source, keeping the panels in sync and rebuilding peak files, together with
 * the file helpers beneath. The tests work on real files, while a prompter gives queued answers
 * and records the questions, and a host records the windows it is asked to open or close. Answers
 * therefore have to be queued before the call that asks. Many tests begin with a pending temporary
 * destination, then check the return value, the files on disk and the recorded questions together.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/doc/FileInformation.h"
#include "core/doc/WaveFileTransfer.h"
#include "core/wave/PeakFile.h"
#include "support/DocFixture.h"
#include "support/WaveReadBack.h"

namespace faceton::test {

namespace {

namespace fs = std::filesystem;

// Both layouts take two bytes a value, so a stereo frame is 4 bytes and a mono frame 2. Panel
// positions are byte offsets: 2000 values of either layout end at 4000.
const WaveLayout kStereo16 {2, 16, 44100};
const WaveLayout kMono16 {1, 16, 44100};

// Spelled out here so that a change of wording fails the test. SavePrompt puts the destination
// path in place of %1.
const char* const kSavePrompt
    = "Die aktuell bearbeitete Datei: %1 ist nicht gespeichert. Wollen Sie diese speichern?";

class DocumentTest : public DocFixture {
protected:
    DocumentTest()
    {
        source = MakeStaircase("song.wav", kStereo16, 2000);
        doc = OpenDocument(source);
    }

    // A temporary destination with pending results, as a filter run leaves it.
    void GiveTemporaryDestination()
    {
        destination = temp + "/kxtmp1.wav";
        // 3000 values make 6000 bytes against the 4000 of song.wav, so the length alone tells
        // which file a panel shows.
        WriteWave(destination, kStereo16, Staircase(kStereo16, 3000, 7));
        // A peak file of just four bytes, written after the wave so that it is not the older of
        // the two. The save test recognises it by that size, and the rebuild test expects it to
        // have grown.
        std::ofstream(PeakFileName(destination)) << "peak";
        doc->SetDestinationPath(destination);
        // This mark decides whether Closing asks: with it off, even a modified destination closes
        // without a question.
        doc->SetDestinationIsTemp(true);
        doc->SetModified(true);
        // Setting the path alone leaves the destination panel on its former file; this call makes
        // it open the new one.
        doc->UpdateAllViews();
    }

    std::string SavePrompt() const { return FormatPercent1(kSavePrompt, destination); }

    std::string source;
    std::string destination;
    std::unique_ptr<CKavixDoc> doc;
};

// Toggling writes the setting at once, so a second document built over the same services starts
// with sync off.
TEST_F(DocumentTest, SyncModeStartsFromTheSettingAndTogglingStoresIt)
{
    EXPECT_TRUE(doc->SyncMode());
    doc->ToggleSyncMode();
    EXPECT_FALSE(doc->SyncMode());
    EXPECT_EQ(settings.GetProfileInt(settings::kSyncMode), 0);
    CKavixDoc next(services, clipboard, host, source);
    EXPECT_FALSE(next.SyncMode());
}

// A value out of range falls back to 10 instead of being cut to the nearest limit: 600 gives 10,
// not 500, while 500 itself is kept.
TEST_F(DocumentTest, UndoCapacityComesFromMaxUndoLevs)
{
    for (const auto& [stored, capacity] : {std::pair {0, 10}, {600, 10}, {3, 3}, {500, 500}}) {
        settings.WriteProfileInt(settings::kMaxUndoLevs, stored);
        CKavixDoc next(services, clipboard, host, source);
        EXPECT_EQ(next.Undo().Capacity(), capacity) << stored;
    }
}

TEST_F(DocumentTest, ClosingWithoutPendingResultsDoesNotAsk)
{
    EXPECT_TRUE(doc->Closing());
    GiveTemporaryDestination();
    doc->SetDestinationIsTemp(false); // a saved user file, even with further runs into it
    EXPECT_TRUE(doc->Closing());
    EXPECT_TRUE(prompter.messages.empty());
}

// Playback is dealt with before the save question. The busy host is stopped once and the close
// refused, so the user has to close again.
TEST_F(DocumentTest, ClosingWhilePlayingStopsAndRefusesWithoutAsking)
{
    GiveTemporaryDestination();
    host.busy = true;
    EXPECT_FALSE(doc->Closing());
    EXPECT_EQ(host.stops, 1);
    EXPECT_TRUE(prompter.messages.empty());
    // With the host idle the same document gets as far as the question, so this refusal comes from
    // Cancel and not from playback.
    host.busy = false;
    prompter.answers = {MsgAnswer::Cancel};
    EXPECT_FALSE(doc->Closing());
}

// Cancel must leave everything in place, because the second half closes the same document again.
// No discards the result, and that takes the peak file along with the wave.
TEST_F(DocumentTest, ClosingAsksToSaveATemporaryDestination)
{
    GiveTemporaryDestination();
    prompter.answers = {MsgAnswer::Cancel};
    EXPECT_FALSE(doc->Closing());
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, SavePrompt());
    EXPECT_EQ(prompter.messages[0].caption, "Save File");
    EXPECT_EQ(prompter.messages[0].buttons, MsgButtons::YesNoCancel);
    EXPECT_TRUE(fs::exists(destination));

    prompter.answers = {MsgAnswer::No};
    EXPECT_TRUE(doc->Closing());
    EXPECT_FALSE(fs::exists(destination));
    EXPECT_FALSE(fs::exists(PeakFileName(destination)));
}

// No file answer is queued, so the dialog ends without a name. The close still goes through, yet
// the file is not deleted as it would be after No.
TEST_F(DocumentTest, YesThenCancelInTheFileDialogClosesAndLeavesTheTemporaryFile)
{
    GiveTemporaryDestination();
    prompter.answers = {MsgAnswer::Yes};
    EXPECT_TRUE(doc->Closing());
    ASSERT_EQ(prompter.fileDialogs.size(), 1u);
    // Closing proposes the temporary path itself, whereas SaveDestinationAs proposes a name beside
    // the source.
    EXPECT_EQ(prompter.fileDialogs[0].initialName, destination);
    EXPECT_TRUE(prompter.fileDialogs[0].overwritePrompt);
    EXPECT_TRUE(fs::exists(destination));
}

TEST_F(DocumentTest, YesWithANameMovesTheDestinationWithItsPeakFile)
{
    GiveTemporaryDestination();
    // Read before closing, because the move takes the file away.
    const auto bytes = ReadBytes(destination);
    const std::string saved = dir.File("result.wav");
    prompter.answers = {MsgAnswer::Yes};
    prompter.fileAnswers = {{saved}};
    EXPECT_TRUE(doc->Closing());
    EXPECT_EQ(ReadBytes(saved), bytes);
    EXPECT_TRUE(fs::exists(PeakFileName(saved)));
    EXPECT_FALSE(fs::exists(destination));
    EXPECT_FALSE(doc->Modified());
    EXPECT_EQ(settings.GetProfileString(settings::kLastPath), saved);
}

TEST_F(DocumentTest, DecliningToReplaceAnExistingFileKeepsBothAndRefuses)
{
    GiveTemporaryDestination();
    const std::string existing = MakeStaircase("existing.wav", kMono16, 10);
    const auto existingBytes = ReadBytes(existing);
    // The first answer goes to the save question, the second to the overwrite question that
    // follows the file dialog.
    prompter.answers = {MsgAnswer::Yes, MsgAnswer::No};
    prompter.fileAnswers = {{existing}};
    // Declining the overwrite refuses the close, unlike leaving the file dialog without a name.
    // The result stays pending, so the next close can ask again.
    EXPECT_FALSE(doc->Closing());
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[1].text,
        "Die Datei " + existing + " existiert bereits, soll diese überschrieben werden? ");
    EXPECT_EQ(prompter.messages[1].caption, "File Replace");
    EXPECT_EQ(ReadBytes(existing), existingBytes);
    EXPECT_TRUE(fs::exists(destination));
    EXPECT_TRUE(doc->Modified());
}

TEST_F(DocumentTest, SavingTheDestinationProposesANumberedNameBesideTheSource)
{
    GiveTemporaryDestination();
    const auto bytes = ReadBytes(destination);
    // The proposal is the source's name with a number added, in the source's folder and not in the
    // temporary one.
    const std::string saved = dir.File("song1.wav");
    prompter.fileAnswers = {{saved}};
    ASSERT_EQ(doc->SaveDestinationAs(), 1);
    EXPECT_EQ(prompter.fileDialogs[0].initialName, saved);
    EXPECT_EQ(prompter.fileDialogs[0].defaultExtension, "wav");
    EXPECT_EQ(prompter.fileDialogs[0].filter, "Wave File (*.wav)|*.wav|All files (*.*)|*.*||");
    EXPECT_EQ(ReadBytes(saved), bytes);
    EXPECT_EQ(ReadBytes(PeakFileName(saved)).size(), 4u); // the peak file came along
    EXPECT_FALSE(fs::exists(destination)); // a temporary destination is not kept twice
    EXPECT_EQ(doc->DestinationPath(), saved);
    EXPECT_FALSE(doc->DestinationIsTemp());
    // The destination is now a permanent file, so closing has nothing left to ask.
    EXPECT_TRUE(doc->Closing());
    EXPECT_TRUE(prompter.messages.empty());
}

// The source is open in the same document, so its name is refused outright with a message. Both
// the source bytes and the destination path stay as they were.
TEST_F(DocumentTest, TheDestinationCannotBeSavedUnderTheSourcesName)
{
    GiveTemporaryDestination();
    const auto sourceBytes = ReadBytes(source);
    prompter.fileAnswers = {{source}};
    EXPECT_EQ(doc->SaveDestinationAs(), 0);
    EXPECT_EQ(prompter.messages.back().text,
        "Zieldatei kann nicht den selben Namen wie die Quelldatei erhalten. Verwenden Sie statt dessen den "
        "Befehl \"Ziel zur Quelle machen\".");
    EXPECT_EQ(ReadBytes(source), sourceBytes);
    EXPECT_EQ(doc->DestinationPath(), destination);
}

TEST_F(DocumentTest, SavingOverAnExistingFileAsksAndNoLeavesBothUntouched)
{
    GiveTemporaryDestination();
    const std::string existing = MakeStaircase("other.wav", kMono16, 10);
    const auto existingBytes = ReadBytes(existing);
    prompter.fileAnswers = {{existing}};
    prompter.answers = {MsgAnswer::No};
    EXPECT_EQ(doc->SaveDestinationAs(), 0);
    EXPECT_EQ(prompter.messages.back().text,
        "The file " + existing + " already exists, Do you want to overwrite it?");
    EXPECT_EQ(prompter.messages.back().caption, "File Replace");
    EXPECT_EQ(ReadBytes(existing), existingBytes);
    EXPECT_TRUE(fs::exists(destination));

    // The refusal left the destination intact, so the same document can try again with the same
    // name.
    prompter.fileAnswers = {{existing}};
    prompter.answers = {MsgAnswer::Yes};
    EXPECT_EQ(doc->SaveDestinationAs(), 1);
    // Ten mono values have given way to 3000 stereo ones, so the old file is replaced as a whole.
    EXPECT_EQ(DataBytesOf(existing), Staircase(kStereo16, 3000, 7));
}

TEST_F(DocumentTest, ASavedDestinationBecomesTheSourceOfANewWindowWhereItIs)
{
    const std::string mine = MakeStaircase("mine.wav", kStereo16, 100);
    // A file picked by the user is not temporary. It becomes a source from its own path, with no
    // move and no request for a new name.
    prompter.fileAnswers = {{mine}};
    ASSERT_EQ(doc->OpenDestination(), 1);
    // Made active first, so that the later check for the source panel shows a real switch.
    doc->View().SetActive(PanelId::Destination);
    ASSERT_EQ(doc->MakeDestinationTheSource(), 1);
    EXPECT_EQ(host.opened, std::vector<std::string> {mine});
    EXPECT_TRUE(fs::exists(mine));
    EXPECT_TRUE(doc->DestinationPath().empty());
    EXPECT_EQ(doc->View().Active(), PanelId::Source);
    EXPECT_TRUE(doc->View().Panel(PanelId::Destination).IsEmpty());
}

TEST_F(DocumentTest, ATemporaryDestinationIsMovedAndTheOriginalDeletedWhenTicked)
{
    GiveTemporaryDestination();
    const auto bytes = ReadBytes(destination);
    const std::string moved = dir.File("final.wav");
    // The flag is the tick for deleting the original source after the move.
    host.makeDestinationAnswer = MakeDestinationChoice {moved, true};
    ASSERT_EQ(doc->MakeDestinationTheSource(), 1);
    EXPECT_EQ(host.makeDestinationRequests[0].initialName, dir.File("song1.wav"));
    EXPECT_EQ(ReadBytes(moved), bytes);
    EXPECT_EQ(host.opened, std::vector<std::string> {moved});
    EXPECT_FALSE(fs::exists(source));
    EXPECT_FALSE(fs::exists(PeakFileName(source)));
    // The host only records the pointer, so the document is still alive here and can be asked to
    // close below.
    EXPECT_EQ(host.closed, std::vector<CKavixDoc*> {doc.get()});
    EXPECT_TRUE(doc->Closing()); // nothing pending any more
}

TEST_F(DocumentTest, ATemporaryDestinationMovedWithoutTheTickKeepsThisWindow)
{
    GiveTemporaryDestination();
    const std::string moved = dir.File("final.wav");
    host.makeDestinationAnswer = MakeDestinationChoice {moved, false};
    ASSERT_EQ(doc->MakeDestinationTheSource(), 1);
    EXPECT_TRUE(fs::exists(source));
    EXPECT_TRUE(host.closed.empty());
    EXPECT_TRUE(doc->DestinationPath().empty());
    EXPECT_EQ(settings.GetProfileString(settings::kLastPath), moved);

    // Without an answer the request counts as cancelled: the call returns 0 and the destination
    // stays attached.
    host.makeDestinationAnswer.reset();
    GiveTemporaryDestination();
    EXPECT_EQ(doc->MakeDestinationTheSource(), 0);
    EXPECT_EQ(doc->DestinationPath(), destination);
}

// Moving the result over the source itself and ticking "delete the original" must not delete the
// result.
TEST_F(DocumentTest, MovingOntoTheSourceNeverDeletesTheResult)
{
    GiveTemporaryDestination();
    const auto bytes = ReadBytes(destination);
    // Target and original are the same file here, so carrying out the tick after the move would
    // destroy the result. The window also has to stay open, since it now shows that result.
    host.makeDestinationAnswer = MakeDestinationChoice {source, true};
    prompter.answers = {MsgAnswer::Yes}; // replace the source
    ASSERT_EQ(doc->MakeDestinationTheSource(), 1);
    EXPECT_EQ(ReadBytes(source), bytes);
    EXPECT_TRUE(host.closed.empty());
    // 3000 values of two bytes: the source panel has been reloaded, as the old source had only
    // 4000 bytes.
    EXPECT_EQ(doc->View().Panel(PanelId::Source).GetLength(), 6000u);
}

TEST_F(DocumentTest, AnUnreadableDestinationIsDroppedAfterItsMessage)
{
    const std::string broken = dir.File("broken.wav");
    std::ofstream(broken) << "not a wave";
    prompter.fileAnswers = {{broken}};
    // The result 1 says that a file was chosen, not that it could be read. The chosen path is
    // remembered as well, although the destination is dropped.
    ASSERT_EQ(doc->OpenDestination(), 1);
    EXPECT_EQ(prompter.messages.back().caption, "File Error");
    EXPECT_TRUE(doc->DestinationPath().empty());
    EXPECT_TRUE(doc->View().Panel(PanelId::Destination).IsEmpty());
    EXPECT_EQ(settings.GetProfileString(settings::kLastPath), broken);
}

// Cancel keeps the destination attached. No detaches it, empties its panel and deletes the
// temporary file.
TEST_F(DocumentTest, ClosingTheDestinationAsksOnlyForPendingTemporaryResults)
{
    GiveTemporaryDestination();
    prompter.answers = {MsgAnswer::Cancel};
    EXPECT_EQ(doc->CloseDestination(), 0);
    EXPECT_EQ(doc->DestinationPath(), destination);
    prompter.answers = {MsgAnswer::No};
    EXPECT_EQ(doc->CloseDestination(), 1);
    EXPECT_TRUE(doc->DestinationPath().empty());
    EXPECT_TRUE(doc->View().Panel(PanelId::Destination).IsEmpty());
    EXPECT_FALSE(fs::exists(destination));
}

// With sync mode on, a mono source and a stereo destination: zooming the source to [1000, 3000]
// shows the destination at [2000, 6000].
TEST_F(DocumentTest, SyncModeScalesTheOtherPanelByTheChannelCounts)
{
    const std::string mono = MakeStaircase("mono.wav", kMono16, 4000);
    doc = OpenDocument(mono);
    // 4000 mono and 8000 stereo values are both 4000 frames, so the files last equally long. Byte
    // 1000 of the mono file is frame 500, which lies at byte 2000 of the stereo file.
    const std::string stereo = MakeStaircase("stereo.wav", kStereo16, 8000);
    prompter.fileAnswers = {{stereo}};
    ASSERT_EQ(doc->OpenDestination(), 1);
    CWaveDisplay& sourcePanel = doc->View().Panel(PanelId::Source);
    sourcePanel.SetSelStart(1000);
    sourcePanel.SetSelEnd(3000);
    // The zoom goes through the view and not the panel, because the view has both panels and can
    // carry the range over.
    doc->View().ZoomIn();
    const CWaveDisplay& destinationPanel = doc->View().Panel(PanelId::Destination);
    EXPECT_EQ(destinationPanel.GetViewStart(), 2000u);
    EXPECT_EQ(destinationPanel.GetViewEnd(), 6000u);

    // With sync off, the source zooms out to its whole length while the destination keeps the
    // range it had.
    doc->ToggleSyncMode();
    doc->View().ZoomOut(true, -1);
    EXPECT_EQ(destinationPanel.GetViewEnd(), 6000u);
}

TEST_F(DocumentTest, AfterARunOnlyThePanelShowingTheDestinationIsRebuilt)
{
    GiveTemporaryDestination();
    doc->RebuildPeakFile(0, 0);
    // The four-byte file has been replaced by one that reaches past the header into the peak body.
    EXPECT_GT(fs::file_size(PeakFileName(destination)), static_cast<uintmax_t>(kPeakBodyOffset));

    // A new destination the panel does not show yet gets its envelope when the panel opens it.
    const std::string next = temp + "/kxtmp2.wav";
    WriteWave(next, kStereo16, Staircase(kStereo16, 3000));
    doc->SetDestinationPath(next);
    doc->RebuildPeakFile(0, 0);
    EXPECT_FALSE(fs::exists(PeakFileName(next)));
    doc->UpdateAllViews();
    EXPECT_TRUE(fs::exists(PeakFileName(next)));

    // Selection and channel count are those of the source: 2000 values end at byte 4000, while the
    // destinations here hold 6000 bytes.
    EXPECT_EQ(doc->SelectionEnd(), 4000u);
    EXPECT_EQ(doc->SourceChannels(), 2);
}

TEST_F(DocumentTest, FileInformationDescribesTheActiveFile)
{
    // 176400 bytes are one second of 16-bit stereo at 44100 Hz, so this is 83 seconds and a
    // quarter. The size row counts these 14685300 data bytes without the header.
    const std::string file = MakeWave("info.wav", kStereo16, std::vector<uint8_t>(176400 * 83 + 44100, 0));
    const auto rows = FileInformation(file, prompter);
    ASSERT_EQ(rows.size(), 8u);
    const std::pair<std::string, std::string> expected[] = {
        {"Dateiname:", "info.wav"},
        {"Pfadname:", dir.Path().string() + "/"},
        {"Dateigröße:", "14685300 bytes"},
        {"Länge:", "01:23.250"},
        {"Kanäle:", "Stereo"},
        {"Sample Rate:", "44100"},
        {"Bits pro Sample:", "16"},
    };
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(rows[i], expected[i]);
    EXPECT_FALSE(rows[7].second.empty());

    // The length is counted in whole frames of the file's own depth.
    const std::string eight
        = MakeWave("eight.wav", WaveLayout {1, 8, 8000}, std::vector<uint8_t>(8000 * 61, 128));
    // 488000 bytes at 8000 a second are 61 seconds. The seconds are not padded with a zero, hence
    // "01:1.000".
    EXPECT_EQ(FileInformation(eight, prompter)[3].second, "01:1.000");

    const std::string broken = dir.File("broken.wav");
    std::ofstream(broken) << "x";
    // An unreadable file still yields rows, with the error in place of the length, and the user
    // sees a message too.
    EXPECT_EQ(FileInformation(broken, prompter)[3].second, "Error Reading File");
    EXPECT_EQ(prompter.messages.back().caption, "File Error");
}

TEST(WaveFileTransfer, AFailedCopyIsReportedAndLeavesNoPartialFile)
{
    TempDir dir;
    ScriptedPrompter prompter;
    // This file is never created, so both calls fail on the source side; the two failures carry
    // different captions.
    const std::string missing = dir.File("missing.wav");
    const std::string to = dir.File("to.wav");
    EXPECT_FALSE(CopyWaveFileWithPeak(missing, to, prompter));
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].caption, "File Error");
    EXPECT_FALSE(fs::exists(to));

    EXPECT_FALSE(MoveWaveFileWithPeak(missing, to, prompter));
    EXPECT_EQ(prompter.messages.back().caption, "File Move Error");
}

TEST(WaveFileTransfer, AStalePeakFileBesideTheTargetDoesNotSurvive)
{
    TempDir dir;
    ScriptedPrompter prompter;
    const std::string from = dir.File("from.wav");
    const std::string to = dir.File("to.wav");
    // from.wav has no peak file, so nothing would overwrite the old one beside the target. Left
    // there, it would describe a wave that no longer exists.
    WriteWave(from, kMono16, Staircase(kMono16, 10));
    std::ofstream(PeakFileName(to)) << "left from an older to.wav";
    EXPECT_TRUE(CopyWaveFileWithPeak(from, to, prompter));
    EXPECT_FALSE(fs::exists(PeakFileName(to)));
    // The extra "." component makes the strings differ although both name one file.
    EXPECT_TRUE(SamePath(to, dir.Path().string() + "/./to.wav"));
}

} // namespace

} // namespace faceton::test
