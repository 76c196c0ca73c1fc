/*
 * Checks that a selected byte range of a wave is rebuilt from the audio around it and that nothing
 * outside the range changes. The tests write sine waves, some with a stretch overwritten by a
 * constant, run the interpolation on the file and compare the data read back with the clean sine
 * or the earlier bytes. Ranges are given in data bytes with an exclusive end, while the loops
 * count 16-bit values, so each byte position is twice the value index.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "StorageFixture.h"
#include "core/wave/RangeOps.h"
#include "support/WaveReadBack.h"

namespace faceton::test {
namespace {

using Bytes = std::vector<uint8_t>;

// The count covers the values of all channels together. The integer division i / channels gives
// both values of a stereo frame the same height, with a period of 32 frames.
std::vector<int32_t> Sine(int values, int channels, double phase = 0)
{
    std::vector<int32_t> v;
    for (int i = 0; i < values; ++i)
        v.push_back(
            static_cast<int32_t>(std::lround(8000 * std::sin(2 * M_PI * (i / channels) / 32.0 + phase))));
    return v;
}

class InterpolateTest : public StorageTest {
protected:
    static int16_t ValueAt(const Bytes& data, size_t index)
    {
        // Joins the low and high byte; the cast restores the sign, so E0 B1 becomes 0xB1E0 and
        // reads as -20000.
        return static_cast<int16_t>(data[2 * index] | data[2 * index + 1] << 8);
    }
};

TEST_F(InterpolateTest, RebuildsExactlyTheSelectedValuesNearTheFileStart)
{
    const std::vector<int32_t> clean = Sine(6000, 1);
    std::vector<int32_t> damaged = clean;
    for (int i = 1000; i < 1040; ++i)
        damaged[i] = 30000;
    const std::string path = MakeWave("click.wav", kMono16, ValueBytes(kMono16, damaged));
    const Bytes before = DataBytesOf(path);

    ASSERT_EQ(InterpolateWaveRange(path, 2000, 2080, InterpolateChannels::Both, prompter), 1);
    const Bytes after = DataBytesOf(path);
    EXPECT_EQ(Slice(after, 0, 2000), Slice(before, 0, 2000));
    EXPECT_EQ(Slice(after, 2080, after.size()), Slice(before, 2080, before.size()));
    // The sine stays within 8000, so a value left at 30000 would miss the tolerance of 40 by far.
    for (int i = 1000; i < 1040; ++i)
        EXPECT_NEAR(ValueAt(after, i), clean[i], 40) << i;
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(InterpolateTest, ChannelChoiceLeavesTheOtherChannel)
{
    std::vector<int32_t> damaged = Sine(8000, 2);
    for (int i = 4000; i < 4060; ++i)
        damaged[i] = -20000;
    const struct {
        InterpolateChannels choice;
        bool left, right;
    } cases[] = {{InterpolateChannels::Left, true, false}, {InterpolateChannels::Right, false, true},
        {InterpolateChannels::Both, true, true}};
    for (const auto& c : cases) {
        // Written anew for each choice, or a channel repaired in one round would no longer be
        // damaged in the next.
        const std::string path = MakeWave("stereo.wav", kStereo16, ValueBytes(kStereo16, damaged));
        ASSERT_EQ(InterpolateWaveRange(path, 8000, 8120, c.choice, prompter), 1);
        const Bytes after = DataBytesOf(path);
        for (int i = 4000; i < 4060; ++i) {
            // Stereo values alternate, left at even indices and right at odd ones.
            const bool repaired = i % 2 == 0 ? c.left : c.right;
            if (repaired)
                EXPECT_NEAR(ValueAt(after, i), Sine(8000, 2)[i], 40) << i;
            else
                EXPECT_EQ(ValueAt(after, i), -20000) << i;
        }
    }
}

TEST_F(InterpolateTest, TakesAWholeStereoSelectionOf2048Bytes)
{
    const std::string path = MakeWave("long.wav", kStereo16, ValueBytes(kStereo16, Sine(20000, 2)));
    const Bytes before = DataBytesOf(path);
    // 2048 bytes are 512 stereo frames, thus 512 values to rebuild in each channel.
    ASSERT_EQ(InterpolateWaveRange(path, 20000, 22048, InterpolateChannels::Both, prompter), 1);
    const Bytes after = DataBytesOf(path);
    EXPECT_EQ(Slice(after, 0, 20000), Slice(before, 0, 20000));
    EXPECT_EQ(Slice(after, 22048, after.size()), Slice(before, 22048, before.size()));
}

TEST_F(InterpolateTest, RefusalsLeaveTheFile)
{
    const std::string path = MakeWave("r.wav", kMono16, ValueBytes(kMono16, Sine(6000, 1)));
    const Bytes before = ReadBytes(path);
    // Longer than the prediction takes, and a range with nothing before it.
    EXPECT_EQ(InterpolateWaveRange(path, 2000, 2000 + 2 * 1100, InterpolateChannels::Both, prompter), 0);
    EXPECT_EQ(InterpolateWaveRange(path, 0, 20, InterpolateChannels::Both, prompter), 0);
    const std::string refused = "FEHLER: Der gewählte Abschnitt kann nicht interpoliert werden. Wählen Sie "
                                "einen kürzeren Abschnitt, vor und hinter dem Audiodaten liegen.";
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>({refused, refused}));
    prompter.messages.clear();
    // The data are 6000 * 2 = 12000 bytes, so this range ends one value past them and gets a
    // different message.
    EXPECT_EQ(InterpolateWaveRange(path, 2000, 12002, InterpolateChannels::Both, prompter), 0);
    EXPECT_EQ(prompter.Texts(), std::vector<std::string> {"Array size does not match file size"});
    EXPECT_EQ(ReadBytes(path), before);
}

} // namespace
} // namespace faceton::test
