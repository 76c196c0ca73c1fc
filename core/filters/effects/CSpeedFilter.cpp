/*
 * Resamples a range by walking a fractional read position through the source and interpolating
 * linearly between neighbouring frames. Prepare measures the range and derives the curve
 * coefficients, ProcessBlock writes zero or more output frames per input frame, and Finish can
 * append what follows the range. Phase and progress carry over between blocks, so blocks must
 * arrive in order after Prepare.
 */
#include "core/filters/effects/CSpeedFilter.h"

#include <algorithm>

#include "core/filters/BlockValues.h"
#include "core/platform/MessagePump.h"
#include "core/wave/CWaveFile.h"

namespace faceton {

namespace {

// These limits bound both the parameter table and StepFor: -5000 gives a factor of 0.5 and 10000 a
// factor of 2, so a step stays positive.
constexpr int32_t kMinChange = -5000;
constexpr int32_t kMaxChange = 10000;

constexpr FilterParamRow kParams[] = {
    {kSpeedStart, "start", 0, kMinChange, kMaxChange, 0},
    {kSpeedTarget, "target", 0, kMinChange, kMaxChange, 1},
    {kSpeedShape, "shape", 0, 0, 1, 2},
    {kSpeedX2, "x2", 250, 0, 1000, 3},
    {kSpeedChange2, "change2", 0, kMinChange, kMaxChange, 4},
    {kSpeedX3, "x3", 750, 0, 1000, 5},
    {kSpeedChange3, "change3", 0, kMinChange, kMaxChange, 6},
    {kSpeedCurveRange, "curverange", 2, 0, 2, 7},
};

} // namespace

CSpeedFilter::CSpeedFilter(const FilterEnvironment& env)
    : CAudioFilter(env, kUnlistedTypeId, "Pitch", "Pitch")
{
    // The factory knows this filter as 21; the object itself keeps 0.
}

FilterParamTable CSpeedFilter::Params()
{
    return kParams;
}

double CSpeedFilter::StepFor(int32_t change) const
{
    // Outside the dialog's range a step can reach zero or below, and then the output never ends.
    const int32_t c = std::clamp(change, kMinChange, kMaxChange);
    return (c * 0.0001 + 1) / sampleRate_;
}

double CSpeedFilter::Step() const
{
    if (!curve_)
        return startStep_ + progress_ * slope_;
    // The curve is a cubic Bezier in t: it starts at the start step and ends at the target step,
    // while the two inner steps only pull it towards them.
    const double t = progress_ * tau_;
    return y0_ + t * cy_ + t * t * by_ + t * t * t * ay_;
}

int CSpeedFilter::Prepare(CWaveFile& source, CWaveFile&)
{
    const WaveFormat& format = source.Format();
    // A zero rate from a damaged header would make the interpolation loop endless.
    sampleRate_ = std::max<uint32_t>(1, format.samplesPerSec);
    channels_ = std::clamp<int>(format.channels, 1, 2);
    const uint32_t dataBytes = source.DataBytes();
    rangeEnd_ = info_.rangeEnd == 0 || info_.rangeEnd > dataBytes ? dataBytes : info_.rangeEnd;
    // The subtraction is unsigned, so a start behind the end must give 0 instead of wrapping to a
    // huge range.
    const uint32_t bytes = rangeEnd_ > info_.rangeStart ? rangeEnd_ - info_.rangeStart : 0;
    // Progress is normalised by the frames of the range, so that it runs from 0 to 1 at every
    // depth (counting bytes would only do so for 16-bit audio).
    frames_ = bytes / std::max<uint32_t>(1, format.blockAlign);
    progress_ = 0;
    outputValues_ = 0;
    phase_ = 0;
    curve_ = params_[kSpeedShape] != 0;
    if (frames_ > 0) {
        y0_ = StepFor(params_[kSpeedStart]);
        const double y1 = StepFor(params_[kSpeedChange2]);
        const double y2 = StepFor(params_[kSpeedChange3]);
        const double y3 = StepFor(params_[kSpeedTarget]);
        cy_ = 3 * (y1 - y0_);
        by_ = 3 * (y2 - y1) - cy_;
        ay_ = y3 - y0_ - cy_ - by_;
        // Progress grows by 2 per frame: with 1000 frames it ends at 2000, and 2000 / 2000 makes t
        // = 1.
        tau_ = 1.0 / (2.0 * frames_);
    }
    paramsChanged_ = 1;
    return 1;
}

int CSpeedFilter::ProcessBlock(CWaveFile& source, CWaveFile& destination)
{
    if (paramsChanged_) {
        paramsChanged_ = 0;
        startStep_ = StepFor(params_[kSpeedStart]);
        const double endStep = StepFor(params_[kSpeedTarget]);
        // Progress is kept when parameters change, so the new ramp continues from the current
        // place in the range.
        slope_ = frames_ > 0 ? (endStep - startStep_) / (2.0 * frames_) : 0;
        phase_ = 0;
    }
    const double fs = sampleRate_;
    const double period = 1 / fs;
    const int ch = channels_;
    const int32_t* end = source.BlockEnd();
    for (const int32_t* now = source.BlockBegin(); now < end; now += ch) {
        // For the first frame this reads in front of the block, which needs the look-back values.
        const int32_t* before = now - ch;
        // At -5000 a step is half a period: entering at 0.5 periods writes fractions 0.5 and 1,
        // then leaves 1.5, which becomes 0.5 again. A phase above one period writes nothing for
        // this frame.
        while (phase_ <= period) {
            const double fraction = phase_ * fs;
            for (int k = 0; k < ch; ++k) {
                const double value = before[k] + fraction * (static_cast<double>(now[k]) - before[k]);
                if (destination.PutSample(TruncToSample(value)) == 0)
                    return 0;
            }
            outputValues_ += static_cast<uint64_t>(ch);
            phase_ += Step();
        }
        phase_ -= period;
        progress_ += 2;
    }
    // A looping preview starts the range over.
    if (source.IsLastBlock()) {
        phase_ = 0;
        progress_ = 0;
    }
    if (info_.stream) {
        const uint64_t bytes = outputValues_ * static_cast<uint64_t>(destination.BytesPerValue());
        info_.stream->SetStreamLength(static_cast<uint32_t>(std::min<uint64_t>(bytes, UINT32_MAX)));
    }
    return 1;
}

int CSpeedFilter::Finish(CWaveFile& source, CWaveFile& destination)
{
    // A failed seek also counts as success, with nothing appended.
    if (!info_.sync || source.Seek(rangeEnd_, SeekOrigin::Start) < 0)
        return 1;
    while (!source.Flags().cancel) {
        const int bytes = source.ReadSamples(kBlockValues);
        if (bytes <= 0)
            break;
        const int32_t* values = source.BlockBegin();
        const int count = bytes / source.BytesPerValue();
        for (int i = 0; i < count; ++i) {
            if (destination.PutSample(values[i]) == 0)
                return 0;
        }
        if (info_.pump)
            info_.pump->DispatchPending();
    }
    return 1;
}

} // namespace faceton
