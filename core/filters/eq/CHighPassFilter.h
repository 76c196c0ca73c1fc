#pragma once
// The high-pass filter: P1 slope (0 = 6, 1 = 12, other = 18 dB/octave), P2 cut-off in Hz.

#include "core/filters/eq/CButterworthFilter.h"

namespace faceton {

class CHighPassFilter : public CButterworthFilter {
public:
    static constexpr int32_t kTypeId = 12;
    explicit CHighPassFilter(const FilterEnvironment& env);
    static FilterParamTable Params() { return SlopeAndCutoffParams(); }
};

}  // namespace faceton
