#include <gtest/gtest.h>

#include <cmath>

#include "core/dsp/FastMath.h"
#include "core/dsp/LogAmplitudeGain.h"

namespace faceton {
namespace {

TEST(FastMath, ExponentialAndLogarithmFollowTheLibrary)
{
    for (double x = -700.0; x <= 700.0; x += 0.37)
        EXPECT_NEAR(FastExp(x), std::exp(x), 2e-7 * std::exp(x)) << x;
    EXPECT_EQ(FastExp(-800.0), FastExp(-700.0));
    for (double x = 1e-300; x < 1e300; x *= 1.9)
        EXPECT_NEAR(FastLog(x), std::log(x), 2e-7 * std::max(1.0, std::abs(std::log(x)))) << x;
    EXPECT_EQ(FastLog(1.0), 0.0);
}

// The fast exponential integral against the library's series, across the range the estimator
// meets: tiny v (bins far below the noise) to v where the integral no longer counts.
TEST(LogAmplitudeGain, ExpIntegralFollowsTheLibrary)
{
    for (double x = 1e-9; x < 60.0; x *= 1.07) {
        const double exact = -std::expint(-x); // E1(x) = -Ei(-x)
        EXPECT_NEAR(ExpIntegralE1(x), exact, 1e-4 * exact + 1e-7) << x;
    }
}

TEST(LogAmplitudeGain, GainLiesBetweenWienerAndOneAndApproachesWienerForStrongBins)
{
    struct Case {
        double xi, gamma;
    };
    for (const Case c :
        {Case {0.003, 0.5}, Case {0.1, 1.0}, Case {1.0, 2.0}, Case {10.0, 11.0}, Case {100.0, 101.0}}) {
        const double wiener = c.xi / (1.0 + c.xi);
        const double g = LogSpectralGain(c.xi, c.gamma);
        EXPECT_GE(g, wiener * (1.0 - 1e-6)) << c.xi;
        EXPECT_LE(g, 1.0) << c.xi;
    }
    EXPECT_NEAR(LogSpectralGain(1000.0, 1001.0), 1000.0 / 1001.0, 1e-6);
    // A bin of no power: finite.
    EXPECT_TRUE(std::isfinite(LogSpectralGain(0.003, 0.0)));
}

} // namespace
} // namespace faceton
