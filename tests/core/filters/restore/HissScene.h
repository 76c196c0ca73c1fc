#pragma once
// The scene both noise-profile filters are judged on: hiss of one level throughout, four times
// louder in the right channel, and a 1 kHz tone in the left channel after the first second, which
// serves as the noise sample. 24-bit stereo at 44.1 kHz, written into a test's folder.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/filters/CAudioFilter.h"
#include "core/filters/restore/NoiseProfile.h"
#include "support/TempDir.h"

namespace faceton::test {

// What a filter did to the scene, in dB (negative: lowered).
struct HissChange {
    double left = 0; // the hiss in the measured band, per channel
    double right = 0;
    double tone = 0;
};

class HissScene {
public:
    static constexpr size_t kRate = 44100;
    static constexpr size_t kLength = 4 * kRate;

    explicit HissScene(const TempDir& dir);

    // Writes the source file; returns a wave error code.
    [[nodiscard]] int Write() const;
    // The profile of the first second, hiss alone, at the given size.
    [[nodiscard]] NoiseCaptureStatus CaptureNoise(int bands, NoiseProfile& profile) const;
    // Runs filter, its parameters and profile set, over the source and compares from 1.5 s on, where
    // every estimator has settled on the tone: the hiss's power between lo and hi Hz and the tone's
    // amplitude. A run that does not go through fails the calling test.
    void Measure(CAudioFilter& filter, double lo, double hi, HissChange& change) const;

private:
    const TempDir& dir_;
    std::string source_;
    std::vector<int32_t> left_;
    std::vector<int32_t> right_;
};

} // namespace faceton::test
