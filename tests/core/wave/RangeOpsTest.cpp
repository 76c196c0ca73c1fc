/*
 * Runs the range edits on small waves: copy, cut, insert, mix and scale, and at the end the
 * free-space text. A test writes its files, calls an edit and compares the data read back with
 * slices of the original bytes or with values worked out by hand. Positions are byte offsets into
 * the data, ends are exclusive, and an end of 0 in copy and mix sets no limit of its own. The
 * edits return 1 when done. In the failures tried here they return 0, report through the prompter
 * and leave the target's bytes as they were.
 */
#include <gtest/gtest.h>

#include <functional>

#include "StorageFixture.h"
#include "core/wave/CWaveFile.h"
#include "core/wave/DiskSpace.h"
#include "core/wave/RangeOps.h"
#include "support/FileFaults.h"
#include "support/WaveReadBack.h"

namespace faceton::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Sets up a source of 400 data bytes and a target of 200, written anew for each test.
class RangeOpsTest : public StorageTest {
protected:
    // 100 stereo frames, values 1000 .. 1199, and 50 frames, values 0 .. 99.
    const Bytes source = Staircase(kStereo16, 200, 1000);
    const Bytes target = Staircase(kStereo16, 100);
    // Members are initialised in order of declaration, so the two paths must stay below the bytes
    // they write.
    const std::string sourcePath = MakeWave("source.wav", kStereo16, source);
    const std::string targetPath = MakeWave("target.wav", kStereo16, target);

    // Checks the outer form of a wave file: a 44-byte header, the data, a pad byte if their count
    // is odd, and nothing more. The RIFF size leaves out the first 8 bytes, so 400 data bytes give
    // a file of 444 and a size of 436.
    void ExpectWellFormed(const std::string& path, size_t dataBytes)
    {
        const Bytes file = ReadBytes(path);
        ASSERT_EQ(file.size(), 44 + dataBytes + (dataBytes & 1));
        EXPECT_EQ(file[4] | file[5] << 8 | file[6] << 16 | file[7] << 24, file.size() - 8);
    }

    // Demands exactly one message, so a loop has to clear the prompter before each case. The
    // assertion on the count ends this helper before it could read a message that isn't there.
    void ExpectOnly(const std::string& text, const std::string& caption)
    {
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].text, text);
        EXPECT_EQ(prompter.messages[0].caption, caption);
    }
};

struct CopyCase {
    const char* name;
    uint32_t sourceStart, sourceEnd, targetStart, targetEnd;
    std::function<Bytes(const Bytes& s, const Bytes& t)> expected;
};

