// Writing: new files, appending, overwriting in place, silence, and write failures.

#include <gtest/gtest.h>

#include <algorithm>

#include "support/FileFaults.h"
#include "support/TempDir.h"
#include "support/TestSignals.h"
#include "support/WaveBuilder.h"

namespace faceton::test {
namespace {

// Element i is start + i * step, so Ramp(3, 256, 256) gives 256, 512, 768. Steps of 256 survive a
// 16-bit file unchanged and steps of 65536 an 8-bit one; with other steps the expected values must
// go through Quantized. The arithmetic is plain int, so count and step have to keep the results in
// its range.
std::vector<int32_t> Ramp(int count, int32_t start, int32_t step)
{
    std::vector<int32_t> values(count);
    for (int i = 0; i < count; ++i)
        values[i] = start + i * step;
    return values;
}

// The first vector is taken by value and extended, so the caller's own copy stays as it was.
std::vector<int32_t> Concat(std::vector<int32_t> a, const std::vector<int32_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Writes values into an already existing file in the given mode; false when a step fails.
bool WriteInMode(const std::string& path, const WaveFormat& format, WaveWriteMode mode,
    const std::vector<int32_t>& values, bool rewriteSizes = false, WaveFormat* taken = nullptr)
{
    CWaveFile wave;
    if (wave.OpenWrite(path, format, mode) != WaveOk || !wave.StartBufferedWrite())
        return false;
    // Copied after OpenWrite has succeeded, because an append may have put the file's own depth in
    // place of the requested one.
    if (taken)
        *taken = wave.Format();
    bool ok = true;
    for (int32_t v : values)
        ok = ok && wave.PutSample(v) == 1;
    // The sizes flag is handed on here, at the end of writing. The call comes first in the
    // expression so that the file is finished even when a value was refused.
    ok = wave.FinishWrite(rewriteSizes) && ok;
    EXPECT_TRUE(wave.Close());
    return ok;
}

// The RIFF size and the data size of a canonical 44-byte-header file agree with its length.
void ExpectConsistentSizes(const std::string& path)
{
    const std::string bytes = ReadFileBytes(path);
    // An assertion that ends the function, since substr below would throw on a file shorter than
    // its offsets.
    ASSERT_GE(bytes.size(), 44u);
    // The RIFF size leaves out its own tag and size field, 8 bytes; the data size leaves out the
    // whole header. A file with 450 data bytes is 494 long and must state 486 and 450.
    EXPECT_EQ(bytes.substr(4, 4), U32(static_cast<uint32_t>(bytes.size() - 8)));
    EXPECT_EQ(bytes.substr(40, 4), U32(static_cast<uint32_t>(bytes.size() - 44)));
}

// The first file holds 30000 data bytes and the second 6, in another format, so a new file that
// merely wrote over the start of the old one would show up in the byte comparison.
TEST(WaveNewFile, ReplacesAnExistingFileCompletely)
{
    TempDir dir;
    const std::string path = dir.File("n.wav");
    ASSERT_EQ(WriteWaveValues(path, PcmFormat(2, 44100, 24), Ramp(10000, 0, 300)), WaveOk);
    ASSERT_EQ(WriteWaveValues(path, PcmFormat(1, 8000, 16), Ramp(3, 256, 256)), WaveOk);
    // The length 6 is given because the literal contains zero bytes, at which a plain C string
    // would end. At 16 bits 256, 512, 768 are stored as 1, 2, 3, low byte first.
    EXPECT_EQ(ReadFileBytes(path), PcmWave(1, 8000, 16, std::string("\x01\x00\x02\x00\x03\x00", 6)));
}

// Reads the format of an object that has not opened a file. The derived fields have to agree with
// the others: 2 channels of 2 bytes make 4, times 44100 is 176400.
TEST(WaveNewFile, StartsWithTheDefaultFormat)
{
    CWaveFile wave;
    const WaveFormat& f = wave.Format();
    EXPECT_EQ(f.formatTag, 1);
    EXPECT_EQ(f.channels, 2);
    EXPECT_EQ(f.samplesPerSec, 44100u);
    EXPECT_EQ(f.bitsPerSample, 16);
    EXPECT_EQ(f.blockAlign, 4);
    EXPECT_EQ(f.avgBytesPerSec, 176400u);
}

// The second batch asks for 24 bits on a 16-bit file. Neither ramp moves in steps of 256, so both
// batches are expected in quantized form: -3000000 comes back as -11719 * 256 = -3000064.
TEST(WaveAppend, ContinuesAfterTheLastDataByteInTheFilesOwnDepth)
{
    TempDir dir;
    const std::string path = dir.File("a.wav");
    const auto first = Ramp(5000, -3000000, 1000);
    const auto second = Ramp(3000, 2000000, -777);
    ASSERT_EQ(WriteWaveValues(path, PcmFormat(2, 44100, 16), first), WaveOk);

    // The requested depth gives way to the file's.
    WaveFormat taken;
    ASSERT_TRUE(WriteInMode(path, PcmFormat(2, 44100, 24), WaveWriteMode::Append, second, false, &taken));
    EXPECT_EQ(taken.bitsPerSample, 16);
    EXPECT_EQ(taken.blockAlign, 4);

    std::vector<int32_t> read;
    ASSERT_EQ(ReadWaveValues(path, read), WaveOk);
    std::vector<int32_t> expected = Concat(first, second);
    std::transform(
        expected.begin(), expected.end(), expected.begin(), [](int32_t v) { return Quantized(16, v); });
    EXPECT_EQ(read, expected);
    ExpectConsistentSizes(path);
}

// Two identical files get the same append and differ just in the rewriteSizes flag, so equal bytes
// show that the flag does not alter the outcome. 100 + 50 values of 3 bytes give the 450 data
// bytes.
TEST(WaveAppend, WithSizeRewritingGivesTheSameFile)
{
    TempDir dir;
    const std::string a = dir.File("a.wav");
    const std::string b = dir.File("b.wav");
    for (const auto& path : {a, b})
        ASSERT_EQ(WriteWaveValues(path, PcmFormat(1, 8000, 24), Ramp(100, 0, 1)), WaveOk);
    ASSERT_TRUE(WriteInMode(a, PcmFormat(1, 8000, 24), WaveWriteMode::Append, Ramp(50, 7, 3), false));
    ASSERT_TRUE(WriteInMode(b, PcmFormat(1, 8000, 24), WaveWriteMode::Append, Ramp(50, 7, 3), true));
    EXPECT_EQ(ReadFileBytes(a), ReadFileBytes(b));
    EXPECT_EQ(ReadFileBytes(a).size(), 44u + 150 * 3);
}

// With no file to continue, Append writes a complete header too. 8-bit values are stored around
// 0x80, so 0 becomes 0x80 and 65536, one step up, 0x81.
TEST(WaveAppend, MissingFileIsCreated)
{
    TempDir dir;
    const std::string path = dir.File("new.wav");
    ASSERT_TRUE(WriteInMode(path, PcmFormat(1, 11025, 8), WaveWriteMode::Append, {0, 65536}));
    EXPECT_EQ(ReadFileBytes(path), PcmWave(1, 11025, 8, "\x80\x81"));
}

// A LIST chunk sits where the appended values would go. The test reads values back and so notices
// both lost new values and LIST bytes taken for sound; what becomes of the LIST chunk itself is
// not asserted.
TEST(WaveAppend, ToAFileWithAChunkAfterTheDataKeepsEveryValue)
{
    TempDir dir;
    const std::string path = dir.File("l.wav");
    const std::string data = StaircaseBytes(16, 30);
    WriteFileBytes(path,
        RiffWave({Chunk("fmt ", FmtPayload(1, 1, 8000, 16)), Chunk("data", data),
            Chunk("LIST", "INFOICMT" + U32(40) + std::string(40, 'x'))}));
    const auto added = Ramp(5, 256, 256);
    ASSERT_TRUE(WriteInMode(path, PcmFormat(1, 8000, 16), WaveWriteMode::Append, added));

    std::vector<int32_t> read;
    ASSERT_EQ(ReadWaveValues(path, read), WaveOk);
    std::vector<int32_t> expected;
    for (int i = 0; i < 30; ++i)
        expected.push_back(StaircaseValue(16, i));
    EXPECT_EQ(read, Concat(expected, added));
}

struct MismatchCase {
    const char* name;
    WaveFormat requested;
};
// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const MismatchCase& c, std::ostream* os)
{
    *os << c.name;
}

class WaveAppendMismatch : public ::testing::TestWithParam<MismatchCase> { };

// Both modes that keep an existing file run against the same one, and the bytes are compared after
// the two attempts, so a change made by either of them fails the test.
TEST_P(WaveAppendMismatch, RefusesAndLeavesTheFileUntouched)
{
    TempDir dir;
    const std::string path = dir.File("m.wav");
    ASSERT_EQ(WriteWaveValues(path, PcmFormat(2, 44100, 16), Ramp(1000, 0, 999)), WaveOk);
    const std::string before = ReadFileBytes(path);
    for (WaveWriteMode mode : {WaveWriteMode::Append, WaveWriteMode::Overwrite}) {
        CWaveFile wave;
        EXPECT_EQ(wave.OpenWrite(path, GetParam().requested, mode), WaveErrFormat);
        EXPECT_FALSE(wave.IsOpen());
    }
    EXPECT_EQ(ReadFileBytes(path), before);
}

// A different depth alone is missing from these cases because Append accepts it and keeps the
// file's depth. The names end up in the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Formats, WaveAppendMismatch,
    ::testing::Values(MismatchCase {"OtherRate", PcmFormat(2, 48000, 16)},
        MismatchCase {"OtherChannels", PcmFormat(1, 44100, 16)},
        MismatchCase {"OtherRateAndDepth", PcmFormat(2, 22050, 8)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WaveAppendMismatch, FileThatIsNoWaveIsNotTouched)
{
    TempDir dir;
    const std::string path = dir.File("text.wav");
    const std::string text = "Einkaufsliste: Milch, Brot\n";
    WriteFileBytes(path, text);
    CWaveFile wave;
    EXPECT_EQ(wave.OpenWrite(path, PcmFormat(2, 44100, 16), WaveWriteMode::Append), WaveErrFormat);
    EXPECT_EQ(ReadFileBytes(path), text);
}

// The second pass overwrites the same ten values in the file left by the first, so the expected
// content is again the old ramp with its first ten entries replaced.
TEST(WaveOverwrite, ReplacesValuesFromTheStartAndKeepsTheRest)
{
    TempDir dir;
    const std::string path = dir.File("o.wav");
    const auto old = Ramp(1000, 100000, 1);
    ASSERT_EQ(WriteWaveValues(path, PcmFormat(1, 8000, 24), old), WaveOk);
    const auto fresh = Ramp(10, -5, -1);
    // Rewriting the sizes must not shrink the chunk to what was written.
    for (bool rewrite : {false, true}) {
        ASSERT_TRUE(WriteInMode(path, PcmFormat(1, 8000, 24), WaveWriteMode::Overwrite, fresh, rewrite));
        std::vector<int32_t> read;
        ASSERT_EQ(ReadWaveValues(path, read), WaveOk);
        std::vector<int32_t> expected = old;
        std::copy(fresh.begin(), fresh.end(), expected.begin());
        EXPECT_EQ(read, expected);
        ExpectConsistentSizes(path);
    }
}

// 150 values go over 100, so the data grows from 200 to 300 bytes and the header must follow. The
// steps are multiples of 256, which lets the values be compared without Quantized.
TEST(WaveOverwrite, GrowsTheDataWhenWritingPastTheOldEnd)
{
    TempDir dir;
    const std::string path = dir.File("o.wav");
    ASSERT_EQ(WriteWaveValues(path, PcmFormat(2, 8000, 16), Ramp(100, 0, 256)), WaveOk);
    const auto fresh = Ramp(150, 512, -256);
    ASSERT_TRUE(WriteInMode(path, PcmFormat(2, 8000, 16), WaveWriteMode::Overwrite, fresh));
    std::vector<int32_t> read;
    ASSERT_EQ(ReadWaveValues(path, read), WaveOk);
    EXPECT_EQ(read, fresh);
    ExpectConsistentSizes(path);
}

TEST(WaveInPlace, ReadWriteModeChangesOnlyTheValuesWrittenBack)
{
    TempDir dir;
    const std::string path = dir.File("rw.wav");
    const auto old = Ramp(200, -100 * 256, 256);
    ASSERT_EQ(WriteWaveValues(path, PcmFormat(2, 8000, 16), old), WaveOk);

    CWaveFile wave;
    ASSERT_EQ(wave.OpenRead(path, WaveOpenMode::ReadWrite), WaveOk);
    // Positions count data bytes, not values: in this 16-bit file position 40 is value 20.
    // ReadSamples takes a number of values, 6, and returns the bytes read, 12.
    ASSERT_EQ(wave.Seek(20, SeekOrigin::Start), 20);
    ASSERT_EQ(wave.Seek(20, SeekOrigin::Current), 40);
    ASSERT_EQ(wave.ReadSamples(6), 12);
    for (int32_t* p = wave.BlockBegin(); p != wave.BlockEnd(); ++p)
        *p = -*p;
    // Reading moved the position to 52, so it has to go back by 12 before the changed block is
    // written over the same place. WriteSamples is given bytes: 12 for the 6 values 20 to 25.
    ASSERT_EQ(wave.Seek(-12, SeekOrigin::Current), 40);
    EXPECT_EQ(wave.WriteSamples(12), 12);
    EXPECT_TRUE(wave.Close());

    std::vector<int32_t> read;
    ASSERT_EQ(ReadWaveValues(path, read), WaveOk);
    std::vector<int32_t> expected = old;
    for (int i = 20; i < 26; ++i)
        expected[i] = -expected[i];
    EXPECT_EQ(read, expected);
}

// Opens with the last argument false and skips StartBufferedWrite, filling the block directly. At
// 8 bits one value is one byte, so position 4 and count 3 change bytes 4 to 6 to 0x7F, one step
// below the middle 0x80.
TEST(WaveInPlace, WriteWithoutIoBufferInOverwriteMode)
{
    TempDir dir;
    const std::string path = dir.File("nb.wav");
    ASSERT_EQ(WriteWaveValues(path, PcmFormat(1, 8000, 8), Ramp(10, 0, 65536)), WaveOk);
    CWaveFile wave;
    ASSERT_EQ(wave.OpenWrite(path, PcmFormat(1, 8000, 8), WaveWriteMode::Overwrite, false), WaveOk);
    ASSERT_EQ(wave.Seek(4, SeekOrigin::Start), 4);
    std::fill(wave.BlockBegin(), wave.BlockBegin() + 3, -65536);
    EXPECT_EQ(wave.WriteSamples(3), 3);
    ASSERT_TRUE(wave.FinishWrite());
    EXPECT_TRUE(wave.Close());
    EXPECT_EQ(ReadFileBytes(path).substr(44), std::string("\x80\x81\x82\x83\x7F\x7F\x7F\x87\x88\x89", 10));
}

struct SilenceCase {
    const char* name;
    WaveFormat format;
    double seconds;
    // Whole frames times blockAlign. Half a second at 11025 Hz is 5512.5 frames, rounded to 5513,
    // which in 8-bit stereo makes 11026 bytes.
    uint32_t dataBytes;
    // 8-bit PCM is unsigned, so its silence is the middle value 0x80; the deeper formats are
    // signed and use 0.
    char byte;
};
void PrintTo(const SilenceCase& c, std::ostream* os)
{
    *os << c.name;
}

class WaveSilence : public ::testing::TestWithParam<SilenceCase> { };

TEST_P(WaveSilence, WritesWholeFramesOfTheSilenceByte)
{
    const auto& c = GetParam();
    TempDir dir;
    const std::string path = dir.File("s.wav");
    // A file of that name is replaced.
    ASSERT_EQ(WriteWaveValues(path, PcmFormat(2, 48000, 24), Ramp(50000, 1, 1)), WaveOk);
    CWaveFile wave;
    ASSERT_EQ(wave.OpenWrite(path, c.format, WaveWriteMode::New), WaveOk);
    ASSERT_TRUE(wave.PutSilence(c.seconds));
    // PutSilence closes the file itself, so the bytes can be read without FinishWrite or Close.
    EXPECT_FALSE(wave.IsOpen());
    const std::string bytes = ReadFileBytes(path);
    // A lower bound: bytes after the data do not fail the test, while the header and the silence
    // itself are compared exactly.
    ASSERT_GE(bytes.size(), 44u + c.dataBytes);
    EXPECT_EQ(bytes.substr(0, 44),
        PcmWave(c.format.channels, c.format.samplesPerSec, c.format.bitsPerSample,
            std::string(c.dataBytes, c.byte))
            .substr(0, 44));
    EXPECT_EQ(bytes.substr(44, c.dataBytes), std::string(c.dataBytes, c.byte));
}

// The 20-bit case takes 3 bytes per value, so a second of stereo at 22050 Hz is 22050 * 6 = 132300
// bytes. A duration of 0.0 has to succeed too and leave a bare header.
INSTANTIATE_TEST_SUITE_P(Formats, WaveSilence,
    ::testing::Values(SilenceCase {"ThreeSecondsStereo16", PcmFormat(2, 44100, 16), 3.0, 529200, '\0'},
        SilenceCase {"OneSecondMono8", PcmFormat(1, 8000, 8), 1.0, 8000, '\x80'},
        // 5512.5 frames: to the nearest frame
        SilenceCase {"HalfSecondStereo8", PcmFormat(2, 11025, 8), 0.5, 11026, '\x80'},
        // 13 229.999... in floating point, 13 230 meant
        SilenceCase {"ThreeTenthsStereo16", PcmFormat(2, 44100, 16), 0.3, 52920, '\0'},
        SilenceCase {"QuarterSecondMono24", PcmFormat(1, 48000, 24), 0.25, 36000, '\0'},
        SilenceCase {"OneSecondStereo20", PcmFormat(2, 22050, 20), 1.0, 132300, '\0'},
        SilenceCase {"Nothing", PcmFormat(2, 44100, 16), 0.0, 0, '\0'}),
    [](const auto& info) { return std::string(info.param.name); });

// Two ways in which creating fails: a parent folder that does not exist, and a path that is itself
// a folder. The same object is tried twice and must stay closed.
TEST(WaveWriteFailure, UncreatableFileGives115)
{
    TempDir dir;
    CWaveFile wave;
    EXPECT_EQ(wave.OpenWrite(dir.File("no/such/folder.wav"), PcmFormat(2, 44100, 16), WaveWriteMode::New),
        WaveErrWrite);
    EXPECT_EQ(wave.OpenWrite(dir.Path().string(), PcmFormat(2, 44100, 16), WaveWriteMode::New), WaveErrWrite);
    EXPECT_FALSE(wave.IsOpen());
}

TEST(WaveWriteFailure, FullDiskIsNeverReportedAsSuccess)
{
    TempDir dir;
    const std::string path = dir.File("full.wav");
    CWaveFile wave;
    {
        // The limit ends with this block, while the wave stays open beyond it. The loop offers up
        // to 400000 bytes against 100000, so some PutSample has to fail.
        FileSizeLimit limit(100000);
        ASSERT_EQ(wave.OpenWrite(path, PcmFormat(2, 44100, 16), WaveWriteMode::New), WaveOk);
        ASSERT_TRUE(wave.StartBufferedWrite());
        bool allWritten = true;
        for (int i = 0; i < 200000 && allWritten; ++i)
            allWritten = wave.PutSample(i * 256) == 1;
        EXPECT_FALSE(allWritten);
    }
    // Space again: what follows must not land where the lost values belonged.
    EXPECT_EQ(wave.PutSample(0), 0);
    EXPECT_FALSE(wave.FinishWrite());
    static_cast<void>(wave.Close()); // the failed finish is what this checks

    // The header describes exactly the values that reached the disk.
    std::vector<int32_t> read;
    ASSERT_EQ(ReadWaveValues(path, read), WaveOk);
    ASSERT_GT(read.size(), 0u);
    // Two bytes per value plus the header must fit under the limit that was in force.
    EXPECT_LE(read.size() * 2 + 44, 100000u);
    for (size_t i = 0; i < read.size(); ++i)
        ASSERT_EQ(read[i], static_cast<int32_t>(static_cast<int16_t>(i)) * 256) << i;
}

// One second in this format is 176400 bytes, far above the limit of 20000, so PutSilence has to
// run into it.
TEST(WaveWriteFailure, FullDiskDuringSilenceIsReported)
{
    TempDir dir;
    FileSizeLimit limit(20000);
    CWaveFile wave;
    ASSERT_EQ(wave.OpenWrite(dir.File("s.wav"), PcmFormat(2, 44100, 16), WaveWriteMode::New), WaveOk);
    EXPECT_FALSE(wave.PutSilence(1.0));
}

} // namespace
} // namespace faceton::test
