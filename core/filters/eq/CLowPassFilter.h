#pragma once
// The low-pass filter: P1 slope (0 = 6, 1 = 12, other = 18 dB/octave), P2 cut-off in Hz.

#include "core/filters/eq/CButterworthFilter.h"

namespace faceton {

class CLowPassFilter : public CButterworthFilter {
public:
    static constexpr int32_t kTypeId = 19;
    explicit CLowPassFilter(const FilterEnvironment& env);
    static FilterParamTable Params() { return SlopeAndCutoffParams(); }
};

}  // namespace faceton
