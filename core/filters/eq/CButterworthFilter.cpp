#include "core/filters/eq/CButterworthFilter.h"

#include "core/filters/BlockValues.h"

namespace faceton {

namespace {

constexpr FilterParamRow kParams[] = {
    {kButterworthSlope, "slope", 0, 0, 2, 2},
    {kButterworthFrequency, "freq", 1000, 5, 20000, 0},
};

} // namespace

FilterParamTable CButterworthFilter::SlopeAndCutoffParams()
{
    return kParams;
}

CButterworthFilter::CButterworthFilter(const FilterEnvironment& env, IirKind kind, int32_t typeId,
    const char* sectionBase, const char* displayName)
    : CAudioFilter(env, typeId, sectionBase, displayName)
    , kind_(kind)
{
}

int CButterworthFilter::Prepare(CWaveFile& source, CWaveFile& destination)
{
    delay_[0] = {};
    delay_[1] = {};
    paramsChanged_ = 1;
    return 1;
}

void CButterworthFilter::Design(uint32_t sampleRate)
{
    const double fs = sampleRate;
    // A cut-off at or above half the rate cannot be designed; it is pulled just below.
    const double cutoff = params_[kButterworthFrequency] >= static_cast<int64_t>(sampleRate / 2)
        ? 0.475 * fs
        : params_[kButterworthFrequency];
    coeffs_ = DesignSection(kind_, OrderOfSlope(params_[kButterworthSlope]), cutoff, fs);
}

template<int N> int CButterworthFilter::Run(CWaveFile& source, CWaveFile& destination)
{
    const IirCoefficients c = coeffs_;
    // The small offset keeps the recursion away from denormal values in digital silence.
    return FilterBlockValues(source, destination, bypass_,
        [&](int channel, const int32_t* x) { return RunSection<N>(c, delay_[channel], *x + 0.01); });
}

int CButterworthFilter::ProcessBlock(CWaveFile& source, CWaveFile& destination)
{
    if (paramsChanged_) {
        paramsChanged_ = 0;
        // The delay values stay: a moved control must not click.
        Design(source.Format().samplesPerSec);
    }
    return DispatchOrder(
        coeffs_.order, [&](auto order) { return Run<decltype(order)::value>(source, destination); });
}

int CButterworthFilter::Finish(CWaveFile& source, CWaveFile& destination)
{
    return 1;
}

} // namespace faceton
