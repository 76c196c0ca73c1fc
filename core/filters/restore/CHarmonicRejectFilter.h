#pragma once
// Removes hum: the fundamental by subtracting part of a narrow band-pass (0.1 octave) from the
// signal, its odd or even harmonics by lowering three spectral bands of a 4096-point transform
// around each of them, frame by frame with half-overlapping windows. The output lags the input
// by 2048 frames; Finish writes the rest.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/filters/CAudioFilter.h"
#include "core/filters/FilterParamTable.h"
#include "core/dsp/Numerics.h"

namespace faceton {

// The band-pass that isolates the fundamental; see CHarmonicRejectFilter::DesignBandPass.
struct HumBandPass {
    double lower = 0; // band edges in Hz
    double upper = 0;
    double q = 0;
    double alpha = 0, beta = 0, gamma = 0;
    bool active = false; // false: the fundamental is left alone (its band does not fit below rate / 2)
};

// The parameters P1 ... P11 by their place in the filter's parameter array.
enum HarmonicRejectParam : int {
    kHarmonicRejectFrequency = 0,
    kHarmonicRejectAttenuation = 1,
    kHarmonicRejectHarmonics = 2,
    kHarmonicRejectEven = 3,
    kHarmonicRejectResidue = 4,
};

class CHarmonicRejectFilter : public CAudioFilter {
public:
    static constexpr int32_t kTypeId = 22;
    static constexpr int kHalf = 2048; // N: hop and output lag in frames
    static constexpr int kFrame = 2 * kHalf; // M: transform length

    explicit CHarmonicRejectFilter(const FilterEnvironment& env = {});

    // P1 fundamental in tenths of Hz, P2 attenuation in dB, P3 highest harmonic number,
    // P4 0 odd / 1 even harmonics, P5 keep residue (writes what is removed).
    static FilterParamTable Params();
    // Band-pass of 0.1 octave around f0 (Hz) at the sample rate.
    static HumBandPass DesignBandPass(double f0, double rate);
    // Gains of the spectral bands 0 ... N (gains.size() == N + 1) for the harmonics of f0 up to
    // number highest (odd from 3, or even from 2) below rate / 2, each lowered to g with its two
    // neighbouring bands lowered to (g + 1) / 2. The fundamental itself is not touched.
    static void BuildBandGains(
        double f0, double g, int32_t highest, bool even, double rate, std::span<double> gains);

    // 8N values of history for stereo, 4N for mono.
    int32_t GetLookBack() override;
    // Returns 0 when memory for the frames cannot be had; ProcessBlock then stops the run.
    int Prepare(CWaveFile& source, CWaveFile& destination) override;
    int ProcessBlock(CWaveFile& source, CWaveFile& destination) override;
    // Writes the frames still held, unfiltered; nothing after a cancel.
    int Finish(CWaveFile& source, CWaveFile& destination) override;

private:
    struct Channel {
        std::vector<double> frame; // windowed input, transformed in place
        std::vector<int32_t> raw; // the same input unwindowed, for bypass and residue
        std::vector<double> tail; // second half of the previous frame, windowed again
        double x0 = 0, x1 = 0, x2 = 0; // band-pass input history
        double y1 = 0, y2 = 0; // band-pass output history
    };

    void Derive();
    // Transforms the full frames and writes the first half of the overlap; false when a value
    // was refused.
    bool CompleteFrame(CWaveFile& destination);
    double RemoveFundamental(Channel& ch, double h);
    double OutputFor(double cleaned, int32_t input) const;

    int channels_ = 1;
    double rate_ = 44100;
    bool ready_ = false;
    bool firstFrame_ = true;
    int fill_ = kHalf;
    double g_ = 1;
    HumBandPass bandPass_;
    std::vector<double> window_, norm_, gains_;
    std::array<Channel, 2> channel_;
    RealFftWork fft_;
};

} // namespace faceton
