/*
 * Exercises splitting a wave at its markers and normalizing its gain, judging both by the bytes
 * that end up on disk. The two fixtures write a source file, keep a copy of its bytes in memory
 * and open it as a document. A test then sets markers or a selection on the active panel, queues
 * replies in prompter, calls the command and reads the results back. Replies have to be queued
 * before the call, in the order the questions come. Markers and selection edges are byte offsets
 * into the audio data, not frames or samples.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/doc/CdPrepCommands.h"
#include "core/wave/PeakFile.h"
#include "support/DocFixture.h"
#include "support/WaveReadBack.h"

namespace faceton::test {

namespace {

namespace fs = std::filesystem;

const WaveLayout kStereo16 {2, 16, 44100};
// 32767 * 256 = 8388352 is the largest 16-bit sample raised to a 24-bit scale, so a 16-bit peak
// has to be multiplied by 256 before the two can be compared.
constexpr int32_t kFullScale = 32767 * 256;

// Source of 2000 samples, which is 1000 stereo frames or 4000 bytes. Expected segments are slices
// of data, read before any split, so they stay valid after the file on disk has been cut or
// renamed.
class SplitTest : public DocFixture {
protected:
    SplitTest()
    {
        path = MakeStaircase("take.wav", kStereo16, 2000); // 4000 bytes
        data = DataBytesOf(path);
        doc = OpenDocument(path);
    }

    CWaveDisplay& Panel() { return doc->View().ActivePanel(); }

    std::string path;
    std::vector<uint8_t> data;
    // Declared last and therefore destroyed first, before the DocFixture base. A test may also
    // reset it to close the document early.
    std::unique_ptr<CKavixDoc> doc;
};

TEST_F(SplitTest, KeepingTheOriginalNumbersTheSegmentsInFileOrder)
{
    // The markers are added in descending order on purpose: the segments must follow position, not
    // order of entry. Sorted, 1000 and 3000 cut the 4000 bytes into pieces of 1000, 2000 and 1000.
    Panel().AddMarker(3000);
    Panel().AddMarker(1000);
    // The first Yes keeps the original file, the second accepts the playlist.
    prompter.answers = {MsgAnswer::Yes, MsgAnswer::Yes};
    std::vector<std::string> created;
    ASSERT_EQ(SplitAtMarkers(*doc, &created), 1);
    const std::vector<std::string> names
        = {dir.File("take1.wav"), dir.File("take2.wav"), dir.File("take3.wav")};
    EXPECT_EQ(created, names);
    EXPECT_EQ(host.opened, names);
    // Slice leaves its end out, so neighbouring segments share a boundary value without sharing a
    // byte.
    EXPECT_EQ(DataBytesOf(names[0]), Slice(data, 0, 1000));
    EXPECT_EQ(DataBytesOf(names[1]), Slice(data, 1000, 3000));
    EXPECT_EQ(DataBytesOf(names[2]), Slice(data, 3000, 4000));
    EXPECT_EQ(DataBytesOf(path), data);

    EXPECT_EQ(prompter.messages[0].text, kKeepOriginalQuestion);
    EXPECT_EQ(prompter.messages[1].text,
        "Die folgenden Dateien wurden angelegt:" + names[0] + "\n" + names[1] + "\n" + names[2]
            + "\nMöchten Sie eine Playliste aus diesen Dateien erstellen?");
    EXPECT_EQ(host.playlists, std::vector<std::vector<std::string>> {names});
}

// When the original is given up, the numbers run from the end of the file: the last 1000 bytes
// become take1 and the first 1000 become take3. The created list still follows file order, so its
// first entry carries the highest number.
TEST_F(SplitTest, CuttingTheOriginalNumbersBackwardsAndLeavesNoFileOfTheOldName)
{
    Panel().AddMarker(1000);
    Panel().AddMarker(3000);
    prompter.answers = {MsgAnswer::No, MsgAnswer::No};
    std::vector<std::string> created;
    ASSERT_EQ(SplitAtMarkers(*doc, &created), 1);
    const std::vector<std::string> names
        = {dir.File("take3.wav"), dir.File("take2.wav"), dir.File("take1.wav")};
    EXPECT_EQ(created, names);
    EXPECT_EQ(DataBytesOf(names[0]), Slice(data, 0, 1000));
    EXPECT_EQ(DataBytesOf(names[1]), Slice(data, 1000, 3000));
    EXPECT_EQ(DataBytesOf(names[2]), Slice(data, 3000, 4000));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(PeakFileName(path)));
    EXPECT_TRUE(host.playlists.empty());

    // The first segment took the peak file along, rebuilt for what it holds now.
    PeakMarkerTable table;
    PeakFileReader reader;
    // Markers 1000 and 3000 lie at or past the end of the 1000-byte first segment, so its rebuilt
    // table must hold neither.
    ASSERT_EQ(reader.Open(PeakFileName(names[0]), table, nullptr), PeakOpenResult::Ok);
    EXPECT_EQ(table.count, 0);
}

// A marker at 0 makes an empty first segment, not a copy of the whole file.
// A peak file written by another program (or before the file was cut) may hold its markers out
// of order and past the data: they are read in order and within the data, and the split cuts
// the whole file up.
TEST_F(SplitTest, MarkersOutOfOrderOrPastTheDataAreSortedAndClampedWhenRead)
{
    PeakMarkerTable table;
    // 99999 lies past the 4000 data bytes and is read back as 4000, which makes the sorted list
    // 1000, 3000, 4000.
    const uint32_t positions[] = {3000, 99999, 1000};
    for (int i = 0; i < 3; ++i) {
        table.entries[i].position = positions[i];
        table.entries[i].SetLabel(std::to_string(i));
    }
    table.count = 3;
    // The document is closed before its peak file is replaced; reopening it is what makes the
    // panel read the new markers.
    doc.reset();
    // Success is 0 here, whereas the document commands in these tests return 1.
    ASSERT_EQ(RebuildPeakFile(path, PeakFileName(path), table, 0, 0), 0);
    doc = OpenDocument(path);
    ASSERT_EQ(Panel().MarkerCount(), 3);
    EXPECT_EQ(Panel().MarkerPosition(0), 1000u);
    EXPECT_EQ(Panel().MarkerPosition(1), 3000u);
    EXPECT_EQ(Panel().MarkerPosition(2), 4000u);

    prompter.answers = {MsgAnswer::No, MsgAnswer::No};
    std::vector<std::string> created;
    ASSERT_EQ(SplitAtMarkers(*doc, &created), 1);
    ASSERT_EQ(created.size(), 4u);
    EXPECT_EQ(DataBytesOf(created[0]), Slice(data, 0, 1000));
    EXPECT_EQ(DataBytesOf(created[1]), Slice(data, 1000, 3000));
    EXPECT_EQ(DataBytesOf(created[2]), Slice(data, 3000, 4000));
    // Three markers make four segments. The one clamped to 4000 leaves the range 4000 to 4000 for
    // the last, which is created as a wave without data.
    EXPECT_TRUE(DataBytesOf(created[3]).empty());
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(SplitTest, AMarkerAtTheStartGivesAnEmptyFirstSegment)
{
    Panel().AddMarker(0);
    Panel().AddMarker(9000); // beyond the data, as after a cut
    prompter.answers = {MsgAnswer::Yes, MsgAnswer::No};
    std::vector<std::string> created;
    ASSERT_EQ(SplitAtMarkers(*doc, &created), 1);
    // The two markers give the ranges 0 to 0, 0 to 4000 and 4000 to 4000: the whole data sits in
    // the middle file between two empty ones.
    ASSERT_EQ(created.size(), 3u);
    EXPECT_TRUE(DataBytesOf(created[0]).empty());
    EXPECT_EQ(DataBytesOf(created[1]), data);
    EXPECT_TRUE(DataBytesOf(created[2]).empty());
}

TEST_F(SplitTest, WithoutMarkersNothingIsSplit)
{
    // The list of created files is optional. Having no marker counts as not done, so the result is
    // 0 and a single message explains it.
    EXPECT_EQ(SplitAtMarkers(*doc), 0);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text,
        "In der Datei sind keine Marker gesetzt. Mindestens ein Marker muß "
        "hinzugefügt werden, um diesen Vorgang durchzuführen.");
}

// With every numbered name taken, the split stops instead of overwriting a file.
TEST_F(SplitTest, NoFreeNumberedNameStopsTheSplit)
{
    // One marker needs two names, but only take1 is free. The first segment gets it, the second
    // finds 2 to 999 taken, and the command returns 0 while created still lists the file already
    // written.
    Panel().AddMarker(2000);
    for (int i = 2; i <= 999; ++i)
        std::ofstream(dir.File("take" + std::to_string(i) + ".wav")) << "taken";
    prompter.answers = {MsgAnswer::Yes};
    std::vector<std::string> created;
    EXPECT_EQ(SplitAtMarkers(*doc, &created), 0);
    EXPECT_EQ(created, std::vector<std::string> {dir.File("take1.wav")});
    EXPECT_EQ(prompter.messages.back().text,
        "FEHLER: Fehler beim Erstellen der neuen Datei. Dieser Vorgang wird unterbrochen. ");
    std::ifstream last(dir.File("take999.wav"));
    std::string content;
    last >> content;
    EXPECT_EQ(content, "taken");
}

// Fixture for files built from chosen sample values, left and right alternating. It keeps the
// whole file in original, header included, so a test can show that nothing at all was written.
class GainTest : public DocFixture {
protected:
    void Open(const std::vector<int32_t>& values)
    {
        path = MakeWave("gain.wav", kStereo16, ValueBytes(kStereo16, values));
        original = ReadBytes(path);
        doc = OpenDocument(path);
    }

    std::string path;
    std::vector<uint8_t> original;
    std::unique_ptr<CKavixDoc> doc;
};

TEST_F(GainTest, ThePeakOfTheWholeFileDecidesTheGainOfTheSelection)
{
    std::vector<int32_t> values(2000, 1000);
    values[1500] = -8191; // a quarter of full scale, outside the selection
    Open(values);
    CWaveDisplay& panel = doc->View().ActivePanel();
    // Byte 2000 is the end of sample 999, while the peak at sample 1500 starts at byte 3000.
    // Taking the peak from the selection alone would lift 1000 to full scale; the whole file's
    // peak gives 32767 / 8191, just over 4.
    panel.SetSelStart(0);
    panel.SetSelEnd(2000);
    prompter.answers = {MsgAnswer::Yes};
    // Without a target level the command asks before it starts; a level in decibels skips that
    // question.
    ASSERT_EQ(GainNormalize(*doc, std::nullopt, kFullScale), 1);
    EXPECT_EQ(prompter.messages[0].text,
        "Diese Funktion erhöht die Verstärkung des gewählten Bereichs der QUELL "
        "Wavedatei, so daß die Spitzenamplitude bei 0 dB liegt. Möchten Sie "
        "fortfahren?");
    std::vector<int32_t> expected = values;
    for (int i = 0; i < 1000; ++i)
        expected[i] = 4000; // x 4.0002
    EXPECT_EQ(DataBytesOf(path), ValueBytes(kStereo16, expected));
    EXPECT_EQ(doc->Undo().Count(), 1);
}

TEST_F(GainTest, ATargetLevelFromTheScalingDialogAsksNothing)
{
    std::vector<int32_t> values(2000, 100);
    values[7] = 8191; // a quarter of full scale: -6 dB needs twice the level
    Open(values);
    // -6.0206 dB is half of full scale, about 16383. Divided by the peak of 8191 that is a gain of
    // about 2, so 100 becomes 200.
    ASSERT_EQ(GainNormalize(*doc, -6.0206, kFullScale), 1);
    EXPECT_TRUE(prompter.messages.empty());
    const auto now = DataBytesOf(path);
    EXPECT_EQ(now[0] | now[1] << 8, 200);
}

TEST_F(GainTest, AFileAlreadyAtFullScaleAsksAndNoChangesNothing)
{
    std::vector<int32_t> values(2000, 50);
    values[3] = 32767;
    Open(values);
    // The peak is already 32767, so the gain is 0 dB and falls under the 0.2 dB limit. The second
    // reply answers that extra question, and No ends the command with 0.
    prompter.answers = {MsgAnswer::Yes, MsgAnswer::No};
    EXPECT_EQ(GainNormalize(*doc, std::nullopt, kFullScale), 0);
    EXPECT_EQ(prompter.messages.back().text,
        "Die Erhöhung der Verstärkung beträgt weniger als 0,2 dB. Möchten Sie "
        "trotzdem die Gain Normalisierung durchführen?");
    EXPECT_EQ(ReadBytes(path), original);
    EXPECT_EQ(doc->Undo().Count(), 0);
}

TEST_F(GainTest, ASilentFileIsLeftAsItIs)
{
    Open(std::vector<int32_t>(2000, 0));
    // A peak of 0 allows no finite gain. The command reports that there is nothing to normalize
    // and still returns 1, without an undo record.
    EXPECT_EQ(GainNormalize(*doc, 0.0, kFullScale), 1);
    EXPECT_EQ(ReadBytes(path), original);
    EXPECT_EQ(doc->Undo().Count(), 0);
    EXPECT_EQ(prompter.Texts(), std::vector<std::string> {kNothingToNormalizeText});
}

TEST_F(GainTest, WithoutPeakFilesThePeakIsReadFromTheWave)
{
    // Has to be set before Open, so that opening the document leaves no peak file behind. The gain
    // is again about 4, taking 10 to 40.
    services.app.dontUsePeakFile = 1;
    std::vector<int32_t> values(2000, 10);
    values[5] = 8191;
    Open(values);
    ASSERT_EQ(GainNormalize(*doc, 0.0, kFullScale), 1);
    const auto now = DataBytesOf(path);
    EXPECT_EQ(now[0] | now[1] << 8, 40);
    EXPECT_FALSE(fs::exists(PeakFileName(path)));
}

// Above 5,000,000 bytes the undo copy is optional.
TEST_F(GainTest, ALongSelectionAsksWhetherToKeepUndoData)
{
    // 2500002 samples of 2 bytes are 5000004 bytes, one whole frame above the limit.
    std::vector<int32_t> values(2500002, 1000);
    Open(values);
    CWaveDisplay& panel = doc->View().ActivePanel();
    panel.SetSelStart(0);
    panel.SetSelEnd(5000004);
    prompter.answers = {MsgAnswer::Cancel};
    EXPECT_EQ(GainNormalize(*doc, 0.0, kFullScale), 0);
    EXPECT_EQ(
        prompter.messages.back().text, "Möchten Sie die UNDO Informationen dieser Operation abspeichern? ");
    EXPECT_EQ(prompter.messages.back().buttons, MsgButtons::YesNoCancel);

    // Cancel gave up the whole operation, whereas No carries on without an undo copy. As each
    // sample is itself the peak, 1000 rises to 32767.
    prompter.answers = {MsgAnswer::No};
    ASSERT_EQ(GainNormalize(*doc, 0.0, kFullScale), 1);
    EXPECT_EQ(doc->Undo().Count(), 0);
    const auto now = DataBytesOf(path);
    EXPECT_EQ(now[0] | now[1] << 8, 32767);
}

} // namespace

} // namespace faceton::test
