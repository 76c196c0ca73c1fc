/*
 * Checks the smoothing and derivative coefficients against tabulated fractions and against the
 * property that a fit of degree m reproduces polynomials up to that degree. The coefficients come
 * in wrap-around order, which At translates back to offsets from the centre. A refused call
 * returns 0 and a good one 1, and the tests compare the vector in both cases.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "core/dsp/Numerics.h"

namespace faceton {
namespace {

// Coefficient of offset k in the wrap-around order.
double At(const std::vector<double>& c, int k)
{
    const int np = static_cast<int>(c.size());
    // The centre is at slot 0, points before it follow upwards and points after it count down from
    // the end: with five slots offset -1 is slot 1, offset 1 is slot 4 and offset 2 is slot 3. The
    // second modulo keeps the index in range when k exceeds np.
    return c[((np - k) % np + np) % np];
}

TEST(SavitzkyGolay, MatchesTabulatedCoefficients)
{
    struct Case {
        int nl, nr, ld, m;
        std::vector<double> byOffset; // offsets -nl ... nr
        double divisor;
    };
    const Case cases[] = {
        {2, 2, 0, 2, {-3, 12, 17, 12, -3}, 35},
        {3, 3, 0, 2, {-2, 3, 6, 7, 6, 3, -2}, 21},
        {4, 4, 0, 2, {-21, 14, 39, 54, 59, 54, 39, 14, -21}, 231},
        {3, 3, 0, 4, {5, -30, 75, 131, 75, -30, 5}, 231},
        // First derivative of a quadratic fit over five points.
        {2, 2, 1, 2, {-2, -1, 0, 1, 2}, 10},
        // One-sided: a straight line through the centre and two points before it.
        {2, 0, 0, 1, {-1, 2, 5}, 6},
    };
    for (const auto& c : cases) {
        const int np = c.nl + c.nr + 1;
        std::vector<double> coefficients(np);
        ASSERT_EQ(SavitzkyGolayCoefficients(coefficients, c.nl, c.nr, c.ld, c.m), 1);
        for (int k = -c.nl; k <= c.nr; ++k)
            EXPECT_NEAR(At(coefficients, k), c.byOffset[k + c.nl] / c.divisor, 1e-12)
                << "nl=" << c.nl << " nr=" << c.nr << " m=" << c.m << " offset " << k;
    }
}

TEST(SavitzkyGolay, WrapAroundOrderOfFivePointSmoothing)
{
    std::vector<double> c(5);
    ASSERT_EQ(SavitzkyGolayCoefficients(c, 2, 2, 0, 2), 1);
    const std::vector<double> expected {17.0 / 35, 12.0 / 35, -3.0 / 35, -3.0 / 35, 12.0 / 35};
    for (size_t i = 0; i < c.size(); ++i)
        EXPECT_NEAR(c[i], expected[i], 1e-12) << i;
}

TEST(SavitzkyGolay, ThirtyThreePointQuarticSmoothing)
{
    std::vector<double> c(33);
    ASSERT_EQ(SavitzkyGolayCoefficients(c, 16, 16, 0, 4), 1);
    EXPECT_NEAR(std::accumulate(c.begin(), c.end(), 0.0), 1.0, 1e-12);
    for (int k = 1; k <= 16; ++k)
        EXPECT_NEAR(At(c, -k), At(c, k), 1e-12) << k;
    EXPECT_NEAR(c[0], 0.107, 0.0005);
    EXPECT_NEAR(At(c, 16), 0.0369, 0.0005);
    for (int k = 1; k <= 16; ++k)
        EXPECT_LT(At(c, k), c[0]) << k;
    // A quartic fit reproduces any polynomial up to degree 4 at the centre.
    double smoothed = 0.0;
    // At offset 0 the polynomial is 3.0, and that is what the weighted sum has to return.
    for (int k = -16; k <= 16; ++k)
        smoothed += At(c, k) * (3.0 - 2.0 * k + 0.5 * k * k - 0.01 * k * k * k + 0.001 * k * k * k * k);
    EXPECT_NEAR(smoothed, 3.0, 1e-9);
}

TEST(SavitzkyGolay, RefusesInconsistentArgumentsAndLeavesCoefficients)
{
    struct Case {
        const char* name;
        int np, nl, nr, ld, m;
    };
    const Case cases[] = {
        {"too few slots", 4, 2, 2, 0, 2},
        {"negative left", 5, -1, 2, 0, 1},
        {"negative right", 5, 2, -1, 0, 1},
        {"derivative above degree", 5, 2, 2, 3, 2},
        {"degree above points", 5, 1, 1, 0, 3},
        {"negative derivative", 5, 2, 2, -1, 2},
    };
    for (const auto& c : cases) {
        // The fill value 42 shows whether a refused call wrote anything.
        std::vector<double> coefficients(c.np, 42.0);
        EXPECT_EQ(SavitzkyGolayCoefficients(coefficients, c.nl, c.nr, c.ld, c.m), 0) << c.name;
        EXPECT_EQ(coefficients, std::vector<double>(c.np, 42.0)) << c.name;
    }
}

TEST(SavitzkyGolay, SpareSlotsAreZero)
{
    // Nine slots for five coefficients: offsets 0 to -2 sit in slots 0 to 2, offsets 2 and 1 in
    // slots 7 and 8, so 3 to 6 are spare. At wraps by the size of the vector, not by the number of
    // points.
    std::vector<double> c(9, 42.0);
    ASSERT_EQ(SavitzkyGolayCoefficients(c, 2, 2, 0, 2), 1);
    EXPECT_NEAR(At(c, 0), 17.0 / 35, 1e-12);
    EXPECT_NEAR(At(c, 2), -3.0 / 35, 1e-12);
    for (int k = 3; k <= 6; ++k)
        EXPECT_EQ(c[k], 0.0) << k;
}

} // namespace
} // namespace faceton
