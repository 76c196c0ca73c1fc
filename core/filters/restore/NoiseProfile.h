#pragma once
// A noise profile taken without the dialog: the noise-sample capture over a range of a wave
// file, the curve placed over its spectrum and the thresholds of that curve, ready to hand to a
// continuous noise filter before its Prepare.

#include <cstdint>
#include <string>
#include <vector>

#include "core/filters/restore/NoiseCurve.h"

namespace faceton {

class CContinuousNoiseFilter;

struct NoiseProfile {
    int sampleRate = 0;
    int channels = 0;
    int bands = 0; // N
    int frames = 0; // complete frames measured (1 for a range shorter than one frame)
    std::vector<double> spectrumL, spectrumR; // mean band magnitude / 2N; spectrumR empty for mono
    NoiseCurve curve {};
    std::vector<double> thresholdL, thresholdR;
};

enum class NoiseCaptureStatus { Ok, CannotOpen, BadFftSize, BadRange, NoMemory };

// Captures bytes start ... end of the source's data chunk (rounded down to whole frames) with
// bands = N (256 ... 8192, a power of two), places the curve as the dialog does after a capture
// and computes its thresholds. waveError receives the wave error code when the source cannot be
// opened. BadRange: an empty range or one that passes the end of the data.
NoiseCaptureStatus CaptureNoiseProfile(const std::string& sourcePath, uint32_t start, uint32_t end, int bands,
    NoiseProfile& profile, int* waveError = nullptr);

// Hands curve, thresholds and size (P4) to the filter; call after SetParams and before Prepare.
// False when the filter refused the thresholds (see SetThresholds).
bool ApplyNoiseProfile(const NoiseProfile& profile, CContinuousNoiseFilter& filter);

} // namespace faceton
