#include "core/filters/eq/CGraphicEqFilter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/dsp/Pi.h"
#include "core/dsp/SafeMath.h"
#include "core/dsp/WideVectorClones.h"
#include "core/filters/BlockValues.h"
#include "core/wave/CWaveFile.h"

namespace faceton {

namespace {

constexpr FilterParamRow kParams[] = {
    {kGraphicEqBand31, "band31", 50, 0, 100, 0},
    {kGraphicEqBand62, "band62", 50, 0, 100, 1},
    {kGraphicEqBand125, "band125", 50, 0, 100, 2},
    {kGraphicEqBand250, "band250", 50, 0, 100, 3},
    {kGraphicEqBand500, "band500", 50, 0, 100, 4},
    {kGraphicEqBand1000, "band1000", 50, 0, 100, 5},
    {kGraphicEqBand2000, "band2000", 50, 0, 100, 6},
    {kGraphicEqBand4000, "band4000", 50, 0, 100, 7},
    {kGraphicEqBand8000, "band8000", 50, 0, 100, 8},
    {kGraphicEqBand16000, "band16000", 50, 0, 100, 9},
    {kGraphicEqMaster, "master", 50, 0, 100, 10},
};

constexpr int kMasterIndex = 10;

// Positions are rounded, not truncated: truncation turns some positions into their neighbour
// (22 comes back as 21), so every preset save and every slider push would move other sliders.
int32_t RoundPosition(double position)
{
    return static_cast<int32_t>(std::lround(std::fmax(-1e6, std::fmin(1e6, position))));
}

// The band loop works on vectors that hold two neighbouring bands of every channel, so that in
// stereo one 256-bit vector holds four band states. Each channel still adds up its bands in band
// order: the sums are exactly those of a loop over one band at a time.
using Pair = double __attribute__((vector_size(2 * sizeof(double))));
using Quad = double __attribute__((vector_size(4 * sizeof(double))));

template<int Channels> struct BandLanes;

// Lanes: band b left, b right, b+1 left, b+1 right. A frame's values are a Pair.
template<> struct BandLanes<2> {
    using Vector = Quad;
    using Frame = Pair;
    static Frame Load(const int32_t* p)
    {
        return Frame {static_cast<double>(p[0]), static_cast<double>(p[1])};
    }
    static Frame Lower(const Vector& v) { return __builtin_shufflevector(v, v, 0, 1); }
    static Frame Upper(const Vector& v) { return __builtin_shufflevector(v, v, 2, 3); }
    static double Value(Frame f, int channel) { return f[channel]; }
    // TruncToSample of both values at once.
    static void Truncate(Frame f, int32_t* to)
    {
        using Ints = int32_t __attribute__((vector_size(2 * sizeof(int32_t))));
        const Frame top = Frame {} + (kSampleMax + 1.0);
        const Frame bottom = Frame {} + (kSampleMin - 1.0);
        f = f >= top ? top : f;
        f = f <= bottom ? bottom : f;
        f = f == f ? f : Frame {};
        const Ints values = __builtin_convertvector(f, Ints);
        to[0] = values[0];
        to[1] = values[1];
    }
};

// Lanes: band b, b+1. A frame's value is a double.
template<> struct BandLanes<1> {
    using Vector = Pair;
    using Frame = double;
    static Frame Load(const int32_t* p) { return static_cast<double>(p[0]); }
    static Frame Lower(const Vector& v) { return v[0]; }
    static Frame Upper(const Vector& v) { return v[1]; }
    static double Value(Frame f, int) { return f; }
    static void Truncate(Frame f, int32_t* to) { *to = TruncToSample(f); }
};

} // namespace

CGraphicEqFilter::CGraphicEqFilter(const FilterEnvironment& env)
    : CAudioFilter(env, kTypeId, "Eq", "Graphic Equalizer")
{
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
    const double decades = SafeLog10(gain);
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
    FilterParams positions = params_;
    faceton::TakePresetValues(kParams, values, positions);
    SetParams(positions);
    return 0;
}

int CGraphicEqFilter::SavePreset(const std::string& name)
{
    return WritePresetValues(name, PositionsFromGains());
}

void CGraphicEqFilter::DesignBands(double sampleRate)
{
    bandCount_ = sampleRate < 20000 ? 8 : sampleRate < 35000 ? 9 : kBands;
    // Bands above the count keep all-zero coefficients: they stay silent and add nothing.
    bands_.fill(Band {});
    const double width = 1.0; // octaves
    for (int i = 0; i < bandCount_; ++i) {
        const double f0 = 31.25 * std::pow(2.0, i);
        const double e = std::exp(width * 0.346575);
        const double q = f0 / (f0 * e - f0 / e);
        const double t = std::tan(f0 * kPi / (q * sampleRate));
        Band& band = bands_[i];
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

template<int Channels>
FACETON_WIDE_VECTOR_CLONES int CGraphicEqFilter::Equalize(
    const int32_t* in, const int32_t* end, CWaveFile& destination)
{
    using Lanes = BandLanes<Channels>;
    using Vector = typename Lanes::Vector;
    using Frame = typename Lanes::Frame;
    static_assert(kBands % 2 == 0, "bands go into the vectors in pairs");
    constexpr int kPairs = kBands / 2;
    constexpr int kLanes = 2 * Channels;
    // Values are computed a chunk at a time and then handed to the destination: with no call in
    // the band loop, the band states can stay in registers from one frame to the next.
    constexpr int kChunkFrames = 256;

    // A band's output is 2 (gamma y1 + alpha dx - beta y2); with the 2 moved into the
    // coefficients every product comes out the same, doubling being exact. The loops that move
    // the states in and out are unrolled, so that each state becomes a variable of its own.
    Vector gamma[kPairs], alpha[kPairs], beta[kPairs], gain[kPairs], y1[kPairs], y2[kPairs];
#pragma GCC unroll 16
    for (int p = 0; p < kPairs; ++p) {
#pragma GCC unroll 16
        for (int lane = 0; lane < kLanes; ++lane) {
            const Band& band = bands_[2 * p + lane / Channels];
            gamma[p][lane] = 2 * band.gamma;
            alpha[p][lane] = 2 * band.alpha;
            beta[p][lane] = 2 * band.beta;
            gain[p][lane] = gains_[2 * p + lane / Channels];
            y1[p][lane] = band.y1[lane % Channels];
            y2[p][lane] = band.y2[lane % Channels];
        }
    }
    const Frame master = Frame {} + master_;
    const bool bypass = bypass_ != 0;
    int32_t chunk[kChunkFrames * Channels];
    int result = 1;
    while (result != 0 && end - in >= Channels) {
        const int frames = static_cast<int>(std::min<std::ptrdiff_t>((end - in) / Channels, kChunkFrames));
        for (int i = 0; i < frames; ++i, in += Channels) {
            const Frame x = Lanes::Load(in) + 0.01;
            const Frame change = x - Lanes::Load(in - 2 * Channels);
            Vector dx;
            for (int lane = 0; lane < kLanes; ++lane)
                dx[lane] = Lanes::Value(change, lane % Channels);
            Frame bandSum {};
            for (int p = 0; p < kPairs; ++p) {
                const Vector y = (gamma[p] * y1[p] + alpha[p] * dx) - beta[p] * y2[p];
                y2[p] = y1[p];
                y1[p] = y;
                const Vector weighted = gain[p] * y;
                bandSum += Lanes::Lower(weighted);
                bandSum += Lanes::Upper(weighted);
            }
            const Frame out = (x + bandSum) * master;
            if (bypass)
                std::copy_n(in, Channels, chunk + i * Channels);
            else
                Lanes::Truncate(out, chunk + i * Channels);
        }
        for (int i = 0; i < frames * Channels && result != 0; ++i)
            result = destination.PutSample(chunk[i]);
    }
#pragma GCC unroll 16
    for (int p = 0; p < kPairs; ++p) {
#pragma GCC unroll 16
        for (int lane = 0; lane < kLanes; ++lane) {
            Band& band = bands_[2 * p + lane / Channels];
            band.y1[lane % Channels] = y1[p][lane];
            band.y2[lane % Channels] = y2[p][lane];
        }
    }
    return result;
}

int CGraphicEqFilter::ProcessBlock(CWaveFile& source, CWaveFile& destination)
{
    const int32_t* in = source.BlockBegin();
    const int32_t* end = source.BlockEnd();
    return channels_ == 2 ? Equalize<2>(in, end, destination) : Equalize<1>(in, end, destination);
}

int CGraphicEqFilter::Finish(CWaveFile&, CWaveFile&)
{
    return 1;
}

} // namespace faceton
