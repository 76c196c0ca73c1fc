/*
 * Checks the graphic equalizer from its slider positions to its output samples. Eleven positions,
 * ten bands and then the master, are turned into gains, stored in presets and run over noise,
 * tones and hand-picked values. Tests of the sound mostly start from the flat setting, move a few
 * sliders and compare the result with a flat run, a mono run, a fresh filter or a computed level.
 * Because a filter object can carry band state from one run to the next, comparisons normally use
 * a new object per run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/filters/eq/CGraphicEqFilter.h"
#include "core/platform/PrivateProfile.h"
#include "support/FilterDriver.h"

namespace faceton::test {
namespace {

// Position 50 is the neutral one: band gain 0 and master gain 1. A value-initialized FilterParams
// {} is the opposite, since position 0 is the top of every slider.
FilterParams Flat()
{
    FilterParams p {};
    p.fill(50);
    return p;
}

// Builds a new filter for each call, so two results differ only through their arguments and never
// through what an earlier run left behind.
std::vector<int32_t> Equalize(const FilterParams& positions, const WaveFormat& format,
    const std::vector<int32_t>& in, const TempDir& dir)
{
    CGraphicEqFilter eq;
    eq.SetParams(positions);
    return FilterValues(eq, format, in, dir);
}

TEST(GraphicEqConversions, PositionsGiveTheGainsOfTheSliderScale)
{
    struct Case {
        int32_t position;
        double band, master;
    };
    // The scale runs downward and the band rows fit two straight lines: (50 - p) / 25 above the
    // middle and (50 - p) / 62.5 below it, so 75 gives -25 / 62.5 = -0.4. The master rows fit
    // 10^((50 - p) / 100), half a decade each way. A band gain is added to the direct signal,
    // hence 0 for no change, while the master multiplies.
    const Case cases[] = {
        {0, 2.0, std::sqrt(10.0)},
        {25, 1.0, std::pow(10.0, 0.25)},
        {50, 0.0, 1.0},
        {75, -0.4, std::pow(10.0, -0.25)},
        {100, -0.8, 1 / std::sqrt(10.0)},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(CGraphicEqFilter::BandGainFromPosition(c.position), c.band, 1e-12) << c.position;
        EXPECT_NEAR(CGraphicEqFilter::MasterGainFromPosition(c.position), c.master, 1e-12) << c.position;
    }
}

// Band position 22 gives 28 / 25 = 1.12, and the way back, 50 - 25 x 1.12, can land a hair below
// 22, so the result has to be rounded. For the master, one decade means 50 - 100 x 1 = -50, which
// lies outside the slider's 0 to 100.
TEST(GraphicEqConversions, EveryPositionSurvivesTheWayThroughItsGain)
{
    // Truncating here would turn band 22 and master 3, 14, 30, 31 into their lower neighbours.
    for (int32_t p = 0; p <= 100; ++p) {
        EXPECT_EQ(CGraphicEqFilter::PositionFromBandGain(CGraphicEqFilter::BandGainFromPosition(p)), p);
        EXPECT_EQ(CGraphicEqFilter::PositionFromMasterGain(CGraphicEqFilter::MasterGainFromPosition(p)), p);
    }
    // A master gain without a finite logarithm counts as one decade.
    for (const double gain : {0.0, -1.0, HUGE_VAL, std::nan("")})
        EXPECT_EQ(CGraphicEqFilter::PositionFromMasterGain(gain), -50) << gain;
}

TEST(GraphicEqParams, IntegerAndRealParametersShareOneOrder)
{
    CGraphicEqFilter eq;
    FilterParams positions = Flat();
    positions[0] = 0; // 31 Hz to the top
    positions[9] = 100; // 16 kHz to the bottom
    positions[10] = 0; // master to the top
    eq.SetParams(positions);
    RealParams gains {};
    eq.GetRealParams(gains);
    EXPECT_DOUBLE_EQ(gains[0], 2.0);
    EXPECT_DOUBLE_EQ(gains[9], -0.8);
    EXPECT_DOUBLE_EQ(gains[5], 0.0);
    EXPECT_NEAR(gains[10], std::sqrt(10.0), 1e-12);

    // Set as a gain, not a position: reading the integers back must give 50 - 25 x 1.0 = 25 in
    // this slot and leave the others alone.
    gains[4] = 1.0; // 500 Hz, position 25
    eq.SetRealParams(gains);
    RealParams back {};
    eq.GetRealParams(back);
    // Compared exactly: gains that are set must come back without being rounded to the nearest
    // slider position.
    EXPECT_EQ(back, gains);
    FilterParams expected = positions;
    expected[4] = 25;
    EXPECT_EQ(eq.GetParams(), expected);
}

TEST(GraphicEqParams, PresetHoldsPositionsAndLoadsAsGains)
{
    TempDir dir;
    CPrivateProfile presets(dir.Path() / "KavixmoPresets.INI");
    FilterEnvironment env;
    env.presets = &presets;

    CGraphicEqFilter saver(env);
    FilterParams positions = Flat();
    // Band 22 and master 3 are among the positions that truncation would shift by one on the way
    // through the gains.
    positions[1] = 22;
    positions[10] = 3;
    saver.SetParams(positions);
    // Success is 1 when saving but 0 when loading; a preset that does not exist makes LoadPreset
    // return 1.
    ASSERT_EQ(saver.SavePreset("Warm"), 1);
    EXPECT_EQ(presets.ReadString("EqSet", "Warm").value_or(""), "50,22,50,50,50,50,50,50,50,50,3");

    // A second object, so the gains compared below can only have come from the stored preset.
    CGraphicEqFilter loader(env);
    ASSERT_EQ(loader.LoadPreset("Warm"), 0);
    RealParams saved {}, loaded {};
    saver.GetRealParams(saved);
    loader.GetRealParams(loaded);
    EXPECT_EQ(loaded, saved);
    EXPECT_EQ(loader.LoadPreset("Missing"), 1);
}

// The filter adds 0.01 before truncating: 255 becomes 255.01 and stays 255, while -256 becomes
// -255.99 and ends as -255. Even flat sliders are therefore not a bit-exact copy, unlike bypass.
TEST(GraphicEqProcess, FlatSlidersGiveTheInputPlusAHundredthTruncated)
{
    TempDir dir;
    const std::vector<int32_t> in
        = {0, 1, -1, 255, -256, kSampleMax, kSampleMin, 4000000, -4000000, 77, -77, 0};
    const auto out = Equalize(Flat(), PcmFormat(2, 44100, 24), in, dir);
    ASSERT_EQ(out.size(), in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        // Truncation toward zero moves every negative value one step up.
        EXPECT_EQ(out[i], in[i] < 0 ? in[i] + 1 : in[i]) << i;
    }
}

TEST(GraphicEqProcess, BandCountFollowsTheSampleRate)
{
    struct Case {
        uint32_t rate;
        int bands;
    };
    // 35000 and 34999, then 20000 and 19999, stand on either side of the two limits where a band
    // drops out. Prepare alone settles the count from the source's rate, so no audio is run.
    const Case cases[] = {{48000, 10}, {44100, 10}, {35000, 10}, {34999, 9}, {22050, 9}, {20000, 9},
        {19999, 8}, {16000, 8}, {11025, 8}};
    for (const Case& c : cases) {
        CWaveFile source, destination;
        source.SetFormat(PcmFormat(1, c.rate, 16));
        CGraphicEqFilter eq;
        eq.Prepare(source, destination);
        EXPECT_EQ(eq.BandCount(), c.bands) << c.rate;
    }
}

TEST(GraphicEqProcess, TopBandsOutsideTheCountChangeNothing)
{
    // A 12 kHz tone sits in the 16 kHz band at 44100 Hz; at 22050 Hz that band does not exist,
    // and at 16000 Hz neither does the 8 kHz band (a 5 kHz tone).
    struct Case {
        uint32_t rate;
        double hz;
        int band; // index of the slider moved
        bool changes;
    };
    // At 22050 Hz the same 9 kHz tone is used with slider 9, which must do nothing, and slider 8,
    // which must act. The second row shows that the tone would reveal a working band; the 16000 Hz
    // rows pair up the same way.
    const Case cases[] = {{44100, 12000, 9, true}, {22050, 9000, 9, false}, {22050, 9000, 8, true},
        {16000, 5000, 8, false}, {16000, 5000, 7, true}};
    for (const Case& c : cases) {
        TempDir dir;
        const auto format = PcmFormat(1, c.rate, 24);
        const auto in = Sine(4000, 1, c.hz, c.rate, 1e6);
        FilterParams boosted = Flat();
        boosted[c.band] = 0;
        const auto flat = Equalize(Flat(), format, in, dir);
        const auto out = Equalize(boosted, format, in, dir);
        EXPECT_EQ(out != flat, c.changes) << c.rate << " Hz, slider " << c.band;
    }
}

TEST(GraphicEqProcess, StereoChannelsComeOutAsTwoMonoRuns)
{
    // Mono and stereo take differently laid out band loops and conversions; each stereo channel
    // must still equal the mono run of that channel alone, value for value, overloads included.
    struct Case {
        uint32_t rate;
        int32_t peak;
        FilterParams positions;
    };
    const Case cases[] = {
        {44100, 4000000, {0, 20, 45, 80, 100, 10, 90, 30, 70, 5, 60}},
        {22050, 4000000, {0, 20, 45, 80, 100, 10, 90, 30, 70, 5, 60}},
        {44100, 8000000, FilterParams {}}, // every slider at the top: far beyond the scale
    };
    for (const Case& c : cases) {
        TempDir dir;
        // 5000 frames are cut differently in the two layouts: blocks of 4096 values end at frames
        // 2048 and 4096 in stereo but only at 4096 in mono. Equal results thus also need band
        // state that carries over correctly between blocks.
        const int frames = 5000;
        // Different seeds give the channels different noise, so swapped or mixed channels would
        // show.
        const auto left = Noise(frames, 1, c.peak, 3);
        const auto right = Noise(frames, 1, c.peak, 4);
        std::vector<int32_t> stereo;
        for (int i = 0; i < frames; ++i) {
            stereo.push_back(left[i]);
            stereo.push_back(right[i]);
        }
        const auto both = Equalize(c.positions, PcmFormat(2, c.rate, 24), stereo, dir);
        const auto monoLeft = Equalize(c.positions, PcmFormat(1, c.rate, 24), left, dir);
        const auto monoRight = Equalize(c.positions, PcmFormat(1, c.rate, 24), right, dir);
        ASSERT_EQ(both.size(), stereo.size()) << c.rate;
        for (int i = 0; i < frames; ++i) {
            ASSERT_EQ(both[2 * i], monoLeft[i]) << c.rate << " Hz, peak " << c.peak << ", left, frame " << i;
            ASSERT_EQ(both[2 * i + 1], monoRight[i])
                << c.rate << " Hz, peak " << c.peak << ", right, frame " << i;
        }
    }
}

TEST(GraphicEqProcess, FilterPreparedAgainAtALowerRateDropsTheUpperBands)
{
    // The bands a 44100 Hz run used above the 16000 Hz count must not go on sounding in the
    // next run of the same filter object.
    TempDir dir;
    FilterParams boosted = Flat();
    // Eight bands remain at 16000 Hz, so sliders 8 and 9 act only in the first run while slider 5
    // sounds in both.
    boosted[5] = boosted[8] = boosted[9] = 0;
    CGraphicEqFilter reused;
    reused.SetParams(boosted);
    // The output is dropped; this run is only there to fill the filter's band state, upper bands
    // included.
    FilterValues(reused, PcmFormat(2, 44100, 24), Noise(3000, 2, 3000000), dir);
    const auto format = PcmFormat(2, 16000, 24);
    const auto in = Noise(3000, 2, 3000000, 99);
    const auto again = FilterValues(reused, format, in, dir);
    CGraphicEqFilter fresh;
    fresh.SetParams(boosted);
    EXPECT_EQ(again, FilterValues(fresh, format, in, dir));
}

TEST(GraphicEqProcess, BandSliderExtremesGiveTheirLevelAtTheBandCentre)
{
    // Top: 1 + 2 = 3 (about +9.5 dB); bottom: 1 - 0.8 = 0.2 (about -14 dB). 1 kHz is band 6.
    struct Case {
        int32_t position;
        double db;
    };
    for (const Case& c : {Case {0, 9.54}, Case {100, -13.98}}) {
        TempDir dir;
        // The low peak leaves room for the threefold gain: 300000 is far below full scale, so
        // clipping cannot flatten the measured level.
        const auto in = Sine(44100, 2, 1000, 44100, 100000);
        FilterParams p = Flat();
        p[5] = c.position;
        const auto out = Equalize(p, PcmFormat(2, 44100, 24), in, dir);
        for (int ch = 0; ch < 2; ++ch) {
            // Measuring from frame 4410, a tenth of a second in, leaves out the time the band
            // needs to settle.
            const double gain = 20 * std::log10(Rms(out, 2, ch, 4410) / Rms(in, 2, ch, 4410));
            EXPECT_NEAR(gain, c.db, 0.6) << "position " << c.position << " channel " << ch;
        }
    }
}

TEST(GraphicEqProcess, MasterSliderScalesTheFlatOutput)
{
    TempDir dir;
    const std::vector<int32_t> in = {1000, -1000, 2000000, -2000000};
    for (int32_t position : {0, 100}) {
        FilterParams p = Flat();
        p[10] = position;
        const auto out = Equalize(p, PcmFormat(1, 44100, 24), in, dir);
        const double master = position == 0 ? std::sqrt(10.0) : 1 / std::sqrt(10.0);
        ASSERT_EQ(out.size(), in.size());
        // The 0.01 is added before the master gain: at the top 1000 gives 1000.01 x 3.1623 =
        // 3162.3, truncated to 3162. The largest value reaches about 6324555, still inside the
        // scale, so clipping plays no part.
        for (size_t i = 0; i < in.size(); ++i)
            EXPECT_EQ(out[i], static_cast<int32_t>((in[i] + 0.01) * master)) << position << " / " << i;
    }
}

TEST(GraphicEqProcess, BypassCopiesTheInput)
{
    TempDir dir;
    const auto in = Noise(3000, 2, 8000000);
    CGraphicEqFilter eq;
    // The strongest setting makes any processing obvious. The exact match also rules out the 0.01
    // step, which would raise every negative value by one.
    FilterParams p {}; // every slider at the top
    eq.SetParams(p);
    eq.SetBypass(1);
    EXPECT_EQ(FilterValues(eq, PcmFormat(2, 44100, 24), in, dir), in);
}

TEST(GraphicEqProcess, PrepareClearsTheClipFlagAndOverloadRaisesIt)
{
    TempDir dir;
    CGraphicEqFilter eq;
    CWaveFile source, destination;
    source.SetFormat(PcmFormat(2, 44100, 16));
    // Raised by hand first, since a flag that was never set could not show that Prepare clears it.
    destination.Flags().clip = true;
    eq.Prepare(source, destination);
    EXPECT_FALSE(destination.Flags().clip);

    // A full-scale tone with every slider at the top must be clipped, not wrapped around.
    const auto out = Equalize(FilterParams {}, PcmFormat(1, 44100, 24), Sine(2000, 1, 1000, 44100, 8e6), dir);
    EXPECT_NE(std::count(out.begin(), out.end(), kSampleMax), 0);
    EXPECT_NE(std::count(out.begin(), out.end(), kSampleMin), 0);
}

} // namespace
} // namespace faceton::test
