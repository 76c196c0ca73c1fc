#include <gtest/gtest.h>

#include <cmath>

#include "core/dsp/SpectralGain.h"

namespace faceton {
namespace {

// The fast exponential integral against the library's series, across the range the estimator
// meets: tiny v (bins far below the noise) to v beyond which the factor is 1.
TEST(SpectralGain, ExpIntegralFollowsTheLibrary)
{
    for (double x = 1e-9; x < 60.0; x *= 1.07) {
        const double exact = -std::expint(-x); // E1(x) = -Ei(-x)
        EXPECT_NEAR(ExpIntegralE1(x), exact, 1e-4 * exact + 1e-7) << x;
        EXPECT_NEAR(LogSpectralFactor(x), std::exp(0.5 * exact), 1e-4 * std::exp(0.5 * exact)) << x;
    }
}

TEST(SpectralGain, GainLiesBetweenWienerAndOneAndApproachesWienerForStrongBins)
{
    struct Case {
        double xi, gamma;
    };
    for (const Case c : {Case {0.003, 0.5}, Case {0.1, 1.0}, Case {1.0, 2.0}, Case {10.0, 11.0}, Case {100.0, 101.0}}) {
        const double wiener = c.xi / (1.0 + c.xi);
        const double g = LogSpectralGain(c.xi, c.gamma);
        EXPECT_GE(g, wiener) << c.xi;
        EXPECT_LE(g, 1.0) << c.xi;
    }
    EXPECT_NEAR(LogSpectralGain(1000.0, 1001.0), 1000.0 / 1001.0, 1e-9);
    // A bin of no power: finite.
    EXPECT_TRUE(std::isfinite(LogSpectralGain(0.003, 0.0)));
}

} // namespace
} // namespace faceton
