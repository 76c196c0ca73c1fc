#pragma once
// Numerics shared by the restoration filters and the interpolation of short ranges: the real FFT
// in its packed half-complex layout, the analysis window, linear prediction by Burg's method with
// the gap fill built on it, and the Savitzky-Golay smoothing coefficients. All in double precision.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace faceton {

// Per-length state of the real FFT: the (shared, cached) transform plans and the work's own
// aligned signal and spectrum arrays. Prepared once by InitRealFft and reused for every frame of
// that length; the transforms themselves never allocate.
class RealFftWork {
public:
    RealFftWork();
    ~RealFftWork();
    RealFftWork(RealFftWork&&) noexcept;
    RealFftWork& operator=(RealFftWork&&) noexcept;

    // The length the work was prepared for; 0 before InitRealFft.
    int Length() const;

    // The work's arrays, Length() values each (empty before InitRealFft). A caller that builds
    // its frames here transforms without the two copies RealFftForward/Backward make:
    // Forward() turns Signal() into Spectrum() in the packed layout below and leaves Signal()
    // as it was; Backward() turns Spectrum() into Signal() and leaves Spectrum() undefined.
    // Both return false, changing nothing, before InitRealFft.
    std::span<double> Signal();
    std::span<double> Spectrum();
    bool Forward();
    bool Backward();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    friend bool InitRealFft(int n, RealFftWork& work);
};

// Prepares work for transforms of length n (n >= 1). Returns false for n < 1 or when memory is
// short; the work is then empty.
bool InitRealFft(int n, RealFftWork& work);

// In place, unscaled. With n = data.size(): out[0] is the sum of the input; for k = 1 ...
// (n-1)/2, out[2k-1] = sum x[j] cos(2 pi jk/n) and out[2k] = -sum x[j] sin(2 pi jk/n); for even
// n, out[n-1] = sum x[j] (-1)^j. Returns false (data unchanged) when work was prepared for
// another length.
bool RealFftForward(std::span<double> data, RealFftWork& work);
// In place inverse of the packed layout, unscaled: backward(forward(x)) = n x.
bool RealFftBackward(std::span<double> data, RealFftWork& work);

// w[i] = 0.543478261 - 0.46 cos(2 pi i / (n-1)) for n = w.size(); a single value is w[0] of
// that formula.
void HammingWindow(std::span<double> w);

// Scratch of the prediction routines; grows to the largest size asked for and then stays.
struct BurgWork {
    std::vector<double> wk1, wk2, wkm, reg;
};

// Burg's maximum-entropy linear-prediction coefficients d (order m = d.size()) of data.
// Returns the mean square of the prediction error (0 for no data).
double BurgCoefficients(std::span<const double> data, std::span<double> d, BurgWork& work);

// Fills future with the values that follow data under the predictor d; values before the
// start of data count as 0.
void PredictForward(
    std::span<const double> data, std::span<const double> d, std::span<double> future, BurgWork& work);

// Longest gap FillGapByPrediction accepts, in buffer values strictly between its good samples.
constexpr int kGapFillMaxValues = 1024;

// Scratch of FillGapByPrediction sized for its largest case, so that a filter can own one and
// fill gaps while it processes blocks without allocating.
class GapFillWork {
public:
    GapFillWork();

private:
    BurgWork burg_;
    std::vector<double> context_, coefficients_, forward_, backward_;
    friend int FillGapByPrediction(
        int64_t lo, int64_t hi, int64_t first, int64_t last, int32_t* values, int stride, GapFillWork& work);
};

// Rebuilds the samples strictly between positions first and last (first and last themselves
// are good and stay) from linear predictions out of both sides, blended linearly across the
// gap. Sample p of the channel is values[p * stride] (stride 1 mono, 2 for one channel of an
// interleaved stereo buffer); positions lo (inclusive) to hi (exclusive) may be read.
// Returns 1 when done (a gap with nothing between first and last changes nothing), 0 when
// refused with the buffer unchanged: a gap of more than kGapFillMaxValues buffer values, or
// first/last outside lo ... hi.
int FillGapByPrediction(
    int64_t lo, int64_t hi, int64_t first, int64_t last, int32_t* values, int stride, GapFillWork& work);
// The same with scratch of its own (allocates; not for use while a run processes blocks).
int FillGapByPrediction(int64_t lo, int64_t hi, int64_t first, int64_t last, int32_t* values, int stride);

// Savitzky-Golay coefficients of the least-squares polynomial of degree m through nl points
// before and nr after a centre, giving the ld-th derivative there (ld = 0: the smoothed value).
// np = c.size(). Wrap-around order: the coefficient of offset k is c[(np - k) mod np], so c[0]
// is offset 0, c[1 ... nl] offsets -1 ... -nl, c[np-1] down to c[np-nr] offsets +1 ... +nr.
// Returns 1 done, 0 refused (c unchanged) for np < nl + nr + 1, nl < 0, nr < 0, ld > m,
// ld < 0 or nl + nr < m.
int SavitzkyGolayCoefficients(std::span<double> c, int nl, int nr, int ld, int m);

} // namespace faceton
