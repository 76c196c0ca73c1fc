/*
 * Lowers hum in two stages: spectral gains for the harmonics, then a recursive band-pass for the
 * fundamental. Prepare has to succeed before ProcessBlock will run. ProcessBlock gathers windowed
 * input across blocks until a frame is full; CompleteFrame then transforms it, scales its bands,
 * overlaps it with the previous frame and sends each sum through RemoveFundamental and OutputFor
 * to the destination. Derive refreshes gains and coefficients at the start of a block after a
 * parameter change, and Finish drains the partly filled frame.
 */
#include "core/filters/restore/CHarmonicRejectFilter.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/dsp/Pi.h"
#include "core/wave/CWaveFile.h"

namespace faceton {

namespace {

constexpr FilterParamRow kParams[] = {
    {kHarmonicRejectFrequency, "freq", 10000, 200, 50000, 0},
    {kHarmonicRejectAttenuation, "atten", 50, 1, 100, 1},
    {kHarmonicRejectHarmonics, "harmonics", 3, 0, 500, 2},
    {kHarmonicRejectEven, "even", 0, 0, 1, 3},
    // Set by the dialog's "Keep Residue" box; presets do not hold it.
    {kHarmonicRejectResidue, "residue", 0, 0, 1, -1},
};

constexpr double kBandwidthOctaves = 0.1;
// The constants the band-pass has always been designed with.

// Truncates toward zero; values beyond the integer range (only possible with absurd parameters)
// saturate so that PutSample clips them.
int32_t ToSample(double v)
{
    // The negated comparison also catches NaN, which becomes INT32_MIN; casting NaN or an
    // out-of-range value to an integer is undefined.
    if (!(v > -2147483648.0))
        return INT32_MIN;
    if (!(v < 2147483647.0))
        return INT32_MAX;
    return static_cast<int32_t>(v);
}

} // namespace

CHarmonicRejectFilter::CHarmonicRejectFilter(const FilterEnvironment& env)
    : CAudioFilter(env, kTypeId, "HarmReject", "Harmonic Reject")
{
}

FilterParamTable CHarmonicRejectFilter::Params()
{
    return kParams;
}

HumBandPass CHarmonicRejectFilter::DesignBandPass(double f0, double rate)
{
    // An early return leaves alpha, beta and gamma at 0, so RemoveFundamental hands its input back
    // unchanged.
    HumBandPass bp;
    // The factor is about ln(2) / 2, so d is 2^0.05 and the edges lie 0.1 octave apart: 1000 Hz
    // gives about 965.9 and 1035.3 Hz, and a q of about 14.4.
    const double d = std::exp(0.346575 * kBandwidthOctaves);
    bp.lower = std::max(f0 / d, 0.01);
    bp.upper = f0 * d;
    // A band reaching rate / 2 cannot be designed; the fundamental is then left alone.
    if (!(f0 > 0) || !(bp.upper < rate / 2) || !(bp.upper > bp.lower))
        return bp;
    bp.q = f0 / (bp.upper - bp.lower);
    const double t = std::tan(kPi * f0 / (rate * bp.q));
    bp.beta = 0.5 * (1 - t) / (1 + t);
    bp.gamma = (0.5 + bp.beta) * std::cos(kTwoPi * f0 / rate);
    bp.alpha = (0.5 - bp.beta) / 2;
    bp.active = true;
    return bp;
}

void CHarmonicRejectFilter::BuildBandGains(
    double f0, double g, int32_t highest, bool even, double rate, std::span<double> gains)
{
    std::fill(gains.begin(), gains.end(), 1.0);
    if (!(f0 > 0))
        return;
    const double spacing = rate / kFrame;
    const double side = (g + 1) / 2;
    const auto set = [&](int64_t band, double gain) {
        // Neighbours can fall outside the spectrum: at 192000 Hz the bands are 46.9 Hz apart, so
        // the second harmonic of 20 Hz lies in band 0 and its lower neighbour would be -1.
        if (band >= 0 && band < static_cast<int64_t>(gains.size()))
            gains[static_cast<size_t>(band)] = gain;
    };
    for (int64_t i = even ? 2 : 3; i <= highest && i * f0 < rate / 2; i += 2) {
        // Truncates to the band at or below the harmonic: at 44100 Hz the third harmonic of 1000
        // Hz is 3000 / 10.77 = 278.6, so band 278 gets g and bands 277 and 279 get side.
        const auto b = static_cast<int64_t>(i * f0 / spacing);
        set(b - 1, side);
        set(b + 1, side);
        set(b, g);
    }
}

int32_t CHarmonicRejectFilter::GetLookBack()
{
    // Depends on the channel count Prepare took from the source; before the first Prepare it
    // answers for mono.
    return channels_ == 2 ? 8 * kHalf : 4 * kHalf;
}

int CHarmonicRejectFilter::Prepare(CWaveFile& source, CWaveFile& destination)
{
    channels_ = source.Format().channels == 2 ? 2 : 1;
    rate_ = source.Format().samplesPerSec;
    for (Channel& ch : channel_)
        ch.x0 = ch.x1 = ch.x2 = 0;
    // Makes the first ProcessBlock call Derive, without which the gains would stay at 1.
    paramsChanged_ = 1;
    // Stays false on both failure returns below, which is what makes ProcessBlock refuse to run.
    ready_ = false;
    try {
        window_.assign(kFrame, 0.0);
        norm_.assign(kHalf, 0.0);
        gains_.assign(kHalf + 1, 1.0);
        for (int c = 0; c < 2; ++c) {
            const size_t frame = c < channels_ ? kFrame : 0;
            channel_[c].frame.assign(frame, 0.0);
            channel_[c].raw.assign(frame, 0);
            channel_[c].tail.assign(frame / 2, 0.0);
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (!InitRealFft(kFrame, fft_))
        return 0;
    HammingWindow(window_);
    // Each sample lies in two frames, at i + kHalf and then at i, and is windowed before and after
    // the transform in both. Its weights add up to a * a + b * b, which norm_ divides out.
    for (int i = 0; i < kHalf; ++i) {
        const double a = window_[i], b = window_[i + kHalf];
        norm_[i] = (1.0 / kFrame) / (a * a + b * b);
    }
    // The first frame's first half is silence; its output is never written.
    fill_ = kHalf;
    firstFrame_ = true;
    ready_ = true;
    return 1;
}

void CHarmonicRejectFilter::Derive()
{
    g_ = std::pow(10.0, -0.05 * params_[kHarmonicRejectAttenuation]);
    const double f0 = 0.1 * params_[kHarmonicRejectFrequency];
    bandPass_ = DesignBandPass(f0, rate_);
    // The old outputs came from the previous coefficients. The input history is plain signal and
    // is kept.
    for (Channel& ch : channel_)
        ch.y1 = ch.y2 = 0;
    BuildBandGains(
        f0, g_, params_[kHarmonicRejectHarmonics], params_[kHarmonicRejectEven] != 0, rate_, gains_);
}

double CHarmonicRejectFilter::RemoveFundamental(Channel& ch, double h)
{
    ch.x2 = ch.x1;
    ch.x1 = ch.x0;
    ch.x0 = h;
    // Here o is half the band-pass output, hence the doubling below. After the shift x2 is the
    // input two samples back.
    const double o = bandPass_.alpha * (h - ch.x2) + bandPass_.gamma * ch.y1 - bandPass_.beta * ch.y2;
    ch.y2 = ch.y1;
    ch.y1 = 2 * o;
    // The band-pass has unit gain at f0, so the fundamental comes out lowered to g.
    return h - 2 * o * (1 - g_);
}

double CHarmonicRejectFilter::OutputFor(double cleaned, int32_t input) const
{
    // Bypass wins over residue. RemoveFundamental has already run by then, so its history keeps
    // advancing during bypass.
    if (bypass_)
        return input;
    if (params_[kHarmonicRejectResidue])
        return input - cleaned;
    return cleaned;
}

int CHarmonicRejectFilter::ProcessBlock(CWaveFile& source, CWaveFile& destination)
{
    if (!ready_)
        return 0;
    if (paramsChanged_) {
        paramsChanged_ = 0;
        Derive();
    }
    const int32_t* p = source.BlockBegin();
    const int32_t* const end = source.BlockEnd();
    // fill_ outlives the call, so a frame may span several blocks.
    for (; end - p >= channels_; p += channels_) {
        const double w = window_[fill_];
        for (int c = 0; c < channels_; ++c) {
            channel_[c].raw[fill_] = p[c];
            channel_[c].frame[fill_] = p[c] * w;
        }
        if (++fill_ == kFrame && !CompleteFrame(destination))
            return 0;
    }
    return 1;
}

bool CHarmonicRejectFilter::CompleteFrame(CWaveFile& destination)
{
    for (int c = 0; c < channels_; ++c) {
        std::vector<double>& f = channel_[c].frame;
        RealFftForward(f, fft_);
        for (int j = 0; j < kHalf; ++j) {
            f[2 * j] *= gains_[j];
            f[2 * j + 1] *= gains_[j];
        }
        RealFftBackward(f, fft_);
    }
    if (firstFrame_) {
        firstFrame_ = false;
    } else {
        for (int k = 0; k < kHalf; ++k) {
            for (int c = 0; c < channels_; ++c) {
                Channel& ch = channel_[c];
                // tail still holds the previous frame's second half here; it is replaced only
                // after this loop.
                const double h = (window_[k] * ch.frame[k] + ch.tail[k]) * norm_[k];
                const double out = OutputFor(RemoveFundamental(ch, h), ch.raw[k]);
                if (!destination.PutSample(ToSample(out)))
                    return false;
            }
        }
    }
    for (int c = 0; c < channels_; ++c) {
        Channel& ch = channel_[c];
        for (int k = kHalf; k < kFrame; ++k)
            ch.tail[k - kHalf] = window_[k] * ch.frame[k];
        // The transform has overwritten frame, so the next frame's first half is windowed afresh
        // from raw.
        std::copy(ch.raw.begin() + kHalf, ch.raw.end(), ch.raw.begin());
        for (int i = 0; i < kHalf; ++i)
            ch.frame[i] = ch.raw[i] * window_[i];
    }
    fill_ = kHalf;
    return true;
}

int CHarmonicRejectFilter::Finish(CWaveFile& source, CWaveFile& destination)
{
    if (!ready_ || source.Flags().cancel || destination.Flags().cancel)
        return 1;
    // Before the first full frame the first half holds no input, only the initial silence.
    const int start = firstFrame_ ? kHalf : 0;
    // With 5000 input frames, ProcessBlock writes 2048 and fill_ ends at 2952, so this loop
    // supplies the remaining 2952.
    for (int k = start; k < fill_; ++k) {
        for (int c = 0; c < channels_; ++c) {
            const Channel& ch = channel_[c];
            // These values were windowed but not transformed, so dividing by the window nearly
            // restores the input; the 0.01 keeps the divisor away from zero.
            const double pending = ch.frame[k] / (window_[k] + 0.01);
            if (!destination.PutSample(ToSample(OutputFor(pending, ch.raw[k]))))
                return 1;
        }
    }
    return 1;
}

} // namespace faceton
