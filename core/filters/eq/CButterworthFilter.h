#pragma once
// Common part of the low-pass and high-pass filters: one Butterworth section of 6, 12 or
// 18 dB/octave per channel.
// P1 slope (0 = 6, 1 = 12, other = 18 dB/octave), P2 cut-off in Hz.

#include "core/filters/CAudioFilter.h"
#include "core/filters/FilterParamTable.h"
#include "core/dsp/IirSection.h"

namespace faceton {

// The parameters P1 ... P11 by their place in the filter's parameter array.
enum ButterworthParam : int {
    kButterworthSlope = 0,
    kButterworthFrequency = 1,
};

class CButterworthFilter : public CAudioFilter {
public:
    // The parameter table both filters share.
    static FilterParamTable SlopeAndCutoffParams();

    int Prepare(CWaveFile& source, CWaveFile& destination) override;
    int ProcessBlock(CWaveFile& source, CWaveFile& destination) override;
    int Finish(CWaveFile& source, CWaveFile& destination) override;

protected:
    CButterworthFilter(const FilterEnvironment& env, IirKind kind, int32_t typeId, const char* sectionBase,
        const char* displayName);

private:
    void Design(uint32_t sampleRate);
    template<int N> int Run(CWaveFile& source, CWaveFile& destination);

    IirKind kind_;
    IirCoefficients coeffs_;
    IirDelay delay_[2]; // left (and mono), right
};

} // namespace faceton
