#pragma once
// Removes clicks and crackle sample by sample: a detection signal is compared with an adaptive
// threshold; while it stays above, output is held back; once it has been quiet for a while the
// held stretch is repaired (smoothing, a cubic blend or a prediction from both sides) and output
// resumes. Output lags the input by a few samples, which Finish writes. Each repair is one click.

#include <array>
#include <cstdint>
#include <string>

#include "core/filters/CAudioFilter.h"
#include "core/filters/FilterParamTable.h"
#include "core/dsp/IirSection.h"
#include "core/dsp/Numerics.h"

namespace faceton {

// The parameters P1 ... P11 by their place in the filter's parameter array.
enum ImpulseParam : int {
    kImpulseThreshold = 0,
    kImpulseSize = 1,
    kImpulseRecordType = 2,
    kImpulseTracking = 4,
    kImpulsePrecision = 5,
};

class CImpulseFilter : public CAudioFilter {
public:
    static constexpr int32_t kTypeId = 15;
    static constexpr int kContext = 1024; // values of history and of look-ahead
    static constexpr int kLongClick = 256; // longest stretch held before it is repaired anyway
    static constexpr int kSmoothHalf = 16; // smoothing reaches this far to either side
    static constexpr int kRingFrames = 512; // stereo output held until both channels have it

    explicit CImpulseFilter(const FilterEnvironment& env = {});

    // P1 threshold (16-bit units), P2 size, P3 record type (0 "78er", 1 "Vinyl LP", 2 "HQ Modus"),
    // P5 tracking, P6 precision (0 "Schnell", 1 "Genau"). P4 is unused and always 0.
    static FilterParamTable Params();

    int32_t GetLookAhead() override;
    int32_t GetLookBack() override;
    // Presets hold five values in the dialog's order: threshold, size, tracking, type, precision.
    int SavePreset(const std::string& name) override;
    int LoadPreset(const std::string& name) override;
    int Prepare(CWaveFile& source, CWaveFile& destination) override;
    // Blocks must hold whole frames. Reports the click count to the status after every block.
    int ProcessBlock(CWaveFile& source, CWaveFile& destination) override;
    // Writes what is still held back, unrepaired, so that the output is as long as the input.
    int Finish(CWaveFile& source, CWaveFile& destination) override;

private:
    enum class Mode { Median, Vinyl, HighQuality };
    struct Derived {
        Mode mode = Mode::Median;
        int win = 7, half = 3;
        int32_t quiet = 7; // Q
        int32_t base = 0; // fixed threshold on the 24-bit scale
        double tracking = 0;
        double decay = 0;
        double hqGain = 1;
        bool predict = false; // "Genau": long clicks are filled by prediction
        IirCoefficients detect, hq; // third-order high-pass sections
    };
    struct Channel {
        IirDelay detect, hq;
        double env = 0;
        int32_t deviation = 0; // C
        int32_t threshold = 0;
        int32_t delay = 0; // D: output lags the input by this many samples
        int32_t clickStart = 0; // E: < 0 while a click is held, pointing at the last sample written
        int32_t guard = 0; // G
        int32_t quietCount = 0; // I
        int64_t written = 0; // values handed to the stereo ring
    };

    void Derive(double sampleRate);
    bool Step(int c, int32_t* p, CWaveFile& destination);
    int32_t Deviation(Channel& s, const int32_t* p, double detected);
    bool Bypass(Channel& s, int c, const int32_t* p, CWaveFile& destination);
    bool EndClick(Channel& s, int c, int32_t* p, CWaveFile& destination);
    bool RepairMono(const Channel& s, int32_t* p, int32_t e, CWaveFile& destination);
    void RepairStereo(Channel& s, int c, int32_t* p, int32_t e);
    int32_t Smooth(const int32_t* p) const;
    // Predicts the samples between positions last and next (relative to p) from both sides.
    void FillGap(int32_t* p, int32_t last, int32_t next);
    // Mono: to the destination; stereo: into the ring.
    bool Write(int c, int32_t value, CWaveFile& destination);
    void RingPut(int c, int32_t value);
    bool DrainRing(CWaveFile& destination);

    int channels_ = 1;
    Derived d_;
    std::array<Channel, 2> channel_;
    int64_t clicks_ = 0;
    std::array<double, 2 * kSmoothHalf + 1> smooth_ {}; // coefficient of offset k at k + 16
    // Stereo output ring of whole frames: channel c of frame f at 2 * (f % frames) + c.
    std::array<int32_t, 2 * kRingFrames> ring_ {};
    int64_t ringRead_ = 0;
    std::array<int32_t, 2 * kLongClick> scratch_ {}; // one channel's stretch for the stereo cubic blend
    GapFillWork gapWork_;
};

} // namespace faceton
