#pragma once
// Math functions for filters: a domain or pole error (a logarithm of 0, a power outside its
// domain) or an overflow gives 1.0, so that a failing computation never stops a run and never
// feeds NaN or infinity into the coefficients.

#include <cmath>

namespace faceton {

inline double FiniteOrOne(double value)
{
    return std::isfinite(value) ? value : 1.0;
}

inline double SafeLog(double x)
{
    return FiniteOrOne(std::log(x));
}
inline double SafeLog10(double x)
{
    return FiniteOrOne(std::log10(x));
}
inline double SafePow(double base, double exponent)
{
    return FiniteOrOne(std::pow(base, exponent));
}
inline double SafeSqrt(double x)
{
    return FiniteOrOne(std::sqrt(x));
}
inline double SafeExp(double x)
{
    return FiniteOrOne(std::exp(x));
}

} // namespace faceton
