/*
 * Does the arithmetic behind hand edits of a noise curve, on plain points and spectra with no
 * state kept between calls. Amplitudes are linear and levels are decibels relative to
 * kCurveFullScale, so the level functions convert one way and SetPointLevel the other. A drag
 * needs two separate steps, since ClampDraggedBin only returns a permitted band and SetPointLevel
 * changes only the amplitudes.
 */
#include "core/filters/restore/NoiseCurveEdit.h"

#include <algorithm>
#include <cmath>

namespace faceton {

double CurveLevel(double amplitude)
{
    return amplitude > 1.0 ? 20.0 * std::log10(amplitude / kCurveFullScale) : kCurveFloorDb;
}

double PointLevel(const CurvePoint& point)
{
    return CurveLevel((point.ampL + point.ampR) / 2.0);
}

// Only one of the two loops runs, depending on the sign of steps. Clamping happens at each step,
// so a point that hit a limit does not return to its old amplitude when the shift is undone.
void ShiftCurve(NoiseCurve& curve, int steps)
{
    for (; steps > 0; --steps)
        for (CurvePoint& point : curve) {
            point.ampL = std::min(point.ampL * kShiftUpFactor, kCurveFullScale);
            point.ampR = std::min(point.ampR * kShiftUpFactor, kCurveFullScale);
        }
    for (; steps < 0; ++steps)
        for (CurvePoint& point : curve) {
            point.ampL = std::max(point.ampL * kShiftDownFactor, kShiftFloor);
            point.ampR = std::max(point.ampR * kShiftDownFactor, kShiftFloor);
        }
}

int32_t ClampDraggedBin(const NoiseCurve& curve, int point, int32_t bin)
{
    const int last = kCurvePoints - 1;
    if (point == last)
        return curve[last].bin;
    if (point == 0)
        return std::max(0, std::min(bin, curve[1].bin - 1));
    if (bin <= curve[point - 1].bin)
        return curve[point - 1].bin + 1;
    if (bin >= curve[point + 1].bin)
        return curve[point + 1].bin - 1;
    return bin;
}

void SetPointLevel(CurvePoint& point, int levelDb)
{
    const double sum = point.ampL + point.ampR;
    const double target = std::pow(10.0, 0.05 * levelDb) * kCurveFullScale * 2.0;
    // A point at zero has no channel ratio to keep: both channels take the level.
    if (sum <= 0.0) {
        point.ampL = point.ampR = target / 2.0;
        return;
    }
    const double left = point.ampL, right = point.ampR;
    // The sum is twice the mean, hence the factor 2 in target. Amplitudes 3 and 1 set to 0 dB
    // become 3/4 and 1/4 of 2^22, whose mean is 2^21.
    point.ampL = target * left / sum;
    point.ampR = target * right / sum;
}

std::vector<double> ResampleSpectrum(std::span<const double> spectrum, int newLength)
{
    std::vector<double> resampled(static_cast<size_t>(std::max(newLength, 0)), 0.0);
    const size_t d = spectrum.size();
    const size_t c = resampled.size();
    if (d == 0 || c == 0)
        return resampled;
    if (c < d) {
        // Ascending order matters: from 8 values to 4, inputs 0 and 1 both land on band 0 and the
        // later one stays.
        for (size_t i = 0; i < d; ++i)
            resampled[i * c / d] = spectrum[i];
    } else {
        const size_t repeat = c / d;
        for (size_t i = 0; i < d; ++i)
            std::fill_n(resampled.begin() + static_cast<std::ptrdiff_t>(i * repeat), repeat, spectrum[i]);
    }
    return resampled;
}

double NoiseDisplayFmin(int sampleRate, int bands, double nyquist)
{
    if (bands <= 0 || nyquist <= 0.0)
        return 1.0;
    // The inner division is an integer one: 44100 Hz with 4096 bands gives 10, then 40960 / 22050
    // truncates to 1, so the result is 22050 / 4096, about 5.4 Hz.
    const double scaled = std::trunc(double(bands) * double(sampleRate / bands) / nyquist);
    return scaled * nyquist / bands;
}

} // namespace faceton
