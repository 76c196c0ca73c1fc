// The block interface of a run: every block carries the previous block's tail as history and
// the following values as look-ahead, and the blocks together are exactly the range.

#include <gtest/gtest.h>

#include "core/platform/MessagePump.h"
#include "support/TempDir.h"
#include "support/TestSignals.h"
#include "support/WaveBuilder.h"

namespace faceton::test {
namespace {

// A 24-bit mono staircase: value i at value index i, so every value tells where it came from.
constexpr int kFileValues = 3 * kBlockValues + 1000;

class ReadBlockFile : public ::testing::Test {
protected:
    // The file is mono at 24 bits, so value i starts at data byte 3 * i; the factor 3 in the
    // cursor arithmetic of these tests comes from here.
    void SetUp() override { WriteFileBytes(path_, PcmWave(1, 44100, 24, StaircaseBytes(24, kFileValues))); }

    TempDir dir_;
    std::string path_ = dir_.File("stairs.wav");
};

struct Delivery {
    std::vector<int32_t> values; // all blocks, concatenated
    std::vector<size_t> blockSizes;
    // Counts the blocks that reported themselves as last; a run over a non-empty range should end
    // with exactly 1.
    int lastBlockFlags = 0;
    bool lastFlagOnFinalBlock = false;
};

// Reads a range and checks the history and look-ahead of every block on the way.
Delivery ReadRange(CWaveFile& wave, uint32_t startValue, uint32_t endValue, int lookBack, int lookAhead)
{
    Delivery got;
    ReadCursor cursor;
    // Cursor offsets are bytes of sample data, not values: starting at value 5000 means position
    // 15000.
    cursor.position = startValue * 3;
    cursor.end = endValue * 3;
    while (wave.ReadBlock(lookBack, lookAhead, cursor) == 0) {
        const int32_t* begin = wave.BlockBegin();
        const int32_t* end = wave.BlockEnd();
        const int first = static_cast<int>(startValue + got.values.size());
        for (int k = 1; k <= lookBack; ++k) {
            // History is compared with what this run has delivered, not with the file. A run from
            // value 5000 therefore expects 0 just before its first value, not 4999, and in a later
            // block begin[-1] is the last value of the block before.
            const int32_t expected = got.values.size() >= static_cast<size_t>(k) ? got.values.end()[-k] : 0;
            EXPECT_EQ(begin[-k], expected) << "history " << k << " before value " << first;
        }
        const int next = first + static_cast<int>(end - begin);
        for (int k = 0; k < lookAhead; ++k) {
            // Look-ahead is not cut off at the range end: after a range ending at 9001 the values
            // 9001, 9002 and so on are expected. Zeros begin only where the file's own values
            // stop.
            const int32_t expected = next + k < kFileValues ? next + k : 0;
            EXPECT_EQ(end[k], expected) << "look-ahead " << k << " after value " << next;
        }
        got.blockSizes.push_back(static_cast<size_t>(end - begin));
        got.values.insert(got.values.end(), begin, end);
        got.lastBlockFlags += wave.IsLastBlock();
        got.lastFlagOnFinalBlock = wave.IsLastBlock();
        if (got.blockSizes.size() > 100) {
            ADD_FAILURE() << "the range never ends";
            break;
        }
    }
    // The position stops where the range or the data end; with nothing to read it stays.
    EXPECT_EQ(cursor.position, std::max(startValue * 3, std::min<uint32_t>(cursor.end, kFileValues * 3)));
    return got;
}

// Covers from up to but not including to, and gives an empty vector when from is not below to,
// which the case starting past the file end relies on.
std::vector<int32_t> Stairs(int from, int to)
{
    std::vector<int32_t> v;
    for (int i = from; i < to; ++i)
        v.push_back(i);
    return v;
}

struct RangeCase {
    const char* name;
    int start;
    int end;
    int lookBack;
    int lookAhead;
    std::vector<size_t> blocks;
};
void PrintTo(const RangeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReadBlockRange : public ReadBlockFile, public ::testing::WithParamInterface<RangeCase> { };

TEST_P(ReadBlockRange, BlocksCoverTheRangeWithHistoryAndLookAhead)
{
    const auto& c = GetParam();
    CWaveFile wave;
    ASSERT_EQ(wave.OpenRead(path_), WaveOk);
    const Delivery got = ReadRange(wave, c.start, c.end, c.lookBack, c.lookAhead);
    EXPECT_EQ(got.values, Stairs(c.start, std::min(c.end, kFileValues)));
    EXPECT_EQ(got.blockSizes, c.blocks);
    if (!c.blocks.empty()) {
        EXPECT_EQ(got.lastBlockFlags, 1);
        EXPECT_TRUE(got.lastFlagOnFinalBlock);
    }
}

constexpr int B = kBlockValues;

// A range is cut into full blocks and one remainder. From B to kFileValues - 1 there are 2 * B +
// 999 values, hence {B, B, 999}, with one real look-ahead value left before the zeros. From 5000
// to 9001 there are 4001, which fit in one block of B - 95. A range of exactly 2 * B must not be
// followed by an empty block, and a history of 2 * B + 17 values reaches back over more than two
// earlier blocks.
INSTANTIATE_TEST_SUITE_P(Ranges, ReadBlockRange,
    ::testing::Values(RangeCase {"WholeFileNoContext", 0, kFileValues, 0, 0, {B, B, B, 1000}},
        RangeCase {"WholeFileSmallContext", 0, kFileValues, 3, 5, {B, B, B, 1000}},
        RangeCase {"WholeFileBlockOfContext", 0, kFileValues, B, B, {B, B, B, 1000}},
        RangeCase {"HistoryLongerThanABlock", 0, kFileValues, 2 * B + 17, 1, {B, B, B, 1000}},
        RangeCase {"ExactMultipleOfTheBlock", 100, 100 + 2 * B, 10, 10, {B, B}},
        RangeCase {"MidFileStartHasNoHistory", 5000, 9001, 64, 64, {B - 95}},
        RangeCase {"OneValue", 7, 8, 2, 2, {1}},
        RangeCase {"EndsOneBeforeTheFileEnd", B, kFileValues - 1, 1, 4, {B, B, 999}},
        RangeCase {"EndPastTheFileEnd", 2 * B, kFileValues + 5000, 8, 8, {B, 1000}},
        RangeCase {"Empty", 300, 300, 4, 4, {}},
        RangeCase {"StartPastTheFileEnd", kFileValues + 10, kFileValues + 20, 4, 4, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadBlockFile, ContextDoesNotChangeTheValuesDelivered)
{
    CWaveFile wave;
    ASSERT_EQ(wave.OpenRead(path_), WaveOk);
    const auto reference = ReadRange(wave, 1234, 11111, 0, 0).values;
    for (auto [back, ahead] : {std::pair {1, 0}, {0, 1}, {100, 3}, {4096, 4096}, {7, 999}}) {
        // ReadRange expects zeros as history of its first block, so each pass begins on a newly
        // opened file.
        ASSERT_EQ(wave.OpenRead(path_), WaveOk);
        EXPECT_EQ(ReadRange(wave, 1234, 11111, back, ahead).values, reference) << back << "/" << ahead;
    }
}

TEST_F(ReadBlockFile, StereoBlocksCountValuesNotFrames)
{
    const std::string stereo = dir_.File("st.wav");
    // The staircase length counts values over both channels: 2 * B + 10 values are B + 5 stereo
    // frames.
    WriteFileBytes(stereo, PcmWave(2, 44100, 16, StaircaseBytes(16, 2 * B + 10)));
    CWaveFile wave;
    ASSERT_EQ(wave.OpenRead(stereo), WaveOk);
    ReadCursor cursor;
    cursor.end = wave.DataBytes();
    std::vector<int32_t> values;
    std::vector<size_t> sizes;
    while (wave.ReadBlock(2, 2, cursor) == 0) {
        sizes.push_back(static_cast<size_t>(wave.BlockEnd() - wave.BlockBegin()));
        values.insert(values.end(), wave.BlockBegin(), wave.BlockEnd());
    }
    EXPECT_EQ(sizes, (std::vector<size_t> {B, B, 10}));
    ASSERT_EQ(values.size(), 2u * B + 10);
    for (int i = 0; i < 2 * B + 10; ++i)
        ASSERT_EQ(values[i], StaircaseValue(16, i)) << i;
}

// Counts the events it is asked to dispatch and presses Stop at the given one.
class StopAfterPump : public HeadlessPump {
public:
    // Keeps a reference to the flags, so they must outlive the pump; the test declares them first.
    // stopAt counts calls from 1.
    StopAfterPump(RunFlags& flags, int stopAt)
        : flags_(flags)
        , stopAt_(stopAt)
    {
    }
    void DispatchPending() override
    {
        if (++calls == stopAt_)
            flags_.cancel = true;
    }
    int calls = 0;

private:
    RunFlags& flags_;
    int stopAt_;
};

TEST_F(ReadBlockFile, LoopStartsOverAtTheLoopStartUntilCancelled)
{
    RunFlags flags;
    StopAfterPump pump(flags, 8);
    CWaveFile wave;
    wave.AttachRunFlags(&flags);
    ASSERT_EQ(wave.OpenRead(path_), WaveOk);
    ReadCursor cursor;
    cursor.position = 1000 * 3;
    cursor.loopStart = 2000 * 3;
    cursor.end = 7000 * 3;
    cursor.loop = true;
    cursor.pump = &pump;

    std::vector<int32_t> values;
    int blocks = 0;
    int result = 0;
    while (result == 0 && blocks < 50) {
        result = wave.ReadBlock(4, 0, cursor);
        // Counted before the result is tested, so the call that ends the run is included: seven
        // blocks delivered and an eighth call refused make 8.
        ++blocks;
        if (result != 0)
            break;
        // The history runs on across the jump back to the loop start.
        for (int k = 1; k <= 4 && values.size() >= 4; ++k)
            EXPECT_EQ(wave.BlockBegin()[-k], values.end()[-k]);
        values.insert(values.end(), wave.BlockBegin(), wave.BlockEnd());
    }
    // Every call lets events run once; the call during which Stop was pressed ends the run.
    EXPECT_EQ(pump.calls, 8);
    EXPECT_EQ(blocks, 8);
    // First pass from the start position, then the loop part again and again.
    std::vector<int32_t> expected = Stairs(1000, 7000);
    // Whole loop passes of 5000 values are added until the expectation is long enough, then it is
    // cut to the delivered length, because Stop can fall in the middle of a pass.
    while (expected.size() < values.size()) {
        const auto loop = Stairs(2000, 7000);
        expected.insert(expected.end(), loop.begin(), loop.end());
    }
    expected.resize(values.size());
    EXPECT_EQ(values, expected);
    // The first pass gives 6000 values and each loop 5000, so more than 12000 shows that the
    // cursor jumped back at least twice.
    EXPECT_GT(values.size(), 12000u);
}

TEST_F(ReadBlockFile, WithoutLoopTheRangeEndsOnce)
{
    CWaveFile wave;
    ASSERT_EQ(wave.OpenRead(path_), WaveOk);
    ReadCursor cursor;
    cursor.end = 100 * 3;
    ASSERT_EQ(wave.ReadBlock(0, 0, cursor), 0);
    // Repeated calls after the end must keep reporting it, not start over or hand out the old
    // block.
    EXPECT_NE(wave.ReadBlock(0, 0, cursor), 0);
    EXPECT_NE(wave.ReadBlock(0, 0, cursor), 0);
}

TEST_F(ReadBlockFile, CancelEndsTheRunAndTheWriterWritesNothingMore)
{
    RunFlags flags;
    CWaveFile source;
    CWaveFile destination;
    source.AttachRunFlags(&flags);
    destination.AttachRunFlags(&flags);
    ASSERT_EQ(source.OpenRead(path_), WaveOk);
    const std::string out = dir_.File("out.wav");
    ASSERT_EQ(destination.OpenWrite(out, source.Format(), WaveWriteMode::New), WaveOk);
    ReadCursor cursor;
    cursor.end = kFileValues * 3;

    ASSERT_EQ(source.ReadBlock(0, 0, cursor), 0);
    for (const int32_t* p = source.BlockBegin(); p != source.BlockEnd(); ++p)
        ASSERT_EQ(destination.PutSample(*p), 1);
    flags.cancel = true;
    EXPECT_NE(source.ReadBlock(0, 0, cursor), 0);
    // Values still on their way after Stop are dropped without an error.
    EXPECT_EQ(destination.PutSample(12345), 1);
    ASSERT_TRUE(destination.FinishWrite());
    EXPECT_TRUE(destination.Close());

    std::vector<int32_t> written;
    ASSERT_EQ(ReadWaveValues(out, written), WaveOk);
    // Only the block copied before Stop is in the file: the 12345 was accepted with result 1 but
    // not stored, and FinishWrite still completes a readable file.
    EXPECT_EQ(written, Stairs(0, B));
}

// In-place editing reads and writes through one object: a block read after a write sees it.
TEST_F(ReadBlockFile, BlocksReadAfterAWriteShowTheNewValues)
{
    CWaveFile wave;
    ASSERT_EQ(wave.OpenRead(path_, WaveOpenMode::ReadWrite), WaveOk);
    ReadCursor cursor;
    cursor.end = kFileValues * 3;
    ASSERT_EQ(wave.ReadBlock(0, 0, cursor), 0);

    // The first block took values 0 to B - 1, so the write goes to the bytes that the next
    // ReadBlock will deliver.
    ASSERT_EQ(wave.Seek(B * 3, SeekOrigin::Start), B * 3);
    // The block buffer serves writing as well: the ten values are placed at its beginning and
    // WriteSamples takes them from there. Its count is in bytes, 10 * 3 = 30.
    std::fill(wave.BlockBegin(), wave.BlockBegin() + 10, -77);
    ASSERT_EQ(wave.WriteSamples(30), 30);

    ASSERT_EQ(wave.ReadBlock(0, 0, cursor), 0);
    // Reading goes by the cursor: the block starts at value B even though the seek and the write
    // came in between. The eleventh value is B + 10, untouched by the write.
    EXPECT_EQ(std::vector<int32_t>(wave.BlockBegin(), wave.BlockBegin() + 11),
        (std::vector<int32_t> {-77, -77, -77, -77, -77, -77, -77, -77, -77, -77, B + 10}));
}

// A run's copy loop: what ReadBlock delivers goes through PutSample unchanged.
TEST_F(ReadBlockFile, CopyThroughTheBlockInterfaceIsByteExact)
{
    CWaveFile source;
    CWaveFile destination;
    ASSERT_EQ(source.OpenRead(path_), WaveOk);
    const std::string out = dir_.File("copy.wav");
    ASSERT_EQ(destination.OpenWrite(out, source.Format(), WaveWriteMode::New), WaveOk);
    ReadCursor cursor;
    cursor.end = source.DataBytes();
    while (source.ReadBlock(16, 16, cursor) == 0)
        for (const int32_t* p = source.BlockBegin(); p != source.BlockEnd(); ++p)
            ASSERT_EQ(destination.PutSample(*p), 1);
    ASSERT_TRUE(destination.FinishWrite());
    EXPECT_TRUE(destination.Close());
    EXPECT_EQ(ReadFileBytes(out), ReadFileBytes(path_));
}

// The playback engine receives full buffers; the run hands over the rest itself.
class RecordingSink : public PlaySink {
public:
    int QueuePlayBlock(CWaveFile& wave, bool final) override
    {
        // A copy is taken because the wave goes on filling its buffer with the next values; a
        // refused block is recorded too.
        blocks.emplace_back(wave.BlockBegin(), wave.BlockEnd());
        return accept ? 1 : 0;
    }
    std::vector<std::vector<int32_t>> blocks;
    bool accept = true;
};

TEST(WavePlayMode, FullBuffersGoToTheSink)
{
    RecordingSink sink;
    CWaveFile wave;
    wave.SetFormat(PcmFormat(2, 44100, 16));
    wave.SetOutput(WaveOutput::Play);
    wave.SetPlaySink(&sink);
    // Value 3 is above kSampleMax and must be limited to it and raise the clip flag; PutSample
    // still returns 1 for it.
    for (int i = 0; i < 2 * B + 5; ++i)
        ASSERT_EQ(wave.PutSample(i == 3 ? 9000000 : i), 1);
    ASSERT_EQ(sink.blocks.size(), 2u);
    auto first = Stairs(0, B);
    first[3] = kSampleMax;
    EXPECT_EQ(sink.blocks[0], first);
    EXPECT_EQ(sink.blocks[1], Stairs(B, 2 * B));
    // The last five values do not fill a buffer, so they stay in the wave between BlockBegin and
    // BlockEnd.
    EXPECT_EQ(std::vector<int32_t>(wave.BlockBegin(), wave.BlockEnd()), Stairs(2 * B, 2 * B + 5));
    EXPECT_TRUE(wave.Flags().clip);

    sink.accept = false;
    int result = 1;
    // Five values are already waiting, so B more are enough to fill the buffer and bring on a call
    // of the refusing sink; the loop stops at the first result other than 1.
    for (int i = 0; i < B && result == 1; ++i)
        result = wave.PutSample(i);
    EXPECT_EQ(result, 0);
}

} // namespace
} // namespace faceton::test
