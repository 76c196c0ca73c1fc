#pragma once
// Editing the threshold curve of the continuous noise filter by hand: its level scale, moving a
// point to a new band and level within its neighbours, shifting the whole curve, and carrying a
// spectrum over to another transform size. The dialog and the command line share these rules.

#include <span>
#include <vector>

#include "core/filters/restore/NoiseCurve.h"

namespace faceton {

// The amplitude shown as 0 dB.
inline constexpr double kCurveFullScale = 2097152.0; // 2^21
// Levels below this are shown at the floor of the scale.
inline constexpr double kCurveFloorDb = -100.0;
// One shift step: about 3.5 dB up or down.
inline constexpr double kShiftUpFactor = 1.5;
inline constexpr double kShiftDownFactor = 0.6666666666666666;
inline constexpr double kShiftFloor = 0.1;

// 20 log10(v / 2^21) dB for v > 1, else -100 dB.
double CurveLevel(double amplitude);
// The level of a point: of the mean of its two amplitudes.
double PointLevel(const CurvePoint& point);

// Moves every amplitude steps shift steps: up (steps > 0) at most to 2^21, down at least to 0.1.
void ShiftCurve(NoiseCurve& curve, int steps);

// The band a dragged point may take: inner points stay strictly between their neighbours, point 0
// between 0 and one below point 1, the last point keeps its band.
int32_t ClampDraggedBin(const NoiseCurve& curve, int point, int32_t bin);
// Puts the point at level dB whole decibels, keeping the ratio of its two channels.
void SetPointLevel(CurvePoint& point, int levelDb);

// The spectrum carried over from its old length to newLength bands: shrinking keeps the last of the
// old values that fall on a band, growing repeats each old value.
std::vector<double> ResampleSpectrum(std::span<const double> spectrum, int newLength);

// The lowest frequency of the display: one band's width for every usual rate.
double NoiseDisplayFmin(int sampleRate, int bands, double nyquist);

} // namespace faceton
