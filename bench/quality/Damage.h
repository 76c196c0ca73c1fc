#pragma once
// Known damage for the quality benchmark, reproducible from a seed.

#include <cstdint>
#include <vector>

#include "bench/quality/QualityScore.h"

namespace faceton::bench {

struct ClickDamage {
    int count = 40;
    int minLength = 1; // frames
    int maxLength = 40;
    double minAmplitude = 0.1; // of full scale
    double maxAmplitude = 0.9;
    size_t minGap = 2000; // frames between clicks, so that their windows never meet
    uint32_t seed = 1;
    size_t from = 0; // first frame a click may touch
};

// Adds clicks at random places (in both channels, with slightly different strengths, as a
// scratch on a record gives) and returns where they are. Samples are held to full scale.
std::vector<Span> InjectClicks(Audio& audio, const ClickDamage& damage);

// Adds stationary Gaussian hiss of the given RMS level (dBFS, a full-scale sine = 0 dB), white or
// pink (-3 dB per octave), independent per channel.
void AddHiss(Audio& audio, double levelDb, bool pink, uint32_t seed);

// Adds mains hum: the fundamental (drifting slowly by +-drift Hz) and its harmonics 2..highest,
// each line at levelDb dBFS with a random phase.
void AddHum(Audio& audio, double fundamental, int highest, double levelDb, double drift, uint32_t seed);

} // namespace faceton::bench
