#pragma once
// The one value of pi the filters compute with. It is deliberately the 14-digit value the filter
// designs were specified with, not the full double precision of std::numbers::pi: coefficients, and
// so every filtered sample, depend on it, and results must stay identical from run to run and
// release to release.

namespace faceton {

constexpr double kPi = 3.1415926535898;
constexpr double kTwoPi = 2 * kPi;
constexpr double kHalfPi = kPi / 2;

} // namespace faceton
