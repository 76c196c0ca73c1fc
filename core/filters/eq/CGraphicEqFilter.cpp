#include "core/filters/eq/CGraphicEqFilter.h"

#include <algorithm>
#include <cmath>

#include "core/filters/eq/EffectsSupport.h"
#include "core/wave/CWaveFile.h"

namespace faceton {

namespace {

constexpr FilterParamSpec kParams[] = {
    {0, "band31", 50, 0, 100, 0},
    {1, "band62", 50, 0, 100, 1},
    {2, "band125", 50, 0, 100, 2},
    {3, "band250", 50, 0, 100, 3},
    {4, "band500", 50, 0, 100, 4},
    {5, "band1000", 50, 0, 100, 5},
    {6, "band2000", 50, 0, 100, 6},
    {7, "band4000", 50, 0, 100, 7},
    {8, "band8000", 50, 0, 100, 8},
    {9, "band16000", 50, 0, 100, 9},
    {10, "master", 50, 0, 100, 10},
};

constexpr int kMasterIndex = 10;

// Positions are rounded, not truncated: truncation turns some positions into their neighbour
// (22 comes back as 21), so every preset save and every slider push would move other sliders.
int32_t RoundPosition(double position)
{
    return static_cast<int32_t>(std::lround(std::fmax(-1e6, std::fmin(1e6, position))));
}

} // namespace

CGraphicEqFilter::CGraphicEqFilter(const FilterEnvironment& env)
    : CAudioFilter(env)
{
    typeId_ = 20;
    sectionBase_ = "Eq";
    displayName_ = "Graphic Equalizer";
}

FilterParamTable CGraphicEqFilter::Params()
{
    return kParams;
}

double CGraphicEqFilter::BandGainFromPosition(int32_t position)
{
    const double r = (50 - position) * 0.02;
    return r > 0 ? 2 * r : 0.8 * r;
}

double CGraphicEqFilter::MasterGainFromPosition(int32_t position)
{
    return std::pow(10.0, (50 - position) * 0.02 * 0.5);
}

int32_t CGraphicEqFilter::PositionFromBandGain(double gain)
{
    return RoundPosition(50 - 50 * (gain > 0 ? gain * 0.5 : gain * 1.25));
}

int32_t CGraphicEqFilter::PositionFromMasterGain(double gain)
{
    // A logarithm outside its domain counts as 1.0, as everywhere in the filters.
    const double decades = gain > 0 ? std::log10(gain) : 1.0;
    return RoundPosition(50 - 100 * decades);
}

int CGraphicEqFilter::SetParams(const FilterParams& values)
{
    CAudioFilter::SetParams(values);
    for (int i = 0; i < kBands; ++i)
        gains_[i] = BandGainFromPosition(values[i]);
    master_ = MasterGainFromPosition(values[kMasterIndex]);
    return 0;
}

void CGraphicEqFilter::SetRealParams(const RealParams& values)
{
    std::copy_n(values.begin(), kBands, gains_.begin());
    master_ = values[kMasterIndex];
    // Kept in step so that GetParams shows what the gains are.
    params_ = PositionsFromGains();
}

void CGraphicEqFilter::GetRealParams(RealParams& values)
{
    std::copy_n(gains_.begin(), kBands, values.begin());
    values[kMasterIndex] = master_;
}

FilterParams CGraphicEqFilter::PositionsFromGains() const
{
    FilterParams positions {};
    for (int i = 0; i < kBands; ++i)
        positions[i] = PositionFromBandGain(gains_[i]);
    positions[kMasterIndex] = PositionFromMasterGain(master_);
    return positions;
}

int CGraphicEqFilter::LoadPreset(const std::string& name)
{
    FilterParams values {};
    if (ReadPreset(name, values) != 0)
        return 1;
    SetParams(values);
    return 0;
}

int CGraphicEqFilter::SavePreset(const std::string& name)
{
    return WritePresetValues(name, PositionsFromGains());
}

void CGraphicEqFilter::DesignBands(double sampleRate)
{
    bandCount_ = sampleRate < 20000 ? 8 : sampleRate < 35000 ? 9 : kBands;
    const double width = 1.0; // octaves
    for (int i = 0; i < bandCount_; ++i) {
        const double f0 = 31.25 * std::pow(2.0, i);
        const double e = std::exp(width * 0.346575);
        const double q = f0 / (f0 * e - f0 / e);
        const double t = std::tan(f0 * 3.1415926535898 / (q * sampleRate));
        Band& band = bands_[i];
        band = Band {};
        band.beta = (1 - t) * 0.5 / (t + 1);
        band.gamma = std::cos(f0 * 6.2831853071796 / sampleRate) * (band.beta + 0.5);
        band.alpha = (0.5 - band.beta) * 0.5;
    }
}

int CGraphicEqFilter::Prepare(CWaveFile& source, CWaveFile& destination)
{
    destination.Flags().clip = false;
    channels_ = std::clamp<int>(source.Format().channels, 1, 2);
    DesignBands(source.Format().samplesPerSec);
    paramsChanged_ = 1;
    return 1;
}

int CGraphicEqFilter::ProcessBlock(CWaveFile& source, CWaveFile& destination)
{
    const int32_t* in = source.BlockBegin();
    const int32_t* end = source.BlockEnd();
    const int ch = channels_;
    for (; in < end; in += ch) {
        for (int c = 0; c < ch; ++c) {
            const double x = in[c] + 0.01;
            const double dx = x - in[c - 2 * ch];
            double bandSum = 0;
            for (int b = 0; b < bandCount_; ++b) {
                Band& band = bands_[b];
                const double y = 2 * (band.gamma * band.y1[c] + band.alpha * dx - band.beta * band.y2[c]);
                band.y2[c] = band.y1[c];
                band.y1[c] = y;
                bandSum += gains_[b] * y;
            }
            const int32_t out = bypass_ ? in[c] : TruncToSample((x + bandSum) * master_);
            if (destination.PutSample(out) == 0)
                return 0;
        }
    }
    return 1;
}

int CGraphicEqFilter::Finish(CWaveFile&, CWaveFile&)
{
    return 1;
}

} // namespace faceton
