// Sample conversion between file bytes and the 24-bit scale, in both directions, checked
// against hand-made bytes so that a reader and a writer that share a mistake cannot hide it.

#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "support/TestSignals.h"
#include "support/WaveBuilder.h"

namespace faceton::test {
namespace {

// Values that sit on every boundary of the depths: the limits, around zero and around the
// bit positions that 8- and 16-bit files drop.
std::vector<int32_t> EdgeAndSweepValues(int count)
{
    // These twenty values are never cut, so a count below twenty still returns all of them. 256 is
    // one step of a 16-bit file and 65536 one step of an 8-bit file; -257 and -65537 lie just
    // below a step and show which way the dropped bits round.
    std::vector<int32_t> values = {kSampleMin, kSampleMax, 0, -1, 1, 255, 256, -256, -257, 65535, 65536,
        -65536, -65537, 0x7FFF00, 0x123456, -0x123456, 0x7FFF, -0x800000, 0x7F0000, 0x800000 - 1};
    uint32_t x = 12345;
    while (static_cast<int>(values.size()) < count) {
        x = x * 1103515245u + 12345u; // repeatable sweep over the whole scale
        // The shift keeps the upper 24 bits, 0 to 0xFFFFFF, and the subtraction moves them to
        // -0x800000 to 0x7FFFFF, so the sweep never leaves the scale and nothing clips. The upper
        // bits are used because the low bits of such a generator repeat after short periods.
        values.push_back(static_cast<int32_t>(x >> 8) - 0x800000);
    }
    return values;
}

struct Layout {
    int bits;
    int channels;
};
// GoogleTest finds this overload through the namespace of the type and uses it to name the
// parameter in failure messages; without it the raw bytes of the struct would be printed.
void PrintTo(const Layout& l, std::ostream* os)
{
    *os << l.bits << " bits, " << l.channels << " ch";
}

class WaveRoundTrip : public ::testing::TestWithParam<Layout> { };

TEST_P(WaveRoundTrip, ValuesComeBackAtTheFileDepth)
{
    const auto [bits, channels] = GetParam();
    TempDir dir;
    const std::string path = dir.File("round.wav");
    // More than two read blocks and several write buffers, ending in a partial one.
    const int frames = 3 * kBlockValues + 7;
    // The count is in values, not frames, so a stereo file gets twice as many and still ends on a
    // whole frame.
    const auto values = EdgeAndSweepValues(frames * channels);

    ASSERT_EQ(WriteWaveValues(path, PcmFormat(channels, 22050, bits), values), WaveOk);
    std::vector<int32_t> read;
    ASSERT_EQ(ReadWaveValues(path, read), WaveOk);

    // The loop indexes both vectors by the same position, so a short read has to stop the test
    // here.
    ASSERT_EQ(read.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(read[i], Quantized(bits, values[i])) << "value " << i << " written as " << values[i];

    // A fresh object reads the header back, so these fields come from the file and not from state
    // left over from writing.
    CWaveFile wave;
    ASSERT_EQ(wave.OpenRead(path), WaveOk);
    EXPECT_EQ(wave.Format().bitsPerSample, bits);
    EXPECT_EQ(wave.Format().channels, channels);
    EXPECT_EQ(wave.Format().samplesPerSec, 22050u);
    // Bits are rounded up to whole bytes: 20 bits give 27 / 8 = 3 bytes, the same container as 24
    // bits.
    EXPECT_EQ(wave.BytesPerValue(), (bits + 7) / 8);
    EXPECT_EQ(wave.DataBytes(), values.size() * ((bits + 7) / 8));
}

INSTANTIATE_TEST_SUITE_P(EveryDepthAndChannelCount, WaveRoundTrip,
    ::testing::Values(Layout {8, 1}, Layout {8, 2}, Layout {16, 1}, Layout {16, 2}, Layout {20, 1},
        Layout {20, 2}, Layout {24, 1}, Layout {24, 2}, Layout {32, 1}, Layout {32, 2}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, for example
        // "20bit_2ch".
        return std::to_string(info.param.bits) + "bit_" + std::to_string(info.param.channels) + "ch";
    });

// Each case runs in both directions, so its values must be exact at the given depth: a value with
// bits that the file drops would write the right bytes but read back changed.
struct ByteCase {
    const char* name;
    int bits;
    std::vector<int32_t> values; // on the 24-bit scale
    std::string bytes; // the same values in the file
};
void PrintTo(const ByteCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<ByteCase> ExactCases()
{
    using std::string;
    // 8-bit files are unsigned with silence at 0x80: 0x120000 is 18 steps of 65536, and 18 + 128 =
    // 146 = 0x92. Wider depths are signed with the low byte first, so 0x123400 at 16 bits becomes
    // 34 12. The explicit string lengths are needed because a zero byte would otherwise end the
    // literal.
    return {
        {"8bit", 8, {0, kSampleMin, 127 * 65536, -65536, 0x120000}, string("\x80\x00\xFF\x7F\x92", 5)},
        {"16bit", 16, {kSampleMin, 32767 * 256, 256, -256, 0x123400},
            string("\x00\x80\xFF\x7F\x01\x00\xFF\xFF\x34\x12", 10)},
        {"20bit", 20, {kSampleMin, kSampleMax, -1, 0x123456},
            string("\x00\x00\x80\xFF\xFF\x7F\xFF\xFF\xFF\x56\x34\x12", 12)},
        {"24bit", 24, {kSampleMin, kSampleMax, -1, 0x123456},
            string("\x00\x00\x80\xFF\xFF\x7F\xFF\xFF\xFF\x56\x34\x12", 12)},
        // 32-bit containers hold the 24-bit scale in their upper three bytes.
        {"32bit", 32, {kSampleMin, kSampleMax, -1, 0x123456},
            string("\x00\x00\x00\x80\x00\xFF\xFF\x7F\x00\xFF\xFF\xFF\x00\x56\x34\x12", 16)},
        // Other depths are kept left-justified in their container and read at its size.
        {"12bit", 12, {kSampleMin, 32767 * 256, 256, -256}, string("\x00\x80\xFF\x7F\x01\x00\xFF\xFF", 8)},
    };
}

class WaveExactBytes : public ::testing::TestWithParam<ByteCase> { };

TEST_P(WaveExactBytes, FileBytesReadAsTheirValues)
{
    const auto& c = GetParam();
    TempDir dir;
    const std::string path = dir.File("in.wav");
    WriteFileBytes(path, PcmWave(1, 8000, static_cast<uint16_t>(c.bits), c.bytes));
    std::vector<int32_t> read;
    ASSERT_EQ(ReadWaveValues(path, read), WaveOk);
    EXPECT_EQ(read, c.values);
}

TEST_P(WaveExactBytes, ValuesWriteTheCanonicalFile)
{
    const auto& c = GetParam();
    TempDir dir;
    const std::string path = dir.File("out.wav");
    ASSERT_EQ(WriteWaveValues(path, PcmFormat(1, 8000, c.bits), c.values), WaveOk);
    // 44 bytes of header: RIFF, a 16-byte "fmt " chunk and the data chunk, nothing else.
    EXPECT_EQ(ReadFileBytes(path), PcmWave(1, 8000, static_cast<uint16_t>(c.bits), c.bytes));
}

INSTANTIATE_TEST_SUITE_P(EveryDepth, WaveExactBytes, ::testing::ValuesIn(ExactCases()),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WaveConversion, ThirtyTwoBitLowByteIsDroppedTowardMinusInfinity)
{
    TempDir dir;
    const std::string path = dir.File("32.wav");
    // Dropping the low byte must round down, not toward zero. 0xEDCBA988 is -0x12345678 and
    // becomes -0x123457, where a division by 256 would give -0x123456. In the same way 0x80000001
    // reaches kSampleMin, where a division would stop one above it.
    WriteFileBytes(
        path, PcmWave(1, 8000, 32, U32(0x12345678) + U32(0xEDCBA988) + U32(0x7FFFFFFF) + U32(0x80000001)));
    std::vector<int32_t> read;
    ASSERT_EQ(ReadWaveValues(path, read), WaveOk);
    EXPECT_EQ(read, (std::vector<int32_t> {0x123456, -0x123457, kSampleMax, kSampleMin}));
}

TEST(WaveConversion, Stereo16BitHeaderHasEveryFieldInPlace)
{
    TempDir dir;
    const std::string path = dir.File("st.wav");
    ASSERT_EQ(WriteWaveValues(path, PcmFormat(2, 44100, 16), {256, -256}), WaveOk);
    // The RIFF size counts everything after its own field: 4 for "WAVE", 24 for the format chunk,
    // 8 for the data header and 4 for the data make 40. One frame is 2 channels of 2 bytes, so the
    // byte rate is 44100 * 4 = 176400.
    const std::string expected = std::string("RIFF") + U32(40) + "WAVE" + "fmt " + U32(16) + U16(1) + U16(2)
        + U32(44100) + U32(176400) + U16(4) + U16(16) + "data" + U32(4) + std::string("\x01\x00\xFF\xFF", 4);
    EXPECT_EQ(ReadFileBytes(path), expected);
}

struct ClipCase {
    const char* name;
    int bits;
    int32_t value;
    std::string bytes;
    bool clips;
};
void PrintTo(const ClipCase& c, std::ostream* os)
{
    *os << c.name;
}

class WaveClipping : public ::testing::TestWithParam<ClipCase> { };

TEST_P(WaveClipping, OutOfScaleValuesWriteTheLimitAndSetTheFlag)
{
    const auto& c = GetParam();
    TempDir dir;
    const std::string path = dir.File("clip.wav");
    // Declared before the wave object, which is given its address, so the flags are destroyed
    // after it.
    RunFlags flags;
    CWaveFile wave;
    wave.AttachRunFlags(&flags);
    ASSERT_EQ(wave.OpenWrite(path, PcmFormat(1, 8000, c.bits), WaveWriteMode::New), WaveOk);
    ASSERT_TRUE(wave.StartBufferedWrite());
    // A clipped value still counts as one value written; only the flag tells that it was changed.
    EXPECT_EQ(wave.PutSample(c.value), 1);
    ASSERT_TRUE(wave.FinishWrite());
    EXPECT_TRUE(wave.Close());
    EXPECT_EQ(flags.clip, c.clips);
    // Compared only after closing, since samples pass through a buffer. The data start behind the
    // 44 header bytes, and the length limit leaves out whatever follows them, such as the pad byte
    // after an odd size.
    EXPECT_EQ(ReadFileBytes(path).substr(44, c.bytes.size()), c.bytes);
}

// Clipping is judged against the 24-bit scale, not the file's depth. kSampleMax at 16 bits loses
// its low byte and becomes 0x7FFF, which is ordinary rounding and leaves the flag clear, while
// kSampleMax + 1 sets it even at 24 bits.
INSTANTIATE_TEST_SUITE_P(Limits, WaveClipping,
    ::testing::Values(ClipCase {"PlusNineMillionAt16", 16, 9000000, std::string("\xFF\x7F", 2), true},
        ClipCase {"MinusNineMillionAt16", 16, -9000000, std::string("\x00\x80", 2), true},
        ClipCase {"OnePastMaxAt24", 24, kSampleMax + 1, std::string("\xFF\xFF\x7F", 3), true},
        ClipCase {"OneBelowMinAt24", 24, kSampleMin - 1, std::string("\x00\x00\x80", 3), true},
        ClipCase {"Int32MinAt8", 8, INT32_MIN, std::string("\x00", 1), true},
        ClipCase {"Int32MaxAt20", 20, INT32_MAX, std::string("\xFF\xFF\x7F", 3), true},
        ClipCase {"MaxAt16", 16, kSampleMax, std::string("\xFF\x7F", 2), false},
        ClipCase {"MinAt8", 8, kSampleMin, std::string("\x00", 1), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WaveConversion, ClipFlagStaysSetUntilTheOwnerClearsIt)
{
    TempDir dir;
    CWaveFile wave;
    ASSERT_EQ(wave.OpenWrite(dir.File("c.wav"), PcmFormat(2, 8000, 16), WaveWriteMode::New), WaveOk);
    ASSERT_TRUE(wave.StartBufferedWrite());
    // No flags are attached here, so the object's own set is checked, and it has to start out
    // clear.
    EXPECT_FALSE(wave.Flags().clip);
    wave.PutSample(9000000);
    // The values after the clipped one are within the scale; they must not reset the flag.
    wave.PutSample(0);
    wave.PutSample(100);
    EXPECT_TRUE(wave.Flags().clip);
    ASSERT_TRUE(wave.FinishWrite());
    EXPECT_TRUE(wave.Close());
}

TEST(WaveConversion, SixteenBitMinimumSurvivesTheTripThroughTheScale)
{
    TempDir dir;
    const std::string in = dir.File("in.wav");
    const std::string out = dir.File("out.wav");
    WriteFileBytes(in, PcmWave(1, 8000, 16, std::string("\x00\x80", 2)));
    std::vector<int32_t> values;
    ASSERT_EQ(ReadWaveValues(in, values), WaveOk);
    // -32768 * 256 is exactly kSampleMin, the lowest value of the scale, so writing it back must
    // neither clip nor shift it by one step.
    ASSERT_EQ(values, std::vector<int32_t> {-8388608});
    ASSERT_EQ(WriteWaveValues(out, PcmFormat(1, 8000, 16), values), WaveOk);
    EXPECT_EQ(ReadFileBytes(out), ReadFileBytes(in));
}

} // namespace
} // namespace faceton::test
