#pragma once
// Statistical hiss reduction: a short-time spectral gain per bin from the minimum mean-square-error
// log-spectral amplitude estimator, its a priori SNR found by the decision-directed rule, against
// the noise power spectrum of a captured noise profile, weighted by the probability that the bin
// holds signal at all. Frames of 2N samples with a square-root Hann window for analysis and
// synthesis start every quarter frame, which puts the signal back exactly where every gain is 1.
// The gain is held above the floor that the reduction amount sets, and the a priori SNR above a
// minimum: together with the slow decision-directed smoothing, an instantaneous SNR taken over
// neighbouring bins and the presence weighting this keeps isolated noise peaks from turning into
// "musical" tones. Output sample i belongs to input sample i; the destination receives as many
// samples as the source range holds, the last of them from Finish.

#include <span>
#include <vector>

#include "core/dsp/Numerics.h"
#include "core/filters/CAudioFilter.h"
#include "core/filters/FilterParamTable.h"

namespace faceton {

// The parameters P1 ... P11 by their place in the filter's parameter array.
enum DenoiseParam : int {
    kDenoiseReduction = 0, // largest cut of a bin in dB (the gain floor where only noise is)
    kDenoiseFftIndex = 1, // N = 2^(P2 + 8) bins per frame half; frames of 2N samples
    kDenoiseSmoothing = 2, // decision-directed smoothing of the a priori SNR, in thousandths
    kDenoiseFloor = 3, // least a priori SNR in dB
    kDenoiseNoiseOffset = 4, // the profile's noise power raised (or lowered) by this many dB
};

class CDenoiseFilter : public CAudioFilter {
public:
    static constexpr int32_t kTypeId = 31;
    static FilterParamTable Params();

    explicit CDenoiseFilter(const FilterEnvironment& env = {});

    // The filter keeps its own input history and holds its output back by one frame, which
    // Finish writes: it reads nothing around the blocks.
    int32_t GetLookAhead() override { return 0; }
    int32_t GetLookBack() override { return 0; }
    // Writes and reads the parameters in their preset order (the noise profile is the
    // recording's, not part of a preset).
    int SavePreset(const std::string& name) override;
    int LoadPreset(const std::string& name) override;
    // Returns 0 without a noise profile (PrepareFailureText is then msg::kNoNoiseSample) or when
    // memory was short; else 1.
    int Prepare(CWaveFile& source, CWaveFile& destination) override;
    int ProcessBlock(CWaveFile& source, CWaveFile& destination) override;
    int Finish(CWaveFile& source, CWaveFile& destination) override;

    // The noise profile as the noise-sample capture measures it: per band j = 0 ... bands-1, the
    // mean magnitude (divided by the transform length 2 * bands) of Hamming-windowed frames.
    // right may be empty (a mono profile serves both channels). Any band count of 2 or more is
    // taken; it is resampled to the filter's own size. During a run it applies from the next block.
    // False (nothing taken) for fewer than 2 bands or a right spectrum shorter than the left.
    bool SetNoiseSpectrum(std::span<const double> left, std::span<const double> right);
    bool HasNoiseProfile() const { return !profile_[0].empty(); }
    // N of the running transform (or the one the parameters ask for, outside a run).
    int Bands() const;

private:
    struct Channel {
        RealFftWork fft; // of 2N
        double* frame = nullptr; // fft's signal array: the frame being filtered
        std::vector<double> input; // the 2N raw samples of the frame (bypass, residue)
        std::vector<double> overlap; // the synthesised frames added up, from the frame's start
        std::vector<double> inverseNoise; // 1 / noise power of bins 0 ... N, in the frame's scale
        std::vector<double> estimate; // last frame's |clean amplitude|^2 / noise power per bin
        std::vector<double> gamma; // this frame's power / noise power per bin
        std::vector<double> gain; // this frame's gain per bin
        std::vector<double> floors; // this frame's ln of the least gain per bin
        std::vector<int32_t> output; // sample values of a hop, before they are interleaved
    };

    bool Allocate(int bands);
    void DeriveValues();
    // What SetParams and SetNoiseSpectrum asked for, at the start of a block.
    void ApplyChanges();
    void ResampleProfile();
    void TakeValues(const int32_t* values, int count);
    // Filters the full frame and writes the values of its first hop that stand for input, at most
    // limit of them. Returns how many it wrote, or -1 when PutSample refused.
    int CompleteFrame(CWaveFile& destination, int limit);
    void FilterFrame(Channel& channel) const;
    void ApplyGains(Channel& channel) const;
    // Adds the synthesised frame to the overlapping ones and takes the sample values of the
    // first hop, which is then complete.
    void ConvertOutput();
    int PutOutput(CWaveFile& destination, int from, int to) const;
    void StartNextFrame();

    bool running_ = false;
    bool profileChanged_ = false;
    std::vector<double> profile_[2]; // as given to SetNoiseSpectrum
    int n_ = 0;
    int m_ = 0;
    int hop_ = 0;
    int channels_ = 1;
    std::vector<double> window_; // square-root Hann, analysis and synthesis
    Channel channel_[2];
    int fill_ = 0; // next frame position to fill
    int nextChannel_ = 0; // channel of the next value, so that a block may end inside a sample frame
    int lead_ = 0; // leading zeros still ahead of the output

    // Derived from the parameters at the start of a block.
    double logFloor_ = 0.0; // ln of the least gain the reduction amount sets
    double smoothing_ = 0.98;
    double leastPrioriSnr_ = 0.0;
    double noiseFactor_ = 1.0;
};

} // namespace faceton
