#include "core/dsp/Numerics.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "core/dsp/SampleScale.h"

namespace faceton {

namespace {

struct FftwPlanDeleter {
    void operator()(fftw_plan_s* plan) const { fftw_destroy_plan(plan); }
};
using FftwPlan = std::unique_ptr<fftw_plan_s, FftwPlanDeleter>;

struct FftwBufferDeleter {
    void operator()(double* buffer) const { fftw_free(buffer); }
};
using FftwBuffer = std::unique_ptr<double[], FftwBufferDeleter>;

FftwBuffer AllocateFftwBuffer(int n)
{
    return FftwBuffer(fftw_alloc_real(static_cast<size_t>(n)));
}

// The library's real-to-complex output is n/2 + 1 interleaved (re, im) pairs. The imaginary part
// of the DC term is always zero, so once the DC value is copied over it, the packed layout is
// that array read from its second value on, and no transform needs a reordering pass.
int SpectrumValues(int n)
{
    return n + 2;
}

struct LengthPlans {
    FftwPlan forward;
    FftwPlan backward;
};

// Plans depend only on the length; every work object of a length shares them. The planner is
// not thread-safe, so creation is serialised; executing a finished plan is safe.
const LengthPlans* PlansForLength(int n)
{
    static std::mutex mutex;
    static std::map<int, LengthPlans> cache;
    std::lock_guard lock(mutex);
    auto found = cache.find(n);
    if (found != cache.end())
        return &found->second;
    // Plans are made on aligned scratch arrays; the work objects run them on their own arrays
    // of the same alignment. Estimated plans keep results identical from run to run, and over
    // a whole run they are faster than measured ones, whose planning costs more than it saves.
    // Real-to-complex plans run about twice as fast as half-complex ones of the same length.
    FftwBuffer signal = AllocateFftwBuffer(n);
    FftwBuffer spectrum = AllocateFftwBuffer(SpectrumValues(n));
    if (!signal || !spectrum)
        return nullptr;
    auto* complex = reinterpret_cast<fftw_complex*>(spectrum.get());
    LengthPlans plans;
    plans.forward.reset(fftw_plan_dft_r2c_1d(n, signal.get(), complex, FFTW_ESTIMATE));
    plans.backward.reset(fftw_plan_dft_c2r_1d(n, complex, signal.get(), FFTW_ESTIMATE));
    if (!plans.forward || !plans.backward)
        return nullptr;
    return &cache.emplace(n, std::move(plans)).first->second;
}

} // namespace

struct RealFftWork::Impl {
    int n = 0;
    const LengthPlans* plans = nullptr;
    FftwBuffer signal;
    FftwBuffer spectrum; // SpectrumValues(n); the packed layout starts at its second value
};

RealFftWork::RealFftWork() = default;
RealFftWork::~RealFftWork() = default;
RealFftWork::RealFftWork(RealFftWork&&) noexcept = default;
RealFftWork& RealFftWork::operator=(RealFftWork&&) noexcept = default;

int RealFftWork::Length() const
{
    return d_ ? d_->n : 0;
}

std::span<double> RealFftWork::Signal()
{
    return d_ ? std::span<double>(d_->signal.get(), static_cast<size_t>(d_->n)) : std::span<double>();
}

std::span<double> RealFftWork::Spectrum()
{
    return d_ ? std::span<double>(d_->spectrum.get() + 1, static_cast<size_t>(d_->n)) : std::span<double>();
}

bool RealFftWork::Forward()
{
    if (!d_)
        return false;
    double* spectrum = d_->spectrum.get();
    fftw_execute_dft_r2c(
        d_->plans->forward.get(), d_->signal.get(), reinterpret_cast<fftw_complex*>(spectrum));
    spectrum[1] = spectrum[0];
    return true;
}

bool RealFftWork::Backward()
{
    if (!d_)
        return false;
    // The library gets a proper half spectrum: the imaginary parts of the DC and (even n)
    // Nyquist terms are zero, as in every real signal's spectrum. The packed layout has no room
    // for them, and a backward transform leaves anything in its input.
    const int n = d_->n;
    double* spectrum = d_->spectrum.get();
    spectrum[0] = spectrum[1];
    spectrum[1] = 0.0;
    if (n % 2 == 0)
        spectrum[n + 1] = 0.0;
    fftw_execute_dft_c2r(
        d_->plans->backward.get(), reinterpret_cast<fftw_complex*>(spectrum), d_->signal.get());
    return true;
}

bool InitRealFft(int n, RealFftWork& work)
{
    work.d_.reset();
    if (n < 1)
        return false;
    auto impl = std::make_unique<RealFftWork::Impl>();
    impl->n = n;
    impl->plans = PlansForLength(n);
    impl->signal = AllocateFftwBuffer(n);
    impl->spectrum = AllocateFftwBuffer(SpectrumValues(n));
    if (!impl->plans || !impl->signal || !impl->spectrum)
        return false;
    work.d_ = std::move(impl);
    return true;
}

bool RealFftForward(std::span<double> data, RealFftWork& work)
{
    if (work.Length() == 0 || data.size() != static_cast<size_t>(work.Length()))
        return false;
    std::copy(data.begin(), data.end(), work.Signal().begin());
    work.Forward();
    const std::span<const double> spectrum = work.Spectrum();
    std::copy(spectrum.begin(), spectrum.end(), data.begin());
    return true;
}

bool RealFftBackward(std::span<double> data, RealFftWork& work)
{
    if (work.Length() == 0 || data.size() != static_cast<size_t>(work.Length()))
        return false;
    std::copy(data.begin(), data.end(), work.Spectrum().begin());
    work.Backward();
    const std::span<const double> signal = work.Signal();
    std::copy(signal.begin(), signal.end(), data.begin());
    return true;
}

void HammingWindow(std::span<double> w)
{
    const size_t n = w.size();
    for (size_t i = 0; i < n; ++i) {
        const double phase
            = n > 1 ? 6.2831853071796 * static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
        w[i] = 0.543478261 - 0.46 * std::cos(phase);
    }
}

namespace {

void GrowTo(std::vector<double>& v, size_t size)
{
    if (v.size() < size)
        v.resize(size);
}

} // namespace

double BurgCoefficients(std::span<const double> data, std::span<double> d, BurgWork& work)
{
    // Indices below run from 1 as in the usual statement of the method; d[k-1] holds
    // coefficient k.
    const long n = static_cast<long>(data.size());
    const long m = static_cast<long>(d.size());
    if (m == 0)
        return 0.0;
    std::fill(d.begin(), d.end(), 0.0);
    if (n == 0)
        return 0.0;
    GrowTo(work.wk1, n + 1);
    GrowTo(work.wk2, n + 1);
    GrowTo(work.wkm, m + 1);
    double* wk1 = work.wk1.data();
    double* wk2 = work.wk2.data();
    double* wkm = work.wkm.data();
    auto x = [&](long j) { return data[j - 1]; };

    double p = 0.0;
    for (long j = 1; j <= n; ++j)
        p += x(j) * x(j);
    double meanSquare = p / static_cast<double>(n);
    for (long j = 1; j < n; ++j) {
        wk1[j] = x(j);
        wk2[j] = x(j + 1);
    }
    for (long k = 1; k <= m; ++k) {
        double num = 0.0;
        double denom = 0.0;
        for (long j = 1; j <= n - k; ++j) {
            num += wk1[j] * wk2[j];
            denom += wk1[j] * wk1[j] + wk2[j] * wk2[j];
        }
        if (denom == 0.0)
            denom = 0.0001;
        d[k - 1] = 2.0 * num / denom;
        meanSquare *= 1.0 - d[k - 1] * d[k - 1];
        for (long i = 1; i < k; ++i)
            d[i - 1] = wkm[i] - d[k - 1] * wkm[k - i];
        if (k == m)
            break;
        for (long i = 1; i <= k; ++i)
            wkm[i] = d[i - 1];
        for (long j = 1; j <= n - k - 1; ++j) {
            wk1[j] -= wkm[k] * wk2[j];
            wk2[j] = wk2[j + 1] - wkm[k] * wk1[j + 1];
        }
    }
    return meanSquare;
}

void PredictForward(
    std::span<const double> data, std::span<const double> d, std::span<double> future, BurgWork& work)
{
    const size_t n = data.size();
    const size_t m = d.size();
    GrowTo(work.reg, m);
    double* reg = work.reg.data();
    // reg[0] is the newest value.
    for (size_t j = 0; j < m; ++j)
        reg[j] = j < n ? data[n - 1 - j] : 0.0;
    for (double& value : future) {
        double sum = 0.0;
        for (size_t j = 0; j < m; ++j)
            sum += d[j] * reg[j];
        for (size_t j = m; j-- > 1;)
            reg[j] = reg[j - 1];
        if (m > 0)
            reg[0] = sum;
        value = sum;
    }
}

namespace {

// Context on each side: 20 samples per gap position, at most this many.
constexpr int64_t kGapMaxContext = 1023;
constexpr int kGapMaxOrder = 40;

} // namespace

GapFillWork::GapFillWork()
    : context_(kGapMaxContext)
    , coefficients_(kGapMaxOrder)
    , forward_(kGapFillMaxValues + 1)
    , backward_(kGapFillMaxValues + 1)
{
    burg_.wk1.resize(kGapMaxContext + 1);
    burg_.wk2.resize(kGapMaxContext + 1);
    burg_.wkm.resize(kGapMaxOrder + 1);
    burg_.reg.resize(kGapMaxOrder);
}

int FillGapByPrediction(
    int64_t lo, int64_t hi, int64_t first, int64_t last, int32_t* values, int stride, GapFillWork& work)
{
    if (stride < 1 || first < lo || last < first || last >= hi)
        return 0;
    const int64_t n = last - first;
    // What the gap spans is the values strictly between its two good samples: a selection of
    // 2048 bytes of 16-bit stereo is exactly 1024 of them.
    if ((n - 1) * stride > kGapFillMaxValues)
        return 0;
    if (n <= 1)
        return 1;
    const int64_t context = std::min<int64_t>(20 * n, kGapMaxContext);
    const std::span<double> d(
        work.coefficients_.data(), static_cast<size_t>(std::min<int64_t>(n, kGapMaxOrder)));
    auto sample = [&](int64_t position) { return static_cast<double>(values[position * stride]) + 0.01; };

    // Before the gap: the samples up to first, predicted onwards. forward[i-1] estimates first+i.
    const int64_t nb = std::min(first - lo, context);
    for (int64_t j = 0; j < nb; ++j)
        work.context_[j] = sample(first - nb + 1 + j);
    const std::span<double> forward(work.forward_.data(), static_cast<size_t>(n));
    const std::span<const double> before(work.context_.data(), static_cast<size_t>(nb));
    BurgCoefficients(before, d, work.burg_);
    PredictForward(before, d, forward, work.burg_);

    // After the gap: the samples from last on, reversed, predicted backwards in time.
    // backward[i-1] estimates last-i.
    const int64_t na = std::min(hi - last, context);
    for (int64_t j = 0; j < na; ++j)
        work.context_[j] = sample(last + na - 1 - j);
    const std::span<double> backward(work.backward_.data(), static_cast<size_t>(n));
    const std::span<const double> after(work.context_.data(), static_cast<size_t>(na));
    BurgCoefficients(after, d, work.burg_);
    PredictForward(after, d, backward, work.burg_);

    for (int64_t i = 1; i < n; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(n);
        const double blend = (1.0 - t) * forward[i - 1] + t * backward[n - i - 1];
        const double limited
            = std::clamp(blend, static_cast<double>(kSampleMin), static_cast<double>(kSampleMax));
        values[(first + i) * stride] = static_cast<int32_t>(limited);
    }
    return 1;
}

int FillGapByPrediction(int64_t lo, int64_t hi, int64_t first, int64_t last, int32_t* values, int stride)
{
    auto work = std::make_unique<GapFillWork>();
    return FillGapByPrediction(lo, hi, first, last, values, stride, *work);
}

namespace {

// Square matrix in rows, for the small normal-equation systems of the smoothing fit.
struct Matrix {
    int size;
    std::vector<double> values;
    explicit Matrix(int n)
        : size(n)
        , values(static_cast<size_t>(n) * n, 0.0)
    {
    }
    double& at(int row, int column) { return values[static_cast<size_t>(row) * size + column]; }
};

// LU decomposition in place with partial pivoting and implicit row scaling; a zero pivot
// becomes a tiny one so that the fit degrades instead of dividing by zero.
void DecomposeLu(Matrix& a, std::vector<int>& index)
{
    const int n = a.size;
    std::vector<double> scale(n);
    for (int i = 0; i < n; ++i) {
        double largest = 0.0;
        for (int j = 0; j < n; ++j)
            largest = std::max(largest, std::fabs(a.at(i, j)));
        scale[i] = largest == 0.0 ? 1.0 : 1.0 / largest;
    }
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < j; ++i) {
            double sum = a.at(i, j);
            for (int k = 0; k < i; ++k)
                sum -= a.at(i, k) * a.at(k, j);
            a.at(i, j) = sum;
        }
        double largest = 0.0;
        int pivot = j;
        for (int i = j; i < n; ++i) {
            double sum = a.at(i, j);
            for (int k = 0; k < j; ++k)
                sum -= a.at(i, k) * a.at(k, j);
            a.at(i, j) = sum;
            if (scale[i] * std::fabs(sum) >= largest) {
                largest = scale[i] * std::fabs(sum);
                pivot = i;
            }
        }
        if (pivot != j) {
            for (int k = 0; k < n; ++k)
                std::swap(a.at(pivot, k), a.at(j, k));
            scale[pivot] = scale[j];
        }
        index[j] = pivot;
        if (a.at(j, j) == 0.0)
            a.at(j, j) = 1.0e-20;
        for (int i = j + 1; i < n; ++i)
            a.at(i, j) /= a.at(j, j);
    }
}

