#include "core/filters/restore/CContinuousNoiseFilter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

#include "core/dsp/Pi.h"
#include "core/dsp/WideVectorClones.h"
#include "core/platform/PrivateProfile.h"
#include "core/wave/CWaveFile.h"

namespace faceton {

namespace {

constexpr FilterParamRow kParams[] = {
    {kContinuousNoiseAttack, "attack", 20, 10, 200, 0},
    {kContinuousNoiseRelease, "release", 200, 10, 500, 1},
    {kContinuousNoiseAttenuation, "attenuation", 50, 0, 100, 2},
    {kContinuousNoiseFftIndex, "fft-index", kDefaultNoiseBandsIndex, 0, 5, 3},
};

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
    : CAudioFilter(env, kTypeId, "Hissfilter", "Continuous Noise")
{
    params_[kContinuousNoiseAttack] = 20;
    params_[kContinuousNoiseRelease] = 100;
    params_[kContinuousNoiseAttenuation] = 100;
    params_[kContinuousNoiseFftIndex] = NoiseIndexForBands(kMaxNoiseBands);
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
            ch.tail.assign(kMaxNoiseBands, 0.0);
            ch.output.assign(kMaxNoiseBands, 0);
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
    params_[kContinuousNoiseFftIndex] = index;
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
    return WritePresetValues(name, values) && WriteCurvePreset(*env_.presets, name, curve_) ? 1 : 0;
}

int CContinuousNoiseFilter::LoadPreset(const std::string& name)
{
    FilterParams values {};
    if (ReadPreset(name, values) != 0)
        return 1;
    TakePresetValues(kParams, values);
    // A running transform keeps its size; the new one applies from the next Prepare.
    const int bands = NoiseBandsForIndex(params_[kContinuousNoiseFftIndex]);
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
    prepareFailure_ = nullptr;
    const WaveFormat& format = source.Format();
    if (!allocated_ || format.samplesPerSec == 0)
        return 0;
    const int bands = NoiseBandsForIndex(params_[kContinuousNoiseFftIndex]);
    if (bands != 0 && bands != n_) {
        n_ = bands;
        thresholdsValid_ = false;
    }
    m_ = 2 * n_;
    if (!thresholdsValid_ && hasCurve_)
        ComputeThresholds(curve_);
    if (!thresholdsValid_) {
        prepareFailure_ = msg::kNoNoiseSample;
        return 0;
    }

    channels_ = format.channels == 2 ? 2 : 1;
    sampleRate_ = format.samplesPerSec;
    lookBack_ = channels_ * m_;
    for (auto& ch : channel_) {
        // Each channel has its own transform arrays, and its frame is built in them: no copy
        // on the way into the transform or back.
        if (!InitRealFft(m_, ch.fft))
            return 0;
        ch.frame = ch.fft.Signal();
        std::fill(ch.frame.begin(), ch.frame.end(), 0.0);
        std::fill_n(ch.input.begin(), m_, 0.0);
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
    const double attack
        = std::max(ClampToParam(params_[kContinuousNoiseAttack], kContinuousNoiseAttack) * 0.001, minAttack);
    const double release = ClampToParam(params_[kContinuousNoiseRelease], kContinuousNoiseRelease) * 0.001;
    const int32_t attenuation
        = ClampToParam(params_[kContinuousNoiseAttenuation], kContinuousNoiseAttenuation);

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

FACETON_WIDE_VECTOR_CLONES void CContinuousNoiseFilter::ApplyGains(
    Channel& channel, const double* thresholds) const
{
    // Everything the loop reads goes into locals first: stores through the arrays could
    // otherwise alias the members, which would be read again for every band. The loop is kept
    // free of branches (choices between values only), so that the compiler vectorises it and
    // bands of noise, at random above or below their thresholds, cost no mispredictions.
    double* const f = channel.fft.Spectrum().data();
    double* const s = channel.attack.data();
    double* const r = channel.release.data();
    const double scale = 1.0 / (static_cast<double>(m_) * m_);
    const double slope = slope_, a0 = a0_, a1 = a1_, b1 = b1_;
    const double releaseFactor = releaseFactor_, floorGain = floorGain_;
    for (int j = 0; j < n_; ++j) {
        const double power = (f[2 * j] * f[2 * j] + f[2 * j + 1] * f[2 * j + 1]) * scale;
        const double t = thresholds[j];
        // A band at or above its threshold (and any band of a zero threshold) passes whole:
        // its shortfall is 0, whatever the threshold it is divided by.
        const double shortfall = std::max(t - power, 0.0);
        const double divisor = t > 0.0 ? t : 1.0;
        const double g = 1.0 - slope * shortfall / divisor;
        const double v = g - b1 * s[j];
        const double o = a0 * v + a1 * s[j];
        s[j] = v;
        const double held = r[j] * releaseFactor;
        r[j] = held >= o ? held : o;
        const double gain = std::max(r[j], floorGain);
        f[2 * j] *= gain;
        f[2 * j + 1] *= gain;
    }
}

void CContinuousNoiseFilter::TransformFrame()
{
    for (int c = 0; c < channels_; ++c) {
        Channel& ch = channel_[c];
        ch.fft.Forward();
        ApplyGains(ch, c == 0 ? thresholdL_.data() : thresholdR_.data());
        ch.fft.Backward();
    }
}

void CContinuousNoiseFilter::ConvertOutput(int from, int to, bool overlap)
{
    // Locals again: the stores into the output arrays could alias the integer members.
    const bool bypass = bypass_, residue = keepResidue_;
    const double frameScale = m_;
    const double* const window = window_.data();
    const double* const norm = norm_.data();
    for (int c = 0; c < channels_; ++c) {
        Channel& ch = channel_[c];
        const double* const frame = ch.frame.data();
        const double* const tail = ch.tail.data();
        const double* const input = ch.input.data();
        int32_t* const out = ch.output.data() - from;
        for (int k = from; k < to; ++k) {
            const double y
                = overlap ? (window[k] * frame[k] + tail[k]) * norm[k] : frame[k] / (frameScale * window[k]);
            const double x = input[k];
            out[k] = ToSampleValue(bypass ? x : residue ? x - y : y);
        }
    }
}

int CContinuousNoiseFilter::PutOutput(CWaveFile& destination, int count) const
{
    // Locals, because every value PutSample stores could alias the integer members.
    const int channels = channels_;
    const int32_t* const output[2] = {channel_[0].output.data(), channel_[1].output.data()};
    for (int k = 0; k < count; ++k) {
        for (int c = 0; c < channels; ++c) {
            if (destination.PutSample(output[c][k]) == 0)
                return 0;
        }
    }
    return 1;
}

int CContinuousNoiseFilter::WriteOverlap(CWaveFile& destination, int from, int to)
{
    ConvertOutput(from, to, true);
    return PutOutput(destination, to - from);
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

void CContinuousNoiseFilter::TakeValue(int32_t value)
{
    Channel& ch = channel_[nextChannel_];
    ch.input[fill_] = value;
    ch.frame[fill_] = value * window_[fill_];
    if (++nextChannel_ == channels_) {
        nextChannel_ = 0;
        ++fill_;
    }
}

void CContinuousNoiseFilter::TakeSampleFrames(const int32_t* values, int count)
{
    const int channels = channels_;
    for (int c = 0; c < channels; ++c) {
        double* const input = channel_[c].input.data() + fill_;
        double* const frame = channel_[c].frame.data() + fill_;
        const double* const window = window_.data() + fill_;
        for (int i = 0; i < count; ++i) {
            const double x = values[i * channels + c];
            input[i] = x;
            frame[i] = x * window[i];
        }
    }
    fill_ += count;
}

int CContinuousNoiseFilter::CompleteFrame(CWaveFile& destination)
{
    TransformFrame();
    // The first frame has no predecessor to overlap with; its output comes with the next.
    if (firstFrame_)
        firstFrame_ = false;
    else if (WriteOverlap(destination, 0, n_) == 0)
        return 0;
    StartNextFrame();
    return 1;
}

int CContinuousNoiseFilter::ProcessBlock(CWaveFile& source, CWaveFile& destination)
{
    if (!running_)
        return 0;
    if (paramsChanged_) {
        DeriveValues();
        paramsChanged_ = 0;
    }
    const int32_t* p = source.BlockBegin();
    const int32_t* const end = source.BlockEnd();
    while (p < end) {
        // Whole sample frames are taken a run at a time; a block may also start or end inside
        // a sample frame, and those values go one by one.
        const std::ptrdiff_t wholeFrames = (end - p) / channels_;
        if (nextChannel_ == 0 && wholeFrames > 0) {
            const int count = static_cast<int>(std::min<std::ptrdiff_t>(wholeFrames, m_ - fill_));
            TakeSampleFrames(p, count);
            p += static_cast<std::ptrdiff_t>(count) * channels_;
        } else {
            TakeValue(*p++);
        }
        if (fill_ == m_ && CompleteFrame(destination) == 0)
            return 0;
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
    const int single = std::max(from, n_);
    ConvertOutput(single, fill_, false);
    return PutOutput(destination, fill_ - single);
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
        std::fill(channel_[c].frame.begin() + fill_, channel_[c].frame.end(), 0.0);
        std::fill(channel_[c].input.begin() + fill_, channel_[c].input.begin() + m_, 0.0);
    }
    TransformFrame();
    WriteFinalFrame(destination);
    return 1;
}

} // namespace faceton
