#include "core/filters/restore/CDenoiseFilter.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/dsp/LogAmplitudeGain.h"
#include "core/dsp/Pi.h"
#include "core/dsp/WideVectorClones.h"

// The per-bin loop works on the bits of doubles (the fast exponential and logarithm): 256-bit
// vectors of 64-bit integers need AVX2, so it gets a copy for that as well. As with the shared
// clones, no copy fuses a multiply with an add, and all compute the same numbers.
#if defined(__x86_64__) && !defined(__clang__)
#define DENOISE_VECTOR_CLONES __attribute__((target_clones("avx2", "avx", "default")))
#else
#define DENOISE_VECTOR_CLONES FACETON_WIDE_VECTOR_CLONES
#endif
#include "core/filters/BlockValues.h"
#include "core/filters/restore/NoiseCurve.h"
#include "core/wave/CWaveFile.h"

namespace faceton {

namespace {

// Frames start every quarter frame: the decision-directed estimate then follows the signal in
// steps of 6 to 12 ms at the usual sizes, as the estimator wants.
constexpr int kOverlap = 4;

constexpr FilterParamRow kParams[] = {
    {kDenoiseReduction, "reduction", 48, 0, 60, 0},
    {kDenoiseFftIndex, "fft-index", 1, 0, 5, 1},
    {kDenoiseSmoothing, "smoothing", 970, 500, 998, 2},
    {kDenoiseFloor, "floor", -25, -40, 0, 3},
    {kDenoiseNoiseOffset, "noise-offset", -2, -12, 12, 4},
};

int32_t ParamValue(const FilterParams& params, DenoiseParam index)
{
    return LimitToRow(kParams[index], params[index]);
}

// Prior odds that a bin holds noise alone (one in three) for the signal-presence weighting of
// the gain.
constexpr double kAbsenceOdds = 0.5;

// Bins on either side that the noise power is averaged over: a profile measured over a second
// or two scatters by about a decibel from bin to bin, which would leave the bins it
// underestimates as flickering residue.
constexpr int kProfileSmoothing = 2;

// The power of a 24-bit quantisation step: a profile of digital silence must not make every
// bin count as far above its noise.
constexpr double kLeastNoisePower = 1.0 / 12.0;

// The reduction amount is the cut of a stretch of spectrum that holds noise alone: there nothing
// of the signal can go with it, and what is left of the noise would be heard against the silence
// of the clean signal. Where the stretch holds signal the residue hides under it, and a floor
// this share as deep keeps the weak partials and the spectral detail around it.
constexpr double kSignalFloorShare = 0.55;
// The stretch: the bin and this many on either side (about 700 Hz at the default size, a
// formant's width), so that one strong bin among noise does not count as signal around it.
constexpr int kQuietBins = 16;
// Its mean power over the noise's beyond which it counts as holding signal: the mean of 33 bins
// of noise alone scatters by about a fifth (and more, since overlapping windows tie neighbouring
// bins together), which must not lift the floor.
constexpr double kQuietMargin = 1.4;
// The excess over that margin at which the floor lies halfway between the two depths.
constexpr double kQuietSnr = 0.2;

struct BinGainValues {
    double smoothing; // of the decision-directed a priori SNR
    double least; // least a priori SNR
};

// The gain of a bin from its a posteriori SNR (and its neighbours'); advances the bin's
// decision-directed estimate (|clean amplitude|^2 / noise power of the last frame).
[[gnu::always_inline]] inline double BinGain(
    const BinGainValues& values, double logFloor, double below, double gamma, double above, double& estimate)
{
    // The instantaneous part of the a priori SNR is taken over the bin and its neighbours: a
    // single bin that noise lifts by chance then counts for little, while a tone, whose window
    // spreads it over several bins, keeps its weight.
    const double spread = (below + gamma + above) * (1.0 / 3.0);
    const double instant = spread > 1.0 ? spread - 1.0 : 0.0;
    const double decided = values.smoothing * estimate + (1.0 - values.smoothing) * instant;
    const double xi = decided > values.least ? decided : values.least;
    const double wiener = xi / (1.0 + xi);
    const double product = gamma * wiener;
    const double v = product < 1e-12 ? 1e-12 : (product > 700.0 ? 700.0 : product);
    const double expMinusV = FastExp(-v);
    // The estimator never raises a bin: beyond 1 it would only amplify what lies below the noise.
    const double logGain = LogSpectralLogGain(wiener, v, expMinusV);
    const double held = logGain < 0.0 ? logGain : 0.0;
    estimate = FastExp(2.0 * held) * gamma;
    // Weighted by the probability that the bin holds signal at all, the gain sinks to the floor
    // where it does not: the noise peaks that the estimator alone lets through a little are
    // what is heard as residue once the rest of the noise is gone.
    const double presence = 1.0 / (1.0 + kAbsenceOdds * (1.0 + xi) * expMinusV);
    const double overFloor = held > logFloor ? held - logFloor : 0.0;
    return FastExp(logFloor + presence * overFloor);
}

// The ln of the least gain per bin 0 ... n: logFloor where the bins around have hardly more
// power than the noise (gamma over the noise factor near 1), kSignalFloorShare of it where they
// hold signal well above the noise.
[[gnu::always_inline]] inline void BandFloors(
    const double* gamma, int n, double noiseFactor, double logFloor, double* floors)
{
    // The running mean over the stretch first (its sum carries from bin to bin), then the floors
    // from it in a loop of their own, which vectorises.
    double sum = 0.0;
    for (int k = 0; k <= std::min(n, kQuietBins); ++k)
        sum += gamma[k];
    const double inner = 1.0 / (2 * kQuietBins + 1);
    for (int k = 0; k <= n; ++k) {
        const bool edge = k < kQuietBins || k + kQuietBins > n;
        floors[k]
            = edge ? sum / (std::min(n, k + kQuietBins) - std::max(0, k - kQuietBins) + 1) : sum * inner;
        if (k + kQuietBins < n)
            sum += gamma[k + kQuietBins + 1];
        if (k >= kQuietBins)
            sum -= gamma[k - kQuietBins];
    }
    const double signalFloor = kSignalFloorShare * logFloor;
    const double extra = logFloor - signalFloor;
    const double scale = 1.0 / (noiseFactor * kQuietSnr);
    const double margin = kQuietMargin / kQuietSnr;
    for (int k = 0; k <= n; ++k) {
        const double excess = floors[k] * scale - margin;
        const double snr = excess > 0.0 ? excess : 0.0;
        floors[k] = signalFloor + extra / (1.0 + snr * snr);
    }
}

// Sum of the squares of the capture's Hamming window of length m.
double HammingEnergy(int m)
{
    double sum = 0.0;
    for (int i = 0; i < m; ++i) {
        const double w = 0.543478261 - 0.46 * std::cos(kTwoPi * i / (m - 1));
        sum += w * w;
    }
    return sum;
}

} // namespace

FilterParamTable CDenoiseFilter::Params()
{
    return kParams;
}

CDenoiseFilter::CDenoiseFilter(const FilterEnvironment& env)
    : CAudioFilter(env, kTypeId, "Denoise", "Denoise")
{
    ApplyDefaults(params_, kParams);
}

int CDenoiseFilter::Bands() const
{
    return running_ ? n_ : NoiseBandsForIndex(ParamValue(params_, kDenoiseFftIndex));
}

bool CDenoiseFilter::SetNoiseSpectrum(std::span<const double> left, std::span<const double> right)
{
    if (left.size() < 2 || (!right.empty() && right.size() < left.size()))
        return false;
    try {
        profile_[0].assign(left.begin(), left.end());
        profile_[1].assign(
            right.begin(), right.begin() + static_cast<std::ptrdiff_t>(right.empty() ? 0 : left.size()));
    } catch (const std::bad_alloc&) {
        profile_[0].clear();
        profile_[1].clear();
        return false;
    }
    profileChanged_ = true;
    return true;
}

int CDenoiseFilter::SavePreset(const std::string& name)
{
    if (name.empty() || !env_.presets)
        return 0;
    FilterParams values {};
    for (const FilterParamRow& row : kParams)
        values[row.presetOrder] = params_[row.index];
    return WritePresetValues(name, values);
}

int CDenoiseFilter::LoadPreset(const std::string& name)
{
    FilterParams values {};
    if (ReadPreset(name, values) != 0)
        return 1;
    // A running transform keeps its size; a new one applies from the next Prepare.
    TakePresetValues(kParams, values);
    paramsChanged_ = 1;
    return 0;
}

bool CDenoiseFilter::Allocate(int bands)
{
    const int m = 2 * bands;
    try {
        window_.assign(m, 0.0);
        for (Channel& ch : channel_) {
            if (!InitRealFft(m, ch.fft))
                return false;
            std::fill(ch.fft.Signal().begin(), ch.fft.Signal().end(), 0.0);
            ch.input.assign(m, 0.0);
            ch.frame = ch.fft.Signal().data();
            ch.overlap.assign(m, 0.0);
            ch.inverseNoise.assign(bands + 1, 0.0);
            ch.estimate.assign(bands + 1, 0.0);
            ch.gamma.assign(bands + 1, 0.0);
            ch.gain.assign(bands + 1, 0.0);
            ch.floors.assign(bands + 1, 0.0);
            ch.output.assign(m / kOverlap, 0);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

int CDenoiseFilter::Prepare(CWaveFile& source, CWaveFile& destination)
{
    (void)destination;
    running_ = false;
    prepareFailure_ = nullptr;
    const WaveFormat& format = source.Format();
    if (format.samplesPerSec == 0)
        return 0;
    if (!HasNoiseProfile()) {
        prepareFailure_ = msg::kNoNoiseSample;
        return 0;
    }
    n_ = NoiseBandsForIndex(ParamValue(params_, kDenoiseFftIndex));
    m_ = 2 * n_;
    channels_ = format.channels == 2 ? 2 : 1;
    if (!Allocate(n_))
        return 0;
    // Periodic Hann windows a quarter frame apart add up to 2 at every point; its square root,
    // applied once before and once after the gains, therefore puts the frames back exactly.
    for (int i = 0; i < m_; ++i)
        window_[i] = std::sqrt(0.5 * (1.0 - std::cos(kTwoPi * i / m_)));
    ResampleProfile();
    hop_ = m_ / kOverlap;
    // The first frame ends with the first hop of input; the zeros before it are never written.
    fill_ = lead_ = m_ - hop_;
    nextChannel_ = 0;
    DeriveValues();
    paramsChanged_ = 0;
    running_ = true;
    return 1;
}

void CDenoiseFilter::DeriveValues()
{
    logFloor_ = -0.05 * std::log(10.0) * ParamValue(params_, kDenoiseReduction);
    smoothing_ = ParamValue(params_, kDenoiseSmoothing) * 0.001;
    leastPrioriSnr_ = std::pow(10.0, 0.1 * ParamValue(params_, kDenoiseFloor));
    noiseFactor_ = std::pow(10.0, -0.1 * ParamValue(params_, kDenoiseNoiseOffset));
}

void CDenoiseFilter::ResampleProfile()
{
    // The capture measured mean magnitudes of Hamming-windowed frames of 2P; a noise of that
    // mean magnitude has (4 / pi) times its square as mean power (Rayleigh), and the power of
    // the same noise in this filter's frames scales with the energy of its window (m / 2).
    const int p = static_cast<int>(profile_[0].size());
    const double captureLength = 2.0 * p;
    const double scale = 4.0 / kPi * captureLength * captureLength * (0.5 * m_) / HammingEnergy(2 * p);
    const double leastPower = kLeastNoisePower * 0.5 * m_;
    const double ratio = static_cast<double>(p) / n_;
    for (int c = 0; c < channels_; ++c) {
        const std::vector<double>& spectrum = profile_[c == 1 && !profile_[1].empty() ? 1 : 0];
        auto power = [&](int j) {
            const double s = spectrum[std::clamp(j, 0, p - 1)];
            return s * s * scale;
        };
        // The captured band j takes the imaginary part of bin j and the real part of bin j + 1:
        // it stands half a bin higher than bin j.
        // The estimator's state serves as scratch: a new profile starts it over.
        std::vector<double>& noise = channel_[c].estimate;
        for (int k = 0; k <= n_; ++k) {
            const double at = k * ratio - 0.5;
            if (ratio > 1.0) {
                const int from = static_cast<int>(std::lround(at - 0.5 * ratio));
                const int to = std::max(from + 1, static_cast<int>(std::lround(at + 0.5 * ratio)));
                double sum = 0.0;
                for (int j = from; j < to; ++j)
                    sum += power(j);
                noise[k] = sum / (to - from);
            } else {
                const int j = static_cast<int>(std::floor(at));
                const double t = at - j;
                noise[k] = (1.0 - t) * power(j) + t * power(j + 1);
            }
        }
        std::vector<double>& inverse = channel_[c].inverseNoise;
        for (int k = 0; k <= n_; ++k) {
            const int from = std::max(0, k - kProfileSmoothing);
            const int to = std::min(n_, k + kProfileSmoothing);
            double sum = 0.0;
            for (int j = from; j <= to; ++j)
                sum += noise[j];
            inverse[k] = 1.0 / std::max(sum / (to - from + 1), leastPower);
        }
        std::fill(noise.begin(), noise.end(), 0.0);
    }
    profileChanged_ = false;
}

DENOISE_VECTOR_CLONES void CDenoiseFilter::ApplyGains(Channel& channel) const
{
    // Everything the loops read goes into locals first, and the loops are kept free of branches
    // and calls, so that the compiler vectorises them.
    double* const f = channel.fft.Spectrum().data();
    double* const estimate = channel.estimate.data();
    double* const gamma = channel.gamma.data();
    double* const gain = channel.gain.data();
    const double* const inverseNoise = channel.inverseNoise.data();
    double* const floors = channel.floors.data();
    const BinGainValues values {smoothing_, leastPrioriSnr_};
    const double noiseFactor = noiseFactor_;
    const int n = n_;
    // Packed layout: the DC value first, then the real and imaginary parts of bins 1 ... n-1,
    // then the value at half the sample rate.
    gamma[0] = f[0] * f[0] * inverseNoise[0] * noiseFactor;
    for (int k = 1; k < n; ++k)
        gamma[k] = (f[2 * k - 1] * f[2 * k - 1] + f[2 * k] * f[2 * k]) * inverseNoise[k] * noiseFactor;
    gamma[n] = f[2 * n - 1] * f[2 * n - 1] * inverseNoise[n] * noiseFactor;
    BandFloors(gamma, n, noiseFactor, logFloor_, floors);
    gain[0] = BinGain(values, floors[0], gamma[0], gamma[0], gamma[1], estimate[0]);
    for (int k = 1; k < n; ++k)
        gain[k] = BinGain(values, floors[k], gamma[k - 1], gamma[k], gamma[k + 1], estimate[k]);
    gain[n] = BinGain(values, floors[n], gamma[n - 1], gamma[n], gamma[n], estimate[n]);
    f[0] *= gain[0];
    for (int k = 1; k < n; ++k) {
        f[2 * k - 1] *= gain[k];
        f[2 * k] *= gain[k];
    }
    f[2 * n - 1] *= gain[n];
}

void CDenoiseFilter::FilterFrame(Channel& channel) const
{
    channel.fft.Forward();
    ApplyGains(channel);
    channel.fft.Backward();
}

void CDenoiseFilter::ConvertOutput()
{
    const bool bypass = bypass_, residue = keepResidue_;
    // The synthesis window, with the transform's scale 1 / m and the sum of the overlapping
    // windows' squares (kOverlap / 2) folded in.
    const double scale = 2.0 / (static_cast<double>(m_) * kOverlap);
    const double* const window = window_.data();
    const int m = m_, hop = hop_;
    for (int c = 0; c < channels_; ++c) {
        Channel& ch = channel_[c];
        const double* const frame = ch.fft.Signal().data();
        double* const sum = ch.overlap.data();
        const double* const input = ch.input.data();
        int32_t* const out = ch.output.data();
        for (int k = 0; k < hop; ++k) {
            const double y = sum[k] + frame[k] * window[k] * scale;
            const double x = input[k];
            out[k] = bypass ? static_cast<int32_t>(x) : TruncToSample(residue ? x - y : y);
        }
        for (int k = hop; k < m; ++k)
            sum[k - hop] = sum[k] + frame[k] * window[k] * scale;
        std::fill(sum + (m - hop), sum + m, 0.0);
    }
}

int CDenoiseFilter::PutOutput(CWaveFile& destination, int from, int to) const
{
    const int channels = channels_;
    const int32_t* const output[2] = {channel_[0].output.data(), channel_[1].output.data()};
    for (int k = from; k < to; ++k)
        for (int c = 0; c < channels; ++c)
            if (destination.PutSample(output[c][k]) == 0)
                return 0;
    return 1;
}

void CDenoiseFilter::StartNextFrame()
{
    const int keep = m_ - hop_;
    for (int c = 0; c < channels_; ++c) {
        Channel& ch = channel_[c];
        double* const frame = ch.frame;
        std::copy_n(ch.input.begin() + hop_, keep, ch.input.begin());
        for (int i = 0; i < keep; ++i)
            frame[i] = ch.input[i] * window_[i];
    }
    fill_ = keep;
}

void CDenoiseFilter::TakeValues(const int32_t* values, int count)
{
    for (int i = 0; i < count; ++i) {
        Channel& ch = channel_[nextChannel_];
        ch.input[fill_] = values[i];
        ch.frame[fill_] = values[i] * window_[fill_];
        if (++nextChannel_ == channels_) {
            nextChannel_ = 0;
            ++fill_;
        }
    }
}

int CDenoiseFilter::CompleteFrame(CWaveFile& destination, int limit)
{
    for (int c = 0; c < channels_; ++c)
        FilterFrame(channel_[c]);
    ConvertOutput();
    // The first frames' first hops are the leading zeros: they stand for no input.
    const int skip = std::min(lead_, hop_);
    lead_ -= skip;
    const int written = std::min(hop_, skip + limit);
    if (PutOutput(destination, skip, written) == 0)
        return -1;
    StartNextFrame();
    return written - skip;
}

void CDenoiseFilter::ApplyChanges()
{
    if (paramsChanged_) {
        DeriveValues();
        paramsChanged_ = 0;
    }
    if (profileChanged_)
        ResampleProfile();
}

int CDenoiseFilter::ProcessBlock(CWaveFile& source, CWaveFile& destination)
{
    if (!running_)
        return 0;
    ApplyChanges();
    const int32_t* p = source.BlockBegin();
    const int32_t* const end = source.BlockEnd();
    while (p < end) {
        // Values up to the end of the frame (a block may also end inside a sample frame).
        const std::ptrdiff_t room = static_cast<std::ptrdiff_t>(m_ - fill_) * channels_ - nextChannel_;
        const int count = static_cast<int>(std::min(end - p, room));
        TakeValues(p, count);
        p += count;
        if (fill_ == m_ && CompleteFrame(destination, hop_) < 0)
            return 0;
    }
    return 1;
}

int CDenoiseFilter::Finish(CWaveFile& source, CWaveFile& destination)
{
    (void)source;
    if (!running_)
        return 1;
    running_ = false;
    if (destination.Flags().cancel)
        return 1;
    ApplyChanges();
    // The input not written yet sits in the frame behind the leading zeros; frames filled up
    // with zeros after it complete it, a hop at a time.
    for (int pending = fill_ - lead_; pending > 0;) {
        for (int c = 0; c < channels_; ++c) {
            std::fill(channel_[c].input.begin() + fill_, channel_[c].input.end(), 0.0);
            std::fill(channel_[c].frame + fill_, channel_[c].frame + m_, 0.0);
        }
        fill_ = m_;
        const int written = CompleteFrame(destination, pending);
        if (written < 0)
            break;
        pending -= written;
    }
    return 1;
}

} // namespace faceton
