/*
 * Derives filter coefficients in closed form: the cut-off is prewarped through a tangent, put into
 * an analog low-pass prototype by the bilinear transform, and all terms are divided by d so that
 * the leading denominator coefficient is 1. High-pass designs use the low-pass algebra mirrored
 * about fs/4, with odd-delay coefficients negated. Nothing is kept between calls; results go only
 * to the reference arguments.
 */
#include "core/dsp/IirDesign.h"

#include <cmath>

#include "core/dsp/Pi.h"

namespace faceton {

namespace {

// The factor c in s = c (1 - z^-1) / (1 + z^-1), which puts the analog frequency 1 exactly at fc.
// It is 1 at fc = fs/4 and grows without bound as fc nears 0.
double LowPassC(double fc, double fs) { return 1.0 / std::tan(fc * kPi / fs); }
// Equals tan(pi * fc / fs), written as the high-pass designs always computed it.
double HighPassT(double fc, double fs) { return 1.0 / std::tan((1.0 - 2.0 * fc / fs) * kHalfPi); }

}  // namespace

void DesignLowPass1(double fc, double fs, double& a0, double& a1, double& b1)
{
    const double c = LowPassC(fc, fs);
    const double d = c + 1.0;
    a0 = 1.0 / d;
    a1 = 1.0 / d;
    b1 = (1.0 - c) / d;
}

void DesignLowPass2(double fc, double fs, double& a0, double& a1, double& a2, double& b1, double& b2)
{
    constexpr double s = 1.41421356;
    const double c = LowPassC(fc, fs);
    // For fc = fs/4, c = 1 and d = 3.414, giving a0 = 0.293, b1 = 0 and b2 = 0.172.
    const double d = c * (c + s) + 1.0;
    a0 = 1.0 / d;
    a1 = 2.0 / d;
    a2 = 1.0 / d;
    b1 = (2.0 - 2.0 * c * c) / d;
    b2 = (c * c - s * c + 1.0) / d;
}

void DesignLowPass3(double fc, double fs, double& a0, double& a1, double& a2, double& a3, double& b1,
                    double& b2, double& b3)
{
    const double c = LowPassC(fc, fs);
    const double c2 = c * c;
    const double c3 = c2 * c;
    const double d = 1.0 + 2.0 * c + 2.0 * c2 + c3;
    a0 = 1.0 / d;
    a1 = 3.0 / d;
    a2 = 3.0 / d;
    a3 = 1.0 / d;
    b1 = (3.0 + 2.0 * c - 2.0 * c2 - 3.0 * c3) / d;
    b2 = (3.0 - 2.0 * c - 2.0 * c2 + 3.0 * c3) / d;
    b3 = (1.0 - 2.0 * c + 2.0 * c2 - c3) / d;
}

void DesignHighPass1(double fc, double fs, double& a0, double& a1, double& b1)
{
    const double t = HighPassT(fc, fs);
    a0 = 1.0 / (t + 1.0);
    // The opposite sign puts the zero at DC: a0 + a1 = 0, so a constant input settles to 0.
    a1 = -1.0 / (t + 1.0);
    b1 = -(1.0 - t) / (t + 1.0);
}

void DesignHighPass2(double fc, double fs, double& a0, double& a1, double& a2, double& b1, double& b2)
{
    // Shorter than the low-pass's constant, as the high-pass has always been designed.
    constexpr double s = 1.414213;
    const double t = HighPassT(fc, fs);
    const double d = t * (t + s) + 1.0;
    a0 = 1.0 / d;
    a1 = -2.0 / d;
    a2 = 1.0 / d;
    b1 = -(2.0 - 2.0 * t * t) / d;
    b2 = (t * t - s * t + 1.0) / d;
}

void DesignHighPass3(double fc, double fs, int prototype, double& a0, double& a1, double& a2, double& a3,
                     double& b1, double& b2, double& b3)
{
    // Denominator s^3 + g s^2 + h s + l of the analog low-pass prototype.
    const bool chebyshev = prototype == 1;
    const double g = chebyshev ? 0.5972404 : 2.0;
    const double h = chebyshev ? 0.928348 : 2.0;
    const double l = chebyshev ? 0.2505943 : 1.0;
    const double t = HighPassT(fc, fs);
    const double t2 = t * t;
    const double t3 = t2 * t;
    // With g = h = 2 and l = 1 this is the denominator of DesignLowPass3 with t for c.
    const double d = t3 + h * t + g * t2 + l;
    a0 = 1.0 / d;
    a1 = -3.0 / d;
    a2 = 3.0 / d;
    a3 = -1.0 / d;
    b1 = -(3.0 * l + h * t - g * t2 - 3.0 * t3) / d;
    b2 = (3.0 * l - h * t - g * t2 + 3.0 * t3) / d;
    b3 = -(l - h * t + g * t2 - t3) / d;
}

}  // namespace faceton
