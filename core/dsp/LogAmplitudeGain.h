#pragma once
// The short-time spectral gain of the minimum mean-square-error log-spectral amplitude estimator,
// with the exponential integral it needs. Both are evaluated for every bin of every frame, so the
// integral comes from closed-form approximations on the fast exponential and logarithm, with
// both branches computed and one chosen, which keeps the loops around them free of branches.

#include "core/dsp/FastMath.h"

namespace faceton {

// E1(x) for x > 0 given e^-x (which callers often need as well): the polynomial (x <= 1) and the
// rational approximation (x > 1) of the classic tables. Relative error below 1e-4.
inline double ExpIntegralE1(double x, double expMinusX)
{
    const double small = -FastLog(x) - 0.57721566
        + x * (0.99999193 + x * (-0.24991055 + x * (0.05519968 + x * (-0.00976004 + x * 0.00107857))));
    const double large = expMinusX / x * (x * (x + 2.334733) + 0.250621) / (x * (x + 3.330657) + 1.681534);
    return x <= 1.0 ? small : large;
}

inline double ExpIntegralE1(double x)
{
    return ExpIntegralE1(x, FastExp(-x));
}

// The natural logarithm of the estimator's gain from the Wiener gain w = xi / (1 + xi) of the
// a priori SNR xi > 0 and the product v = gamma * w of the a posteriori SNR with it (given with
// e^-v): ln w + E1(v) / 2. v must be positive; callers hold it above 1e-12 so that a bin of no
// power gets a finite gain.
inline double LogSpectralLogGain(double wiener, double v, double expMinusV)
{
    return FastLog(wiener) + 0.5 * ExpIntegralE1(v, expMinusV);
}

// The gain itself, for a priori SNR xi > 0 and a posteriori SNR gamma >= 0.
inline double LogSpectralGain(double xi, double gamma)
{
    const double wiener = xi / (1.0 + xi);
    const double v = gamma * wiener;
    const double held = v > 1e-12 ? v : 1e-12;
    return FastExp(LogSpectralLogGain(wiener, held, FastExp(-held)));
}

} // namespace faceton
