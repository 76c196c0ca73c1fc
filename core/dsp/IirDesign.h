#pragma once
// Butterworth (and one Chebyshev) low-pass and high-pass sections of first to third order,
// designed by the bilinear transform. Coefficients describe a direct-form-II section
//   w0 = x - b1*w1 - b2*w2 - b3*w3,   y = a0*w0 + a1*w1 + a2*w2 + a3*w3
// with fc the cut-off and fs the sample rate, both in Hz, 0 < fc < fs/2.

namespace faceton {

void DesignLowPass1(double fc, double fs, double& a0, double& a1, double& b1);
void DesignLowPass2(double fc, double fs, double& a0, double& a1, double& a2, double& b1, double& b2);
void DesignLowPass3(double fc, double fs, double& a0, double& a1, double& a2, double& a3, double& b1,
                    double& b2, double& b3);

void DesignHighPass1(double fc, double fs, double& a0, double& a1, double& b1);
void DesignHighPass2(double fc, double fs, double& a0, double& a1, double& a2, double& b1, double& b2);
// prototype 1 selects the 3 dB Chebyshev prototype, any other value the Butterworth one.
void DesignHighPass3(double fc, double fs, int prototype, double& a0, double& a1, double& a2, double& a3,
                     double& b1, double& b2, double& b3);

}  // namespace faceton
