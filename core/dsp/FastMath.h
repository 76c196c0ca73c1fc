#pragma once
// Exponential and natural logarithm for loops over every bin of every frame: plain arithmetic on
// the bits of a double, without branches or library calls, so that such loops vectorise and give
// the same numbers wherever they run. Relative error below 2e-7 over the whole range.

#include <bit>
#include <cstddef>
#include <cstdint>

namespace faceton {

// c[0] x^(n-1) + c[1] x^(n-2) + ... + c[n-1].
template<size_t N> inline double Horner(double x, const double (&c)[N])
{
    double sum = c[0];
    for (size_t i = 1; i < N; ++i)
        sum = sum * x + c[i];
    return sum;
}

// 1.5 * 2^52: a double this large has no fraction bits left, so adding it rounds to a whole
// number, which then stands in the low bits of its mantissa.
constexpr double kRoundingShift = 6755399441055744.0;

// e^x for x in [-700, 700] (held to that range).
inline double FastExp(double x)
{
    constexpr double kLog2e = 1.4426950408889634;
    constexpr double kLn2 = 0.6931471805599453;
    x = x < -700.0 ? -700.0 : (x > 700.0 ? 700.0 : x);
    const double t = x * kLog2e;
    const double shifted = t + kRoundingShift;
    const double whole = shifted - kRoundingShift; // t rounded to the nearest whole number
    const double f = (t - whole) * kLn2; // |f| <= ln 2 / 2
    // e^f: Taylor terms to the eighth.
    constexpr double kTerms[]
        = {1.0 / 40320, 1.0 / 5040, 1.0 / 720, 1.0 / 120, 1.0 / 24, 1.0 / 6, 0.5, 1.0, 1.0};
    const double p = Horner(f, kTerms);
    // 2^whole: the whole number plus the exponent bias, moved into the exponent field (the
    // shift drops the high bits of the mantissa).
    const uint64_t scale = (std::bit_cast<uint64_t>(shifted) + 1023) << 52;
    return p * std::bit_cast<double>(scale);
}

// ln x for normal positive x.
inline double FastLog(double x)
{
    constexpr double kLn2 = 0.6931471805599453;
    constexpr double kTwo52 = 4503599627370496.0;
    constexpr uint64_t kMantissa = (uint64_t(1) << 52) - 1;
    const auto bits = std::bit_cast<uint64_t>(x);
    // The biased exponent as a double: its bits put under the mantissa of 2^52.
    const double biased = std::bit_cast<double>((bits >> 52) | std::bit_cast<uint64_t>(kTwo52)) - kTwo52;
    double m = std::bit_cast<double>((bits & kMantissa) | (uint64_t(1023) << 52)); // in [1, 2)
    // Centre the mantissa on 1: [1/sqrt2, sqrt2).
    const bool high = m > 1.4142135623730951;
    m = high ? 0.5 * m : m;
    const double exponent = biased - (high ? 1022.0 : 1023.0);
    // ln m = 2 atanh(s), s = (m - 1) / (m + 1), |s| < 0.172.
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    constexpr double kTerms[] = {1.0 / 11, 1.0 / 9, 1.0 / 7, 1.0 / 5, 1.0 / 3, 1.0};
    const double series = 2.0 * s * Horner(s2, kTerms);
    return exponent * kLn2 + series;
}

} // namespace faceton
