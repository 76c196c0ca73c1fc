#include "core/filters/restore/CDynamicNoiseFilter.h"

#include <cmath>

#include "core/dsp/IirDesign.h"
#include "core/dsp/Pi.h"
#include "core/filters/BlockValues.h"

namespace faceton {

namespace {

// Dialog order of a preset: attack, release, threshold, frequency, gain, enhancer.
constexpr FilterParamRow kParams[] = {
    {kDynamicNoiseThreshold, "threshold", 1000, 0, 10000, 2},
    {kDynamicNoiseFrequency, "freq", 1000, 200, 20000, 3},
    {kDynamicNoiseAttack, "attack", 50, 1, 300, 0},
    {kDynamicNoiseRelease, "release", 100, 1, 500, 1},
    {kDynamicNoiseGain, "gain", 0, -100, 100, 4},
    {kDynamicNoiseEnhancer, "enhancer", 0, 0, 1, 5},
};

constexpr double kPiPerStep = 0.0030679615757712893;  // pi / 1024
// A held level of 1023 in 16-bit units opens the low-pass fully.
constexpr double kHeldMax = 1023.0 * 256.0;
constexpr double kHeldStart = 1023.0;

}  // namespace

double DynamicNoiseFrequency(int32_t filterFrequency, uint32_t sampleRate)
{
    // At or above half the rate both the detector and the cut-off table would turn unstable; the
    // frequency is pulled just below, as the other low-pass filters do.
    if (filterFrequency >= static_cast<int64_t>(sampleRate / 2))
        return 0.475 * sampleRate;
    return filterFrequency;
}

void ComputeDynamicNoiseCoefficients(const FilterParams& params, uint32_t sampleRate,
                                     DynamicNoiseCoefficients& out)
{
    const double fs = sampleRate;
    out.threshold = params[kDynamicNoiseThreshold] * 256.0;
    out.enhancer = params[kDynamicNoiseEnhancer];
    // Corner of 1 / (2 pi * attack) with the attack in ms.
    double c1 = 0.0;
    DesignLowPass1(500.0 / (kPi * params[kDynamicNoiseAttack]), fs, out.c0, c1, out.d1);
    // The held level falls to 0.38 within the release time.
    const int64_t releaseFrames = int64_t {params[kDynamicNoiseRelease]} * sampleRate / 1000;
    out.release = std::pow(0.38, 1.0 / static_cast<double>(releaseFrames));
    out.gain = std::pow(10.0, params[kDynamicNoiseGain] * 0.1 * 0.05);
    // Step i is the first-order low-pass at f + i * (fs / 2 - f) / 1024.
    const double f = DynamicNoiseFrequency(params[kDynamicNoiseFrequency], sampleRate);
    const double step = (fs * 0.5 - f) * kPiPerStep / fs;
    const double base = f * kPi / fs;
    for (int i = 0; i < DynamicNoiseCoefficients::kSteps; ++i) {
        const double c = 1.0 / std::tan(i * step + base);
        out.a[i] = 1.0 / (c + 1.0);
        out.b[i] = (1.0 - c) * out.a[i];
    }
}

FilterParamTable CDynamicNoiseFilter::Params() { return kParams; }

CDynamicNoiseFilter::CDynamicNoiseFilter(const FilterEnvironment& env)
    : CAudioFilter(env, kTypeId, "AnalogNoiseFilter", "Dynamic Noise")
{
}

int CDynamicNoiseFilter::Prepare(CWaveFile& source, CWaveFile& destination)
{
    const uint32_t rate = source.Format().samplesPerSec;
    ComputeDynamicNoiseCoefficients(params_, rate, k_);
    // The detector keeps this design for the whole run, even when the frequency is moved.
    DesignHighPass1(DynamicNoiseFrequency(params_[kDynamicNoiseFrequency], rate), rate, ha0_, ha1_, hb1_);
    h1_ = e1_ = 0.0;
    z_[0] = z_[1] = 0.0;
    held_ = kHeldStart;
    paramsChanged_ = 1;
    return 1;
}

template<bool Stereo>
int CDynamicNoiseFilter::Run(CWaveFile& source, CWaveFile& destination)
{
    constexpr int kChannels = Stereo ? 2 : 1;
    const DynamicNoiseCoefficients& k = k_;
    const bool bypass = bypass_ != 0;
    const bool enhancer = k.enhancer != 0;
    const int32_t* const end = source.BlockEnd();
    for (const int32_t* p = source.BlockBegin(); p + kChannels <= end; p += kChannels) {
        // Both channels share one detector.
        const double u = Stereo ? (p[0] + p[1] + 0.01) * 0.5 : p[0] + 0.01;
        const double hw = u - hb1_ * h1_;
        const double hy = ha0_ * hw + ha1_ * h1_;
        h1_ = hw;
        double v = std::fabs(hy);
        if (v < k.threshold)
            v = 0.01;
        const double ew = v - k.d1 * e1_;
        const double envelope = (ew + e1_) * k.c0;
        e1_ = ew;
        held_ = envelope >= held_ ? envelope : held_ * k.release;
        if (!(held_ <= kHeldMax))
            held_ = kHeldMax;
        const int step = static_cast<int>(held_ * (1.0 / 256.0));
        const double a = k.a[step];
        const double b = k.b[step];
        for (int ch = 0; ch < kChannels; ++ch) {
            const double x = p[ch];
            const double w = (x + 0.01) - b * z_[ch];
            const double y = (w + z_[ch]) * a;
            z_[ch] = w;
            const int32_t out = bypass ? p[ch] : TruncToSample(enhancer ? x + k.gain * (x - y) : y);
            if (destination.PutSample(out) == 0)
                return 0;
        }
    }
    return 1;
}

int CDynamicNoiseFilter::ProcessBlock(CWaveFile& source, CWaveFile& destination)
{
    if (paramsChanged_) {
        paramsChanged_ = 0;
        // No state is cleared, so a preview follows the controls without a click.
        ComputeDynamicNoiseCoefficients(params_, source.Format().samplesPerSec, k_);
    }
    if (source.Format().channels == 2)
        return Run<true>(source, destination);
    return Run<false>(source, destination);
}

int CDynamicNoiseFilter::Finish(CWaveFile& source, CWaveFile& destination) { return 1; }

}  // namespace faceton
