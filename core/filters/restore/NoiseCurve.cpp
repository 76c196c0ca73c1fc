/*
 * Converts an eleven-point curve between its forms: measured spectra become points, points become
 * per-band powers, and points are stored as text and read back. A curve from
 * BuildCurveFromSpectrum or ReadCurvePreset can go straight to ComputeThresholds or
 * WriteCurvePreset. No curve is kept between calls; the two channels share their bins but have
 * separate amplitudes.
 */
#include "core/filters/restore/NoiseCurve.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "core/platform/PrivateProfile.h"

namespace faceton {

namespace {

constexpr const char* kBinSection = "HissfilterSet_bin";
constexpr const char* kAmpSection = "HissfilterSet_amp";
constexpr const char* kAmp2Section = "HissfilterSet_amp2";
// Amplitudes are stored divided by this, in "%g" form.
constexpr double kAmpStorageScale = 256.0;
// The reader's buffer holds 511 characters; anything beyond is cut off there.
constexpr size_t kCurveValueChars = 511;

// The straight line through two curve points, or a constant.
struct Segment {
    double b0 = 0.0, a0 = 0.0, b1 = 0.0, a1 = 0.0;
    bool constant = false;

    // Also extrapolates outside b0 ... b1. With b0 == b1 the division gives an infinity or NaN,
    // which ThresholdsOfChannel replaces.
    double At(double i) const { return constant ? a0 : a0 + (a1 - a0) * (i - b0) / (b1 - b0); }
};

// Walks the bands upward with one cursor into the curve. The segment passed in serves until the
// band lies past curve[0].bin; after that, segments join neighbouring points.
template<typename Amp>
void ThresholdsOfChannel(const NoiseCurve& curve, int bands, Amp amp, Segment segment, std::span<double> out)
{
    int p = 0;
    for (int i = 0; i < bands; ++i) {
        // The cursor moves at most one point per band; a last point short of the top band (a
        // curve made for a smaller size) keeps its final segment.
        if (p < kCurvePoints - 1 && curve[p].bin < i) {
            segment = {static_cast<double>(curve[p].bin), amp(curve[p]),
                static_cast<double>(curve[p + 1].bin), amp(curve[p + 1]), false};
            ++p;
        }
        double v = segment.At(i);
        // Written as !(v > 0.0) so that NaN is caught too; the replacement gives a power of
        // 0.0001.
        if (!(v > 0.0) || !std::isfinite(v))
            v = 0.01;
        out[i] = v * v;
    }
}

// The mean of a group of bands, 6 dB up, plus 1 so that the level of silence stays finite. A
// group that received no band (bins out of order at the smallest sizes) counts as silent.
double GroupAmplitude(double sum, int count)
{
    static const double kSixDb = std::pow(10.0, 0.3);
    return (count > 0 ? kSixDb * sum / count : 0.0) + 1.0;
}

// "%g" keeps six significant digits, so stored amplitudes may come back rounded. value returns a
// double, so format needs a floating-point conversion; the integer bins are formatted separately.
std::string FormatValues(const NoiseCurve& curve, double (*value)(const CurvePoint&), const char* format)
{
    std::string text;
    char number[64];
    for (const auto& point : curve) {
        std::snprintf(number, sizeof number, format, value(point));
        text += number;
    }
    return text;
}

std::optional<std::string> ReadCurveValue(
    const CPrivateProfile& presets, const char* section, const std::string& name)
{
    auto text = presets.ReadString(section, name);
    if (text)
        text->resize(std::min(text->size(), kCurveValueChars));
    return text;
}

bool ScanAmplitudes(const std::string& text, std::array<double, kCurvePoints>& out)
{
    // "%g" makes sscanf store floats, hence the float array before widening.
    std::array<float, kCurvePoints> f {};
    const int scanned = std::sscanf(text.c_str(), " %g , %g , %g, %g, %g, %g, %g, %g, %g, %g, %g ", &f[0],
        &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8], &f[9], &f[10]);
    if (scanned != kCurvePoints)
        return false;
    for (int i = 0; i < kCurvePoints; ++i) {
        if (!std::isfinite(f[i]))
            return false;
        out[i] = static_cast<double>(f[i]) * kAmpStorageScale;
    }
    return true;
}

} // namespace

int NoiseBandsForIndex(int32_t index)
{
    return index >= 0 && index <= 5 ? 1 << (index + 8) : 0;
}

int32_t NoiseIndexForBands(int bands)
{
    for (int32_t index = 0; index <= 5; ++index)
        if (NoiseBandsForIndex(index) == bands)
            return index;
    return -1;
}

void ComputeThresholds(const NoiseCurve& curve, int bands, std::span<double> left, std::span<double> right)
{
    const auto ampL = [](const CurvePoint& p) { return p.ampL; };
    const auto ampR = [](const CurvePoint& p) { return p.ampR; };
    // The channels differ below the first point: the left line is extended downwards, the right
    // holds its amplitude. With points (1, 10) and (5, 18) in both channels, band 0 gets 8 squared
    // = 64 on the left and 100 on the right; from band 1 on they agree.
    const Segment firstLeft {static_cast<double>(curve[0].bin), curve[0].ampL,
        static_cast<double>(curve[1].bin), curve[1].ampL, false};
    const Segment firstRight {0.0, curve[0].ampR, 0.0, 0.0, true};
    ThresholdsOfChannel(curve, bands, ampL, firstLeft, left);
    ThresholdsOfChannel(curve, bands, ampR, firstRight, right);
}

