#include "core/filters/restore/CDehumFilter.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "core/filters/BlockValues.h"
#include "core/wave/CWaveFile.h"

namespace faceton {

namespace {

using Complex = std::complex<double>;

constexpr FilterParamRow kParams[] = {
    {kDehumFrequency, "freq", 5000, 1000, 50000, 0},
    {kDehumHarmonics, "harmonics", 20, 1, CDehumFilter::kMaxHarmonics, 1},
    {kDehumBandwidth, "bandwidth", 10, 2, 50, 2},
    {kDehumTracking, "tracking", 1, 0, 1, 3},
};

constexpr double kTwoPi = 2 * std::numbers::pi;
// The oscillators restart from the interpolated estimate this often; the estimate moves so little
// in that time that the joins stay far below the noise floor.
constexpr int kChunk = 128;
// Sample rates a recording can have.
constexpr double kLowestRate = 1000;
constexpr double kHighestRate = 768000;
// Lines above this share of the sample rate are left alone (no room for a clean measurement).
constexpr double kHighestLine = 0.45;
// Frames shorter than this hold more periods of a high fundamental, so that a line's
// measurement still averages over some milliseconds.
constexpr double kShortestFrame = 0.01;
// Before the first output the frequency has this long (seconds) to settle.
constexpr double kSettleTime = 1.5;
// The followed fundamental stays within this share of the nominal one (mains frequency keeps
// well inside it; a recording played at another speed needs its own nominal frequency).
constexpr double kDriftLimit = 0.005;
// The tracker listens to the lowest lines only. Mains hum has its strength there, and within the
// drift limit no note of the tempered scale lies near them, so music cannot pull the tracker onto
// itself (higher up, the harmonics of a held note can line up with the hum's).
constexpr int kTrackedLines = 3;
// Frequency tracking, per frame: the smoothing of each line's measurement (twice over, which keeps
// tones a hertz or more beside the line out) and of the products of consecutive ones, the loop
// gain, and the pull back to the nominal frequency while no steady line is there to follow.
constexpr double kLineSmoothing = 0.1;
constexpr double kProductSmoothing = 0.3;
constexpr double kLoopGain = 0.025;
constexpr double kReturnGain = 0.01;
// Frames the smoothed measurements need before their products mean anything.
constexpr int kTrackerWarmFrames = 20;
// Below this coherence of the lines that count the tracker moves more slowly (mostly noise).
constexpr double kConfidentCoherence = 0.3;
// A line is subtracted in full once its coherence exceeds this many times that of noise alone,
// and not at all below half of it.
constexpr double kGateFull = 12;
constexpr double kGateNone = 6;
// A line turning so fast that the window keeps less than this of it is not made up for.
constexpr double kLeastResponse = 0.5;

int PaddedLines(int lines)
{
    return (lines + 3) / 4 * 4;
}

Complex Unit(double cycles)
{
    return std::polar(1.0, kTwoPi * (cycles - std::floor(cycles)));
}

// powers[k] = base^(k + 1) for k < count.
void Powers(Complex base, std::vector<Complex>& powers, int count)
{
    Complex p = base;
    for (int k = 0; k < count; ++k) {
        powers[k] = p;
        p *= base;
    }
}

// The two loops that cost nearly all the time, built twice on x86-64 so that processors with
// wider vector registers use them; the arithmetic and its order are the same in both.
#if defined(__x86_64__) && defined(__GNUC__)
#define DEHUM_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define DEHUM_WIDE_VECTORS
#endif

// Runs the Goertzel recurrence of every lane over the frame x.
DEHUM_WIDE_VECTORS void RunGoertzel(
    const int32_t* x, int frame, const double* coef, double* s1, double* s2, int lanes)
{
    for (int m = 0; m < frame; ++m) {
        const double v = x[m];
        for (int k = 0; k < lanes; ++k) {
            const double s0 = v + coef[k] * s1[k] - s2[k];
            s2[k] = s1[k];
            s1[k] = s0;
        }
    }
}

// Runs every lane's oscillator count steps and writes the sum of the lanes per step. lanes is a
// multiple of four.
DEHUM_WIDE_VECTORS void RunOscillators(
    const double* coef, double* s1, double* s2, int lanes, double* out, int count)
{
    for (int m = 0; m < count; ++m) {
        double acc[4] = {0, 0, 0, 0};
        for (int k = 0; k < lanes; k += 4)
            for (int j = 0; j < 4; ++j) {
                const double y = coef[k + j] * s1[k + j] - s2[k + j];
                s2[k + j] = s1[k + j];
                s1[k + j] = y;
                acc[j] += y;
            }
        out[m] = (acc[0] + acc[1]) + (acc[2] + acc[3]);
    }
}

} // namespace

CDehumFilter::CDehumFilter(const FilterEnvironment& env)
    : CAudioFilter(env, kTypeId, "Dehum", "Dehum")
{
    ApplyDefaults(params_, kParams);
}

FilterParamTable CDehumFilter::Params()
{
    return kParams;
}

int CDehumFilter::SavePreset(const std::string& name)
{
    FilterParams values {};
    for (const FilterParamRow& p : kParams)
        values[p.presetOrder] = params_[p.index];
    return WritePresetValues(name, values);
}

int CDehumFilter::LoadPreset(const std::string& name)
{
    FilterParams values {};
    if (ReadPreset(name, values) != 0)
        return 1;
    TakePresetValues(kParams, values);
    return 0;
}

int CDehumFilter::Prepare(CWaveFile& source, CWaveFile& destination)
{
    l_.channels = source.Format().channels == 2 ? 2 : 1;
    // A rate outside what recordings use (a damaged header) would size the held input without
    // bound: such a source passes unchanged.
    const double rate = source.Format().samplesPerSec;
    l_.rate = std::clamp(rate, kLowestRate, kHighestRate);
    l_.plausible = rate == l_.rate;
    try {
        Reset();
    } catch (const std::bad_alloc&) {
        return 0;
    }
    paramsChanged_ = 0;
    return 1;
}

bool CDehumFilter::StructureChanged() const
{
    return params_[kDehumFrequency] != lastFrequency_ || params_[kDehumHarmonics] != lastHarmonics_
        || params_[kDehumBandwidth] != lastBandwidth_;
}

void CDehumFilter::Reset()
{
    lastFrequency_ = params_[kDehumFrequency];
    lastHarmonics_ = params_[kDehumHarmonics];
    lastBandwidth_ = params_[kDehumBandwidth];
    const FilterParamTable table = kParams;
    l_.nominal = LimitToRow(table[kDehumFrequency], lastFrequency_) / 100.0;
    const double width = LimitToRow(table[kDehumBandwidth], lastBandwidth_) / 10.0;
    const int below = static_cast<int>(kHighestLine * l_.rate / l_.nominal);
    l_.lines = l_.plausible ? std::clamp(LimitToRow(table[kDehumHarmonics], lastHarmonics_), 0, below) : 0;
    l_.tracking = params_[kDehumTracking] != 0;
    // A frame of whole periods puts every other harmonic (and each line's mirror image) into a
    // null of the frame's average, so the lines do not leak into each other's measurement.
    const double periods = std::max(1.0, std::ceil(kShortestFrame * l_.nominal));
    l_.frame = std::max(16, static_cast<int>(std::lround(periods * l_.rate / l_.nominal)));
    const double frameRate = l_.rate / l_.frame;
    // Two boxcars of 1 / width seconds: the removed line is zero 'width' Hz away on either side.
    l_.half = std::max(2, static_cast<int>(std::lround(frameRate / width)));
    l_.warm = std::max(l_.half + 1, static_cast<int>(std::ceil(kSettleTime * frameRate)));
    l_.ringFrames = std::max(l_.warm, l_.half + 2) + l_.half + 6;
    const double k = l_.half;
    l_.noiseCoherence = (2 * k * k + 1) / (3 * k * k * k);

    const int padded = PaddedLines(l_.lines);
    const size_t estimates = static_cast<size_t>(l_.channels) * l_.lines;
    for (int c = 0; c < l_.channels; ++c)
        ring_[c].assign(static_cast<size_t>(l_.ringFrames) * l_.frame, 0);
    lanes_ = static_cast<int>(estimates) * kLanesPerLine + 2;
    box1_.assign(lanes_, 0);
    box2_.assign(lanes_, 0);
    hist1_.assign(static_cast<size_t>(l_.half) * lanes_, 0);
    hist2_.assign(static_cast<size_t>(l_.half) * lanes_, 0);
    smoothed_.assign(static_cast<size_t>(l_.ringFrames) * estimates, Complex {});
    corrected_.assign(static_cast<size_t>(l_.ringFrames) * estimates, Complex {});
    framePhase_.assign(l_.ringFrames, 0);
    offset_.assign(l_.ringFrames, 0);
    firstPass_.assign(l_.ringFrames, 0);
    frameFreq_.assign(l_.ringFrames, l_.nominal);
    previous_.assign(2 * estimates, Complex {});
    product_.assign(l_.lines, Complex {});
    power_.assign(l_.lines, 0);
    measurement_.assign(lanes_, 0);
    coef_.assign(padded, 0);
    s1_.assign(padded, 0);
    s2_.assign(padded, 0);
    rotation_.assign(padded, Complex {});
    powers_.assign(padded, Complex {});
    hum_.assign(static_cast<size_t>(l_.channels) * kChunk, 0);
    active_.assign(l_.lines, 0);

    received_ = analysed_ = pushed_ = written_ = 0;
    trackedFrames_ = 0;
    warmed_ = false;
    freq_ = l_.nominal;
    phase_ = 0;
    structureReady_ = true;
}

void CDehumFilter::AdvancePhase(int64_t c)
{
    const size_t slot = static_cast<size_t>(c % l_.ringFrames);
    framePhase_[slot] = phase_;
    frameFreq_[slot] = freq_;
    const double advanced = phase_ + l_.frame * freq_ / l_.rate;
    phase_ = advanced - std::floor(advanced);
}

void CDehumFilter::AnalyseFrame(int64_t c)
{
    const size_t slot = static_cast<size_t>(c % l_.ringFrames);
    const double f = frameFreq_[slot];
    const int lines = l_.lines;
    const int padded = PaddedLines(lines);
    Powers(Unit(f / l_.rate), rotation_, lines);
    for (int k = 0; k < lines; ++k)
        coef_[k] = 2 * rotation_[k].real();
    // Each line's value is the frame's average of the input turned down by the line's phase; the
    // Goertzel recurrence gives it with one multiply-add per line and sample.
    Powers(Unit(framePhase_[slot] + (l_.frame - 1) * f / l_.rate), powers_, lines);
    const double scale = 2.0 / l_.frame;
    for (int ch = 0; ch < l_.channels; ++ch) {
        std::fill(s1_.begin(), s1_.end(), 0.0);
        std::fill(s2_.begin(), s2_.end(), 0.0);
        RunGoertzel(
            ring_[ch].data() + slot * l_.frame, l_.frame, coef_.data(), s1_.data(), s2_.data(), padded);
        for (int k = 0; k < lines; ++k) {
            const Complex d = scale * std::conj(powers_[k]) * (s1_[k] - std::conj(rotation_[k]) * s2_[k]);
            const size_t e = static_cast<size_t>(ch) * lines + k;
            measurement_[e * kLanesPerLine] = d.real();
            measurement_[e * kLanesPerLine + 1] = d.imag();
            measurement_[e * kLanesPerLine + 2] = std::norm(d);
        }
    }
    measurement_[lanes_ - 2] = static_cast<double>(c);
    measurement_[lanes_ - 1] = 1;
}

void CDehumFilter::TrackFrequency()
{
    const int lines = l_.lines;
    const double frameSeconds = l_.frame / l_.rate;
    double weighted = 0, weights = 0, coherent = 0;
    for (int k = 0; k < lines; ++k) {
        Complex product {};
        double power = 0;
        for (int ch = 0; ch < l_.channels; ++ch) {
            const size_t e = static_cast<size_t>(ch) * lines + k;
            const Complex d(measurement_[e * kLanesPerLine], measurement_[e * kLanesPerLine + 1]);
            // Music near a line turns its measurement fast; the hum, with the fundamental
            // roughly right, slowly. Comparing twice smoothed measurements keeps the music out.
            Complex& once = previous_[2 * e];
            Complex& twice = previous_[2 * e + 1];
            once += kLineSmoothing * (d - once);
            const Complex before = twice;
            twice += kLineSmoothing * (once - twice);
            product += twice * std::conj(before);
            power += std::norm(d);
        }
        product_[k] += kProductSmoothing * (product - product_[k]);
        power_[k] += kProductSmoothing * (power - power_[k]);
        if (trackedFrames_ < kTrackerWarmFrames || !(power_[k] > 0) || k >= kTrackedLines)
            continue;
        // A line that turns by an angle per frame is off by that angle over 2 pi n frame times.
        // Lines count by their steady power and, as their phase is n times as sensitive, by n^2.
        const double n = k + 1;
        const double steady = std::abs(product_[k]);
        const double offset = std::arg(product_[k]) / (kTwoPi * n * frameSeconds);
        // A line turning faster than the hum may drift is a musical tone beside it.
        if (std::abs(freq_ + offset - l_.nominal) > 2 * kDriftLimit * l_.nominal)
            continue;
        const double coherence = std::min(1.0, steady / power_[k]);
        const double weight = n * n * steady * coherence;
        weighted += weight * offset;
        weights += weight;
        coherent += weight * coherence;
    }
    ++trackedFrames_;
    const double confidence = weights > 0 ? std::min(1.0, coherent / weights / kConfidentCoherence) : 0.0;
    // Without steady lines to follow, the tracker goes back to the nominal frequency rather than
    // wander onto a musical tone near some harmonic.
    freq_ += kReturnGain * (1 - confidence) * (l_.nominal - freq_);
    if (weights > 0) {
        freq_ += kLoopGain * confidence * weighted / weights;
        freq_ = std::clamp(freq_, l_.nominal * (1 - kDriftLimit), l_.nominal * (1 + kDriftLimit));
    }
}

void CDehumFilter::PushMeasurement(int64_t c, const std::vector<double>& v)
{
    // Two running boxcars of 'half' frames make a triangular window centred 'half' - 1 frames
    // back; the weight lane tells how much of it lies on real frames at either end.
    double* h1 = hist1_.data() + static_cast<size_t>(c % l_.half) * lanes_;
    double* h2 = hist2_.data() + static_cast<size_t>(c % l_.half) * lanes_;
    for (int i = 0; i < lanes_; ++i) {
        box1_[i] += v[i] - h1[i];
        h1[i] = v[i];
        box2_[i] += box1_[i] - h2[i];
        h2[i] = box1_[i];
    }
    pushed_ = c + 1;
    const int64_t centre = c - l_.half + 1;
    if (centre < 0)
        return;
    const double total = box2_[lanes_ - 1];
    offset_[static_cast<size_t>(centre % l_.ringFrames)]
        = total > 0 ? box2_[lanes_ - 2] / total - static_cast<double>(centre) : 0.0;
    const size_t estimates = static_cast<size_t>(l_.channels) * l_.lines;
    Complex* out = smoothed_.data() + static_cast<size_t>(centre % l_.ringFrames) * estimates;
    for (size_t e = 0; e < estimates; ++e) {
        const Complex sum(box2_[e * kLanesPerLine], box2_[e * kLanesPerLine + 1]);
        const double power = box2_[e * kLanesPerLine + 2];
        if (!(total > 0) || !(power > 0)) {
            out[e] = {};
            continue;
        }
        // A steady line keeps its phase over the window (coherence near 1); music and noise
        // near the line do not, and are left alone.
        const double coherence = std::norm(sum) / (power * total);
        const double ratio = coherence / l_.noiseCoherence;
        const double gate = std::clamp((ratio - kGateNone) / (kGateFull - kGateNone), 0.0, 1.0);
        out[e] = gate / total * sum;
    }
    if (centre >= 1)
        CorrectRotation(centre - 1);
}

void CDehumFilter::CorrectRotation(int64_t c)
{
    // The triangular window keeps a line's phase but shrinks a line that turns (the fundamental
    // followed slightly off, or drifting faster than the tracker) by its response at that rate;
    // the turn is measured from the neighbouring estimates and the shrinking undone.
    const size_t estimates = static_cast<size_t>(l_.channels) * l_.lines;
    const int64_t before = c > 0 ? c - 1 : c;
    const double span = static_cast<double>(c + 1 - before);
    Complex* out = corrected_.data() + static_cast<size_t>(c % l_.ringFrames) * estimates;
    const double k = l_.half;
    const double offset = offset_[static_cast<size_t>(c % l_.ringFrames)];
    for (size_t e = 0; e < estimates; ++e) {
        const Complex here = smoothed_[static_cast<size_t>(c % l_.ringFrames) * estimates + e];
        const Complex turn = smoothed_[static_cast<size_t>((c + 1) % l_.ringFrames) * estimates + e]
            * std::conj(smoothed_[static_cast<size_t>(before % l_.ringFrames) * estimates + e]);
        const double r = std::arg(turn) / span;
        const double half = std::sin(r / 2);
        const double response = std::abs(half) < 1e-9 ? 1.0 : std::pow(std::sin(k * r / 2) / (k * half), 2);
        // Near either end of the input the window is cut and its centre of weight moves off
        // the frame: the estimate is turned on to the frame.
        out[e] = here / std::max(response, kLeastResponse) * std::polar(1.0, -r * offset);
    }
}

void CDehumFilter::Reanalyse()
{
    const int64_t frames = analysed_;
    for (int64_t c = 0; c < frames; ++c)
        firstPass_[static_cast<size_t>(c)] = frameFreq_[static_cast<size_t>(c % l_.ringFrames)];
    const double oldNext = phase_;
    const double followed = freq_;
    std::fill(box1_.begin(), box1_.end(), 0.0);
    std::fill(box2_.begin(), box2_.end(), 0.0);
    std::fill(hist1_.begin(), hist1_.end(), 0.0);
    std::fill(hist2_.begin(), hist2_.end(), 0.0);
    phase_ = 0;
    // The tracker lags a drift by about its time constant, and its first frames only find the
    // frequency: each frame is measured again with what the tracker said a little later.
    const auto lag = static_cast<int64_t>(std::lround(1 / kLoopGain));
    const int64_t settled = frames * 2 / 3;
    for (int64_t c = 0; c < frames; ++c) {
        freq_ = firstPass_[static_cast<size_t>(std::clamp(c + lag, settled, frames - 1))];
        AdvancePhase(c);
        AnalyseFrame(c);
        PushMeasurement(c, measurement_);
    }
    freq_ = followed;
    // The tracker's smoothed measurements move into the new phase reference.
    const double shift = phase_ - oldNext;
    for (size_t e = 0; e < previous_.size() / 2; ++e) {
        const Complex turn = Unit(-static_cast<double>(e % l_.lines + 1) * shift);
        previous_[2 * e] *= turn;
        previous_[2 * e + 1] *= turn;
    }
}

bool CDehumFilter::SynthesizeFrame(int64_t c, int length, CWaveFile& destination)
{
    const size_t slot = static_cast<size_t>(c % l_.ringFrames);
    const double f = frameFreq_[slot];
    const size_t estimates = static_cast<size_t>(l_.channels) * l_.lines;
    const Complex* previous
        = corrected_.data() + static_cast<size_t>((c > 0 ? c - 1 : c) % l_.ringFrames) * estimates;
    const Complex* current = corrected_.data() + slot * estimates;
    const Complex* next = corrected_.data() + static_cast<size_t>((c + 1) % l_.ringFrames) * estimates;
    // Only the lines with an estimate around this frame are made; on clean material, or hum
    // with few harmonics, most are not.
    int active = 0;
    for (int k = 0; k < l_.lines; ++k) {
        bool any = false;
        for (size_t e = k; e < estimates; e += l_.lines)
            any = any || previous[e] != Complex {} || current[e] != Complex {} || next[e] != Complex {};
        if (any)
            active_[active++] = k;
    }
    const int padded = PaddedLines(active);
    Powers(Unit(f / l_.rate), rotation_, l_.lines);
    std::fill(coef_.begin(), coef_.end(), 0.0);
    for (int j = 0; j < active; ++j)
        coef_[j] = 2 * rotation_[active_[j]].real();
    const double centre = (l_.frame - 1) / 2.0;
    const size_t start = slot * l_.frame;
    for (int m0 = 0; m0 < length; m0 += kChunk) {
        const int count = std::min(kChunk, length - m0);
        const double u = (m0 + (count - 1) / 2.0 - centre) / l_.frame;
        // Linear interpolation between the estimates of this frame and its neighbour.
        const Complex* other = u < 0 ? previous : next;
        const double w = std::abs(u);
        if (active > 0)
            Powers(Unit(framePhase_[slot] + m0 * f / l_.rate), powers_, l_.lines);
        for (int ch = 0; ch < l_.channels; ++ch) {
            // Start each line's oscillator from the estimate interpolated to the chunk's middle;
            // the recurrence y = 2 cos(w) y1 - y2 then runs it at one multiply-add per sample.
            std::fill(s1_.begin(), s1_.end(), 0.0);
            std::fill(s2_.begin(), s2_.end(), 0.0);
            const size_t row = static_cast<size_t>(ch) * l_.lines;
            for (int j = 0; j < active; ++j) {
                const int k = active_[j];
                const Complex a = (1 - w) * current[row + k] + w * other[row + k];
                const Complex back = a * powers_[k] * std::conj(rotation_[k]);
                s1_[j] = back.real();
                s2_[j] = (back * std::conj(rotation_[k])).real();
            }
            RunOscillators(coef_.data(), s1_.data(), s2_.data(), padded,
                hum_.data() + static_cast<size_t>(ch) * kChunk, count);
        }
        for (int m = 0; m < count; ++m) {
            for (int ch = 0; ch < l_.channels; ++ch) {
                const int32_t x = ring_[ch][start + m0 + m];
                const double h = hum_[static_cast<size_t>(ch) * kChunk + m];
                const int32_t out = bypass_ ? x : keepResidue_ ? TruncToSample(h) : TruncToSample(x - h);
                if (destination.PutSample(out) == 0)
                    return false;
            }
        }
    }
    return true;
}

bool CDehumFilter::WriteReady(CWaveFile& destination)
{
    if (!warmed_) {
        if (analysed_ < l_.warm)
            return true;
        if (l_.tracking)
            Reanalyse();
        warmed_ = true;
    }
    // A frame is written once the estimate of the frame after it is known.
    while (written_ + l_.half + 2 <= pushed_) {
        if (!SynthesizeFrame(written_, l_.frame, destination))
            return false;
        ++written_;
    }
    return true;
}

bool CDehumFilter::Flush(CWaveFile& destination)
{
    if (!warmed_) {
        if (l_.tracking)
            Reanalyse();
        warmed_ = true;
    }
    const int rest = static_cast<int>(received_ - analysed_ * l_.frame);
    const int64_t last = rest > 0 ? analysed_ : analysed_ - 1;
    // Frames beyond the input weigh nothing: the estimates near the end come from before it.
    std::fill(measurement_.begin(), measurement_.end(), 0.0);
    while (pushed_ < last + l_.half + 2) {
        if (pushed_ >= analysed_)
            AdvancePhase(pushed_);
        PushMeasurement(pushed_, measurement_);
    }
    for (; written_ <= last; ++written_)
        if (!SynthesizeFrame(written_, written_ < analysed_ ? l_.frame : rest, destination))
            return false;
    return true;
}

int CDehumFilter::ProcessBlock(CWaveFile& source, CWaveFile& destination)
{
    if (paramsChanged_) {
        paramsChanged_ = 0;
        l_.tracking = params_[kDehumTracking] != 0;
        if (StructureChanged()) {
            // What is held goes out with the old settings; then the estimate starts afresh.
            if (!Flush(destination))
                return 0;
            try {
                Reset();
            } catch (const std::bad_alloc&) {
                return 0;
            }
        }
    }
    const int channels = l_.channels;
    const int32_t* const begin = source.BlockBegin();
    const int64_t frames = (source.BlockEnd() - begin) / channels;
    const size_t size = ring_[0].size();
    for (int64_t i = 0; i < frames; ++i) {
        const size_t at = static_cast<size_t>(received_ % static_cast<int64_t>(size));
        for (int ch = 0; ch < channels; ++ch)
            ring_[ch][at] = begin[i * channels + ch];
        ++received_;
        if (received_ == (analysed_ + 1) * l_.frame) {
            AdvancePhase(analysed_);
            AnalyseFrame(analysed_);
            if (l_.tracking)
                TrackFrequency();
            PushMeasurement(analysed_, measurement_);
            ++analysed_;
            if (!WriteReady(destination))
                return 0;
        }
    }
    return 1;
}

int CDehumFilter::Finish(CWaveFile& source, CWaveFile& destination)
{
    if (!structureReady_ || source.Flags().cancel || destination.Flags().cancel)
        return 1;
    Flush(destination);
    return 1;
}

} // namespace faceton
