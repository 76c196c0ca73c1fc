#pragma once
// The threshold curve of the continuous noise filter: eleven points over the bands of the noise
// spectrum, the rule that turns it into per-band threshold powers, the rule that places it over
// a captured spectrum, and its three entries in the presets file.

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace faceton {

class CPrivateProfile;

// One point of the threshold curve. Amplitudes are band magnitudes divided by the transform
// length; 2^21 is the level shown as 0 dB.
struct CurvePoint {
    int32_t bin = 0;
    double ampL = 0.0;
    double ampR = 0.0; // equal to ampL for a mono source
};

constexpr int kCurvePoints = 11;
using NoiseCurve = std::array<CurvePoint, kCurvePoints>;

// Bands of the continuous noise transform (the FFT size of the dialog) and its index P4.
constexpr int kMinNoiseBands = 256;
constexpr int kMaxNoiseBands = 8192;
constexpr int kDefaultNoiseBandsIndex = 3;
// 2^(index + 8) for index 0 ... 5; 0 for any other index.
int NoiseBandsForIndex(int32_t index);
// The index of a band count, or -1 when it is not one of the six sizes.
int32_t NoiseIndexForBands(int bands);

// Threshold power of every band 0 ... bands-1 for both channels (left.size() and right.size()
// at least bands): piecewise-linear interpolation of the amplitudes, squared; values that are
// not positive or not finite (zero-width segments) become 0.01 before squaring.
void ComputeThresholds(const NoiseCurve& curve, int bands, std::span<double> left, std::span<double> right);

// Places the curve: fixed bins for the sample rate and band count, and, when spectrumL holds
// the captured noise spectrum (at least bands values; spectrumR too for stereo), amplitudes
// about 6 dB above its mean in each group of bands. With an empty spectrumL every amplitude is
// 1.0. nyquist is half the sample rate as the caller noted it.
NoiseCurve BuildCurveFromSpectrum(int sampleRate, double nyquist, int channels, int bands,
    std::span<const double> spectrumL, std::span<const double> spectrumR);

// Writes the curve under name into the three curve sections; false when a write failed.
bool WriteCurvePreset(CPrivateProfile& presets, const std::string& name, const NoiseCurve& curve);
// Reads the curve of name; false (curve unchanged) unless all three sections hold eleven
// finite numbers.
bool ReadCurvePreset(const CPrivateProfile& presets, const std::string& name, NoiseCurve& curve);

namespace msg {
inline constexpr const char* kNoNoiseSample = "Noch kein Noise Sample gespeichert. Bitte vor Benutzung "
                                              "dieses Filters ein Noise Sample anlegen."; // 11, 281
inline constexpr const char* kNoisePresetUnreadable
    = "FEHLER: Kann Filter Preset nicht laden, bitte löschen und nochmals abspeichern."; // 33053
} // namespace msg

} // namespace faceton
