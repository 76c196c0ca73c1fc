#pragma once
// Exact magnitude responses the designs are checked against.

#include <cmath>
#include <complex>
#include <vector>

#include "core/dsp/IirSection.h"

namespace faceton::test {

// Bilinear-transformed Butterworth of the given order: |H| at f for cut-off fc, rate fs.
inline double ButterworthMagnitude(IirKind kind, int order, double f, double fc, double fs)
{
    const double x = std::tan(M_PI * f / fs) / std::tan(M_PI * fc / fs);
    const double r = kind == IirKind::LowPass ? x : 1.0 / x;
    return 1.0 / std::sqrt(1.0 + std::pow(r, 2.0 * order));
}

// |H| at f of w0 = x - b1 w1 - ..., y = a0 w0 + a1 w1 + ... (b[0] ignored).
inline double SectionMagnitude(const std::vector<double>& a, const std::vector<double>& b, double f,
                               double fs)
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * f / fs);
    std::complex<double> num = 0.0, den = 1.0, zk = 1.0;
    for (size_t k = 0; k < a.size(); ++k, zk *= z1) {
        num += a[k] * zk;
        if (k > 0)
            den += b[k] * zk;
    }
    return std::abs(num / den);
}

}  // namespace faceton::test
