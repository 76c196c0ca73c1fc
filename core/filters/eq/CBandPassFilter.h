#pragma once
// The band-pass filter: a high-pass section at the lower edge followed by a low-pass section at
// the upper edge, both of the same order.
// P1 slope (0 = 6, 1 = 12, other = 18 dB/octave), P2 lower edge in Hz, P3 upper edge in Hz.

#include "core/filters/CAudioFilter.h"
#include "core/filters/FilterParamTable.h"
#include "core/dsp/IirSection.h"

namespace faceton {

// The parameters P1 ... P11 by their place in the filter's parameter array.
enum BandPassParam : int {
    kBandPassSlope = 0,
    kBandPassLow = 1,
    kBandPassHigh = 2,
};

class CBandPassFilter : public CAudioFilter {
public:
    static constexpr int32_t kTypeId = 11;
    explicit CBandPassFilter(const FilterEnvironment& env);
    static FilterParamTable Params();

    int Prepare(CWaveFile& source, CWaveFile& destination) override;
    int ProcessBlock(CWaveFile& source, CWaveFile& destination) override;
    int Finish(CWaveFile& source, CWaveFile& destination) override;

private:
    void Design(uint32_t sampleRate);
    template<int N>
    int Run(CWaveFile& source, CWaveFile& destination);

    IirCoefficients highPass_;
    IirCoefficients lowPass_;
    IirDelay highDelay_[2];  // per channel: left (and mono), right
    IirDelay lowDelay_[2];
};

}  // namespace faceton
