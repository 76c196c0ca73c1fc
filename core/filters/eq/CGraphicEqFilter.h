#pragma once
// Ten octave bands from 31.25 Hz to 16 kHz, each a second-order band-pass resonator whose output
// is added to the input with the band's gain; a master gain scales the sum.

#include <array>

#include "core/filters/CAudioFilter.h"
#include "core/filters/FilterParamTable.h"

namespace faceton {

// The parameters P1 ... P11 by their place in the filter's parameter array.
enum GraphicEqParam : int {
    kGraphicEqBand31 = 0,
    kGraphicEqBand62 = 1,
    kGraphicEqBand125 = 2,
    kGraphicEqBand250 = 3,
    kGraphicEqBand500 = 4,
    kGraphicEqBand1000 = 5,
    kGraphicEqBand2000 = 6,
    kGraphicEqBand4000 = 7,
    kGraphicEqBand8000 = 8,
    kGraphicEqBand16000 = 9,
    kGraphicEqMaster = 10,
};

class CGraphicEqFilter : public CAudioFilter {
public:
    static constexpr int32_t kTypeId = 20;
    static constexpr int kBands = 10;

    explicit CGraphicEqFilter(const FilterEnvironment& env = {});

    // P1 ... P10 the band slider positions (31 Hz first), P11 the master position; 0 ... 100,
    // 50 flat, 0 the top of the slider.
    static FilterParamTable Params();

    // Slider position <-> gain. Band gains run from 2 (top) through 0 (50) to -0.8 (bottom),
    // the master from 10^0.5 to 10^-0.5.
    static double BandGainFromPosition(int32_t position);
    static double MasterGainFromPosition(int32_t position);
    static int32_t PositionFromBandGain(double gain);
    static int32_t PositionFromMasterGain(double gain);

    int32_t GetLookBack() override { return 32; }
    // The positions are converted to gains at once, not at the next block.
    int SetParams(const FilterParams& values) override;
    // Gains 1 ... 10 in band order, then the master gain.
    void SetRealParams(const RealParams& values) override;
    void GetRealParams(RealParams& values) override;
    int LoadPreset(const std::string& name) override;
    int SavePreset(const std::string& name) override;
    int Prepare(CWaveFile& source, CWaveFile& destination) override;
    int ProcessBlock(CWaveFile& source, CWaveFile& destination) override;
    int Finish(CWaveFile& source, CWaveFile& destination) override;

    // Bands in use for the prepared sample rate: 10, or 9 / 8 where the upper bands pass Nyquist.
    int BandCount() const { return bandCount_; }

private:
    struct Band {
        double alpha = 0, beta = 0, gamma = 0;
        double y1[2] = {0, 0};
        double y2[2] = {0, 0};
    };

    void DesignBands(double sampleRate);
    FilterParams PositionsFromGains() const;
    // Filters the whole sample frames from in to end; 0 when the destination refused a value.
    template<int Channels> int Equalize(const int32_t* in, const int32_t* end, CWaveFile& destination);

    std::array<double, kBands> gains_ {};
    double master_ = 1.0;
    int bandCount_ = kBands;
    int channels_ = 2;
    std::array<Band, kBands> bands_ {};
};

} // namespace faceton
