/*
 * Pins the rule of the safe math functions in one table: a result that is undefined or infinite is
 * replaced by 1, a finite one is returned as it is.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/dsp/SafeMath.h"

namespace faceton::test {

TEST(SafeMath, FailuresGiveOneAndGoodValuesPassUnchanged)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        double value;
        double expected;
    };
    // The replacement 1 is also a legitimate result, so a caller cannot tell a failure from it.
    // Underflow is no failure: 10 to the -400 comes back as 0, whereas 10 to the 400 overflows and
    // gives 1.
    for (const Case c : {
             Case {"log10 of 0", SafeLog10(0.0), 1.0},
             Case {"log10 of -1", SafeLog10(-1.0), 1.0},
             Case {"log of 0", SafeLog(0.0), 1.0},
             Case {"log of NaN", SafeLog(nan), 1.0},
             Case {"pow of a negative base to a fraction", SafePow(-8.0, 1.0 / 3.0), 1.0},
             Case {"pow of 0 to a negative power", SafePow(0.0, -1.0), 1.0},
             Case {"pow overflowing", SafePow(10.0, 400.0), 1.0},
             Case {"sqrt of -1", SafeSqrt(-1.0), 1.0},
             Case {"exp overflowing", SafeExp(1000.0), 1.0},
             Case {"log10 of 1000", SafeLog10(1000.0), 3.0},
             Case {"pow of -2 cubed", SafePow(-2.0, 3.0), -8.0},
             Case {"pow underflowing to 0", SafePow(10.0, -400.0), 0.0},
             Case {"log of 1", SafeLog(1.0), 0.0},
             Case {"sqrt of 0", SafeSqrt(0.0), 0.0},
         })
        EXPECT_DOUBLE_EQ(c.value, c.expected) << c.what;
}

} // namespace faceton::test
