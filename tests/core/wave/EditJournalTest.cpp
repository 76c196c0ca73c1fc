// The journal of in-place edits, seen from the states a crash leaves behind: the next open of the
// file settles the edit, and only the journal knows how.

#include <filesystem>
#include <functional>

#include <sys/wait.h>
#include <unistd.h>

#include "StorageFixture.h"
#include "core/wave/CWaveFile.h"
#include "core/wave/EditJournal.h"
#include "core/wave/FileNames.h"
#include "core/wave/RangeOps.h"
#include "support/FileFaults.h"
#include "support/WaveReadBack.h"

namespace faceton::test {
namespace {

namespace fs = std::filesystem;

class EditJournalTest : public StorageTest {
protected:
    EditJournalTest()
    {
        wavePath = MakeWave("take.wav", kStereo16, Staircase(kStereo16, 4000)); // 8000 bytes
        clipPath = MakeWave("clip.wav", kStereo16, Staircase(kStereo16, 500, 20000)); // 1000 bytes
        before = ReadBytes(wavePath);
    }

    // What an insert of the clip at position has done when the program stops: the tail is saved,
    // the journal written, and the target overwritten from the position by the clip, the tail not
    // yet back. grown: the tail had begun to go back past the old end, and the header had not yet
    // been told.
    std::string StopInsertHalfWay(uint32_t position, bool grown = false)
    {
        const std::string tail = ReserveTempWaveName(temp, &prompter);
        EXPECT_EQ(CopyWaveRange(wavePath, tail, position, 0, 0, 0, prompter), 1);
        EXPECT_TRUE(BeginJournaledInsert(wavePath, position, 8000, clipPath, 1000, tail));
        CWaveFile target;
        EXPECT_EQ(target.OpenRead(wavePath, WaveOpenMode::ReadWrite), WaveOk);
        const std::vector<uint8_t> clip = DataBytesOf(clipPath);
        EXPECT_TRUE(target.WriteBytes(position, clip.data(), clip.size()));
        if (!grown) {
            EXPECT_TRUE(target.SetDataBytes(position + 1000));
            return tail;
        }
        EXPECT_TRUE(target.Close());
        std::vector<uint8_t> bytes = ReadBytes(wavePath);
        bytes.resize(bytes.size() + 600, 0x55);
        WriteBytes(wavePath, bytes);
        return tail;
    }

