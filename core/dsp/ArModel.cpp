#include "core/dsp/ArModel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/dsp/WideVectorClones.h"

namespace faceton {

FACETON_WIDE_VECTOR_CLONES void Autocorrelation(std::span<const double> x, std::span<double> r)
{
    const size_t n = x.size();
    const size_t lags = r.size();
    std::fill(r.begin(), r.end(), 0.0);
    // Sample by sample over all lags: the inner loop has no sum running through it, so it
    // vectorises without reordering any addition.
    const size_t full = n > lags ? n - lags + 1 : 0;
    for (size_t i = 0; i < full; ++i) {
        const double xi = x[i];
        for (size_t k = 0; k < lags; ++k)
            r[k] += xi * x[i + k];
    }
    for (size_t i = full; i < n; ++i)
        for (size_t k = 0; i + k < n && k < lags; ++k)
            r[k] += x[i] * x[i + k];
}

FACETON_WIDE_VECTOR_CLONES void PredictionErrors(
    const double* x, int count, std::span<const double> c, double* forward, double* backward)
{
    for (int i = 0; i < count; ++i)
        forward[i] = backward[i] = c[0] * x[i];
    // Coefficient by coefficient over all samples: vectorises like the autocorrelation.
    for (size_t k = 1; k < c.size(); ++k) {
        const double ck = c[k];
        const double* past = x - k;
        const double* future = x + k;
        for (int i = 0; i < count; ++i) {
            forward[i] += ck * past[i];
            backward[i] += ck * future[i];
        }
    }
}

double LevinsonDurbin(std::span<const double> r, std::span<double> c, std::span<double> scratch)
{
    const size_t p = c.size() - 1;
    std::fill(c.begin(), c.end(), 0.0);
    c[0] = 1;
    if (r.size() <= p || scratch.size() < p || !(r[0] > 0))
        return 0;
    double error = r[0];
    for (size_t i = 1; i <= p; ++i) {
        double acc = r[i];
        for (size_t j = 1; j < i; ++j)
            acc += c[j] * r[i - j];
        const double k = -acc / error;
        for (size_t j = 1; j < i; ++j)
            scratch[j] = c[j] + k * c[i - j];
        for (size_t j = 1; j < i; ++j)
            c[j] = scratch[j];
        c[i] = k;
        error *= 1 - k * k;
        // A perfectly predictable input (a pure tone) drives the error to 0: the model found is
        // already exact, and going on would divide by it.
        if (!(error > r[0] * 1e-12))
            break;
    }
    return std::max(0.0, error);
}

ArInterpolationWork::ArInterpolationWork(int maxGap, int maxOrder)
    : maxGap_(maxGap)
    , maxOrder_(maxOrder)
    , band_(static_cast<size_t>(maxGap) * static_cast<size_t>(maxOrder + 1))
    , rhs_(static_cast<size_t>(maxGap))
    , excitation_(static_cast<size_t>(maxGap + maxOrder))
    , corr_(static_cast<size_t>(maxOrder + 1))
{
}

bool InterpolateAr(double* gap, int length, std::span<const double> c, ArInterpolationWork& work)
{
    const int p = static_cast<int>(c.size()) - 1;
    const int m = length;
    if (m <= 0 || p < 0 || m > work.maxGap_ || p > work.maxOrder_)
        return m == 0;
    const int w = p + 1; // row width of the band
    double* const corr = work.corr_.data();
    for (int d = 0; d <= p; ++d) {
        double sum = 0;
        for (int k = 0; k + d <= p; ++k)
            sum += c[k] * c[k + d];
        corr[d] = sum;
    }
    // Prediction error of the known samples alone (the unknown ones taken as 0).
    double* const e = work.excitation_.data();
    for (int t = 0; t < m + p; ++t) {
        double sum = 0;
        for (int k = 0; k <= p; ++k) {
            const int at = t - k;
            if (at < 0 || at >= m)
                sum += c[k] * gap[at];
        }
        e[t] = sum;
    }
    double* const rhs = work.rhs_.data();
    for (int i = 0; i < m; ++i) {
        double sum = 0;
        for (int k = 0; k <= p; ++k)
            sum += c[k] * e[i + k];
        rhs[i] = -sum;
    }
    // The normal equations are Toeplitz with bandwidth p: a banded Cholesky factor L, row i
    // holding L(i, i - d) at d.
    double* const band = work.band_.data();
    auto L = [&](int i, int j) -> double& { return band[static_cast<size_t>(i) * w + (i - j)]; };
    for (int i = 0; i < m; ++i) {
        const int first = std::max(0, i - p);
        for (int j = first; j <= i; ++j) {
            double s = corr[i - j];
            for (int k = first; k < j; ++k)
                s -= L(i, k) * L(j, k);
            if (j == i) {
                if (!(s > 0))
                    return false;
                L(i, i) = std::sqrt(s);
            } else {
                L(i, j) = s / L(j, j);
            }
        }
    }
    for (int i = 0; i < m; ++i) {
        double s = rhs[i];
        for (int k = std::max(0, i - p); k < i; ++k)
            s -= L(i, k) * rhs[k];
        rhs[i] = s / L(i, i);
    }
    for (int i = m - 1; i >= 0; --i) {
        double s = rhs[i];
        for (int k = i + 1; k <= std::min(m - 1, i + p); ++k)
            s -= L(k, i) * rhs[k];
        rhs[i] = s / L(i, i);
    }
    std::copy_n(rhs, m, gap);
    return true;
}

} // namespace faceton
