#include "core/filters/restore/CContinuousNoiseFilter.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/platform/PrivateProfile.h"
#include "core/wave/CWaveFile.h"

namespace faceton {

namespace {

constexpr FilterParamSpec kParams[] = {
    {0, "attack", 20, 10, 200, 0},
    {1, "release", 200, 10, 500, 1},
    {2, "attenuation", 50, 0, 100, 2},
    {3, "fft-index", kDefaultNoiseBandsIndex, 0, 5, 3},
};

constexpr double kPi = 3.1415926535898;
constexpr double kTwoPi = 6.2831853071796;

int32_t ClampToParam(int32_t value, int index)
{
    return std::clamp(value, kParams[index].minValue, kParams[index].maxValue);
}

// Truncates toward zero; values far outside the sample scale are limited first so that the
// conversion is defined, yet still beyond it so that PutSample clips and flags them.
int32_t ToSampleValue(double y)
{
    const double limited
        = std::clamp(y, static_cast<double>(kSampleMin) - 1.0, static_cast<double>(kSampleMax) + 1.0);
    return static_cast<int32_t>(limited);
}

} // namespace

FilterParamTable CContinuousNoiseFilter::Params()
{
    return kParams;
}

CContinuousNoiseFilter::CContinuousNoiseFilter(const FilterEnvironment& env)
    : CAudioFilter(env)
{
    typeId_ = kTypeId;
    sectionBase_ = "Hissfilter";
    displayName_ = "Continuous Noise";
    params_[0] = 20;
    params_[1] = 100;
    params_[2] = 100;
    params_[3] = NoiseIndexForBands(kMaxNoiseBands);
    allocated_ = Allocate();
}

bool CContinuousNoiseFilter::Allocate()
{
    // Every buffer is made once for the largest transform, so that no size change ever
    // allocates while a run goes on.
    try {
        thresholdL_.assign(kMaxNoiseBands, 0.0);
        thresholdR_.assign(kMaxNoiseBands, 0.0);
        window_.assign(2 * kMaxNoiseBands, 0.0);
        norm_.assign(kMaxNoiseBands, 0.0);
        for (auto& ch : channel_) {
            ch.input.assign(2 * kMaxNoiseBands, 0.0);
            ch.frame.assign(2 * kMaxNoiseBands, 0.0);
            ch.tail.assign(kMaxNoiseBands, 0.0);
            ch.attack.assign(kMaxNoiseBands, 0.0);
            ch.release.assign(kMaxNoiseBands, 0.0);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void CContinuousNoiseFilter::SetCurvePoints(const NoiseCurve& curve)
{
    curve_ = curve;
    hasCurve_ = true;
    thresholdsValid_ = false;
}

bool CContinuousNoiseFilter::SetThresholds(
    std::span<const double> left, std::span<const double> right, int bands)
{
    const int32_t index = NoiseIndexForBands(bands);
    const auto needed = static_cast<size_t>(std::max(bands, 0));
    if (!allocated_ || index < 0 || left.size() < needed || right.size() < needed
        || (running_ && bands != n_))
        return false;
    n_ = bands;
    m_ = 2 * bands;
    params_[3] = index;
    std::copy_n(left.begin(), bands, thresholdL_.begin());
    std::copy_n(right.begin(), bands, thresholdR_.begin());
    thresholdsValid_ = true;
    return true;
}

void CContinuousNoiseFilter::ComputeThresholds(const NoiseCurve& curve)
{
    if (!allocated_)
        return;
    faceton::ComputeThresholds(curve, n_, thresholdL_, thresholdR_);
    thresholdsValid_ = true;
}

int CContinuousNoiseFilter::SavePreset(const std::string& name)
{
    if (name.empty() || !env_.presets)
        return 0;
    FilterParams values {};
    std::copy_n(params_.begin(), 4, values.begin());
    WritePresetValues(name, values);
    WriteCurvePreset(*env_.presets, name, curve_);
    return 1;
}

int CContinuousNoiseFilter::LoadPreset(const std::string& name)
{
    FilterParams values {};
    if (ReadPreset(name, values) != 0)
        return 1;
    std::copy_n(values.begin(), 4, params_.begin());
    paramsChanged_ = 1;
    // A running transform keeps its size; the new one applies from the next Prepare.
    const int bands = NoiseBandsForIndex(params_[3]);
    if (!running_ && bands != 0 && bands != n_) {
        n_ = bands;
        m_ = 2 * bands;
        thresholdsValid_ = false;
    }
    NoiseCurve curve;
    if (!ReadCurvePreset(*env_.presets, name, curve))
        return 1;
    SetCurvePoints(curve);
    ComputeThresholds(curve_);
    return 0;
}

int CContinuousNoiseFilter::Prepare(CWaveFile& source, CWaveFile& destination)
{
    running_ = false;
    const WaveFormat& format = source.Format();
    if (!allocated_ || format.samplesPerSec == 0)
        return 0;
    const int bands = NoiseBandsForIndex(params_[3]);
    if (bands != 0 && bands != n_) {
        n_ = bands;
        thresholdsValid_ = false;
    }
    m_ = 2 * n_;
    if (!thresholdsValid_ && hasCurve_)
        ComputeThresholds(curve_);
    if (!thresholdsValid_ || !InitRealFft(m_, fft_))
        return 0;

    channels_ = format.channels == 2 ? 2 : 1;
    sampleRate_ = format.samplesPerSec;
    lookBack_ = channels_ * m_;
    for (auto& ch : channel_) {
        std::fill_n(ch.input.begin(), m_, 0.0);
        std::fill_n(ch.frame.begin(), m_, 0.0);
        std::fill_n(ch.tail.begin(), n_, 0.0);
        std::fill_n(ch.attack.begin(), n_, 0.0);
        std::fill_n(ch.release.begin(), n_, 0.0);
    }
    HammingWindow({window_.data(), static_cast<size_t>(m_)});
    for (int i = 0; i < n_; ++i)
        norm_[i] = (1.0 / m_) / (window_[i] * window_[i] + window_[i + n_] * window_[i + n_]);
    // The first frame starts half full of zeros, so that its second half holds the first input.
    fill_ = n_;
    nextChannel_ = 0;
    firstFrame_ = true;
    paramsChanged_ = 1;
    running_ = true;
    return 1;
}

void CContinuousNoiseFilter::DeriveValues()
{
    const double rate = sampleRate_;
    // Gains cannot follow faster than the frame rate allows.
    const double minAttack = n_ / (rate * kPi);
    const double attack = std::max(ClampToParam(params_[0], 0) * 0.001, minAttack);
    const double release = ClampToParam(params_[1], 1) * 0.001;
    const int32_t attenuation = ClampToParam(params_[2], 2);

    const double frameRate = rate / n_;
    const double corner = 1.0 / (kTwoPi * attack);
    const double c = 1.0 / std::tan(kPi * corner / frameRate);
    a0_ = a1_ = 1.0 / (c + 1.0);
    b1_ = (1.0 - c) / (c + 1.0);
    // A held gain falls to 0.38 of its value within the release time.
    releaseFactor_ = std::pow(0.38, n_ / (rate * release));
    floorGain_ = std::pow(10.0, -0.05 * attenuation);
    slope_ = 0.006 * attenuation + 0.8;
}

void CContinuousNoiseFilter::ApplyGains(Channel& channel, std::span<const double> thresholds)
{
    double* f = channel.frame.data();
    double* s = channel.attack.data();
    double* r = channel.release.data();
    const double scale = 1.0 / (static_cast<double>(m_) * m_);
    for (int j = 0; j < n_; ++j) {
        const double power = (f[2 * j] * f[2 * j] + f[2 * j + 1] * f[2 * j + 1]) * scale;
        const double t = thresholds[j];
        const double shortfall = power >= t ? 0.0 : t - power;
        // A band at or above its threshold (and any band of a zero threshold) passes whole.
        const double g = shortfall > 0.0 ? 1.0 - slope_ * shortfall / t : 1.0;
        const double v = g - b1_ * s[j];
        const double o = a0_ * v + a1_ * s[j];
        s[j] = v;
        const double held = r[j] * releaseFactor_;
        r[j] = held >= o ? held : o;
        const double gain = std::max(r[j], floorGain_);
        f[2 * j] *= gain;
        f[2 * j + 1] *= gain;
    }
}

void CContinuousNoiseFilter::TransformFrame()
{
    for (int c = 0; c < channels_; ++c) {
        const std::span<double> frame(channel_[c].frame.data(), static_cast<size_t>(m_));
        RealFftForward(frame, fft_);
        ApplyGains(channel_[c], c == 0 ? thresholdL_ : thresholdR_);
        RealFftBackward(frame, fft_);
    }
}

double CContinuousNoiseFilter::OutputValue(const Channel& channel, int k, double filtered) const
{
    const double x = channel.input[k];
    if (bypass_)
        return x;
    return keepResidue_ ? x - filtered : filtered;
}

int CContinuousNoiseFilter::WriteOverlap(CWaveFile& destination, int from, int to)
{
    for (int k = from; k < to; ++k) {
        for (int c = 0; c < channels_; ++c) {
            const Channel& ch = channel_[c];
            const double y = (window_[k] * ch.frame[k] + ch.tail[k]) * norm_[k];
            if (destination.PutSample(ToSampleValue(OutputValue(ch, k, y))) == 0)
                return 0;
        }
    }
    return 1;
}

void CContinuousNoiseFilter::StartNextFrame()
{
    for (int c = 0; c < channels_; ++c) {
        Channel& ch = channel_[c];
        for (int k = n_; k < m_; ++k)
            ch.tail[k - n_] = window_[k] * ch.frame[k];
        std::copy_n(ch.input.begin() + n_, n_, ch.input.begin());
        for (int i = 0; i < n_; ++i)
            ch.frame[i] = ch.input[i] * window_[i];
    }
    fill_ = n_;
}

int CContinuousNoiseFilter::ProcessBlock(CWaveFile& source, CWaveFile& destination)
{
    if (!running_)
        return 0;
    if (paramsChanged_) {
        DeriveValues();
        paramsChanged_ = 0;
    }
    for (const int32_t* p = source.BlockBegin(); p < source.BlockEnd(); ++p) {
        Channel& ch = channel_[nextChannel_];
        ch.input[fill_] = *p;
        ch.frame[fill_] = *p * window_[fill_];
        if (++nextChannel_ < channels_)
            continue;
        nextChannel_ = 0;
        if (++fill_ < m_)
            continue;
        TransformFrame();
        // The first frame has no predecessor to overlap with; its output comes with the next.
        if (firstFrame_)
            firstFrame_ = false;
        else if (WriteOverlap(destination, 0, n_) == 0)
            return 0;
        StartNextFrame();
    }
    return 1;
}

int CContinuousNoiseFilter::WriteFinalFrame(CWaveFile& destination)
{
    // Positions before n_ overlap the previous frame's tail, unless no frame was complete yet:
    // then they are the leading zeros and stand for no input. Later positions have only this
    // frame: the window is divided out again.
    const int from = firstFrame_ ? n_ : 0;
    if (WriteOverlap(destination, from, std::min(fill_, n_)) == 0)
        return 0;
    for (int k = std::max(from, n_); k < fill_; ++k) {
        for (int c = 0; c < channels_; ++c) {
            const Channel& ch = channel_[c];
            const double y = ch.frame[k] / (m_ * window_[k]);
            if (destination.PutSample(ToSampleValue(OutputValue(ch, k, y))) == 0)
                return 0;
        }
    }
    return 1;
}

int CContinuousNoiseFilter::Finish(CWaveFile& source, CWaveFile& destination)
{
    if (!running_)
        return 1;
    running_ = false;
    if (destination.Flags().cancel)
        return 1;
    if (paramsChanged_) {
        DeriveValues();
        paramsChanged_ = 0;
    }
    for (int c = 0; c < channels_; ++c) {
        std::fill(channel_[c].frame.begin() + fill_, channel_[c].frame.begin() + m_, 0.0);
        std::fill(channel_[c].input.begin() + fill_, channel_[c].input.begin() + m_, 0.0);
    }
    TransformFrame();
    WriteFinalFrame(destination);
    return 1;
}

} // namespace faceton
