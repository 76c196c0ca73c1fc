#pragma once
// Silence marking: finds the quiet stretches of the source that last longer than a minimum
// interval and reports one marker in each, a quarter of its length before its end. Writes no
// output. P1 threshold in dB (relative to full scale), P2 minimum interval in tenths of a second.

#include <cstdint>

#include "core/filters/CAudioFilter.h"
#include "core/filters/FilterParamTable.h"

namespace faceton {

// Full scale the threshold is relative to: 32767 on the 24-bit scale.
constexpr int32_t kLevelFullScale = 32767 * 256;

// The parameters P1 ... P11 by their place in the filter's parameter array.
enum MarkSilenceParam : int {
    kMarkSilenceThreshold = 0,
    kMarkSilenceLength = 1,
};

class CMarkSilenceFilter : public CAudioFilter {
public:
    static constexpr int32_t kTypeId = 27;
    explicit CMarkSilenceFilter(const FilterEnvironment& env);
    static FilterParamTable Params();

    // Markers reported since Prepare.
    int32_t MarkerCount() const { return markerCount_; }

    // Expects the source positioned at the start of the range (data byte offset), as the run
    // leaves it before Prepare.
    int Prepare(CWaveFile& source, CWaveFile& destination) override;
    int ProcessBlock(CWaveFile& source, CWaveFile& destination) override;
    int Finish(CWaveFile& source, CWaveFile& destination) override;

private:
    void Frame(double x);

    double threshold_ = 0.0;
    int64_t minLength_ = 0;  // bytes
    int64_t frameBytes_ = 1;
    // 30 Hz high-pass against rumble and offset, then a 1.6 Hz envelope of its magnitude.
    double a0_ = 0.0, a1_ = 0.0, a2_ = 0.0, b1_ = 0.0, b2_ = 0.0;
    double e0_ = 0.0, f1_ = 0.0;
    double w1_ = 0.0, w2_ = 0.0;
    double rPrev_ = 0.0;
    int64_t position_ = 0;      // data byte offset of the next frame
    int64_t silenceStart_ = 0;  // 0: no silence pending
    int32_t markerCount_ = 0;
};

}  // namespace faceton