void SolveLu(Matrix& a, const std::vector<int>& index, std::vector<double>& b)
{
    const int n = a.size;
    for (int i = 0; i < n; ++i) {
        std::swap(b[i], b[index[i]]);
        for (int j = 0; j < i; ++j)
            b[i] -= a.at(i, j) * b[j];
    }
    for (int i = n - 1; i >= 0; --i) {
        for (int j = i + 1; j < n; ++j)
            b[i] -= a.at(i, j) * b[j];
        b[i] /= a.at(i, i);
    }
}

} // namespace

int SavitzkyGolayCoefficients(std::span<double> c, int nl, int nr, int ld, int m)
{
    const long np = static_cast<long>(c.size());
    if (nl < 0 || nr < 0 || ld < 0 || ld > m || nl + nr < m || np < static_cast<long>(nl) + nr + 1)
        return 0;
    const int size = m + 1;
    Matrix a(size);
    for (int power = 0; power <= 2 * m; ++power) {
        double sum = 0.0;
        for (int k = -nl; k <= nr; ++k)
            sum += std::pow(static_cast<double>(k), power);
        for (int i = std::max(0, power - m); i <= std::min(m, power); ++i)
            a.at(i, power - i) = sum;
    }
    std::vector<int> index(size);
    DecomposeLu(a, index);
    std::vector<double> b(size, 0.0);
    b[ld] = 1.0;
    SolveLu(a, index, b);
    std::fill(c.begin(), c.end(), 0.0);
    for (long k = -nl; k <= nr; ++k) {
        double value = 0.0;
        double power = 1.0;
        for (int i = 0; i <= m; ++i) {
            value += b[i] * power;
            power *= static_cast<double>(k);
        }
        c[(np - k) % np] = value;
    }
    return 1;
}

} // namespace faceton
