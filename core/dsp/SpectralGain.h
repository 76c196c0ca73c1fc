#pragma once
// The short-time spectral gain of the minimum mean-square-error log-spectral amplitude estimator,
// with the exponential integral it needs. Both are evaluated for every bin of every frame, so the
// integral comes from closed-form approximations instead of a library series.

#include <cmath>

namespace faceton {

// E1(x) for x > 0, relative error below 1e-4 (below 2e-7 absolute for x <= 1): the polynomial
// and the rational approximation of the classic tables.
inline double ExpIntegralE1(double x)
{
    if (x <= 1.0)
        return -std::log(x) - 0.57721566
            + x * (0.99999193 + x * (-0.24991055 + x * (0.05519968 + x * (-0.00976004 + x * 0.00107857))));
    const double numerator = x * (x + 2.334733) + 0.250621;
    const double denominator = x * (x + 3.330657) + 1.681534;
    return std::exp(-x) / x * numerator / denominator;
}

// exp(E1(v) / 2), the factor by which the log-spectral estimator exceeds the Wiener gain. For
// small v the logarithm of E1 cancels against the exponential: 1/sqrt(v) times a polynomial term.
inline double LogSpectralFactor(double v)
{
    if (v <= 1.0) {
        const double poly = -0.57721566
            + v * (0.99999193 + v * (-0.24991055 + v * (0.05519968 + v * (-0.00976004 + v * 0.00107857))));
        return std::exp(0.5 * poly) / std::sqrt(v);
    }
    // Past v = 30 the integral is below 1e-15: the factor is 1.
    if (v >= 30.0)
        return 1.0;
    return std::exp(0.5 * ExpIntegralE1(v));
}

// The estimator's gain for a priori SNR xi > 0 and a posteriori SNR gamma >= 0:
// xi / (1 + xi) * exp(E1(v) / 2) with v = gamma * xi / (1 + xi). A bin of no power (gamma 0)
// would make the factor infinite; v is held above 1e-12, which keeps every gain finite.
inline double LogSpectralGain(double xi, double gamma)
{
    const double wiener = xi / (1.0 + xi);
    return wiener * LogSpectralFactor(std::fmax(wiener * gamma, 1e-12));
}

} // namespace faceton
