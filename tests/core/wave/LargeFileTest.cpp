// Files past 2 GB (and up to the 4 GB a 32-bit data size allows) are made sparse: the header and a
// few kilobytes of staircase data near the end are real, the rest is a hole that costs neither
// disk nor time.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "StorageFixture.h"
#include "core/wave/PeakFile.h"
#include "core/wave/RangeOps.h"
#include "core/wave/UndoStore.h"
#include "support/WaveReadBack.h"

namespace faceton::test {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kDataBytes = 800u * 5033164; // 3.75 GB of whole peak entries
constexpr uint32_t kTailBytes = 64 * 1024;
constexpr uint32_t kTailStart = kDataBytes - kTailBytes;

class LargeFileTest : public StorageTest {
protected:
    void SetUp() override { MakeSparseWave(path, kDataBytes, tail); }

    // A wave of dataBytes whose data end with lastBytes and are a hole before them.
    static void MakeSparseWave(const std::string& file, uint32_t dataBytes, const Bytes& lastBytes)
    {
        const Bytes header = WaveHeader(kStereo16, dataBytes);
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, header.data(), header.size(), 0), static_cast<ssize_t>(header.size()));
        ASSERT_EQ(::pwrite(fd, lastBytes.data(), lastBytes.size(),
                      44 + static_cast<int64_t>(dataBytes - lastBytes.size())),
            static_cast<ssize_t>(lastBytes.size()));
        ASSERT_EQ(::ftruncate(fd, 44 + int64_t {dataBytes}), 0);
        ::close(fd);
    }

    void TearDown() override { std::filesystem::remove(path); }

    // The last bytes of the data and the data size in the header.
    Bytes TailOf(uint32_t bytes)
    {
        Bytes out(bytes);
        const int fd = ::open(path.c_str(), O_RDONLY);
        const int64_t size = ::lseek(fd, 0, SEEK_END);
        EXPECT_EQ(::pread(fd, out.data(), bytes, size - bytes), static_cast<ssize_t>(bytes));
        ::close(fd);
        return out;
    }

    uint32_t HeaderDataSize()
    {
        const Bytes header = Slice(ReadHead(), 40, 44);
        return header[0] | header[1] << 8 | header[2] << 16 | static_cast<uint32_t>(header[3]) << 24;
    }

    Bytes ReadHead()
    {
        Bytes out(44);
        const int fd = ::open(path.c_str(), O_RDONLY);
        EXPECT_EQ(::pread(fd, out.data(), out.size(), 0), 44);
        ::close(fd);
        return out;
    }

    const Bytes tail = Staircase(kStereo16, kTailBytes / 2, 1);
    const std::string path = dir.File("large.wav");
};

TEST_F(LargeFileTest, CutNearTheEndAndUndoIt)
{
    UndoStore store;
    const uint32_t start = kTailStart + 8000;
    ASSERT_EQ(store.Add(UndoCut, start, start + 20000, true, path, temp, prompter), 1);
    EXPECT_EQ(DataBytesOf(store.Records().front().savedCopy), Slice(tail, 8000, 28000));

    ASSERT_EQ(CutWaveRange(path, start, start + 20000, prompter), 1);
    EXPECT_EQ(std::filesystem::file_size(path), 44 + uint64_t {kDataBytes} - 20000);
    EXPECT_EQ(HeaderDataSize(), kDataBytes - 20000);
    EXPECT_EQ(TailOf(kTailBytes - 20000), Join({Slice(tail, 0, 8000), Slice(tail, 28000, kTailBytes)}));

    ASSERT_EQ(store.RestoreNewest(temp, prompter), 1);
    EXPECT_EQ(std::filesystem::file_size(path), 44 + uint64_t {kDataBytes});
    EXPECT_EQ(HeaderDataSize(), kDataBytes);
    EXPECT_EQ(TailOf(kTailBytes), tail);
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(LargeFileTest, CopyOutOfAndIntoTheFarEnd)
{
    const std::string clip = dir.File("clip.wav");
    ASSERT_EQ(CopyWaveRange(path, clip, kTailStart + 400, kTailStart + 800, 0, 0, prompter), 1);
    EXPECT_EQ(DataBytesOf(clip), Slice(tail, 400, 800));
    ASSERT_EQ(CopyWaveRange(clip, path, 0, 0, kDataBytes - 200, 0, prompter), 1);
    EXPECT_EQ(HeaderDataSize(), kDataBytes + 200);
    EXPECT_EQ(TailOf(400), Slice(tail, 400, 800));
}

TEST_F(LargeFileTest, GrowingPastFourGigabytesIsRefused)
{
    const std::string clip = dir.File("clip.wav");
    MakeSparseWave(clip, 0x20000000, {1, 2, 3, 4}); // 512 MB
    const Bytes head = ReadHead();
    EXPECT_EQ(InsertWave(path, kTailStart, clip, temp, prompter), 0);
    // Not "disk full": the limit is the file format's.
    EXPECT_EQ(prompter.Texts(),
        std::vector<std::string> {"FEHLER: Die Wavedatei würde größer als 4 GB, die größte Länge einer "
                                  "Wavedatei. Der Vorgang wird nicht ausgeführt."});
    EXPECT_EQ(ReadHead(), head);
    EXPECT_EQ(TailOf(kTailBytes), tail);
}

TEST_F(LargeFileTest, PeakEntriesNearTheEnd)
{
    // A peak file of the right length whose body is a hole: only the range rebuilt is read.
    const std::string peak = PeakFileName(path);
    const uint64_t entries = kDataBytes / 800;
    WriteBytes(peak, Bytes(kPeakSignature.begin(), kPeakSignature.end()));
    std::filesystem::resize_file(peak, kPeakBodyOffset + entries * 4);

    int32_t peakValue = 0;
    ASSERT_EQ(RebuildPeakFile(path, peak, {}, kTailStart + 1600, 0, &peakValue), 0);
    PeakFileReader reader;
    PeakMarkerTable markers;
    ASSERT_EQ(reader.Open(peak, markers, &prompter), PeakOpenResult::Ok);
    int16_t last[2] = {};
    ASSERT_EQ(reader.ReadEntries(entries - 1, 2, last, 1), 1);
    // The last group holds the staircase's last 400 values; its largest are its last frame.
    EXPECT_EQ(last[0], static_cast<int16_t>(kTailBytes / 2 - 1));
    EXPECT_EQ(last[1], static_cast<int16_t>(kTailBytes / 2));
    EXPECT_EQ(peakValue, static_cast<int32_t>(kTailBytes / 2) * 256);
}

} // namespace
} // namespace faceton::test