    std::string wavePath;
    std::string clipPath;
    std::vector<uint8_t> before;
};

// With the inserted file still there the insert is finished; without it the saved tail goes back.
// Either way the journal and the saved tail are gone afterwards, and the user is told.
TEST_F(EditJournalTest, AnInsertStoppedHalfWayIsFinishedOrTakenBack)
{
    for (const auto [clipKept, grown] :
        {std::pair {true, false}, {false, false}, {true, true}, {false, true}}) {
        SCOPED_TRACE(testing::Message() << "clip kept " << clipKept << ", grown " << grown);
        WriteBytes(wavePath, before);
        clipPath = MakeWave("clip.wav", kStereo16, Staircase(kStereo16, 500, 20000));
        prompter.messages.clear();
        const std::string tail = StopInsertHalfWay(2000, grown);
        ASSERT_TRUE(fs::exists(EditJournalPath(wavePath)));
        if (!clipKept)
            fs::remove(clipPath);

        EXPECT_EQ(RecoverInterruptedEdit(wavePath, prompter), 1);
        const std::vector<uint8_t> expected = clipKept
            ? Join({Slice(Staircase(kStereo16, 4000), 0, 2000), Staircase(kStereo16, 500, 20000),
                Slice(Staircase(kStereo16, 4000), 2000, 8000)})
            : Staircase(kStereo16, 4000);
        EXPECT_EQ(DataBytesOf(wavePath), expected);
        EXPECT_EQ(ReadBytes(wavePath).size(), 44 + expected.size());
        EXPECT_FALSE(fs::exists(EditJournalPath(wavePath)));
        EXPECT_FALSE(fs::exists(tail));
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_NE(
            prompter.messages[0].text.find(clipKept ? "abgeschlossen" : "rückgängig"), std::string::npos);
        // Settled once: the next open finds nothing to do.
        EXPECT_EQ(RecoverInterruptedEdit(wavePath, prompter), 1);
        EXPECT_EQ(prompter.messages.size(), 1u);
    }
}

// A journal cut off while it was being written was never followed by a change of the file: it
// is dropped and the file left alone. One whose saved tail has vanished cannot be settled: the
// file is refused until it can, not guessed at.
TEST_F(EditJournalTest, AJournalThatCannotBeFollowedNeverChangesTheFile)
{
    WriteBytes(EditJournalPath(wavePath), {'F', 'C', 'T', 'J'});
    EXPECT_EQ(RecoverInterruptedEdit(wavePath, prompter), 1);
    EXPECT_EQ(ReadBytes(wavePath), before);
    EXPECT_FALSE(fs::exists(EditJournalPath(wavePath)));
    EXPECT_TRUE(prompter.messages.empty());

    const std::string tail = StopInsertHalfWay(2000);
    const std::vector<uint8_t> halfWay = ReadBytes(wavePath);
    fs::remove(tail);
    EXPECT_EQ(RecoverInterruptedEdit(wavePath, prompter), 0);
    EXPECT_EQ(ReadBytes(wavePath), halfWay);
    EXPECT_TRUE(fs::exists(EditJournalPath(wavePath)));
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_NE(prompter.messages[0].text.find("kann nicht abgeschlossen werden"), std::string::npos);
    // Every edit of the file is refused meanwhile.
    EXPECT_EQ(CutWaveRange(wavePath, 0, 400, prompter), 0);
    EXPECT_EQ(ReadBytes(wavePath), halfWay);
}

// Every in-place edit leaves no journal behind when it ends, and one that is refused before it
// writes (the file locked) makes none.
TEST_F(EditJournalTest, EditsLeaveNoJournalBehind)
{
    EXPECT_EQ(CutWaveRange(wavePath, 400, 4000, prompter), 1);
    EXPECT_EQ(ScaleWaveRange(wavePath, 0, 0, 2.0, 2.0, ScaleMode::Ramp, prompter), 1);
    EXPECT_EQ(InsertWave(wavePath, 400, clipPath, temp, prompter), 1);
    EXPECT_EQ(FilesIn(dir.Path().string()), (std::vector<std::string> {"clip.wav", "take.wav", "tmp"}));
    {
        UnwritableFile locked(wavePath);
        ASSERT_TRUE(locked.Active());
        EXPECT_EQ(CutWaveRange(wavePath, 0, 400, prompter), 0);
    }
    EXPECT_EQ(FilesIn(dir.Path().string()), (std::vector<std::string> {"clip.wav", "take.wav", "tmp"}));
    EXPECT_TRUE(FilesIn().empty());
}

// What a rewrite in place (paste over, mix, interpolation) has done when the program stops: its
// journal begun over [start, end), the data written up to written with other bytes, the data
// grown where written passes their end. The child process that does it ends without cleaning up.
void StopRewriteHalfWay(const std::string& path, uint32_t start, uint32_t end, uint32_t written)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ScriptedPrompter quiet;
        auto* journal = new CRewriteJournal; // never destroyed: the process dies with it open
        CWaveFile target;
        const std::vector<uint8_t> other(written - start, 0x5a);
        const bool ok = journal->Begin(path, start, end, quiet) && journal->Cover(written)
            && target.OpenRead(path, WaveOpenMode::ReadWrite) == WaveOk
            && target.WriteBytes(start, other.data(), other.size()) && target.FinishWrite(true);
        ::_exit(ok ? 0 : 1);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A rewrite stopped anywhere is taken back whole at the next open: its source may have gone with
// the program. Stopped before it wrote, it leaves nothing to tell.
TEST_F(EditJournalTest, ARewriteStoppedHalfWayIsTakenBackWhole)
{
    const struct {
        const char* name;
        uint32_t start, end, written;
        bool changed;
    } cases[] = {
        {"inside the data", 2000, 6000, 4000, true},
        {"grown past the end", 7000, 9000, 9000, true},
        {"not yet written", 2000, 6000, 2000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(wavePath, before);
        prompter.messages.clear();
        StopRewriteHalfWay(wavePath, c.start, c.end, c.written);
        ASSERT_TRUE(fs::exists(EditJournalPath(wavePath)));
        EXPECT_EQ(ReadBytes(wavePath) == before, !c.changed);

        EXPECT_EQ(RecoverInterruptedEdit(wavePath, prompter), 1);
        EXPECT_EQ(ReadBytes(wavePath), before);
        EXPECT_FALSE(fs::exists(EditJournalPath(wavePath)));
        ASSERT_EQ(prompter.messages.size(), c.changed ? 1u : 0u);
        if (c.changed)
            EXPECT_NE(prompter.messages[0].text.find("rückgängig"), std::string::npos);
    }
}

// A paste over, a mix or an interpolation that fails half-way (here: the disk fills as the data
// grow) takes back what it wrote: the file is as it was, and no journal is left.
TEST_F(EditJournalTest, ARewriteThatFailsIsTakenBack)
{
    const std::string big = MakeWave("big.wav", kStereo16, Staircase(kStereo16, 100000)); // 200000 bytes
    const std::vector<uint8_t> bigBefore = ReadBytes(big);
    const struct {
        const char* name;
        std::function<int()> run;
    } cases[] = {
        {"paste over", [&] { return CopyWaveRange(clipPath, big, 0, 0, 199600, 0, prompter); }},
        {"mix", [&] { return MixWaveRange(clipPath, big, 0, 0, 199600, 0, 100, 100, prompter); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.messages.clear();
        {
            FileSizeLimit limit(44 + 200000 + 100);
            EXPECT_EQ(c.run(), 0);
        }
        EXPECT_EQ(ReadBytes(big), bigBefore);
        EXPECT_FALSE(fs::exists(EditJournalPath(big)));
        ASSERT_FALSE(prompter.messages.empty());
        EXPECT_EQ(prompter.messages[0].text, CannotWrite(big));
    }
    // The same edits with room to grow do grow the file, and also leave no journal.
    EXPECT_EQ(CopyWaveRange(clipPath, big, 0, 0, 199600, 0, prompter), 1);
    EXPECT_EQ(DataBytesOf(big).size(), 200600u);
    EXPECT_EQ(InterpolateWaveRange(big, 100000, 100040, InterpolateChannels::Both, prompter), 1);
    EXPECT_FALSE(fs::exists(EditJournalPath(big)));
}

} // namespace
} // namespace faceton::test
