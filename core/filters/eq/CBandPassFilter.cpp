#include "core/filters/eq/CBandPassFilter.h"

#include "core/filters/BlockValues.h"

namespace faceton {

namespace {

constexpr FilterParamRow kParams[] = {
    {kBandPassSlope, "slope", 0, 0, 2, 2},
    {kBandPassLow, "low", 1000, 5, 20000, 0},
    {kBandPassHigh, "high", 2000, 5, 20000, 1},
};

// A section with its edge exactly at half the rate has no bilinear design (tan 0 in the
// high-pass); what is left there is its limit: the low-pass passes everything, the high-pass
// nothing.
IirCoefficients EdgeSection(IirKind kind, int order, double edge, double fs)
{
    if (2.0 * edge < fs)
        return DesignSection(kind, order, edge, fs);
    IirCoefficients limit;
    limit.order = order;
    limit.a[0] = kind == IirKind::LowPass ? 1.0 : 0.0;
    return limit;
}

}  // namespace

FilterParamTable CBandPassFilter::Params() { return kParams; }

CBandPassFilter::CBandPassFilter(const FilterEnvironment& env)
    : CAudioFilter(env, kTypeId, "BandPassSet", "BandPass")
{
}

int CBandPassFilter::Prepare(CWaveFile& source, CWaveFile& destination)
{
    // The first block designs both sections and clears the delay values.
    paramsChanged_ = 1;
    return 1;
}

void CBandPassFilter::Design(uint32_t sampleRate)
{
    const double fs = sampleRate;
    const int64_t half = sampleRate / 2;
    // Unlike the single sections, an edge exactly at half the rate is kept.
    const auto edge = [&](int32_t hz) { return hz > half ? 0.475 * fs : static_cast<double>(hz); };
    const int order = OrderOfSlope(params_[kBandPassSlope]);
    highPass_ = EdgeSection(IirKind::HighPass, order, edge(params_[kBandPassLow]), fs);
    lowPass_ = EdgeSection(IirKind::LowPass, order, edge(params_[kBandPassHigh]), fs);
    for (int ch = 0; ch < 2; ++ch) {
        highDelay_[ch] = {};
        lowDelay_[ch] = {};
    }
}

template<int N>
int CBandPassFilter::Run(CWaveFile& source, CWaveFile& destination)
{
    const IirCoefficients high = highPass_;
    const IirCoefficients low = lowPass_;
    return FilterBlockValues(source, destination, bypass_, [&](int channel, const int32_t* x) {
        const double h = RunSection<N>(high, highDelay_[channel], *x + 0.01);
        return RunSection<N>(low, lowDelay_[channel], h);
    });
}

int CBandPassFilter::ProcessBlock(CWaveFile& source, CWaveFile& destination)
{
    if (paramsChanged_) {
        paramsChanged_ = 0;
        Design(source.Format().samplesPerSec);
    }
    return DispatchOrder(highPass_.order, [&](auto order) { return Run<decltype(order)::value>(source, destination); });
}

int CBandPassFilter::Finish(CWaveFile& source, CWaveFile& destination) { return 1; }

}  // namespace faceton
