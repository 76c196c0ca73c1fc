#include "core/filters/restore/CImpulseFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/wave/CWaveFile.h"

namespace faceton {

namespace {

constexpr FilterParamRow kParams[] = {
    {kImpulseThreshold, "threshold", 8000, 1, 12000, 0},
    {kImpulseSize, "size", 7, 2, 30, 1},
    {kImpulseTracking, "tracking", 1, 0, 100, 2},
    {kImpulseRecordType, "type", 0, 0, 2, 3},
    {kImpulsePrecision, "precision", 0, 0, 1, 4},
};
constexpr int kPresetValues = 5;

constexpr int32_t kThresholdCeiling = 8388352;
// Blended stereo values keep a little distance from full scale.
constexpr int32_t kBlendMax = 8388352;
constexpr int32_t kBlendMin = -8388353;
constexpr int kMaxWindow = 32;

// Blends a cubic across the gap x1 ... x2 from the points around it, writing the values at their
// (truncated) positions; position p of the target is origin[p * stride]. A later value at the same
// position replaces an earlier one.
void CubicGapBlend(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3,
    int32_t* origin, int stride)
{
    const double d = x2 - x1;
    if (d <= 0.5) {
        // Nothing lies between the two ends: the end point keeps its own value.
        origin[static_cast<int64_t>(x2) * stride] = static_cast<int32_t>(y2);
        return;
    }
    const double m = 0.5 / d;
    const int n = static_cast<int>(1 / m);
    for (int r = n - 1; r >= 0; --r) {
        const double a = r * m;
        const double b = 1 - a;
        const double c = 1.5 * a * a * b;
        const double e = 1.5 * a * b * b;
        const double position = std::trunc(b * x2 + a * x1 + e * (x2 - x3) + c * (x1 - x0));
        if (x1 <= position && position <= x2)
            origin[static_cast<int64_t>(position) * stride]
                = static_cast<int32_t>(b * y2 + a * y1 + e * (y2 - y3) + c * (y1 - y0));
    }
}

} // namespace

CImpulseFilter::CImpulseFilter(const FilterEnvironment& env)
    : CAudioFilter(env, kTypeId, "Impulse", "Impulse")
{
}

FilterParamTable CImpulseFilter::Params()
{
    return kParams;
}

int32_t CImpulseFilter::GetLookAhead()
{
    return kContext;
}
int32_t CImpulseFilter::GetLookBack()
{
    return kContext;
}

int CImpulseFilter::SavePreset(const std::string& name)
{
    FilterParams values {};
    for (const FilterParamRow& p : kParams)
        values[p.presetOrder] = params_[p.index];
    return WritePresetValues(name, values);
}

int CImpulseFilter::LoadPreset(const std::string& name)
{
    FilterParams values {};
    if (ReadPreset(name, values) != 0)
        return 1;
    TakePresetValues(kParams, values);
    params_[3] = 0;
    static_assert(std::size(kParams) == kPresetValues);
    return 0;
}

int CImpulseFilter::Prepare(CWaveFile& source, CWaveFile& destination)
{
    channels_ = source.Format().channels == 2 ? 2 : 1;
    clicks_ = 0;
    for (Channel& s : channel_) {
        s = Channel {};
        // Start outside a click.
        s.quietCount = params_[kImpulseSize];
    }
    std::array<double, 2 * kSmoothHalf + 1> wrapped {};
    SavitzkyGolayCoefficients(wrapped, kSmoothHalf, kSmoothHalf, 0, 4);
    for (int k = -kSmoothHalf; k <= kSmoothHalf; ++k)
        smooth_[k + kSmoothHalf] = wrapped[(wrapped.size() - k) % wrapped.size()];
    ringRead_ = 0;
    paramsChanged_ = 1;
    return 1;
}

void CImpulseFilter::Derive(double sampleRate)
{
    // A damaged header may claim a rate of 0, which would turn every coefficient into NaN.
    const double rate = std::max(1.0, sampleRate);
    const FilterParams& p = params_;
    Derived d;
    d.win = std::clamp(p[kImpulseSize], 2, kMaxWindow);
    d.half = d.win / 2;
    d.quiet = p[kImpulseSize];
    const int32_t type = p[kImpulseRecordType];
    d.mode = type == 0 ? Mode::Median : type == 2 ? Mode::HighQuality : Mode::Vinyl;
    const int64_t threshold = int64_t {p[kImpulseThreshold]} * 256;
    d.base = static_cast<int32_t>(std::clamp<int64_t>(threshold, INT32_MIN, INT32_MAX));
    d.tracking = p[kImpulseTracking] * 0.005;
    d.predict = p[kImpulsePrecision] != 0;

    const double fmax = 0.45 * rate;
    const double f1 = std::min(0.15873015873015872 * rate, fmax);
    d.detect = DesignSection(IirKind::HighPass, 3, f1, rate);
    double f2 = f1;
    if (d.mode == Mode::HighQuality) {
        f2 = fmax - (fmax - f1) * (d.win + 5) * 0.03125;
        d.hqGain = 3 * (f2 - f1) / (fmax - f1) + 1;
    }
    d.hq = DesignSection(IirKind::HighPass, 3, f2, rate);

    const double length = d.mode == Mode::Median ? 0.0005 * rate : (p[kImpulseSize] + 23.0) * 0.000015 * rate;
    d.decay = std::pow(0.38, 1 / length);
    d_ = d;
}

int CImpulseFilter::ProcessBlock(CWaveFile& source, CWaveFile& destination)
{
    if (paramsChanged_) {
        paramsChanged_ = 0;
        Derive(source.Format().samplesPerSec);
        channel_[0].env = 0;
    }
    int32_t* const begin = source.BlockBegin();
    int32_t* const end = source.BlockEnd();
    const int64_t frames = (end - begin) / channels_;
    for (int64_t i = 0; i < frames; ++i) {
        int32_t* const p = begin + i * channels_;
        if (channels_ == 1) {
            if (!Step(0, p, destination))
                return 0;
        } else {
            Step(0, p, destination);
            Step(1, p + 1, destination);
            if (!DrainRing(destination))
                return 0;
        }
    }
    if (env_.status)
        env_.status->clicks = clicks_;
    return 1;
}

int32_t CImpulseFilter::Deviation(Channel& s, const int32_t* p, double detected)
{
    const int stride = channels_;
    switch (d_.mode) {
    case Mode::Median: {
        // Insertion sort, largest first, of the last win samples.
        std::array<int32_t, kMaxWindow> sorted;
        for (int k = 0; k < d_.win; ++k) {
            const int32_t v = p[-k * stride];
            int j = k;
            for (; j > 0 && sorted[j - 1] < v; --j)
                sorted[j] = sorted[j - 1];
            sorted[j] = v;
        }
        return sorted[d_.half] - p[-d_.half * stride];
    }
    case Mode::HighQuality: {
        // The mono path has always fed this filter without the offset.
        const double in = channels_ == 1 ? p[0] : p[0] + 0.01;
        const auto hp = static_cast<int32_t>(RunSection<3>(d_.hq, s.hq, in));
        return static_cast<int32_t>(hp * d_.hqGain);
    }
    case Mode::Vinyl:
        break;
    }
    return static_cast<int32_t>(detected);
}

bool CImpulseFilter::Step(int c, int32_t* p, CWaveFile& destination)
{
    Channel& s = channel_[c];
    const double y = RunSection<3>(d_.detect, s.detect, p[0] + 0.01);
    s.env = std::fabs(y) + d_.decay * s.env;
    s.deviation = Deviation(s, p, y);
    const int32_t reset = d_.mode == Mode::Median ? d_.half + 1 : d_.half;
    s.guard = s.delay < s.guard ? s.delay : reset;
    const double t = d_.tracking * s.env;
    s.threshold = t > d_.base ? static_cast<int32_t>(std::min(t, double {kThresholdCeiling})) : d_.base;

    if (bypass_)
        return Bypass(s, c, p, destination);

    const bool loud = std::abs(s.deviation) > s.threshold;
    if (loud || s.quietCount < d_.quiet) {
        if (-s.clickStart < kLongClick) {
            if (s.clickStart >= 0) {
                s.clickStart = s.clickStart - 1 - s.delay;
                s.quietCount = 0;
            } else {
                s.clickStart -= 1;
                s.quietCount = loud ? 0 : s.quietCount + 1;
            }
            return true;
        }
    } else if (s.clickStart >= 0) {
        if (s.delay < s.guard + 3) {
            ++s.delay;
            return true;
        }
        return Write(c, p[-s.delay * channels_], destination);
    }
    return EndClick(s, c, p, destination);
}

bool CImpulseFilter::Bypass(Channel& s, int c, const int32_t* p, CWaveFile& destination)
{
    // A click held when bypass comes on is let through unrepaired, so that no sample is lost or
    // written twice and stereo channels stay paired.
    for (int32_t a = s.clickStart < 0 ? s.clickStart : -s.delay; a <= -s.delay; ++a) {
        if (!Write(c, p[a * channels_], destination))
            return false;
    }
    if (s.clickStart < 0) {
        s.clickStart = 0;
        s.quietCount = d_.quiet;
    }
    return true;
}

bool CImpulseFilter::EndClick(Channel& s, int c, int32_t* p, CWaveFile& destination)
{
    ++clicks_;
    // x[e] is the last sample written before the click (L); x[-G] the first good one after it (R).
    const int32_t e = s.clickStart - 1;
    bool ok = true;
    if (channels_ == 1)
        ok = RepairMono(s, p, e, destination);
    else
        RepairStereo(s, c, p, e);
    s.delay = s.guard;
    s.clickStart = 0;
    s.quietCount = d_.quiet;
    return ok;
}

int32_t CImpulseFilter::Smooth(const int32_t* p) const
{
    double sum = 0;
    for (int k = 0; k <= kSmoothHalf; ++k)
        sum += smooth_[kSmoothHalf - k] * p[-k];
    for (int k = 1; k <= kSmoothHalf; ++k)
        sum += smooth_[kSmoothHalf + k] * p[k];
    return static_cast<int32_t>(sum);
}

bool CImpulseFilter::RepairMono(const Channel& s, int32_t* p, int32_t e, CWaveFile& destination)
{
    const int32_t r = -s.guard;
    if (-e <= kSmoothHalf + s.guard) {
        // Short: the smoothed values of L ... R-1, each centred on its own unrepaired sample.
        for (int32_t a = e; a < r; ++a) {
            if (!destination.PutSample(Smooth(p + a)))
                return false;
        }
        return true;
    }
    // Both write R - L values: the prediction rebuilds L+1 ... R-1 in place and R itself is good;
    // the blend's values are written from L on.
    int32_t from = e;
    if (d_.predict) {
        FillGap(p, e, r);
        from = e + 1;
    } else {
        CubicGapBlend(e - 2, p[e - 2], e, p[e], r, p[r], 0, p[0], p, 1);
    }
    for (int32_t a = from; a < from + (r - e); ++a) {
        if (!destination.PutSample(p[a]))
            return false;
    }
    return true;
}

void CImpulseFilter::RepairStereo(Channel& s, int c, int32_t* p, int32_t e)
{
    const int32_t r = -s.guard;
    // The values written stand for L+1 ... R.
    if (d_.predict && (c == 0 || r - e > d_.quiet)) {
        FillGap(p, e, r);
        for (int32_t a = e + 1; a <= r; ++a)
            RingPut(c, p[2 * a]);
        return;
    }
    // A stretch is at most kLongClick plus the delay (at most 20) long: inside the scratch.
    const int32_t count = 3 - e; // positions e-2 ... 0
    int32_t* const origin = scratch_.data() + (count - 1);
    for (int32_t a = e - 2; a <= 0; ++a)
        origin[a] = p[2 * a];
    CubicGapBlend(e - 2, origin[e - 2], e, origin[e], r, origin[r], 0, origin[0], origin, 1);
    for (int32_t a = e + 1; a <= r; ++a)
        RingPut(c, std::clamp(origin[a], kBlendMin, kBlendMax));
}

void CImpulseFilter::FillGap(int32_t* p, int32_t last, int32_t next)
{
    // The surroundings are what look-back and look-ahead guarantee for every sample, not what the
    // block happens to hold besides, so that the repair does not depend on where blocks end.
    const int64_t lo = -kContext / channels_;
    const int64_t hi = kContext / channels_ + 1;
    FillGapByPrediction(lo, hi, last, next, p, channels_, gapWork_);
}

bool CImpulseFilter::Write(int c, int32_t value, CWaveFile& destination)
{
    if (channels_ == 1)
        return destination.PutSample(value) != 0;
    RingPut(c, value);
    return true;
}

void CImpulseFilter::RingPut(int c, int32_t value)
{
    Channel& s = channel_[c];
    ring_[2 * (s.written % kRingFrames) + c] = value;
    ++s.written;
}

bool CImpulseFilter::DrainRing(CWaveFile& destination)
{
    const int64_t ready = std::min(channel_[0].written, channel_[1].written);
    for (; ringRead_ < ready; ++ringRead_) {
        const int32_t* frame = &ring_[2 * (ringRead_ % kRingFrames)];
        if (!destination.PutSample(frame[0]) || !destination.PutSample(frame[1]))
            return false;
    }
    return true;
}

int CImpulseFilter::Finish(CWaveFile& source, CWaveFile& destination)
{
    const int32_t* const end = source.BlockEnd();
    for (int c = 0; c < channels_; ++c) {
        const Channel& s = channel_[c];
        const int32_t held = s.clickStart < 0 ? -s.clickStart : s.delay;
        for (int32_t a = held - 1; a >= 0; --a) {
            if (!Write(c, end[-(a + 1) * channels_ + c], destination))
                return 0;
        }
    }
    if (channels_ == 2 && !DrainRing(destination))
        return 0;
    return 1;
}

} // namespace faceton
