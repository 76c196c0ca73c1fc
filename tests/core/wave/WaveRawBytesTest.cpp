// Raw access to the "data" chunk: positions count from the first data byte wherever the chunk lies,
// reads stop at its end, writes land in it, and cutting it down leaves a well-formed file.

#include <gtest/gtest.h>

#include "core/wave/CWaveFile.h"
#include "support/TempDir.h"
#include "support/WaveBuilder.h"

namespace faceton::test {
namespace {

const std::string kFmt = Chunk("fmt ", FmtPayload(1, 2, 44100, 16));
// Odd-sized: its pad byte puts the data one byte further on.
const std::string kList = Chunk("LIST", "INFOICMT" + U32(5) + "hello");
const std::string kTrailer = Chunk("LIST", "INFOICMT" + U32(4) + "tail");
const std::string kData = StaircaseBytes(16, 20); // 10 stereo frames

// Data between a chunk before it and one after it.
std::string Tagged(const std::string& fmt, const std::string& data)
{
    return RiffWave({kList, fmt, Chunk("data", data), kTrailer});
}

class WaveRawBytes : public ::testing::Test {
protected:
    TempDir dir;
    const std::string path = dir.File("raw.wav");
};

TEST_F(WaveRawBytes, PositionsCountFromTheFirstDataByte)
{
    const std::string file = Tagged(kFmt, kData);
    WriteFileBytes(path, file);
    CWaveFile wave;
    ASSERT_EQ(wave.OpenRead(path), WaveOk);
    const size_t offset = 12 + kList.size() + kFmt.size() + 8;
    ASSERT_EQ(file.substr(offset, kData.size()), kData);
    EXPECT_EQ(wave.DataOffset(), static_cast<int64_t>(offset));

    std::string got(16, '?');
    EXPECT_EQ(wave.ReadBytes(6, got.data(), 10), 10);
    EXPECT_EQ(got.substr(0, 10), kData.substr(6, 10));
    // The chunk after the data is no data.
    EXPECT_EQ(wave.ReadBytes(36, got.data(), 16), 4);
    EXPECT_EQ(got.substr(0, 4), kData.substr(36));
    EXPECT_EQ(wave.ReadBytes(40, got.data(), 16), 0);
    EXPECT_EQ(wave.ReadBytes(100000, got.data(), 16), 0);

    // Raw reads leave the position of the sample reads alone.
    ASSERT_EQ(wave.ReadSamples(2), 4);
    EXPECT_EQ(wave.BlockBegin()[1], StaircaseValue(16, 1));

    EXPECT_TRUE(wave.Close());
    EXPECT_EQ(wave.DataOffset(), 0);
    EXPECT_EQ(wave.ReadBytes(0, got.data(), 4), -1);
}

TEST_F(WaveRawBytes, SeekingPastTheEndAddsNoData)
{
    WriteFileBytes(path, Tagged(kFmt, kData));
    CWaveFile wave;
    ASSERT_EQ(wave.OpenRead(path, WaveOpenMode::ReadWrite), WaveOk);
    EXPECT_EQ(wave.Seek(400, SeekOrigin::Start), 400);
    EXPECT_EQ(wave.DataBytes(), 40u);
    EXPECT_TRUE(wave.Close());
    EXPECT_EQ(ReadFileBytes(path), Tagged(kFmt, kData));
}

TEST_F(WaveRawBytes, WritesInsideTheDataKeepEverythingAroundIt)
{
    WriteFileBytes(path, Tagged(kFmt, kData));
    {
        CWaveFile wave;
        ASSERT_EQ(wave.OpenRead(path, WaveOpenMode::ReadWrite), WaveOk);
        ASSERT_TRUE(wave.WriteBytes(4, "ABCD", 4));
        EXPECT_EQ(wave.DataBytes(), 40u);
        std::string got(4, '?');
        ASSERT_EQ(wave.ReadBytes(4, got.data(), 4), 4);
        EXPECT_EQ(got, "ABCD");
    }
    std::string data = kData;
    data.replace(4, 4, "ABCD");
    EXPECT_EQ(ReadFileBytes(path), Tagged(kFmt, data));
}

TEST_F(WaveRawBytes, WritesPastTheEndGrowTheData)
{
    WriteFileBytes(path, Tagged(kFmt, kData));
    {
        CWaveFile wave;
        ASSERT_EQ(wave.OpenWrite(path, WaveFormat {}, WaveWriteMode::Overwrite, false), WaveOk);
        ASSERT_TRUE(wave.WriteBytes(36, "abcdefgh", 8));
        EXPECT_EQ(wave.DataBytes(), 44u);
        ASSERT_TRUE(wave.FinishWrite());
    }
    // The grown data have overwritten the chunk after them: the file ends with the data.
    EXPECT_EQ(ReadFileBytes(path), RiffWave({kList, kFmt, Chunk("data", kData.substr(0, 36) + "abcdefgh")}));
}

struct ShrinkCase {
    const char* name;
    int channels;
    int bits;
    int values;
    uint32_t newSize;
};
void PrintTo(const ShrinkCase& c, std::ostream* os)
{
    *os << c.name;
}

class WaveShrink : public WaveRawBytes, public ::testing::WithParamInterface<ShrinkCase> { };

TEST_P(WaveShrink, WritesTheSizesAndEndsTheFileWithTheData)
{
    const ShrinkCase& c = GetParam();
    const std::string fmt = Chunk(
        "fmt ", FmtPayload(1, static_cast<uint16_t>(c.channels), 8000, static_cast<uint16_t>(c.bits)));
    const std::string data = StaircaseBytes(c.bits, c.values);
    WriteFileBytes(path, Tagged(fmt, data));
    CWaveFile wave;
    ASSERT_EQ(wave.OpenRead(path, WaveOpenMode::ReadWrite), WaveOk);
    ASSERT_TRUE(wave.SetDataBytes(c.newSize));
    EXPECT_EQ(wave.DataBytes(), c.newSize);
    char byte;
    EXPECT_EQ(wave.ReadBytes(c.newSize, &byte, 1), 0);
    EXPECT_TRUE(wave.Close());

    const std::string expected = RiffWave({kList, fmt, Chunk("data", data.substr(0, c.newSize))});
    const std::string file = ReadFileBytes(path);
    EXPECT_EQ(file, expected);
    // Spelled out: the sizes, and the zero pad byte after an odd size.
    EXPECT_EQ(file.substr(16 + kList.size() + fmt.size(), 4), U32(c.newSize));
    EXPECT_EQ(file.substr(4, 4), U32(static_cast<uint32_t>(file.size() - 8)));
    EXPECT_EQ(file.size() % 2, 0u);
    if (c.newSize % 2) {
        EXPECT_EQ(file.back(), '\0');
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, WaveShrink,
    ::testing::Values(ShrinkCase {"WholeFrames", 2, 16, 20, 24},
        ShrinkCase {"OddSizeGetsAPadByte", 1, 8, 11, 7}, ShrinkCase {"OddToEven", 1, 8, 11, 6},
        ShrinkCase {"ToNothing", 2, 24, 8, 0}, ShrinkCase {"SameSizeStillDropsTheTrailer", 2, 16, 20, 40}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WaveRawBytes, RefusedAccessChangesNothing)
{
    const std::string before = Tagged(kFmt, kData);
    WriteFileBytes(path, before);
    CWaveFile readOnly;
    ASSERT_EQ(readOnly.OpenRead(path), WaveOk);
    EXPECT_FALSE(readOnly.WriteBytes(0, "ABCD", 4));
    EXPECT_FALSE(readOnly.SetDataBytes(20));
    EXPECT_TRUE(readOnly.Close());

    CWaveFile wave;
    ASSERT_EQ(wave.OpenRead(path, WaveOpenMode::ReadWrite), WaveOk);
    EXPECT_FALSE(wave.SetDataBytes(44)) << "growing is the writes' business";
    EXPECT_FALSE(wave.WriteBytes(kMaxWaveDataBytes - 2, "ABCD", 4)) << "the RIFF size would overflow";
    EXPECT_EQ(wave.DataBytes(), 40u);
    EXPECT_TRUE(wave.Close());
    EXPECT_FALSE(wave.WriteBytes(0, "ABCD", 4));
    EXPECT_FALSE(wave.SetDataBytes(0));
    EXPECT_EQ(ReadFileBytes(path), before);
}

TEST_F(WaveRawBytes, RawAccessAndSampleAccessSeeEachOther)
{
    CWaveFile wave;
    ASSERT_EQ(wave.OpenWrite(path, WaveFormat {}, WaveWriteMode::New), WaveOk);
    for (int v : {1, 2, 3, 4})
        ASSERT_EQ(wave.PutSample(v * 256), 1);
    // Values still waiting in the write buffer are in the file before raw bytes are read.
    std::string got(8, '?');
    ASSERT_EQ(wave.ReadBytes(0, got.data(), 8), 8);
    EXPECT_EQ(got, std::string("\x01\x00\x02\x00\x03\x00\x04\x00", 8));
    ASSERT_TRUE(wave.FinishWrite());
    EXPECT_TRUE(wave.Close());

    // A block read before a raw write is not served again from the reader's read-ahead.
    ASSERT_EQ(wave.OpenRead(path, WaveOpenMode::ReadWrite), WaveOk);
    ReadCursor cursor {0, 8};
    ASSERT_EQ(wave.ReadBlock(0, 0, cursor), 0);
    EXPECT_EQ(std::vector<int32_t>(wave.BlockBegin(), wave.BlockEnd()),
        (std::vector<int32_t> {256, 512, 768, 1024}));
    ASSERT_TRUE(wave.WriteBytes(2, "\x09\x00", 2));
    cursor.position = 0;
    ASSERT_EQ(wave.ReadBlock(0, 0, cursor), 0);
    EXPECT_EQ(std::vector<int32_t>(wave.BlockBegin(), wave.BlockEnd()),
        (std::vector<int32_t> {256, 2304, 768, 1024}));
}

} // namespace
} // namespace faceton::test
