/*
 * Tests linear prediction and the filling of gaps by it, with signals whose continuation is known.
 * BurgCoefficients derives coefficients d from data, d[0] weighting the latest sample;
 * PredictForward continues data with them; FillGapByPrediction replaces the samples strictly
 * between two good positions. The first two are checked on a random process with known
 * coefficients, on silence and on a sine; gap filling is checked by damaging sines and comparing
 * with the clean copy, including its limits, its stride and a reused work object.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "core/dsp/Numerics.h"

namespace faceton {
namespace {

// x[t] = a1 x[t-1] + a2 x[t-2] + e[t]: a stable resonance the method must recover.
std::vector<double> ArProcess(size_t n, double a1, double a2, double noise, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> dist(0.0, noise);
    // The process starts from zeros, so 200 extra values are computed and the first 200 dropped on
    // return. With -0.8 as second coefficient the start-up decays by sqrt(0.8), about 0.894, per
    // step, and 200 steps bring it to roughly 2e-10.
    std::vector<double> x(n + 200, 0.0);
    for (size_t t = 2; t < x.size(); ++t)
        x[t] = a1 * x[t - 1] + a2 * x[t - 2] + dist(rng);
    return {x.begin() + 200, x.end()};
}

TEST(Burg, RecoversCoefficientsOfKnownArProcess)
{
    const auto x = ArProcess(20000, 1.6, -0.8, 1.0, 3);
    std::vector<double> d(2);
    BurgWork work;
    const double meanSquare = BurgCoefficients(x, d, work);
    EXPECT_NEAR(d[0], 1.6, 0.01);
    EXPECT_NEAR(d[1], -0.8, 0.01);
    // The remaining error is the driving noise of variance 1.
    EXPECT_NEAR(meanSquare, 1.0, 0.05);

    // Asking for a higher order leaves the extra coefficients near zero.
    std::vector<double> d4(4);
    BurgCoefficients(x, d4, work);
    EXPECT_NEAR(d4[0], 1.6, 0.02);
    EXPECT_NEAR(d4[1], -0.8, 0.03);
    EXPECT_NEAR(d4[2], 0.0, 0.03);
    EXPECT_NEAR(d4[3], 0.0, 0.03);
}

TEST(Burg, SilenceAndShortDataGiveZeroCoefficients)
{
    BurgWork work;
    struct Case {
        const char* name;
        std::vector<double> data;
        size_t order;
    };
    const Case cases[] = {
        {"zeros", std::vector<double>(64, 0.0), 8},
        {"one value", {5.0}, 4},
        {"no data", {}, 3},
    };
    for (const auto& c : cases) {
        // The 99.0 here and the 1.0 in future are marks: an output left unwritten would not
        // compare equal to 0. Data shorter than the order has to give zeros too.
        std::vector<double> d(c.order, 99.0);
        const double meanSquare = BurgCoefficients(c.data, d, work);
        EXPECT_TRUE(std::isfinite(meanSquare)) << c.name;
        for (double v : d)
            EXPECT_EQ(v, 0.0) << c.name;
        std::vector<double> future(5, 1.0);
        PredictForward(c.data, d, future, work);
        for (double v : future)
            EXPECT_EQ(v, 0.0) << c.name;
    }
}

// sin(wt) equals 2 cos w sin(w(t-1)) - sin(w(t-2)). The first predicted value uses data[9] and
// data[8]; from the third on, only predicted values go in, so an error would carry on through the
// 40 steps.
TEST(PredictForward, ContinuesARecurrenceExactly)
{
    // With d = (2 cos w, -1) the recurrence generates a sine exactly.
    const double w = 2.0 * std::numbers::pi / 32.0;
    std::vector<double> data(10);
    for (size_t t = 0; t < data.size(); ++t)
        data[t] = std::sin(w * t);
    const std::vector<double> d {2.0 * std::cos(w), -1.0};
    std::vector<double> future(40);
    BurgWork work;
    PredictForward(data, d, future, work);
    for (size_t i = 0; i < future.size(); ++i)
        EXPECT_NEAR(future[i], std::sin(w * (data.size() + i)), 1e-9) << i;
}

std::vector<int32_t> SineSamples(size_t n, double period, double amplitude)
{
    std::vector<int32_t> v(n);
    for (size_t t = 0; t < n; ++t)
        v[t] = static_cast<int32_t>(std::lround(amplitude * std::sin(2.0 * std::numbers::pi * t / period)));
    return v;
}

TEST(FillGapByPrediction, ReproducesSineInsideGap)
{
    const double amplitude = 1000000.0;
    struct Case {
        int64_t first;
        int64_t gap; // positions from first to last
    };
    for (const Case c : {Case {1500, 8}, Case {1500, 40}, Case {2000, 200}, Case {1500, 1024}}) {
        const auto clean = SineSamples(4096, 32.0, amplitude);
        auto values = clean;
        // Only the samples strictly between the ends are spoiled, so a gap of 1024 spoils 1023.
        // The value is far above the amplitude, so a trace of it in the prediction would show.
        for (int64_t p = c.first + 1; p < c.first + c.gap; ++p)
            values[p] = 7777777;
        ASSERT_EQ(FillGapByPrediction(0, 4096, c.first, c.first + c.gap, values.data(), 1), 1);
        for (int64_t p = 0; p < 4096; ++p)
            ASSERT_NEAR(values[p], clean[p], amplitude * 1e-3) << "gap " << c.gap << " position " << p;
        // The good samples at both ends of the gap stay as they were.
        EXPECT_EQ(values[c.first], clean[c.first]);
        EXPECT_EQ(values[c.first + c.gap], clean[c.first + c.gap]);
    }
}

TEST(FillGapByPrediction, WorksOnOneChannelOfInterleavedStereo)
{
    const double amplitude = 500000.0;
    const auto left = SineSamples(2048, 32.0, amplitude);
    const auto right = SineSamples(2048, 50.0, -amplitude);
    std::vector<int32_t> stereo(4096);
    for (size_t t = 0; t < 2048; ++t) {
        stereo[2 * t] = left[t];
        stereo[2 * t + 1] = right[t];
    }
    // With a stride of 2 and a pointer moved on by one, position p is index 2 * p + 1 of the
    // buffer. Positions and limits count frames: 1001 to 1029 are spoiled.
    auto damaged = stereo;
    for (int64_t p = 1001; p < 1030; ++p)
        damaged[2 * p + 1] = -8000000;
    // The right channel starts one value into the buffer.
    ASSERT_EQ(FillGapByPrediction(0, 2048, 1000, 1030, damaged.data() + 1, 2), 1);
    for (size_t t = 0; t < 2048; ++t) {
        ASSERT_EQ(damaged[2 * t], stereo[2 * t]) << "left channel touched at " << t;
        ASSERT_NEAR(damaged[2 * t + 1], stereo[2 * t + 1], amplitude * 1e-3) << t;
    }
}

TEST(FillGapByPrediction, RefusesOrIgnoresWithoutTouchingTheBuffer)
{
    const auto clean = SineSamples(3000, 32.0, 1000.0);
    struct Case {
        const char* name;
        int64_t lo, hi, first, last;
        int stride;
        int expected;
    };
    // A result of 1 covers gaps with nothing between the ends, 0 is a refusal. Between 100 and
    // 1126 lie 1025 values; in stereo, 100 to 614 enclose 513 frames, 1026 values, so the limit
    // counts both channels. hi is exclusive, which is why last = 200 is refused with hi = 200.
    const Case cases[] = {
        {"gap of 0 positions", 0, 3000, 100, 100, 1, 1},
        {"adjacent samples", 0, 3000, 100, 101, 1, 1},
        {"longer than 1024 values", 0, 3000, 100, 1126, 1, 0},
        {"longer than 1024 values in stereo", 0, 1500, 100, 614, 2, 0},
        {"last before first", 0, 3000, 200, 100, 1, 0},
        {"first before lo", 50, 3000, 40, 60, 1, 0},
        {"last at hi", 0, 200, 150, 200, 1, 0},
        {"no stride", 0, 3000, 100, 120, 0, 0},
    };
    for (const auto& c : cases) {
        auto values = clean;
        EXPECT_EQ(FillGapByPrediction(c.lo, c.hi, c.first, c.last, values.data(), c.stride), c.expected)
            << c.name;
        EXPECT_EQ(values, clean) << c.name;
    }
}

TEST(FillGapByPrediction, AcceptsExactly1024ValuesBetweenTheGoodSamples)
{
    struct Case {
        int64_t last;
        int stride;
    };
    // 1125 - 100 - 1 is 1024 in mono; 613 - 100 - 1 is 512 frames, again 1024 values in stereo.
    // One position more is refused in the test above.
    for (const Case c : {Case{1125, 1}, Case{613, 2}}) {
        auto values = SineSamples(3000, 32.0, 1000.0);
        const auto clean = values;
        EXPECT_EQ(FillGapByPrediction(0, 3000 / c.stride, 100, c.last, values.data(), c.stride), 1);
        EXPECT_EQ(values[100 * c.stride], clean[100 * c.stride]);
        EXPECT_EQ(values[c.last * c.stride], clean[c.last * c.stride]);
    }
}

TEST(FillGapByPrediction, GapAtTheEdgesOfTheReadableRangeStaysBounded)
{
    // No context on one side: that side predicts nothing useful, but nothing is read out of
    // bounds and the values stay on the sample scale.
    auto values = SineSamples(300, 32.0, 8000000.0);
    const auto clean = values;
    // first equal to lo and, in the next call, last equal to hi - 1 are the outermost gaps
    // accepted.
    ASSERT_EQ(FillGapByPrediction(0, 300, 0, 40, values.data(), 1), 1);
    ASSERT_EQ(FillGapByPrediction(0, 300, 250, 299, values.data(), 1), 1);
    EXPECT_EQ(values[0], clean[0]);
    EXPECT_EQ(values[299], clean[299]);
    for (int32_t v : values) {
        EXPECT_LE(v, 8388607);
        EXPECT_GE(v, -8388608);
    }
}

TEST(FillGapByPrediction, OwnedWorkGivesSameResultAsFreshScratch)
{
    // A filter keeps one work for all its gaps; earlier, larger gaps must not leak into later ones.
    GapFillWork work;
    // Its gap of 899 samples uses far more of the work than the next gap of 11 needs, so the exact
    // comparison would catch stale contents.
    auto big = SineSamples(4096, 40.0, 300000.0);
    ASSERT_EQ(FillGapByPrediction(0, 4096, 1000, 1900, big.data(), 1, work), 1);

    auto reused = SineSamples(4096, 27.0, 200000.0);
    auto fresh = reused;
    ASSERT_EQ(FillGapByPrediction(0, 4096, 2000, 2012, reused.data(), 1, work), 1);
    ASSERT_EQ(FillGapByPrediction(0, 4096, 2000, 2012, fresh.data(), 1), 1);
    EXPECT_EQ(reused, fresh);
}

} // namespace
} // namespace faceton