NoiseCurve BuildCurveFromSpectrum(int sampleRate, double nyquist, int channels, int bands,
    std::span<const double> spectrumL, std::span<const double> spectrumR)
{
    NoiseCurve curve;
    const int half = sampleRate / 2;
    // Truncates to a whole bin. At 44100 Hz with nyquist 22050 and 2048 bands, point 1 lies at
    // 22050 / 256 = 86 Hz, and 86 * 2048 / 22050 = 7.99 gives bin 7.
    auto binOf = [&](int frequency) {
        return static_cast<int32_t>(frequency * static_cast<double>(bands) / nyquist);
    };
    curve[0].bin = 1;
    const int divisors[] = {256, 100, 50, 20, 10, 5, 3, 2};
    for (int p = 1; p <= 8; ++p)
        curve[p].bin = binOf(half / divisors[p - 1]);
    curve[9].bin = binOf(2 * half / 3);
    // j stays below this bin, so neither grouping loop can move p past the last point.
    curve[10].bin = bands;
    for (auto& point : curve)
        point.ampL = point.ampR = 1.0;

    const bool stereo = channels == 2;
    // The loops below read bands values per channel. A shorter spectrum ends here with the bins
    // placed and the amplitudes at 1.0; for stereo, a short right one does this to both channels.
    if (spectrumL.size() < static_cast<size_t>(bands)
        || (stereo && spectrumR.size() < static_cast<size_t>(bands)))
        return curve;

    // Point p takes the bands from the previous point's bin up to its own bin - 1.
    int p = 0;
    double sum = 0.0;
    int count = 0;
    for (int j = 0; j < bands; ++j) {
        if (j >= curve[p].bin) {
            curve[p].ampL = GroupAmplitude(sum, count);
            ++p;
            sum = 0.0;
            count = 0;
        }
        sum += spectrumL[j];
        ++count;
    }
    curve[p].ampL = GroupAmplitude(sum, count);

    if (!stereo) {
        for (auto& point : curve)
            point.ampR = point.ampL;
        return curve;
    }
    // The right channel groups its bands one later: point p up to its own bin inclusive.
    curve[0].ampR = spectrumR[0] + 1.0;
    p = 1;
    sum = 0.0;
    count = 0;
    // With bins 1, 7 and 20, point 1 averages bands 1 to 7 and point 2 bands 8 to 20, against 1 to
    // 6 and 7 to 19 on the left. At 44100 Hz and 256 bands point 1 falls on bin 0; its group
    // closes before taking a band and becomes 1.0.
    for (int j = curve[0].bin; j < bands; ++j) {
        if (j > curve[p].bin) {
            curve[p].ampR = GroupAmplitude(sum, count);
            ++p;
            sum = 0.0;
            count = 0;
        }
        sum += spectrumR[j];
        ++count;
    }
    curve[p].ampR = GroupAmplitude(sum, count);
    return curve;
}

bool WriteCurvePreset(CPrivateProfile& presets, const std::string& name, const NoiseCurve& curve)
{
    std::string bins;
    char number[32];
    for (const auto& point : curve) {
        std::snprintf(number, sizeof number, "%d,", point.bin);
        bins += number;
    }
    const auto left = FormatValues(
        curve, [](const CurvePoint& p) { return p.ampL / kAmpStorageScale; }, "%g,");
    const auto right = FormatValues(
        curve, [](const CurvePoint& p) { return p.ampR / kAmpStorageScale; }, "%g,");
    // Separate variables let all three writes run even if one fails; && between the calls would
    // stop at the first failure.
    const bool binsWritten = presets.WriteString(kBinSection, name, bins);
    const bool leftWritten = presets.WriteString(kAmpSection, name, left);
    const bool rightWritten = presets.WriteString(kAmp2Section, name, right);
    return binsWritten && leftWritten && rightWritten;
}

bool ReadCurvePreset(const CPrivateProfile& presets, const std::string& name, NoiseCurve& curve)
{
    const auto bins = ReadCurveValue(presets, kBinSection, name);
    const auto left = ReadCurveValue(presets, kAmpSection, name);
    const auto right = ReadCurveValue(presets, kAmp2Section, name);
    if (!bins || !left || !right)
        return false;
    // Parsing goes into locals, so that curve is touched only after all three texts have passed.
    std::array<int, kCurvePoints> b {};
    const int scanned = std::sscanf(bins->c_str(), " %d , %d , %d, %d, %d, %d, %d, %d, %d, %d, %d ", &b[0],
        &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7], &b[8], &b[9], &b[10]);
    std::array<double, kCurvePoints> ampL {}, ampR {};
    if (scanned != kCurvePoints || !ScanAmplitudes(*left, ampL) || !ScanAmplitudes(*right, ampR))
        return false;
    for (int i = 0; i < kCurvePoints; ++i)
        curve[i] = {b[i], ampL[i], ampR[i]};
    return true;
}

} // namespace faceton
