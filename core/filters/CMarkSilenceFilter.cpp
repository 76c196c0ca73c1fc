/*
 * Follows the level of the source frame by frame and reports a marker once a long enough quiet
 * stretch has ended. SetParams has to come before Prepare, which derives the threshold and minimum
 * length from params_ and clears the state; ProcessBlock then hands each frame to Frame as one
 * mono value. Filter memory, position and pending silence live in members, so a silence may span
 * several blocks.
 */
#include "core/filters/CMarkSilenceFilter.h"

#include <cmath>

#include "core/dsp/IirDesign.h"
#include "core/dsp/Pi.h"
#include "core/wave/CWaveFile.h"

namespace faceton {

namespace {

constexpr FilterParamRow kParams[] = {
    {kMarkSilenceThreshold, "threshold", -40, -100, 0, 0},
    {kMarkSilenceLength, "length", 30, 1, 100, 1},
};

}  // namespace

FilterParamTable CMarkSilenceFilter::Params() { return kParams; }

CMarkSilenceFilter::CMarkSilenceFilter(const FilterEnvironment& env)
    : CAudioFilter(env, kUnlistedTypeId, "None", "MarkSilence")
{
    // The stored type id stays 0 for this filter.
}

int CMarkSilenceFilter::Prepare(CWaveFile& source, CWaveFile& destination)
{
    const WaveFormat& format = source.Format();
    const double fs = format.samplesPerSec;
    // Decibels to amplitude: -40 dB gives 0.01 * 8388352, rounded to 83884.
    threshold_ = std::round(std::pow(10.0, params_[kMarkSilenceThreshold] * 0.05) * kLevelFullScale);
    frameBytes_ = format.blockAlign > 0 ? format.blockAlign : 1;
    // The length is kept in bytes to compare directly with positions: 30 tenths at 44100 Hz with
    // 4-byte frames give 529200. Dividing last avoids losing a fraction of the rate.
    minLength_ = int64_t {params_[kMarkSilenceLength]} * format.samplesPerSec * frameBytes_ / 10;
    DesignHighPass2(30.0, fs, a0_, a1_, a2_, b1_, b2_);
    double e1 = 0.0;
    DesignLowPass1(5.0 / kPi, fs, e0_, e1, f1_);
    w1_ = w2_ = rPrev_ = 0.0;
    silenceStart_ = 0;
    markerCount_ = 0;
    const int64_t start = source.Seek(0, SeekOrigin::Current);
    position_ = start > 0 ? start : 0;
    return 1;
}

void CMarkSilenceFilter::Frame(double x)
{
    // The added 0.01 keeps w1_ and w2_ from decaying to zero in digital silence; being constant,
    // it is taken out of y by the high-pass.
    const double w0 = x + 0.01 - b1_ * w1_ - b2_ * w2_;
    const double y = a0_ * w0 + a1_ * w1_ + a2_ * w2_;
    w2_ = w1_;
    w1_ = w0;
    const double r = std::fabs(y) - f1_ * rPrev_;
    const double e = e0_ * (r + rPrev_);
    rPrev_ = r;
    if (e < threshold_) {
        // Since 0 means no silence pending, a silence that starts at offset 0 is recorded from the
        // next frame.
        if (silenceStart_ == 0)
            silenceStart_ = position_;
    } else if (silenceStart_ > 0) {
        const int64_t end = position_;
        const int64_t length = end - silenceStart_;
        // A silence of exactly the minimum gets no marker. One from byte 1000000 to 1800000 is
        // 800000 long and gets its marker at 1600000.
        if (length > minLength_) {
            if (env_.markers)
                env_.markers->AddMarker(static_cast<uint32_t>(end - length / 4));
            ++markerCount_;
        }
        silenceStart_ = 0;
    }
    position_ += frameBytes_;
}

int CMarkSilenceFilter::ProcessBlock(CWaveFile& source, CWaveFile& destination)
{
    const int32_t* const end = source.BlockEnd();
    if (source.Format().channels == 2) {
        // The bound keeps a lone last value from being read as a pair. Averaging lets opposite
        // channels cancel: 1000 and -1000 count as 0.
        for (const int32_t* p = source.BlockBegin(); p + 2 <= end; p += 2)
            Frame((static_cast<double>(p[0]) + p[1]) * 0.5);
    } else {
        for (const int32_t* p = source.BlockBegin(); p < end; ++p)
            Frame(*p);
    }
    return 1;
}

// A silence still pending at the end of the range gets no marker.
int CMarkSilenceFilter::Finish(CWaveFile& source, CWaveFile& destination) { return 1; }

}  // namespace faceton
