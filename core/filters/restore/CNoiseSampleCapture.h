#pragma once
// Measures a noise sample: the mean band magnitude (divided by the transform length 2N) of every
// complete, non-overlapping Hamming-windowed frame of the range, per channel. Writes nothing.

#include <vector>

#include "core/filters/CAudioFilter.h"
#include "core/filters/FilterParamTable.h"
#include "core/dsp/Numerics.h"

namespace faceton {

// The parameters P1 ... P11 by their place in the filter's parameter array.
enum NoiseSampleParam : int {
    kNoiseSampleFftSize = 0,
};

class CNoiseSampleCapture : public CAudioFilter {
public:
    static constexpr int32_t kTypeId = 9;
    // The factory id; the object itself keeps type id 0.
    static constexpr int32_t kFactoryId = 9;
    // P1 = N, the number of bands (a power of two, 256 ... 8192).
    static FilterParamTable Params();

    explicit CNoiseSampleCapture(const FilterEnvironment& env = {});

    // Makes the buffers for N = P1. Returns 0 (and every later step does nothing) for another N
    // or when memory is short: the caller shows the memory message.
    int Prepare(CWaveFile& source, CWaveFile& destination) override;
    int ProcessBlock(CWaveFile& source, CWaveFile& destination) override;
    // Also after a cancel: completes a range shorter than one frame by padding it with 0.01,
    // divides the sums by the number of frames and frees everything but the spectra.
    int Finish(CWaveFile& source, CWaveFile& destination) override;

    // Copies the N band values of the left spectrum into outL and, for a stereo source, of the
    // right one into outR (left alone otherwise). Empty before Finish.
    void CopySpectra(std::vector<double>& outL, std::vector<double>& outR) const;
    int Bands() const { return n_; }
    int Channels() const { return channels_; }
    int Frames() const { return frames_; }

private:
    void TakeFrame();

    int n_ = 0;
    int m_ = 0;
    int channels_ = 0;
    bool prepared_ = false;
    bool finished_ = false;
    int fill_ = 0;
    int nextChannel_ = 0;
    int frames_ = 0;
    std::vector<double> window_;
    std::vector<double> frame_[2];
    std::vector<double> acc_[2];
    RealFftWork fft_;
};

} // namespace faceton
