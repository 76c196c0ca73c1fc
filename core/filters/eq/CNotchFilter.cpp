#include "core/filters/eq/CNotchFilter.h"

#include <algorithm>
#include <cmath>

#include "core/dsp/IirSection.h"
#include "core/dsp/Pi.h"
#include "core/filters/BlockValues.h"

namespace faceton {

namespace {

constexpr FilterParamRow kParams[] = {
    {kNotchFrequency, "freq", 1000, 5, 19000, 0},
    {kNotchWidth, "width", 200, 1, 200, 1},
    {kNotchSlot, "slot", 0, 0, 1, 3},
};

constexpr double kLowestEdge = 0.01;  // Hz

}  // namespace

FilterParamTable CNotchFilter::Params() { return kParams; }

CNotchFilter::CNotchFilter(const FilterEnvironment& env) : CAudioFilter(env, kTypeId, "NotchSet", "Notch")
{
}

int CNotchFilter::Prepare(CWaveFile& source, CWaveFile& destination)
{
    slot_ = params_[kNotchSlot];
    for (int ch = 0; ch < 2; ++ch)
        y1_[ch] = y2_[ch] = 0.0;
    paramsChanged_ = 1;
    return 1;
}

void CNotchFilter::Design(uint32_t sampleRate)
{
    const double fs = sampleRate;
    const double centre = params_[kNotchFrequency];
    // Half the band width in octaves, as a frequency factor.
    const double e = std::exp(params_[kNotchWidth] * 0.01 * 0.346575);
    const double fl = std::max(centre / e, kLowestEdge);
    // The band may reach at most up to half the rate; above, the recursion would turn unstable.
    const double fh = std::min(centre * e, 0.5 * fs);
    double t = 0.0;
    // An empty band (no width, or a centre at or beyond half the rate) leaves the signal alone
    // in notch mode and lets nothing through in slot mode.
    if (fh > fl && 2.0 * centre < fs) {
        const double q = centre / (fh - fl);
        t = std::tan(centre * kPi / (fs * q));
    }
    beta_ = (1.0 - t) * 0.5 / (t + 1.0);
    gamma_ = std::cos(centre * kTwoPi / fs) * (beta_ + 0.5);
    alpha_ = (0.5 - beta_) * 0.5;
}

int CNotchFilter::ProcessBlock(CWaveFile& source, CWaveFile& destination)
{
    if (paramsChanged_) {
        paramsChanged_ = 0;
        for (int ch = 0; ch < 2; ++ch)
            y1_[ch] = y2_[ch] = 0.0;
        slot_ = params_[kNotchSlot];
        Design(source.Format().samplesPerSec);
    }
    const double alpha = alpha_;
    const double beta = beta_;
    const double gamma = gamma_;
    const bool slot = slot_ != 0;
    const int frame = source.Format().channels == 2 ? 2 : 1;
    return FilterBlockValues(source, destination, bypass_, [&](int channel, const int32_t* in) {
        const double x = *in + 0.01;
        const double x2 = in[-2 * frame];
        const double y = 2.0 * (alpha * (x - x2) + gamma * y1_[channel] - beta * y2_[channel]);
        y2_[channel] = y1_[channel];
        y1_[channel] = y;
        return slot ? y : x - y;
    });
}

int CNotchFilter::Finish(CWaveFile& source, CWaveFile& destination) { return 1; }

}  // namespace faceton
