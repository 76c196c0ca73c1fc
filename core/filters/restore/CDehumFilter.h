#pragma once
// Removes mains hum and buzz with all its harmonics while leaving the music between the lines
// alone. The fundamental is tracked as it drifts; each harmonic is measured by complex
// demodulation over frames one hum period long (which null every other harmonic), its amplitude
// and phase smoothed by a centred triangular window about a second wide, and the resulting
// sinusoids are subtracted sample by sample. The centred window needs the input about a second
// ahead: the filter holds its output back by that much and writes the rest in Finish, so the
// output keeps the input's length and alignment. Each line's estimate is only subtracted while it
// is coherent over the window, so a clean recording passes (almost) unchanged. New parameters
// during a run (a preview) write out what is held with the old ones and start the estimate afresh.

#include <array>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "core/filters/CAudioFilter.h"
#include "core/filters/FilterParamTable.h"

namespace faceton {

// The parameters P1 ... P11 by their place in the filter's parameter array.
enum DehumParam : int {
    kDehumFrequency = 0, // nominal fundamental in hundredths of Hz
    kDehumHarmonics = 1, // lines removed: the fundamental and its harmonics up to this number
    kDehumBandwidth = 2, // width of each removed line in tenths of Hz
    kDehumTracking = 3, // 1: follow the drift of the fundamental
};

class CDehumFilter : public CAudioFilter {
public:
    static constexpr int32_t kTypeId = 32;
    static constexpr int kMaxHarmonics = 40;

    explicit CDehumFilter(const FilterEnvironment& env = {});

    // P1 fundamental (hundredths of Hz), P2 number of lines, P3 line width (tenths of Hz),
    // P4 tracking.
    static FilterParamTable Params();

    // Presets hold the four values in the dialog's order.
    int SavePreset(const std::string& name) override;
    int LoadPreset(const std::string& name) override;
    int Prepare(CWaveFile& source, CWaveFile& destination) override;
    int ProcessBlock(CWaveFile& source, CWaveFile& destination) override;
    // Writes what is still held back; nothing after a cancel.
    int Finish(CWaveFile& source, CWaveFile& destination) override;

    // The fundamental as the filter currently follows it, in Hz.
    double EstimatedFrequency() const { return freq_; }

private:
    using Complex = std::complex<double>;
    // Lanes of the per-frame measurement vector: per channel and line its complex value and
    // power, then the frame's number and its weight (both 0 for frames beyond the input's end).
    static constexpr int kLanesPerLine = 3;

    struct Layout {
        double nominal = 50; // Hz
        double rate = 44100;
        bool plausible = true; // false: the source's rate is none a recording has; nothing is removed
        int channels = 1;
        int lines = 0; // harmonics removed (those below 0.45 of the rate)
        int frame = 882; // samples per channel in one analysis frame: whole nominal periods
        int half = 50; // each of the two boxcars that make the triangle spans this many frames
        int warm = 75; // frames analysed before the first output, to settle the frequency
        int ringFrames = 80; // frames of input held
        bool tracking = true;
        double noiseCoherence = 0; // what the coherence of noise alone averages to
    };

    bool StructureChanged() const;
    void Reset();
    // Measures frame c (whole) from the held input with the fundamental's current phase.
    void AnalyseFrame(int64_t c);
    void PushMeasurement(int64_t c, const std::vector<double>& v);
    void TrackFrequency();
    void AdvancePhase(int64_t c);
    // Measures again everything held, with the settled frequency, so that the start of the
    // output is treated like the rest.
    void Reanalyse();
    // Writes frame c, of length samples per channel. false when PutSample refused.
    bool SynthesizeFrame(int64_t c, int length, CWaveFile& destination);
    bool WriteReady(CWaveFile& destination);
    // Writes everything held: the rest of the input, with the estimates of its neighbours.
    bool Flush(CWaveFile& destination);
    // Makes the estimate of frame c up for its turning (needs the estimates of c - 1 and c + 1).
    void CorrectRotation(int64_t c);

    Layout l_;
    bool structureReady_ = false;
    int32_t lastFrequency_ = 0, lastHarmonics_ = 0, lastBandwidth_ = 0;

    // Input held, per channel, indexed by the sample count since Reset modulo its size.
    std::array<std::vector<int32_t>, 2> ring_;
    int64_t received_ = 0; // samples per channel since Reset
    int64_t analysed_ = 0; // whole frames measured
    int64_t pushed_ = 0; // frames given to the smoother (measured or beyond the end)
    int64_t written_ = 0; // frames written out
    bool warmed_ = false;

    double freq_ = 50; // fundamental followed, Hz
    double phase_ = 0; // of the fundamental at the start of the next frame, in cycles
    std::vector<double> framePhase_, frameFreq_; // per held frame: phase at its start, frequency
    std::vector<double> offset_; // per held frame: its window's centre of weight minus the frame
    std::vector<double> firstPass_; // frequencies of the frames before the first output

    // Smoother: two running boxcars over the measurement vectors.
    int lanes_ = 0;
    std::vector<double> box1_, box2_, hist1_, hist2_; // hist: the last half vectors of each
    std::vector<Complex> smoothed_; // per held frame, channel and line: the gated estimate
    std::vector<Complex> corrected_; // the same made up for the window's response to its turning

    // Frequency tracking: per line the product of consecutive measurements and the power,
    // averaged over a few frames.
    std::vector<Complex> previous_, product_; // previous_: each line's smoothed measurement
    int64_t trackedFrames_ = 0;
    std::vector<double> power_;
    std::vector<double> measurement_;

    // Work arrays of the demodulation and the oscillators, one lane per line.
    std::vector<double> coef_, s1_, s2_;
    std::vector<Complex> rotation_, powers_;
    std::vector<double> hum_;
    std::vector<int> active_; // the lines made for the frame being written
};

} // namespace faceton
