#include <gtest/gtest.h>

#include <cmath>

#include "core/filters/effects/CFileConversionFilter.h"
#include "core/platform/PrivateProfile.h"
#include "support/FilterDriver.h"

namespace faceton::test {
namespace {

enum Kind {
    MonoToMono = 0,
    MonoToStereo = 1,
    SumToMono = 2,
    Stereo = 3,
    LeftOnly = 4,
    RightOnly = 5,
    DifferenceToMono = 6,
    SumAndDifference = 8,
    Reverse = 9
};

FilterParams Conversion(int32_t kind, int32_t left = 0, int32_t right = 0, int32_t offset = 0,
    int32_t invertL = 0, int32_t invertR = 0)
{
    return FilterParams {left, right, offset, kind, invertL, invertR};
}

// Converts as the run does: the kind is the run's channel mode and fixes the output channels.
std::vector<int32_t> Convert(const FilterParams& p, int sourceChannels, uint32_t rate,
    const std::vector<int32_t>& in, const TempDir& dir, bool bypass = false)
{
    CFileConversionFilter conversion;
    conversion.SetParams(p);
    conversion.SetChannelMode(p[3]);
    conversion.SetBypass(bypass);
    DriveOptions options;
    options.outputChannels = CFileConversionFilter::OutputChannels(p[3]);
    return FilterValues(conversion, PcmFormat(sourceChannels, rate, 24), in, dir, options);
}

const int32_t kL = 300000, kR = 100000;

TEST(FileConversionKinds, EachKindWritesItsChannels)
{
    // One stereo frame (kL, kR) or one mono value kL, with the flags and gains of each row.
    struct Case {
        FilterParams p;
        std::vector<int32_t> out;
        std::vector<int32_t> bypassed;
    };
    const Case cases[] = {
        {Conversion(SumToMono), {kL + kR}, {kL + kR}},
        {Conversion(LeftOnly), {kL}, {kL}},
        {Conversion(RightOnly), {kR}, {kR}},
        {Conversion(DifferenceToMono), {kL - kR}, {kL + kR}},
        {Conversion(Stereo), {kL, kR}, {kL, kR}},
        {Conversion(Reverse), {kR, kL}, {kL, kR}},
        {Conversion(SumAndDifference), {kL + kR, kL - kR}, {kL, kR}},
        {Conversion(MonoToMono), {kL}, {kL}},
        {Conversion(MonoToStereo), {kL, kL}, {kL, kL}},
        // For mono outputs and the sum/difference pair "R" inverts the left source, "L" the right.
        {Conversion(SumToMono, 0, 0, 0, 0, 1), {-kL + kR}, {kL + kR}},
        {Conversion(SumToMono, 0, 0, 0, 1, 0), {kL - kR}, {kL + kR}},
        {Conversion(LeftOnly, 0, 0, 0, 0, 1), {-kL}, {kL}},
        {Conversion(RightOnly, 0, 0, 0, 1, 0), {-kR}, {kR}},
        {Conversion(DifferenceToMono, 0, 0, 0, 1, 1), {-kL + kR}, {kL + kR}},
        {Conversion(SumAndDifference, 0, 0, 0, 0, 1), {-kL + kR, -kL - kR}, {kL, kR}},
        {Conversion(MonoToMono, 0, 0, 0, 0, 1), {-kL}, {kL}},
        // For the stereo outputs each flag inverts its own output channel.
        {Conversion(Stereo, 0, 0, 0, 1, 0), {-kL, kR}, {kL, kR}},
        {Conversion(Reverse, 0, 0, 0, 1, 0), {-kR, kL}, {kL, kR}},
        {Conversion(MonoToStereo, 0, 0, 0, 0, 1), {kL, -kL}, {kL, kL}},
        // Gains in tenths of a dB: +6.0 dB left doubles it (10^0.3), -6.0 dB right about halves it.
        {Conversion(Stereo, 60, -60),
            {static_cast<int32_t>(kL * std::pow(10.0, 0.3)), static_cast<int32_t>(kR * std::pow(10.0, -0.3))},
            {kL, kR}},
    };
    for (const Case& c : cases) {
        const int32_t kind = c.p[3];
        const int channels = CFileConversionFilter::InputChannels(kind);
        std::vector<int32_t> in;
        for (int i = 0; i < 50; ++i) {
            in.push_back(kL);
            if (channels == 2)
                in.push_back(kR);
        }
        for (bool bypass : {false, true}) {
            TempDir dir;
            const auto out = Convert(c.p, channels, 44100, in, dir, bypass);
            const auto& frame = bypass ? c.bypassed : c.out;
            ASSERT_EQ(out.size(), 50 * frame.size()) << "kind " << kind << (bypass ? " bypassed" : "");
            for (size_t at = 0; at < out.size(); at += frame.size()) {
                ASSERT_TRUE(
                    std::equal(frame.begin(), frame.end(), out.begin() + static_cast<std::ptrdiff_t>(at)))
                    << "kind " << kind << " flags " << c.p[4] << c.p[5] << (bypass ? " bypassed" : "")
                    << " at " << at;
            }
        }
    }
}

TEST(FileConversionKinds, MonoSumAtMinusSixDecibelsIsTheAverage)
{
    TempDir dir;
    const auto in = Noise(3000, 2, 4000000);
    const auto out = Convert(Conversion(SumToMono, -60, -60), 2, 44100, in, dir);
    ASSERT_EQ(out.size(), in.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_NEAR(out[i], (in[2 * i] + in[2 * i + 1]) / 2.0, 0.003 * 8388608) << i;
}

TEST(FileConversionOffsets, OffsetDelaysOneChannelAcrossBlocks)
{
    // Positive offsets delay the right input, negative the left; the delay counts frames and
    // reaches into the previous block's history. 20 ms need more than the usual 2016 values of
    // history at 96 kHz stereo: the history grows with it.
    struct Case {
        int32_t kind;
        uint32_t rate;
        int32_t offset;
        int delayedOutput; // output channel that carries the delayed input
        int delayFrames;
    };
    const Case cases[] = {
        {Reverse, 44100, 100, 0, 44},
        {Stereo, 44100, 100, 1, 44},
        {Stereo, 44100, -100, 0, 44},
        {Stereo, 48000, 2000, 1, 960},
        {Stereo, 48000, -2000, 0, 960},
        {Stereo, 48000, 9999, 1, 960},
        {Stereo, 48000, -9999, 0, 960},
        {Stereo, 96000, 2000, 1, 1920},
        {MonoToStereo, 48000, 2000, 1, 960},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const int channels = CFileConversionFilter::InputChannels(c.kind);
        const int frames = 6000;
        // Left counts up from 1000, right down from -1000; mono counts up.
        std::vector<int32_t> in;
        for (int i = 0; i < frames; ++i) {
            in.push_back(1000 + i);
            if (channels == 2)
                in.push_back(-1000 - i);
        }
        const auto out = Convert(Conversion(c.kind, 0, 0, c.offset), channels, c.rate, in, dir);
        ASSERT_EQ(out.size(), static_cast<size_t>(frames) * 2);
        const auto source = [&](int channel, int frame) {
            return frame < 0 ? 0 : in[static_cast<size_t>(frame) * channels + (channels == 2 ? channel : 0)];
        };
        for (int f = 0; f < frames; ++f) {
            for (int o = 0; o < 2; ++o) {
                // Which input feeds output o: swapped for the reverse kind.
                const int input = c.kind == Reverse ? 1 - o : o;
                const int delay = o == c.delayedOutput ? c.delayFrames : 0;
                ASSERT_EQ(out[2 * f + o], source(input, f - delay))
                    << "kind " << c.kind << " rate " << c.rate << " offset " << c.offset << " frame " << f;
            }
        }
    }
}

TEST(FileConversionOffsets, LookBackCoversTwentyMilliseconds)
{
    struct Case {
        int channels;
        uint32_t rate;
        int32_t lookBack;
    };
    for (const Case& c : {Case {2, 44100, 2016}, Case {2, 48000, 2016}, Case {2, 50400, 2016},
             Case {2, 96000, 3840}, Case {1, 96000, 2016}, Case {2, 4000000, 32768}}) {
        CWaveFile source, destination;
        source.SetFormat(PcmFormat(c.channels, c.rate, 16));
        CFileConversionFilter conversion;
        conversion.Prepare(source, destination);
        EXPECT_EQ(conversion.GetLookBack(), c.lookBack) << c.channels << " x " << c.rate;
    }
}

TEST(FileConversionRun, RefusesKindsThatDoNotFitTheSource)
{
    // Kind 7 exists as a channel mode but converts nothing; a mono kind needs a mono source and
    // a stereo kind a stereo one. None of them may write a destination of the wrong shape.
    struct Case {
        int32_t kind;
        int sourceChannels;
    };
    for (const Case& c :
        {Case {7, 2}, Case {Stereo, 1}, Case {MonoToStereo, 2}, Case {-1, 2}, Case {12, 2}}) {
        TempDir dir;
        ASSERT_EQ(WriteWaveValues(dir.File("in.wav"), PcmFormat(c.sourceChannels, 44100, 16),
                      Noise(100, c.sourceChannels, 1000)),
            WaveOk);
        CFileConversionFilter conversion;
        conversion.SetChannelMode(c.kind);
        EXPECT_NE(DriveFilter(conversion, dir.File("in.wav"), dir.File("out.wav")).error, "") << c.kind;
        EXPECT_TRUE(ReadWaveValues(dir.File("out.wav")).empty()) << c.kind;
    }
    EXPECT_FALSE(CFileConversionFilter::IsKind(7));
    EXPECT_TRUE(CFileConversionFilter::IsKind(9));
}

TEST(FileConversionRun, TheRunsChannelModeDecidesOverP4)
{
    TempDir dir;
    const std::vector<int32_t> in = {kL, kR, kL, kR};
    CFileConversionFilter conversion;
    conversion.SetParams(Conversion(Stereo));
    conversion.SetChannelMode(Reverse);
    EXPECT_EQ(
        FilterValues(conversion, PcmFormat(2, 44100, 24), in, dir), (std::vector<int32_t> {kR, kL, kR, kL}));

    CFileConversionFilter untold;
    untold.SetParams(Conversion(Reverse));
    EXPECT_EQ(
        FilterValues(untold, PcmFormat(2, 44100, 24), in, dir), (std::vector<int32_t> {kR, kL, kR, kL}));
}

TEST(FileConversionParams, PresetsKeepTheDialogsOrder)
{
    // The dialog stores left, right, kind, offset, "L", "R"; the filter's P3 is the offset and
    // P4 the kind.
    TempDir dir;
    CPrivateProfile presets(dir.Path() / "KavixmoPresets.INI");
    ASSERT_TRUE(presets.WriteString("FileConversionsSet", "Swap", "-60,-30,9,150,1,0,0,0,0,0, 0"));
    FilterEnvironment env;
    env.presets = &presets;
    CFileConversionFilter conversion(env);
    ASSERT_EQ(conversion.LoadPreset("Swap"), 0);
    EXPECT_EQ(conversion.GetParams(), Conversion(Reverse, -60, -30, 150, 1, 0));
    ASSERT_EQ(conversion.SavePreset("Copy"), 1);
    EXPECT_EQ(presets.ReadString("FileConversionsSet", "Copy").value_or(""), "-60,-30,9,150,1,0,0,0,0,0,0");
}

} // namespace
} // namespace faceton::test
