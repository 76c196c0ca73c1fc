#pragma once
// The dynamic noise filter: a first-order low-pass per channel whose cut-off follows the held
// level of the signal's high frequencies, so hiss is cut in quiet passages and left to be masked
// by loud ones. In enhancer mode the high frequencies the low-pass would remove are added instead,
// scaled by a gain.
// P1 noise threshold (16-bit units), P2 filter frequency in Hz, P3 attack in ms, P4 release in ms,
// P6 enhancer gain in tenths of dB, P7 enhancer on (1) or off (0).

#include <array>

#include "core/filters/CAudioFilter.h"
#include "core/filters/FilterParamTable.h"

namespace faceton {

// Values derived from the parameters and the sample rate.
struct DynamicNoiseCoefficients {
    static constexpr int kSteps = 1024;  // cut-off steps between the filter frequency and half the rate

    double threshold = 0.0;  // 24-bit scale
    double c0 = 0.0;         // envelope smoothing (first-order low-pass; c1 equals c0)
    double d1 = 0.0;
    double release = 0.0;    // multiplier of the held level per frame
    double gain = 1.0;       // enhancer gain as a factor
    int32_t enhancer = 0;
    // Signal low-pass for cut-off step i: y = (w + z) * a[i] with w = x - b[i] * z.
    std::array<double, kSteps> a{};
    std::array<double, kSteps> b{};
};

// Derives everything but the detector high-pass from the parameters for a sample rate in Hz.
void ComputeDynamicNoiseCoefficients(const FilterParams& params, uint32_t sampleRate,
                                     DynamicNoiseCoefficients& out);
// The filter frequency in Hz actually used at a sample rate.
double DynamicNoiseFrequency(int32_t filterFrequency, uint32_t sampleRate);

// The parameters P1 ... P11 by their place in the filter's parameter array.
enum DynamicNoiseParam : int {
    kDynamicNoiseThreshold = 0,
    kDynamicNoiseFrequency = 1,
    kDynamicNoiseAttack = 2,
    kDynamicNoiseRelease = 3,
    kDynamicNoiseGain = 5,
    kDynamicNoiseEnhancer = 6,
};

class CDynamicNoiseFilter : public CAudioFilter {
public:
    static constexpr int32_t kTypeId = 18;
    explicit CDynamicNoiseFilter(const FilterEnvironment& env);
    static FilterParamTable Params();

    int Prepare(CWaveFile& source, CWaveFile& destination) override;
    int ProcessBlock(CWaveFile& source, CWaveFile& destination) override;
    int Finish(CWaveFile& source, CWaveFile& destination) override;

private:
    template<bool Stereo>
    int Run(CWaveFile& source, CWaveFile& destination);

    DynamicNoiseCoefficients k_;
    double ha0_ = 0.0;  // detector high-pass, designed once per run
    double ha1_ = 0.0;
    double hb1_ = 0.0;
    double h1_ = 0.0;
    double e1_ = 0.0;
    double held_ = 0.0;  // held high-frequency level, 24-bit scale
    double z_[2] = {};   // signal low-pass state: left (and mono), right
};

}  // namespace faceton