TEST_F(RangeOpsTest, CopyPlacesTheShorterRangeAtTheTargetStart)
{
    const CopyCase cases[] = {
        {"ends 0 copy the whole source and grow the target", 0, 0, 40, 0,
            [](const Bytes& s, const Bytes& t) {
                return Join({Slice(t, 0, 40), s});
            }},
        {"a longer clip fills only the selection", 0, 80, 20, 40,
            [](const Bytes& s, const Bytes& t) {
                // The selection from 20 to 40 holds 20 bytes, so only 20 of the 80 source bytes
                // are taken.
                return Join({Slice(t, 0, 20), Slice(s, 0, 20), Slice(t, 40, 200)});
            }},
        {"a shorter clip leaves the rest of the selection", 0, 20, 20, 80,
            [](const Bytes& s, const Bytes& t) {
                return Join({Slice(t, 0, 20), Slice(s, 0, 20), Slice(t, 40, 200)});
            }},
        {"positions are lowered to whole frames", 6, 13, 3, 0,
            [](const Bytes& s, const Bytes& t) {
                // With 4 bytes to a frame, 6 becomes 4, 13 becomes 12 and 3 becomes 0, so 8 bytes
                // land at the start.
                return Join({Slice(s, 4, 12), Slice(t, 8, 200)});
            }},
        {"a source end past the data copies what there is", 392, 100000, 0, 0,
            [](const Bytes& s, const Bytes& t) {
                return Join({Slice(s, 392, 400), Slice(t, 8, 200)});
            }},
        {"a copy right at the end appends", 0, 8, 200, 0,
            [](const Bytes& s, const Bytes& t) {
                // 200 is the size of the target's data and still a valid start; 204 is refused
                // further down.
                return Join({t, Slice(s, 0, 8)});
            }},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteWave(targetPath, kStereo16, target);
        ASSERT_EQ(CopyWaveRange(sourcePath, targetPath, c.sourceStart, c.sourceEnd, c.targetStart,
                      c.targetEnd, prompter),
            1);
        const Bytes expected = c.expected(source, target);
        EXPECT_EQ(DataBytesOf(targetPath), expected);
        ExpectWellFormed(targetPath, expected.size());
        EXPECT_EQ(DataBytesOf(sourcePath), source);
    }
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(RangeOpsTest, CopyCreatesAMissingTargetInTheSourceFormat)
{
    const Bytes mono = Staircase(kMono8, 10);
    const std::string monoPath = MakeWave("mono.wav", kMono8, mono);
    const std::string created = dir.File("created.wav");
    ASSERT_EQ(CopyWaveRange(monoPath, created, 2, 7, 0, 0, prompter), 1);
    // 5 data bytes are an odd count, so a zero pad byte follows that the header's data size
    // doesn't include.
    EXPECT_EQ(ReadBytes(created), Join({WaveHeader(kMono8, 5), Slice(mono, 2, 7), {0}}));
}

TEST_F(RangeOpsTest, CopyBetweenDepthsConvertsTheValues)
{
    const std::string wide
        = MakeWave("wide.wav", kMono16, ValueBytes(kMono16, {-32768, -256, 255, 256, 32767}));
    const WaveLayout mono8 {1, 8, kMono16.rate};
    const std::string narrow = MakeWave("narrow.wav", mono8, ValueBytes(mono8, {9, 9, 9, 9, 9, 9}));
    ASSERT_EQ(CopyWaveRange(wide, narrow, 0, 0, 1, 0, prompter), 1);
    // Each value loses its low 8 bits without rounding: 255 becomes 0, 256 becomes 1 and -256
    // becomes -1. The first 9 stays because the copy starts at byte 1.
    EXPECT_EQ(DataBytesOf(narrow), ValueBytes(mono8, {9, -128, -1, 0, 1, 127}));

    // Back the other way, lengths count in frames of each file: 2 bytes of 8-bit are 4 of 16-bit.
    ASSERT_EQ(CopyWaveRange(narrow, wide, 1, 3, 2, 0, prompter), 1);
    EXPECT_EQ(DataBytesOf(wide), ValueBytes(kMono16, {-32768, -32768, -256, 256, 32767}));
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(RangeOpsTest, CopyFailuresReportAndLeaveTheTargetAlone)
{
    const std::string mono = MakeWave("mono.wav", kMono16, Staircase(kMono16, 10));
    const Bytes before = ReadBytes(targetPath);
    struct Case {
        const char* name;
        std::string from, to;
        uint32_t targetStart;
        std::string text, caption;
    } cases[] = {
        {"other channels", mono, targetPath, 0, CannotWrite(targetPath), ""},
        {"start past the target data", sourcePath, targetPath, 204,
            "File size mismatch. Cannot Seek to position", "Error"},
        {"missing source", dir.File("none.wav"), targetPath, 0, CWaveFile::ErrorText(WaveErrOpen),
            "File Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.messages.clear();
        EXPECT_EQ(CopyWaveRange(c.from, c.to, 0, 0, c.targetStart, 0, prompter), 0);
        ExpectOnly(c.text, c.caption);
        EXPECT_EQ(ReadBytes(targetPath), before);
    }
}

TEST_F(RangeOpsTest, CopyIntoAnUnwritableTargetReports)
{
    const Bytes before = ReadBytes(targetPath);
    UnwritableFile locked(targetPath);
    // If the file could still be written, the rest would prove nothing, so the test stops here.
    ASSERT_TRUE(locked.Active());
    EXPECT_EQ(CopyWaveRange(sourcePath, targetPath, 0, 0, 0, 0, prompter), 0);
    ExpectOnly(CannotWrite(targetPath), "");
    EXPECT_EQ(ReadBytes(targetPath), before);
}

// Covers a cut in the middle, at the start and at the end, one off the frame grid (161 to 322 acts
// as 160 to 320), an empty one and one that takes all 400 bytes. After the last the file is just
// its 44-byte header.
TEST_F(RangeOpsTest, CutRemovesTheRangeAndEndsTheFileWithTheData)
{
    const struct {
        uint32_t start, end;
        size_t keepTo, keepFrom; // expected data: source[0, keepTo) + source[keepFrom, end)
    } cases[] = {
        {160, 320, 160, 320},
        {0, 40, 0, 40},
        {360, 400, 360, 400},
        {161, 322, 160, 320},
        {100, 100, 100, 100},
        {0, 400, 0, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
        WriteWave(sourcePath, kStereo16, source);
        ASSERT_EQ(CutWaveRange(sourcePath, c.start, c.end, prompter), 1);
        const Bytes expected = Join({Slice(source, 0, c.keepTo), Slice(source, c.keepFrom, 400)});
        EXPECT_EQ(DataBytesOf(sourcePath), expected);
        ExpectWellFormed(sourcePath, expected.size());
    }
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(RangeOpsTest, CutOfAnOddSizedResultKeepsTheRiffPad)
{
    const Bytes mono = Staircase(kMono8, 10);
    const std::string path = MakeWave("mono.wav", kMono8, mono);
    // Ten bytes less three leave 7, an odd count, so the file ends with a zero pad byte.
    ASSERT_EQ(CutWaveRange(path, 2, 5, prompter), 1);
    EXPECT_EQ(ReadBytes(path), Join({WaveHeader(kMono8, 7), Slice(mono, 0, 2), Slice(mono, 5, 10), {0}}));
}

TEST_F(RangeOpsTest, EditsThatKeepTheSizeKeepTrailingChunks)
{
    // A chunk with 4 bytes of content, its length stored low byte first. It comes after the data,
    // so an edit that cut the file off at the end of the data would lose it.
    const Bytes trailing = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'a', 'b', 'c', 'd'};
    const std::string path = MakeWave("tagged.wav", kStereo16, source, trailing);
    const Bytes before = ReadBytes(path);
    const struct {
        const char* name;
        std::function<int()> edit;
    } cases[] = {
        {"cut of nothing", [&] { return CutWaveRange(path, 40, 40, prompter); }},
        {"gain of 1", [&] { return ScaleWaveRange(path, 40, 80, 1.0, 1.0, ScaleMode::Ramp, prompter); }},
        {"copy onto itself", [&] { return CopyWaveRange(path, path, 0, 40, 0, 0, prompter); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.edit(), 1);
        // Whole files are compared, since the data alone would not show a lost chunk. None of the
        // edits may change a byte, so the cases can share one file.
        EXPECT_EQ(ReadBytes(path), before);
    }
}

TEST_F(RangeOpsTest, CutFailuresChangeNothing)
{
    const Bytes before = ReadBytes(sourcePath);
    for (const auto& [start, end] : {std::pair {80u, 40u}, std::pair {40u, 404u}}) {
        prompter.messages.clear();
        EXPECT_EQ(CutWaveRange(sourcePath, start, end, prompter), 0);
        ExpectOnly("Cut size does not match file size", "Error");
    }
    EXPECT_EQ(ReadBytes(sourcePath), before);

    // A read-only file is not "in use or damaged".
    prompter.messages.clear();
    UnwritableFile locked(sourcePath);
    ASSERT_TRUE(locked.Active());
    EXPECT_EQ(CutWaveRange(sourcePath, 0, 40, prompter), 0);
    ExpectOnly(CWaveFile::ErrorText(WaveErrReadOnly), "File Error");
    EXPECT_EQ(ReadBytes(sourcePath), before);
}

TEST_F(RangeOpsTest, InsertPutsTheWholeFileAtThePosition)
{
    const Bytes inserted = Staircase(kStereo16, 20, 5000);
    const std::string insertedPath = MakeWave("inserted.wav", kStereo16, inserted);
    // Position 42 is lowered to 40, the start of its frame; 200 is the end of the data and
    // appends.
    const struct {
        uint32_t position, at;
    } cases[] = {{0, 0}, {40, 40}, {42, 40}, {200, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        WriteWave(targetPath, kStereo16, target);
        ASSERT_EQ(InsertWave(targetPath, c.position, insertedPath, temp, prompter), 1);
        const Bytes expected = Join({Slice(target, 0, c.at), inserted, Slice(target, c.at, 200)});
        EXPECT_EQ(DataBytesOf(targetPath), expected);
        ExpectWellFormed(targetPath, expected.size());
        EXPECT_TRUE(FilesIn().empty());
    }
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(RangeOpsTest, InsertRefusalsLeaveEverythingAsItWas)
{
    const std::string mono = MakeWave("mono.wav", kMono16, Staircase(kMono16, 10));
    const std::string stereo = MakeWave("stereo.wav", kStereo16, Staircase(kStereo16, 10));
    const Bytes before = ReadBytes(targetPath);
    // This folder is never made, so the first temporary name, kxtmp1.wav, can't be created in it.
    const std::string missingTemp = (dir.Path() / "gone").string();
    struct Case {
        const char* name;
        std::string inserted, tempPath;
        uint32_t position;
        std::vector<std::string> texts;
    } cases[] = {
        {"position past the data", stereo, temp, 204, {"File size mismatch. Cannot Seek to position"}},
        {"other channels", mono, temp, 0,
            {"Die Dateiformate sind unterschiedlich. Für diesen Vorgang müssen die Quell- und Zieldateien "
             "über die "
             "selbe Anzahl von Kanälen und Abtastraten verfügen."}},
        {"missing temporary folder", stereo, missingTemp, 0, {CannotWrite(missingTemp + "/kxtmp1.wav")}},
        {"missing inserted file", dir.File("none.wav"), temp, 0, {CWaveFile::ErrorText(WaveErrOpen)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.messages.clear();
        EXPECT_EQ(InsertWave(targetPath, c.position, c.inserted, c.tempPath, prompter), 0);
        EXPECT_EQ(prompter.Texts(), c.texts);
        EXPECT_EQ(ReadBytes(targetPath), before);
        EXPECT_TRUE(FilesIn().empty());
    }
}

TEST_F(RangeOpsTest, InsertIntoAnUnwritableTargetReports)
{
    const Bytes before = ReadBytes(targetPath);
    UnwritableFile locked(targetPath);
    ASSERT_TRUE(locked.Active());
    EXPECT_EQ(InsertWave(targetPath, 0, sourcePath, temp, prompter), 0);
    EXPECT_EQ(prompter.Texts(), std::vector<std::string> {CannotWrite(targetPath)});
    EXPECT_EQ(ReadBytes(targetPath), before);
    EXPECT_TRUE(FilesIn().empty());
}

TEST_F(RangeOpsTest, InsertThatRunsOutOfSpacePutsTheTailBack)
{
    const Bytes before = ReadBytes(targetPath);
    {
        // The target may not grow: the inserted data fail half-way, after overwriting the tail.
        FileSizeLimit full(before.size());
        // 400 bytes would go in at 40, but the file may not exceed its 244 bytes. The 160 data
        // bytes behind position 40 have to be back in place afterwards, and the header must fit
        // them again.
        EXPECT_EQ(InsertWave(targetPath, 40, sourcePath, temp, prompter), 0);
    }
    EXPECT_EQ(prompter.Texts(), std::vector<std::string> {CannotWrite(targetPath)});
    EXPECT_EQ(ReadBytes(targetPath), before);
    EXPECT_TRUE(FilesIn().empty());
}

TEST_F(RangeOpsTest, InsertWithoutAFreeTemporaryNameRefuses)
{
    // Takes the numbers from 1 to 999, after which the insert gives up instead of trying further
    // ones.
    for (int n = 1; n <= 999; ++n)
        WriteBytes(temp + "/kxtmp" + std::to_string(n) + ".wav", {});
    const Bytes before = ReadBytes(targetPath);
    EXPECT_EQ(InsertWave(targetPath, 0, sourcePath, temp, prompter), 0);
    ExpectOnly("Cannot generate a new temporary filename.", "File Error");
    EXPECT_EQ(ReadBytes(targetPath), before);
    // Still empty, so the last name was not reused for want of a free one.
    EXPECT_TRUE(ReadBytes(temp + "/kxtmp999.wav").empty());
}

TEST_F(RangeOpsTest, MixClipsInsteadOfWrapping)
{
    const std::string a = MakeWave("a.wav", kMono16, ValueBytes(kMono16, {32767, -32768, 3, 1000, 7}));
    const std::string b = MakeWave("b.wav", kMono16, ValueBytes(kMono16, {32767, -32768, -5, 2000, 8}));
    RunFlags flags;
    ASSERT_EQ(MixWaveRange(a, b, 0, 0, 0, 0, 100, 100, prompter, &flags), 1);
    // The first two sums are 65534 and -65536 and stop at the limits of 16 bits; with only their
    // low 16 bits kept they would turn into -2 and 0.
    EXPECT_EQ(DataBytesOf(b), ValueBytes(kMono16, {32767, -32768, -2, 3000, 15}));
    EXPECT_TRUE(flags.clip);
    EXPECT_EQ(DataBytesOf(a), ValueBytes(kMono16, {32767, -32768, 3, 1000, 7}));
}

TEST_F(RangeOpsTest, MixAppliesLevelsOverTheShorterRange)
{
    const std::string a = MakeWave("a.wav", kMono16, ValueBytes(kMono16, {3, 100, 100, 100}));
    const std::string b = MakeWave("b.wav", kMono16, ValueBytes(kMono16, {1, -5, 40, 7, 9}));
    RunFlags flags;
    // 50 % of 3 plus 200 % of -5, on the 24-bit scale: -2176, stored at 16 bits as -9 (floor of -8.5).
    ASSERT_EQ(MixWaveRange(a, b, 0, 4, 2, 6, 50, 200, prompter, &flags), 1);
    // The third value is 50 % of 100 plus 200 % of 40, which is 130. The level applies only inside
    // bytes 2 to 5 of the target, so 1, 7 and 9 aren't doubled.
    EXPECT_EQ(DataBytesOf(b), ValueBytes(kMono16, {1, -9, 130, 7, 9}));
    EXPECT_FALSE(flags.clip);
}

TEST_F(RangeOpsTest, MixPastTheEndGrowsTheTarget)
{
    const std::string a = MakeWave("a.wav", kMono16, ValueBytes(kMono16, {10, 20, 30}));
    const std::string b = MakeWave("b.wav", kMono16, ValueBytes(kMono16, {1, 2}));
    ASSERT_EQ(MixWaveRange(a, b, 0, 0, 2, 0, 100, 100, prompter), 1);
    // The second value is 2 + 10. Behind the old end there is nothing to add to, so 20 and 30 are
    // stored as they are and the data grow from 4 to 8 bytes.
    EXPECT_EQ(DataBytesOf(b), ValueBytes(kMono16, {1, 12, 20, 30}));
    ExpectWellFormed(b, 8);
}

TEST_F(RangeOpsTest, MixOfOtherChannelsReportsFormats)
{
    const std::string mono = MakeWave("mono.wav", kMono16, Staircase(kMono16, 4));
    const Bytes before = ReadBytes(targetPath);
    EXPECT_EQ(MixWaveRange(mono, targetPath, 0, 0, 0, 0, 100, 100, prompter), 0);
    // Copy reports the same mismatch as a target it can't write, while mix names the formats.
    ExpectOnly("Die Dateiformate sind unterschiedlich. Für diesen Vorgang müssen die Quell- und Zieldateien "
               "über die "
               "selbe Anzahl von Kanälen und Abtastraten verfügen.",
        "");
    EXPECT_EQ(ReadBytes(targetPath), before);
}

// A ramp divides the way from the first gain to the second by the number of frames, so the end
// gain is approached but not reached: 4 frames from 0 to 1 turn 100 into 0, 25, 50 and 75. Both
// channels of a frame share one gain.
TEST_F(RangeOpsTest, ScaleRampsPerFrameAndClips)
{
    const std::string path = MakeWave("s.wav", kStereo16,
        ValueBytes(kStereo16, {7, 7, 100, -100, 100, 100, 100, 100, 100, 100, 20000, -20000}));
    RunFlags flags;
    // Frames 1..4: gain 0, 1/4, 1/2, 3/4 of the way from 0 to 1.
    ASSERT_EQ(ScaleWaveRange(path, 4, 20, 0.0, 1.0, ScaleMode::Ramp, prompter, &flags), 1);
    EXPECT_EQ(DataBytesOf(path), ValueBytes(kStereo16, {7, 7, 0, 0, 25, 25, 50, 50, 75, 75, 20000, -20000}));
    EXPECT_FALSE(flags.clip);

    ASSERT_EQ(ScaleWaveRange(path, 16, 24, 2.0, 2.0, ScaleMode::Ramp, prompter, &flags), 1);
    // Frames 4 and 5 are doubled: 75 gives 150, while 40000 and -40000 are held at 32767 and
    // -32768 and set the clip flag.
    EXPECT_EQ(
        DataBytesOf(path), ValueBytes(kStereo16, {7, 7, 0, 0, 25, 25, 50, 50, 150, 150, 32767, -32768}));
    EXPECT_TRUE(flags.clip);
    EXPECT_TRUE(prompter.messages.empty());
}

// 8-bit samples in a WAV file are unsigned, so silence is the middle value 128 and not 0. Bytes 0
// to 9 and 290 to 299 lie outside the range and must stay.
TEST_F(RangeOpsTest, SilenceOfEightBitsIsTheMidValue)
{
    const Bytes data = Staircase(kMono8, 300, 1);
    const std::string path = MakeWave("m.wav", kMono8, data);
    ASSERT_EQ(ScaleWaveRange(path, 10, 290, 0, 0, ScaleMode::Silence, prompter), 1);
    EXPECT_EQ(DataBytesOf(path), Join({Slice(data, 0, 10), Bytes(280, 128), Slice(data, 290, 300)}));
}

TEST_F(RangeOpsTest, ScalePastTheDataReports)
{
    const Bytes before = ReadBytes(targetPath);
    // One frame more than the 200 data bytes; the edit refuses as a whole and doesn't silence the
    // part that exists.
    EXPECT_EQ(ScaleWaveRange(targetPath, 0, 204, 0, 0, ScaleMode::Silence, prompter), 0);
    ExpectOnly("Array size does not match file size", "Error");
    EXPECT_EQ(ReadBytes(targetPath), before);
}

// Pins the limits between units. Below 1024 KB the text stays in KB. MB lasts until 1024000 KB, so
// 1023999 KB still reads 1000.00MB, while one more gives 1024000 / 1048576 = 0.98 GB. The MB and
// GB numbers are padded to seven characters, the KB ones are not.
TEST(FreeDiskSpace, TextSwitchesUnitsAtTheirThresholds)
{
    const struct {
        int64_t kilobytes;
        const char* text;
    } cases[] = {
        {500, "500.00KB"},
        {1023, "1023.00KB"},
        {1024, "   1.00MB"},
        {1023999, "1000.00MB"},
        {1024000, "   0.98GB"},
        {5 * 1048576, "   5.00GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FreeSpaceText(c.kilobytes * 1024), c.text) << c.kilobytes;
}

TEST(FreeDiskSpace, AsksTheFileSystemOfAFileNotYetMade)
{
    TempDir dir;
    std::string text;
    // Neither the file nor its folders exist, so the answer has to come from a folder further up
    // that does.
    const int64_t bytes = GetFreeDiskSpace(dir.File("not/yet/made.wav"), &text);
    EXPECT_GT(bytes, 0);
    EXPECT_EQ(text, FreeSpaceText(bytes));
}

} // namespace
} // namespace faceton::test
