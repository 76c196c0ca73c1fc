#pragma once
// The notch filter: removes a band around a centre frequency, or in slot mode passes only that
// band. P2 centre in Hz, P3 band width in hundredths of an octave, P4 0 = notch, else slot.

#include "core/filters/CAudioFilter.h"
#include "core/filters/FilterParamTable.h"

namespace faceton {

// The parameters P1 ... P11 by their place in the filter's parameter array.
enum NotchParam : int {
    kNotchFrequency = 1,
    kNotchWidth = 2,
    kNotchSlot = 3,
};

class CNotchFilter : public CAudioFilter {
public:
    static constexpr int32_t kTypeId = 13;
    explicit CNotchFilter(const FilterEnvironment& env);
    static FilterParamTable Params();

    // Reads the inputs of two frames back, across the block start.
    int32_t GetLookBack() override { return 32; }
    int Prepare(CWaveFile& source, CWaveFile& destination) override;
    int ProcessBlock(CWaveFile& source, CWaveFile& destination) override;
    int Finish(CWaveFile& source, CWaveFile& destination) override;

private:
    void Design(uint32_t sampleRate);

    double alpha_ = 0.0;
    double beta_ = 0.0;
    double gamma_ = 0.0;
    int32_t slot_ = 0;
    double y1_[2] = {};  // previous outputs per channel: left (and mono), right
    double y2_[2] = {};
};

}  // namespace faceton
