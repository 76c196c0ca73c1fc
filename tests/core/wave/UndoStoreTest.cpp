/*
 * Checks that edits of a wave file can be taken back byte for byte. The order matters: Add runs
 * before the edit, while the bytes to be lost are still in the file, then a range operation
 * changes the file, and RestoreNewest puts it back and drops the record. Records stand newest
 * first, and their saved copies are files in a temporary folder, which the tests list to see that
 * copies go away with their records. Capacity limits, failing adds, files altered behind the
 * store's back and interrupted cuts are covered as well.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "StorageFixture.h"
#include "core/wave/RangeOps.h"
#include "core/wave/UndoStore.h"
#include "support/FileFaults.h"
#include "support/WaveReadBack.h"

namespace faceton::test {
namespace {

using Bytes = std::vector<uint8_t>;

class UndoStoreTest : public StorageTest {
protected:
    // The 4000 counts 16-bit values over both channels, so this is 2000 frames; the ranges in
    // these tests are byte offsets into the data.
    const Bytes original = Staircase(kStereo16, 4000); // 8000 bytes
    const std::string wavePath = MakeWave("edit.wav", kStereo16, original);
    const std::string clipPath = MakeWave("clip.wav", kStereo16, Staircase(kStereo16, 300, 20000));
    UndoStore store;
};

struct EditCase {
    const char* name;
    int32_t action;
    uint32_t start, end;
    std::function<int(const std::string& file, const std::string& clip, const std::string& temp, Prompter&)>
        apply;
};

TEST_F(UndoStoreTest, RestoreGivesBackTheOriginalAfterEveryKindOfChange)
{
    // The ranges include offsets such as 402, 1202 and 3002 that are not multiples of the 4-byte
    // frame. Pasting the 600 bytes of the clip at 7600 reaches 8200, past the end of the data, so
    // that restore has to shorten the file as well as put bytes back.
    const EditCase cases[] = {
        {"mute", UndoMute, 400, 1600,
            [](auto& f, auto&, auto&, Prompter& p) {
                return ScaleWaveRange(f, 400, 1600, 0, 0, ScaleMode::Silence, p);
            }},
        {"gain", UndoGain, 0, 0,
            [](auto& f, auto&, auto&, Prompter& p) {
                // The store is told 0 to 0 for this case although the edit runs over all 8000
                // bytes, so the restore must treat that range as the whole file.
                return ScaleWaveRange(f, 0, 8000, 3, 3, ScaleMode::Ramp, p);
            }},
        {"paste over", UndoPasteOver, 402, 1000,
            [](auto& f, auto& c, auto&, Prompter& p) { return CopyWaveRange(c, f, 0, 0, 402, 1000, p); }},
        {"paste over growing the file", UndoPasteOver, 7600, 9000,
            [](auto& f, auto& c, auto&, Prompter& p) { return CopyWaveRange(c, f, 0, 0, 7600, 9000, p); }},
        {"mix", UndoMix, 4000, 5200,
            [](auto& f, auto& c, auto&, Prompter& p) {
                return MixWaveRange(c, f, 0, 0, 4000, 5200, 100, 50, p);
            }},
        {"mix past the end", UndoMix, 7800, 0,
            [](auto& f, auto& c, auto&, Prompter& p) {
                return MixWaveRange(c, f, 0, 0, 7800, 0, 100, 50, p);
            }},
        {"insert", UndoInsert, 1202, 1300,
            [](auto& f, auto& c, auto& t, Prompter& p) { return InsertWave(f, 1202, c, t, p); }},
        {"insert at the end", UndoInsert, 8000, 8000,
            [](auto& f, auto& c, auto& t, Prompter& p) { return InsertWave(f, 8000, c, t, p); }},
        {"cut", UndoCut, 1000, 3002,
            [](auto& f, auto&, auto&, Prompter& p) { return CutWaveRange(f, 1000, 3002, p); }},
        {"cut of the head", UndoCut, 0, 4000,
            [](auto& f, auto&, auto&, Prompter& p) { return CutWaveRange(f, 0, 4000, p); }},
        {"cut of the tail", UndoCut, 6000, 8000,
            [](auto& f, auto&, auto&, Prompter& p) { return CutWaveRange(f, 6000, 8000, p); }},
    };
    const Bytes before = ReadBytes(wavePath);
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(store.Add(c.action, c.start, c.end, true, wavePath, temp, prompter), 1);
        ASSERT_EQ(c.apply(wavePath, clipPath, temp, prompter), 1);
        // Without a real change the comparison after the restore would prove nothing.
        ASSERT_NE(ReadBytes(wavePath), before);
        ASSERT_EQ(store.RestoreNewest(temp, prompter), 1);
        EXPECT_EQ(ReadBytes(wavePath), before);
        EXPECT_EQ(store.Count(), 0);
        EXPECT_TRUE(FilesIn().empty());
    }
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(UndoStoreTest, RestoresNewestFirstThroughSeveralChanges)
{
    const Bytes before = ReadBytes(wavePath);
    ASSERT_EQ(store.Add(UndoCut, 800, 2400, false, wavePath, temp, prompter), 1);
    ASSERT_EQ(CutWaveRange(wavePath, 800, 2400, prompter), 1);
    // Offsets refer to the file as it is at this moment: the cut has left 6400 of the 8000 bytes.
    // Undoing in another order would apply them to the wrong data.
    ASSERT_EQ(store.Add(UndoInsert, 400, 400, false, wavePath, temp, prompter), 1);
    ASSERT_EQ(InsertWave(wavePath, 400, clipPath, temp, prompter), 1);
    ASSERT_EQ(store.Add(UndoPasteOver, 0, 600, false, wavePath, temp, prompter), 1);
    ASSERT_EQ(CopyWaveRange(clipPath, wavePath, 0, 0, 0, 600, prompter), 1);
    // A failed restore can leave its record in place, so the ASSERT is what ends this loop then.
    while (store.Count() > 0)
        ASSERT_EQ(store.RestoreNewest(temp, prompter), 1);
    EXPECT_EQ(ReadBytes(wavePath), before);
    EXPECT_EQ(store.RestoreNewest(temp, prompter), 0);
}

TEST_F(UndoStoreTest, RecordKeepsWhatARestoreNeeds)
{
    const std::string mono = MakeWave("mono.wav", kMono8, Staircase(kMono8, 100));
    ASSERT_EQ(store.Add(UndoMute, 10, 30, true, mono, temp, prompter), 1);
    ASSERT_EQ(store.Add(UndoInsert, 40, 50, false, wavePath, temp, prompter), 1);
    const UndoRecord& insert = store.Records().front();
    const UndoRecord& mute = store.Records().back();
    EXPECT_EQ(insert.panel, 0);
    // An insert overwrites nothing, so there is no copy to keep; undoing it only needs to remove
    // bytes.
    EXPECT_TRUE(insert.savedCopy.empty());
    EXPECT_EQ(insert.channels, 2);
    EXPECT_EQ(insert.frameBytes, 4);
    EXPECT_EQ(mute.panel, 1);
    EXPECT_EQ(mute.targetPath, mono);
    EXPECT_EQ(mute.channels, 1);
    EXPECT_EQ(mute.sampleRate, 22050);
    EXPECT_EQ(mute.frameBytes, 2);
    EXPECT_EQ(mute.redone, 0);
    EXPECT_EQ(DataBytesOf(mute.savedCopy), Slice(Staircase(kMono8, 100), 10, 30));
}

TEST_F(UndoStoreTest, CapacityPushesOutTheOldestWithItsCopy)
{
    store.SetCapacity(1);
    ASSERT_EQ(store.Add(UndoMute, 0, 40, true, wavePath, temp, prompter), 1);
    // Taken as a string copy, because the record it belongs to is removed by the next Add.
    const std::string older = store.Records().front().savedCopy;
    ASSERT_EQ(store.Add(UndoMute, 40, 80, true, wavePath, temp, prompter), 1);
    EXPECT_EQ(store.Count(), 1);
    EXPECT_EQ(store.Records().front().start, 40u);
    EXPECT_FALSE(std::filesystem::exists(older));
    EXPECT_EQ(FilesIn().size(), 1u);
}

TEST_F(UndoStoreTest, CapacityOutsideItsRangeGivesTen)
{
    // Settings from 1 to 500 count as they stand; 0, negative numbers and 501 upwards fall back to
    // 10.
    const struct {
        int32_t stored;
        int capacity;
    } cases[] = {{0, 10}, {-3, 10}, {600, 10}, {501, 10}, {500, 500}, {1, 1}, {50, 50}};
    for (const auto& c : cases) {
        EXPECT_EQ(UndoCapacityFromSetting(c.stored), c.capacity) << c.stored;
        UndoStore sized(c.stored);
        EXPECT_EQ(sized.Capacity(), c.capacity) << c.stored;
    }
    // The fixture's store uses the default capacity of 10, so of 12 records the two oldest go, and
    // their copies with them.
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(store.Add(UndoMute, 0, 4, true, wavePath, temp, prompter), 1);
    EXPECT_EQ(store.Count(), 10);
    EXPECT_EQ(FilesIn().size(), 10u);
}

TEST_F(UndoStoreTest, ClearDeletesOnlyTheCopiesThatExist)
{
    const std::string other = temp + "/keep.wav";
    WriteBytes(other, {1, 2, 3});
    ASSERT_EQ(store.Add(UndoMute, 0, 40, true, wavePath, temp, prompter), 1);
    // This record has no copy, so the folder holds one copy and keep.wav; Clear has to cope with
    // the empty path and leave the foreign file alone.
    ASSERT_EQ(store.Add(UndoInsert, 0, 40, true, wavePath, temp, prompter), 1);
    EXPECT_EQ(FilesIn().size(), 2u);
    store.Clear();
    EXPECT_EQ(store.Count(), 0);
    EXPECT_EQ(FilesIn(), std::vector<std::string> {"keep.wav"});
}

TEST_F(UndoStoreTest, AddFailuresSaveNothingAndReport)
{
    const Bytes before = ReadBytes(wavePath);
    const std::string missing = (dir.Path() / "gone").string();
    EXPECT_EQ(store.Add(UndoMute, 0, 40, true, wavePath, missing, prompter), 0);
    EXPECT_EQ(prompter.Texts(), std::vector<std::string> {CannotWrite(missing + "/kxtmp1.wav")});

    prompter.messages.clear();
    // Occupies the names kxtmp1.wav to kxtmp999.wav, so Add must give up rather than overwrite
    // one; the last file, still empty, shows that it was left alone.
    for (int n = 1; n <= 999; ++n)
        WriteBytes(temp + "/kxtmp" + std::to_string(n) + ".wav", {});
    EXPECT_EQ(store.Add(UndoCut, 0, 40, true, wavePath, temp, prompter), 0);
    EXPECT_EQ(prompter.Texts(), std::vector<std::string> {"Cannot generate a new temporary filename."});
    EXPECT_TRUE(ReadBytes(temp + "/kxtmp999.wav").empty());

    EXPECT_EQ(store.Count(), 0);
    EXPECT_EQ(ReadBytes(wavePath), before);
}

TEST_F(UndoStoreTest, RestoreRefusesAFileChangedSince)
{
    ASSERT_EQ(store.Add(UndoCut, 0, 400, true, wavePath, temp, prompter), 1);
    ASSERT_EQ(CutWaveRange(wavePath, 0, 400, prompter), 1);
    ASSERT_EQ(CutWaveRange(wavePath, 0, 40, prompter), 1); // a change the store did not see
    const Bytes changed = ReadBytes(wavePath);
    // The data is now 7560 bytes long instead of the 7600 that the recorded cut left, so putting
    // 400 bytes back would not give the original. The refusal keeps both file and record.
    EXPECT_EQ(store.RestoreNewest(temp, prompter), 0);
    EXPECT_EQ(prompter.Texts(),
        std::vector<std::string> {"FEHLER: Die Datei wurde seit dieser Änderung verändert. "
                                  "Die Änderung kann nicht rückgängig gemacht werden."});
    EXPECT_EQ(ReadBytes(wavePath), changed);
    EXPECT_EQ(store.Count(), 1);
}

TEST_F(UndoStoreTest, FailedCutLeavesItsCopyForTheRestore)
{
    const Bytes before = ReadBytes(wavePath);
    // The end 8004 lies 4 bytes past the data: Add accepts it, the cut refuses, and the restore
    // then has to leave the file as it was.
    ASSERT_EQ(store.Add(UndoCut, 400, 8004, true, wavePath, temp, prompter), 1);
    EXPECT_EQ(CutWaveRange(wavePath, 400, 8004, prompter), 0);
    EXPECT_EQ(store.RestoreNewest(temp, prompter), 1);
    EXPECT_EQ(ReadBytes(wavePath), before);
}

} // namespace
} // namespace faceton::test

namespace faceton::test {
namespace {

// A cut moves the tail down over the range before it shortens the file. When it stops after
// that move (or part of it), the file still has its old length but the tail sits shifted: the
// restore must move it back before the saved range goes in again.
TEST_F(UndoStoreTest, ACutThatStoppedHalfWayIsUndoneWithItsMovedTail)
{
    const Bytes before = ReadBytes(wavePath);
    const uint32_t start = 1000;
    const uint32_t end = 3000;
    // The whole tail of 5000 bytes, a part of it, and a single 4-byte frame.
    for (const uint32_t moved : {8000u - end, 1200u, 4u}) {
        SCOPED_TRACE(moved);
        ASSERT_EQ(store.Add(UndoCut, start, end, true, wavePath, temp, prompter), 1);
        // What the cut had done when it stopped.
        ASSERT_EQ(MoveWaveBytes(wavePath, end, start, moved, prompter), 1);
        ASSERT_NE(ReadBytes(wavePath), before);
        // The file still has 8000 bytes, so its length does not tell that anything moved; the
        // store has to be told before the restore. With 5000 moved, bytes 1000 to 5999 go back to
        // 3000 to 7999, then the saved 2000 bytes fill 1000 to 2999.
        store.NoteFailedCut(moved);
        ASSERT_EQ(store.RestoreNewest(temp, prompter), 1);
        EXPECT_EQ(ReadBytes(wavePath), before);
    }
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_TRUE(FilesIn().empty());
}

// A cut that stops when its target refuses to change reports that the file was read-only, keeps
// the bytes where they were, and its record can go without a restore.
TEST_F(UndoStoreTest, ACutRefusedBeforeItsFirstWriteIsNotTouched)
{
    const Bytes before = ReadBytes(wavePath);
    ASSERT_EQ(store.Add(UndoCut, 400, 800, true, wavePath, temp, prompter), 1);
    RangeProgress progress;
    {
        UnwritableFile locked(wavePath);
        // If the file could still be written, the cut would succeed and the test would check the
        // wrong thing.
        ASSERT_TRUE(locked.Active());
        EXPECT_EQ(CutWaveRange(wavePath, 400, 800, prompter, &progress), 0);
    }
    EXPECT_FALSE(progress.touched);
    EXPECT_EQ(ReadBytes(wavePath), before);
    // Removes the record and its copy without a restore, which is enough here because
    // progress.touched stayed false.
    store.DropNewest();
    EXPECT_EQ(store.Count(), 0);
    EXPECT_TRUE(FilesIn().empty());
}

} // namespace
} // namespace faceton::test
