#pragma once
// Algorithmic reverb: all-pass sections with prime delay lengths derived from the room size,
// early reflections tapped from the source history, optional low-pass damping, wet/dry mix.

#include <array>
#include <cstdint>
#include <vector>

#include "core/filters/CAudioFilter.h"
#include "core/filters/FilterParamTable.h"

namespace faceton {

// Delay lengths in sample values for one sample rate and room size.
struct ReverbLengths {
    std::array<int32_t, 7> sections {}; // C1 ... C7
    std::array<int32_t, 5> early {}; // E1 ... E5
};

// The parameters P1 ... P11 by their place in the filter's parameter array.
enum ReverbParam : int {
    kReverbMix = 0,
    kReverbDecay = 1,
    kReverbRoom = 2,
    kReverbReflections = 3,
    kReverbEarly = 4,
};

class CReverbFilter : public CAudioFilter {
public:
    static constexpr int32_t kTypeId = 23;
    explicit CReverbFilter(const FilterEnvironment& env = {});

    // P1 mix (wet %), P2 decay %, P3 room size 0 ... 3, P4 reflections 0 ... 2, P5 early level.
    static FilterParamTable Params();
    // The largest prime not above n (n itself for n <= 3 or when none is found).
    static int32_t LargestPrimeAtMost(int32_t n);
    // Room sizes: 0 "klein", 1 "mittel", 2 "groß", anything else "sehr groß".
    static ReverbLengths ComputeLengths(uint32_t sampleRate, int32_t roomSize);

    // A tenth of a second of values; only the early taps reach into it.
    int32_t GetLookBack() override;
    int LoadPreset(const std::string& name) override;
    int Prepare(CWaveFile& source, CWaveFile& destination) override;
    int ProcessBlock(CWaveFile& source, CWaveFile& destination) override;
    // The tail after the range is not written.
    int Finish(CWaveFile& source, CWaveFile& destination) override;

private:
    struct LowPass {
        double a0 = 0, a1 = 0, b1 = 0, w1 = 0;
        void Design(double cutoff, double sampleRate);
        double Run(double in);
    };
    struct AllPass {
        std::vector<double> line;
        int32_t index = 0;
        double Run(double in, int32_t length, double gain);
    };

    // Lengths, gains and damping from the parameters, at the first block after they changed.
    void SetUp();
    double EarlyReflections(int32_t* frame);
    double MonoWet(double x);
    void StereoWet(double xL, double xR, double& left, double& right);
    double DampInput(double in);
    double DampTail(double in);

    uint32_t sampleRate_ = 44100;
    int channels_ = 2;
    bool ready_ = false; // lines allocated by Prepare
    std::array<AllPass, 8> lines_;
    ReverbLengths lengths_;
    std::array<double, 7> decay_ {}; // d0 ... d6
    std::array<double, 5> level_ {}; // e0 ... e4
    double wet_ = 0.5, dry_ = 0.5;
    LowPass early_, input_, tail_;
};

} // namespace faceton
