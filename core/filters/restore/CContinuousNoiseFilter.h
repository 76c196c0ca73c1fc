#pragma once
// Removes steady broadband noise by short-time spectral attenuation against a noise profile:
// half-overlapping Hamming-windowed frames of 2N samples, every band below its threshold power
// lowered, the gains smoothed over time with an attack and a release law, frames put back by
// weighted overlap-add. Output sample i belongs to input sample i; the destination receives as
// many samples as the source range holds.

#include <span>
#include <vector>

#include "core/filters/CAudioFilter.h"
#include "core/filters/FilterParamTable.h"
#include "core/filters/restore/NoiseCurve.h"
#include "core/dsp/Numerics.h"

namespace faceton {

// The parameters P1 ... P11 by their place in the filter's parameter array.
enum ContinuousNoiseParam : int {
    kContinuousNoiseAttack = 0,
    kContinuousNoiseRelease = 1,
    kContinuousNoiseAttenuation = 2,
    kContinuousNoiseFftIndex = 3,
};

class CContinuousNoiseFilter : public CAudioFilter {
public:
    static constexpr int32_t kTypeId = 8;
    // P1 attack ms, P2 release ms, P3 attenuation dB, P4 FFT-size index (N = 2^(P4 + 8)).
    static FilterParamTable Params();

    explicit CContinuousNoiseFilter(const FilterEnvironment& env = {});

    int32_t GetLookAhead() override { return 0; }
    // M sample frames (set by Prepare). The filter keeps its own input history, so a source
    // that delivers less history works as well.
    int32_t GetLookBack() override { return lookBack_; }
    // Writes P1 ... P4 and the curve under name; 1 written, 0 not (empty name, no presets file).
    int SavePreset(const std::string& name) override;
    // Takes P1 ... P4 and the curve of name, then its thresholds. 0 when both were read; 1 when
    // the parameter entry is missing (nothing taken) or the curve cannot be read (the parameters
    // are taken, the curve and thresholds stay: the caller shows msg::kNoisePresetUnreadable).
    int LoadPreset(const std::string& name) override;
    // Returns 0 without a profile (no curve and no thresholds; PrepareFailureText is then
    // msg::kNoNoiseSample) or when memory was short; else 1.
    int Prepare(CWaveFile& source, CWaveFile& destination) override;
    int ProcessBlock(CWaveFile& source, CWaveFile& destination) override;
    int Finish(CWaveFile& source, CWaveFile& destination) override;

    // Copies the curve; thresholds are recomputed from it at Prepare unless SetThresholds
    // follows.
    void SetCurvePoints(const NoiseCurve& curve);
    // Takes bands thresholds of each channel (threshold powers in the scale of (band magnitude /
    // M)^2) and the size: N := bands, P4 := its index. Refused (false) for a band count that is
    // not one of the six sizes, for short spans, and, while a run is going, for another N than the
    // running one. Takes effect at the next frame.
    bool SetThresholds(std::span<const double> left, std::span<const double> right, int bands);
    // Thresholds of the current N from curve (the curve itself is not kept).
    void ComputeThresholds(const NoiseCurve& curve);

    const NoiseCurve& CurvePoints() const { return curve_; }
    int Bands() const { return n_; }
    std::span<const double> ThresholdsL() const { return {thresholdL_.data(), static_cast<size_t>(n_)}; }
    std::span<const double> ThresholdsR() const { return {thresholdR_.data(), static_cast<size_t>(n_)}; }

private:
    struct Channel {
        std::vector<double> input; // raw samples at the frame positions (bypass, residue, overlap)
        RealFftWork fft; // of m_, made by Prepare
        std::span<double> frame; // fft's signal: the windowed frame, filtered in place
        std::vector<double> tail; // second half of the previous frame, windowed again
        std::vector<int32_t> output; // sample values of a half frame, before they are interleaved
        std::vector<double> attack;
        std::vector<double> release;
    };

    bool Allocate();
    void DeriveValues();
    void ApplyGains(Channel& channel, const double* thresholds) const;
    // One value of the interleaved source, and count whole sample frames of it.
    void TakeValue(int32_t value);
    void TakeSampleFrames(const int32_t* values, int count);
    int CompleteFrame(CWaveFile& destination);
    void TransformFrame();
    // Sample values of frame positions from ... to-1 into each channel's output: overlapped
    // with the previous frame's tail, or (the final frame's own second half) unwindowed.
    void ConvertOutput(int from, int to, bool overlap);
    int PutOutput(CWaveFile& destination, int count) const;
    int WriteOverlap(CWaveFile& destination, int from, int to);
    void StartNextFrame();
    int WriteFinalFrame(CWaveFile& destination);

    bool allocated_ = false;
    bool running_ = false;
    bool hasCurve_ = false;
    bool thresholdsValid_ = false;
    NoiseCurve curve_ {};
    int n_ = kMaxNoiseBands;
    int m_ = 2 * kMaxNoiseBands;
    int32_t lookBack_ = 2 * kMaxNoiseBands;
    int channels_ = 1;
    double sampleRate_ = 44100.0;
    std::vector<double> thresholdL_, thresholdR_;
    std::vector<double> window_, norm_;
    Channel channel_[2];
    int fill_ = 0;
    int nextChannel_ = 0; // channel of the next value, so that a block may end inside a frame
    bool firstFrame_ = true;

    // Derived from the parameters at the start of a block.
    double a0_ = 0.0, a1_ = 0.0, b1_ = 0.0;
    double releaseFactor_ = 0.0;
    double floorGain_ = 1.0;
    double slope_ = 0.8;
};

} // namespace faceton
