#pragma once
// A noise profile taken without the dialog: the noise-sample capture over a range of a wave
// file, the curve placed over its spectrum and the thresholds of that curve, ready to hand to a
// continuous noise filter before its Prepare.

#include <cstdint>
#include <string>
#include <vector>

#include "core/filters/CAudioFilter.h"
#include "core/filters/restore/NoiseCurve.h"

namespace faceton {

class CContinuousNoiseFilter;
class CPrivateProfile;

struct NoiseProfile {
    int sampleRate = 0;
    int channels = 0;
    int bands = 0; // N
    int frames = 0; // complete frames measured (1 for a range shorter than one frame)
    std::vector<double> spectrumL, spectrumR; // mean band magnitude / 2N; spectrumR empty for mono;
                                              // both empty for a profile read from a preset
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

// The band count of the noise profile that a filter of typeId takes when it runs with params
// (what a capture for it measures); 0 for a filter that takes no noise profile.
int NoiseProfileBands(int32_t typeId, const FilterParams& params);
// Hands the profile to a filter that takes one, before its Prepare. False for any other filter
// or when the filter refused it.
bool ApplyNoiseProfile(const NoiseProfile& profile, CAudioFilter& filter);
// The noise profile saved under name (by the noise-profile command or the continuous noise
// dialog): its curve, its size and its thresholds; no measured spectrum. False (profile
// unchanged) when the entry or its curve cannot be read.
bool ReadNoiseProfilePreset(const CPrivateProfile& presets, const std::string& name, NoiseProfile& profile);

} // namespace faceton
