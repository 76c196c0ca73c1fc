/*
 * Checks the eleven-point noise curve from its making to its storage: BuildCurveFromSpectrum turns
 * a noise spectrum into points, ComputeThresholds turns points into one squared threshold per band
 * and channel, and the filter's presets carry the curve through an INI file. The tests of the free
 * functions compare them with values worked out by hand or by Interpolated. The preset tests share
 * a fixture with a profile in a temporary folder; they go through SavePreset and LoadPreset, or
 * write the sections themselves to bring in odd or broken text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "core/filters/restore/CContinuousNoiseFilter.h"
#include "core/filters/restore/NoiseCurve.h"
#include "core/platform/PrivateProfile.h"
#include "tests/support/TempDir.h"

namespace faceton {
namespace {

// 6 dB as an amplitude factor, 10^(6/20), is about 1.9953 and not exactly 2.
const double kSixDb = std::pow(10.0, 0.3);

NoiseCurve CurveOf(const std::array<int32_t, 11>& bins, const std::array<double, 11>& left,
    const std::array<double, 11>& right)
{
    NoiseCurve curve;
    for (int p = 0; p < 11; ++p)
        curve[p] = {bins[p], left[p], right[p]};
    return curve;
}

// Piecewise-linear interpolation stated independently of the cursor walk, for strictly
// increasing bins: the segment from point p to p+1 serves bands bin(p)+1 ... bin(p+1).
double Interpolated(const NoiseCurve& c, int i, bool left)
{
    auto amp = [&](int p) { return left ? c[p].ampL : c[p].ampR; };
    auto line
        = [&](int p) { return amp(p) + (amp(p + 1) - amp(p)) * (i - c[p].bin) / (c[p + 1].bin - c[p].bin); };
    // Up to the first point the channels differ: left extends the first segment backwards, right
    // holds its first amplitude.
    if (i <= c[0].bin)
        return left ? line(0) : amp(0);
    // The first segment whose end reaches i wins, so a band standing on a point belongs to the
    // segment ending there: with bins 3, 8, 20, band 8 is on the first segment and band 9 on the
    // second.
    for (int p = 0; p < 10; ++p)
        if (i <= c[p + 1].bin)
            return line(p);
    return line(9);
}

TEST(ComputeThresholds, InterpolatesAmplitudesAndSquaresThem)
{
    // The bins increase strictly, as Interpolated needs, and include a segment one band wide, 20
    // to 21. The last point stands at 256, one past the last band, so no band here lies beyond the
    // curve.
    const auto curve = CurveOf({3, 8, 20, 21, 40, 64, 100, 150, 200, 230, 256},
        {50, 40, 80, 10, 10, 300, 20, 20, 90, 60, 5}, {7, 70, 8, 800, 9, 900, 10, 1000, 11, 1100, 12});
    std::vector<double> left(256), right(256);
    ComputeThresholds(curve, 256, left, right);
    for (int i = 0; i < 256; ++i) {
        const double l = Interpolated(curve, i, true);
        const double r = Interpolated(curve, i, false);
        ASSERT_NEAR(left[i], l * l, 1e-9 * l * l) << i;
        ASSERT_NEAR(right[i], r * r, 1e-9 * r * r) << i;
    }
    // Below the first point the left channel continues the first segment, the right one is flat.
    EXPECT_DOUBLE_EQ(left[0], 56.0 * 56.0);
    // Left at band 0 is 50 + (40 - 50) * (0 - 3) / (8 - 3) = 56, while right keeps its 7.
    EXPECT_DOUBLE_EQ(right[0], 49.0);
}

TEST(ComputeThresholds, UndefinedAndNonPositiveValuesBecomeTheFloor)
{
    struct Case {
        const char* name;
        NoiseCurve curve;
        std::vector<int> floorBands;
    };
    const Case cases[] = {
        // Points 0 ... 2 share a bin: bands 0 ... 3 of the left channel fall on zero-width
        // segments, with different amplitudes (an infinite slope) or equal ones (0/0).
        {"equal bins",
            CurveOf({1, 1, 1, 5, 10, 20, 30, 40, 50, 60, 64}, {10, 20, 20, 30, 30, 30, 30, 30, 30, 30, 30},
                {10, 20, 20, 30, 30, 30, 30, 30, 30, 30, 30}),
            {0, 1, 2, 3}},
        {"negative and zero amplitudes",
            CurveOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 64}, {-5, -5, 0, 0, 4, 4, 4, 4, 4, 4, 4},
                {-5, -5, 0, 0, 4, 4, 4, 4, 4, 4, 4}),
            {0, 1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        std::vector<double> left(64), right(64);
        ComputeThresholds(c.curve, 64, left, right);
        for (int i = 0; i < 64; ++i) {
            ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i])) << c.name << " band " << i;
            // An amplitude of -5 squared would give 25, far above the floor, so the sign has to be
            // judged before squaring. In the second case band 4 still stands on a point of
            // amplitude 0, and band 5 is the first to reach 4.
            const bool floor = std::find(c.floorBands.begin(), c.floorBands.end(), i) != c.floorBands.end();
            if (floor)
                EXPECT_DOUBLE_EQ(left[i], 0.0001) << c.name << " band " << i;
            else
                EXPECT_GT(left[i], 0.0001) << c.name << " band " << i;
        }
    }
}

TEST(ComputeThresholds, CurveOfSmallerSizeExtendsItsLastSegment)
{
    // A curve made for 128 bands used at 512: the bands past the last point continue its segment
    // instead of reading beyond the curve.
    const auto curve = CurveOf({1, 2, 5, 10, 20, 30, 40, 60, 80, 100, 128},
        {1, 1, 1, 1, 1, 1, 1, 1, 1, 10, 20}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 10, 20});
    std::vector<double> left(512), right(512);
    ComputeThresholds(curve, 512, left, right);
    // The last segment rises by 10 over the 28 bands from 100 to 128. At band 511, 383 bands
    // further on, the amplitude is about 156.8.
    const double v = 20.0 + 10.0 * (511 - 128) / 28.0;
    EXPECT_NEAR(left[511], v * v, 1e-6);
    EXPECT_NEAR(right[511], v * v, 1e-6);
}

TEST(BuildCurveFromSpectrum, PlacesBinsForRateAndSize)
{
    struct Case {
        int rate;
        int bands;
        std::array<int32_t, 11> bins;
    };
    // Inner bins keep their fraction of the band count, cut to whole numbers: 7 at 2048 bands
    // becomes 3 at 1024 and 0 at 256. The first point stays at 1, which puts the first two out of
    // order at 256 bands. The rate makes no difference here: the 48000 row is the first one
    // halved.
    const Case cases[] = {
        {44100, 2048, {1, 7, 20, 40, 102, 204, 409, 682, 1024, 1365, 2048}},
        {44100, 256, {1, 0, 2, 5, 12, 25, 51, 85, 128, 170, 256}},
        {48000, 1024, {1, 3, 10, 20, 51, 102, 204, 341, 512, 682, 1024}},
    };
    for (const auto& c : cases) {
        const auto curve = BuildCurveFromSpectrum(c.rate, c.rate * 0.5, 2, c.bands, {}, {});
        for (int p = 0; p < 11; ++p) {
            EXPECT_EQ(curve[p].bin, c.bins[p]) << c.rate << "/" << c.bands << " point " << p;
            // Without a noise sample every amplitude is 1.
            EXPECT_EQ(curve[p].ampL, 1.0);
            EXPECT_EQ(curve[p].ampR, 1.0);
        }
    }
}

TEST(BuildCurveFromSpectrum, AveragesBandGroupsSixDecibelsUp)
{
    // Band j holds the value j, so each group's mean is the middle of its bands.
    const int bands = 2048;
    std::vector<double> ramp(bands);
    std::iota(ramp.begin(), ramp.end(), 0.0);
    std::vector<double> doubled(bands);
    for (int j = 0; j < bands; ++j)
        doubled[j] = 2.0 * j;

    const auto mono = BuildCurveFromSpectrum(44100, 22050.0, 1, bands, ramp, {});
    // Left point p averages bands bin(p-1) ... bin(p)-1; point 0 only band 0.
    EXPECT_DOUBLE_EQ(mono[0].ampL, 1.0);
    // A point is its group's mean times the 6 dB factor, plus 1: bands 1 ... 6 have the mean 3.5,
    // giving about 7.98.
    EXPECT_NEAR(mono[1].ampL, kSixDb * 3.5 + 1.0, 1e-9); // bands 1 ... 6
    EXPECT_NEAR(mono[2].ampL, kSixDb * 13.0 + 1.0, 1e-9); // bands 7 ... 19
    EXPECT_NEAR(mono[10].ampL, kSixDb * 1706.0 + 1.0, 1e-9); // bands 1365 ... 2047
    for (const auto& p : mono)
        EXPECT_EQ(p.ampR, p.ampL);

    const auto stereo = BuildCurveFromSpectrum(44100, 22050.0, 2, bands, ramp, doubled);
    EXPECT_NEAR(stereo[1].ampL, mono[1].ampL, 1e-12);
    // Right: point 0 is band 0 without the 6 dB, point p averages bin(p-1)+1 ... bin(p).
    EXPECT_DOUBLE_EQ(stereo[0].ampR, 1.0);
    EXPECT_NEAR(stereo[1].ampR, kSixDb * 2.0 * 4.0 + 1.0, 1e-9); // bands 1 ... 7
    EXPECT_NEAR(stereo[2].ampR, kSixDb * 2.0 * 14.0 + 1.0, 1e-9); // bands 8 ... 20
    // This group would end at bin 2048, but the spectrum's last band is 2047, so the mean is taken
    // over 1366 ... 2047.
    EXPECT_NEAR(stereo[10].ampR, kSixDb * 2.0 * 1706.5 + 1.0, 1e-9); // bands 1366 ... 2047
}

TEST(BuildCurveFromSpectrum, OutOfOrderBinsOfSmallestSizeGiveFiniteAmplitudes)
{
    // At 256 bands point 1 stands at bin 0, below point 0: a group of the right channel gets no
    // band at all and must not turn into 0/0.
    const std::vector<double> spectrum(256, 3.0);
    // With bins 1, 0, 2 at the start, the right group of point 1 would run from band 2 to band 0.
    const auto curve = BuildCurveFromSpectrum(44100, 22050.0, 2, 256, spectrum, spectrum);
    for (int p = 0; p < 11; ++p) {
        EXPECT_TRUE(std::isfinite(curve[p].ampL)) << p;
        EXPECT_TRUE(std::isfinite(curve[p].ampR)) << p;
    }
    EXPECT_NEAR(curve[5].ampL, kSixDb * 3.0 + 1.0, 1e-9);
}

class NoisePresetTest : public ::testing::Test {
protected:
    // The order of these members matters: presets_ needs the path of dir_, and env_ points to
    // presets_. Destruction runs the other way, so the folder goes last.
    test::TempDir dir_;
    CPrivateProfile presets_ {dir_.Path() / "KavixmoPresets.INI"};
    FilterEnvironment env_ {&presets_};

    NoiseCurve SampleCurve() const
    {
        return CurveOf({1, 7, 20, 40, 102, 204, 409, 682, 1024, 1365, 2048},
            {1000.5, 2000, 3000, 123456.7, 5, 6, 7, 8, 9, 10, 2097152},
            {1.25, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    }
};

TEST_F(NoisePresetTest, SavesParametersAndCurveInTheirSections)
{
    CContinuousNoiseFilter filter(env_);
    filter.SetParams({30, 250, 60, 3, 9, 9, 9, 9, 9, 9, 9});
    filter.SetCurvePoints(SampleCurve());
    ASSERT_EQ(filter.SavePreset("Band"), 1);
    EXPECT_EQ(presets_.ReadString("HissfilterSet", "Band"), "30,250,60,3,0,0,0,0,0,0,0");
    EXPECT_EQ(presets_.ReadString("HissfilterSet_bin", "Band"), "1,7,20,40,102,204,409,682,1024,1365,2048,");
    // Amplitudes are stored divided by 256 and rounded to six significant digits: 123456.7 / 256
    // is written as 482.253, and 2097152 as 8192.
    EXPECT_EQ(presets_.ReadString("HissfilterSet_amp", "Band"),
        "3.9082,7.8125,11.7188,482.253,0.0195312,0.0234375,0.0273438,0.03125,0.0351562,0.0390625,8192,");
    EXPECT_EQ(presets_.ReadString("HissfilterSet_amp2", "Band"),
        "0.00488281,0.0078125,0.0117188,0.015625,0.0195312,0.0234375,0.0273438,0.03125,0.0351562,0.0390625,"
        "0.0429688,");
    EXPECT_EQ(filter.SavePreset(""), 0);
}

TEST_F(NoisePresetTest, LoadsParametersCurveAndThresholds)
{
    // These indexes stand for 256, 2048 and 8192 bands. The sample curve ends at bin 2048, so it
    // is tried running past the bands, matching them and ending short of them.
    for (int32_t index : {0, 3, 5}) {
        CContinuousNoiseFilter saver(env_);
        saver.SetParams({40, 300, 70, index, 0, 0, 0, 0, 0, 0, 0});
        saver.SetCurvePoints(SampleCurve());
        ASSERT_EQ(saver.SavePreset("Tape"), 1);

        CContinuousNoiseFilter loader(env_);
        // Each of the first four slots differs from what was saved, so one that was not loaded
        // would show.
        loader.SetParams({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
        ASSERT_EQ(loader.LoadPreset("Tape"), 0) << index;
        const auto p = loader.GetParams();
        EXPECT_EQ(p[0], 40);
        EXPECT_EQ(p[1], 300);
        EXPECT_EQ(p[2], 70);
        EXPECT_EQ(p[3], index);
        EXPECT_EQ(p[4], 5) << "parameters the filter does not use are left alone";
        const int bands = 256 << index;
        EXPECT_EQ(loader.Bands(), bands);
        const auto& curve = loader.CurvePoints();
        const auto expected = SampleCurve();
        for (int i = 0; i < 11; ++i) {
            EXPECT_EQ(curve[i].bin, expected[i].bin);
            // Stored as "%g" of a single-precision value: six significant digits.
            EXPECT_NEAR(curve[i].ampL, expected[i].ampL, 1e-5 * expected[i].ampL);
            EXPECT_NEAR(curve[i].ampR, expected[i].ampR, 1e-5 * expected[i].ampR);
        }
        std::vector<double> left(bands), right(bands);
        ComputeThresholds(curve, bands, left, right);
        // Loading must already have brought the thresholds up to date. They can be compared
        // exactly because the expected ones come from the loaded curve, not from the unrounded
        // sample.
        EXPECT_EQ(std::vector<double>(loader.ThresholdsL().begin(), loader.ThresholdsL().end()), left);
        EXPECT_EQ(std::vector<double>(loader.ThresholdsR().begin(), loader.ThresholdsR().end()), right);
    }
}

TEST_F(NoisePresetTest, ReadsTheScannedFormsWithBlanks)
{
    // Blanks around numbers, a missing final comma and an exponent are all accepted. Reading
    // multiplies by 256 again, so the fourth left value, 4, comes back as 1024.
    presets_.WriteString(
        "HissfilterSet_bin", "Spaced", " 1 , 7 , 20, 40, 102, 204, 409, 682, 1024, 1365, 2048 ");
    presets_.WriteString("HissfilterSet_amp", "Spaced", "1 , 2 , 3, 4, 5, 6, 7, 8, 9, 10, 11");
    presets_.WriteString("HissfilterSet_amp2", "Spaced", "1e1,2,3,4,5,6,7,8,9,10,11,");
    NoiseCurve curve {};
    ASSERT_TRUE(ReadCurvePreset(presets_, "Spaced", curve));
    EXPECT_EQ(curve[10].bin, 2048);
    EXPECT_EQ(curve[3].ampL, 4.0 * 256);
    EXPECT_EQ(curve[0].ampR, 10.0 * 256);
}

TEST_F(NoisePresetTest, UnreadableCurveIsNotTaken)
{
    struct Case {
        const char* name;
        const char* bins;
        const char* amp;
        const char* amp2;
    };
    const char* bins = "1,7,20,40,102,204,409,682,1024,1365,2048,";
    const char* amps = "1,2,3,4,5,6,7,8,9,10,11,";
    // Each row spoils one of the three lists. C number parsing such as strtod accepts "nan", so a
    // check of the syntax alone would not be enough to reject that row.
    const Case cases[] = {
        {"ten bins", "1,7,20,40,102,204,409,682,1024,1365,", amps, amps},
        {"ten right amplitudes", bins, amps, "1,2,3,4,5,6,7,8,9,10,"},
        {"text", bins, "a,b,c", amps},
        {"not a number", bins, "1,2,3,4,5,nan,7,8,9,10,11,", amps},
        {"missing section", bins, amps, nullptr},
    };
    for (const auto& c : cases) {
        const std::string name = c.name;
        presets_.WriteString("HissfilterSet", name, "25,150,40,2,0,0,0,0,0,0,0");
        presets_.WriteString("HissfilterSet_bin", name, c.bins);
        presets_.WriteString("HissfilterSet_amp", name, c.amp);
        if (c.amp2)
            presets_.WriteString("HissfilterSet_amp2", name, c.amp2);
        CContinuousNoiseFilter filter(env_);
        filter.SetCurvePoints(SampleCurve());
        // A result of 1 does not mean that nothing changed: the parameters are taken even when the
        // curve is refused.
        EXPECT_EQ(filter.LoadPreset(name), 1) << name;
        // The parameters are taken, the curve stays.
        EXPECT_EQ(filter.GetParams()[0], 25) << name;
        EXPECT_EQ(filter.GetParams()[3], 2) << name;
        // The kept curve has 123456.7 here, whereas a readable left list would give 4 * 256 =
        // 1024, so a curve taken in part would show.
        EXPECT_EQ(filter.CurvePoints()[3].ampL, SampleCurve()[3].ampL) << name;
    }
    // When no section holds the name, the parameters stay as they were too.
    CContinuousNoiseFilter filter(env_);
    const auto before = filter.GetParams();
    EXPECT_EQ(filter.LoadPreset("absent"), 1);
    EXPECT_EQ(filter.GetParams(), before);
}

} // namespace
} // namespace faceton
