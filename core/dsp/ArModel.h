#pragma once
// Short-term autoregressive models: the fit from autocorrelations (Levinson-Durbin) and the
// least-squares interpolation of a stretch of unknown samples from known ones on both sides.
// The interpolation chooses the missing values that make the model's prediction error over every
// residual touching them as small as possible, which restores the waveform far better than
// any polynomial blend once a gap is longer than a few samples.

#include <span>
#include <vector>

namespace faceton {

// r[k] = sum x[i] x[i + k] for k = 0 ... r.size() - 1.
void Autocorrelation(std::span<const double> x, std::span<double> r);

// Levinson-Durbin recursion. From r[0 ... p] (p = c.size() - 1) gives the inverse filter
// c[0] = 1, c[1 ... p] of the model: x[t] + sum c[k] x[t - k] is the prediction error.
// scratch holds at least p values. Returns the error power; for r[0] <= 0 (no signal) the filter
// is c = {1, 0, ...} and the result 0.
double LevinsonDurbin(std::span<const double> r, std::span<double> c, std::span<double> scratch);

// The prediction errors of x[0 ... count - 1] under the inverse filter c (order p = c.size() - 1):
// forward[i] = sum c[k] x[i - k] from the past, backward[i] = sum c[k] x[i + k] from the future
// (the model of a stationary signal serves both directions). x[-p ... count - 1 + p] are read.
void PredictionErrors(
    const double* x, int count, std::span<const double> c, double* forward, double* backward);

// Scratch of InterpolateAr for gaps up to maxGap samples and models up to maxOrder, allocated
// once so that repairs while a run processes blocks never allocate.
class ArInterpolationWork {
public:
    ArInterpolationWork() = default;
    ArInterpolationWork(int maxGap, int maxOrder);
    int MaxGap() const { return maxGap_; }
    int MaxOrder() const { return maxOrder_; }

private:
    int maxGap_ = 0;
    int maxOrder_ = 0;
    std::vector<double> band_; // Cholesky factor, maxGap rows of maxOrder + 1 values
    std::vector<double> rhs_, excitation_, corr_;
    friend bool InterpolateAr(double* gap, int length, std::span<const double> c, ArInterpolationWork& work);
};

// Replaces gap[0 ... length - 1] by the values that minimise the energy of the prediction error
// of the model c (c[0] = 1, order p = c.size() - 1) over every residual that involves them.
// gap[-p ... -1] and gap[length ... length + p - 1] must be readable and are used as known.
// Returns false, changing nothing, when the gap or the order exceed the work's size or the
// system is not positive definite.
bool InterpolateAr(double* gap, int length, std::span<const double> c, ArInterpolationWork& work);

} // namespace faceton
