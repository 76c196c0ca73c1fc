/*
 * Turns each source frame into one or two output values by one of nine conversion kinds. Prepare
 * takes the rate and width from the source and sizes the history, and Derive turns the parameters
 * into gain factors, signs and delays. ProcessBlock repeats Derive when the parameters have
 * changed, checks the kind against the source, then passes each frame to Convert or BypassValues.
 * The time offset is made by reading backwards from the current frame, so up to lookBack_ values
 * must be readable in front of each block.
 */
#include "core/filters/effects/CFileConversionFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/filters/BlockValues.h"
#include "core/wave/CWaveFile.h"

namespace faceton {

namespace {

constexpr int32_t kMaxOffset = 2000; // 20 ms
constexpr int32_t kBaseLookBack = 2016;

constexpr FilterParamRow kParams[] = {
    {kFileConversionLeft, "left", 0, -960, 100, 0},
    {kFileConversionRight, "right", 0, -960, 100, 1},
    {kFileConversionOffset, "offset", 0, -kMaxOffset, kMaxOffset, 3},
    {kFileConversionKind, "kind", 3, 0, 9, 2},
    {kFileConversionInvertLeft, "invertl", 0, 0, 1, 4},
    {kFileConversionInvertRight, "invertr", 0, 0, 1, 5},
};

// Frames an offset in hundredths of a millisecond spans.
int64_t OffsetFrames(uint32_t sampleRate, int32_t offset)
{
    // The product is formed in 64 bits and the division drops part frames: 44100 Hz with an offset
    // of 100 (1 ms) gives 44 frames, not 44.1.
    return int64_t {sampleRate} * std::abs(offset) / 100000;
}

} // namespace

CFileConversionFilter::CFileConversionFilter(const FilterEnvironment& env)
    : CAudioFilter(env, kTypeId, "FileConversions", "File Conversion")
{
}

FilterParamTable CFileConversionFilter::Params()
{
    return kParams;
}

bool CFileConversionFilter::IsKind(int32_t kind)
{
    return kind >= 0 && kind <= 9 && kind != 7;
}
int CFileConversionFilter::InputChannels(int32_t kind)
{
    return kind <= 1 ? 1 : 2;
}
// Has to agree with the run's OutputChannels for modes 0 to 9, since the run's mode fixes the
// destination's width.
int CFileConversionFilter::OutputChannels(int32_t kind)
{
    return kind == 1 || kind == 3 || kind == 8 || kind == 9 ? 2 : 1;
}

int CFileConversionFilter::LoadPreset(const std::string& name)
{
    FilterParams fields {};
    if (ReadPreset(name, fields) != 0)
        return 1;
    TakePresetValues(kParams, fields);
    return 0;
}

int CFileConversionFilter::SavePreset(const std::string& name)
{
    FilterParams fields {};
    // Array order and preset order differ: the offset has index 2 but goes to field 3, the kind
    // has index 3 but goes to field 2.
    for (const FilterParamRow& param : kParams)
        fields[param.presetOrder] = params_[param.index];
    return WritePresetValues(name, fields);
}

void CFileConversionFilter::Derive()
{
    paramsChanged_ = 0;
    kind_ = channelMode_ >= 0 ? channelMode_ : params_[kFileConversionKind];
    // Tenths of a dB become a factor, hence 200 instead of 20: 60 gives 10^0.3, about 2.
    gainL_ = std::pow(10.0, params_[kFileConversionLeft] / 200.0);
    gainR_ = std::pow(10.0, params_[kFileConversionRight] / 200.0);
    invertL_ = params_[kFileConversionInvertLeft] ? -1 : 1;
    invertR_ = params_[kFileConversionInvertRight] ? -1 : 1;
    // Both directions are limited to 20 ms, so no offset reaches past the history.
    const int32_t offset = std::clamp(params_[kFileConversionOffset], -kMaxOffset, kMaxOffset);
    const int64_t frames = std::min<int64_t>(OffsetFrames(sampleRate_, offset), lookBack_ / channels_);
    const auto values = static_cast<int32_t>(frames * channels_);
    // At most one delay is nonzero. Both are whole frames counted in values, so stepping back by
    // one stays in the same channel.
    delayL_ = offset < 0 ? values : 0;
    delayR_ = offset < 0 ? 0 : values;
}

int CFileConversionFilter::Prepare(CWaveFile& source, CWaveFile&)
{
    sampleRate_ = source.Format().samplesPerSec;
    channels_ = std::clamp<int>(source.Format().channels, 1, 2);
    // The history is enlarged rather than the offset limited where 20 ms need more than 2016
    // values, up to what the run's source can hold.
    const int64_t needed = OffsetFrames(sampleRate_, kMaxOffset) * channels_;
    lookBack_ = static_cast<int32_t>(std::clamp<int64_t>(needed, kBaseLookBack, kRunHistoryValues));
    Derive();
    // Derive has just cleared this flag; raising it again makes the first block derive anew and so
    // take in a channel mode set after Prepare.
    paramsChanged_ = 1;
    return 1;
}

// Yields as many values per frame as Convert does for the same kind, so switching bypass during a
// run keeps the destination's channel layout.
int CFileConversionFilter::BypassValues(const int32_t* frame, int32_t* out) const
{
    switch (kind_) {
    case 0:
        out[0] = frame[0];
        return 1;
    case 1:
        out[0] = out[1] = frame[0];
        return 2;
    case 2:
    case 6:
        out[0] = frame[0] + frame[1];
        return 1;
    case 4:
        out[0] = frame[0];
        return 1;
    case 5:
        out[0] = frame[1];
        return 1;
    default:
        out[0] = frame[0];
        out[1] = frame[1];
        return 2;
    }
}

int CFileConversionFilter::Convert(const int32_t* frame, int32_t* out) const
{
    // Kind 0 leaves before the pair is read: in a mono source frame[1] is the next frame, and for
    // the last one it lies past the block.
    if (kind_ == 0) {
        out[0] = TruncToSample(frame[0] * gainL_ * invertR_);
        return 1;
    }
    // Left and right values at their offsets, with their gains.
    const double left = frame[-delayL_] * gainL_;
    // A mono source feeds both sides from index 0. In stereo at 44100 Hz an offset of 100 makes
    // delayR_ 88, so this reads frame[-87], the right value 44 frames earlier.
    const double right = frame[(kind_ == 1 ? 0 : 1) - delayR_] * gainR_;
    switch (kind_) {
    case 1:
    case 3:
        out[0] = TruncToSample(left * invertL_);
        out[1] = TruncToSample(right * invertR_);
        return 2;
    case 2:
        out[0] = TruncToSample(left * invertR_ + right * invertL_);
        return 1;
    case 4:
        out[0] = TruncToSample(left * invertR_);
        return 1;
    case 5:
        out[0] = TruncToSample(right * invertL_);
        return 1;
    case 6:
        out[0] = TruncToSample(left * invertR_ - right * invertL_);
        return 1;
    case 8:
        out[0] = TruncToSample(left * invertR_ + right * invertL_);
        out[1] = TruncToSample(left * invertR_ - right * invertL_);
        return 2;
    default: // 9
        out[0] = TruncToSample(right * invertL_);
        out[1] = TruncToSample(left * invertR_);
        return 2;
    }
}

int CFileConversionFilter::ProcessBlock(CWaveFile& source, CWaveFile& destination)
{
    if (paramsChanged_)
        Derive();
    // A kind that does not exist, or a source of the wrong width, would give a destination
    // of the wrong shape: the run stops instead.
    if (!IsKind(kind_) || InputChannels(kind_) != channels_)
        return 0;
    const int32_t* end = source.BlockEnd();
    for (const int32_t* frame = source.BlockBegin(); frame < end; frame += channels_) {
        int32_t out[2];
        const int count = bypass_ ? BypassValues(frame, out) : Convert(frame, out);
        for (int i = 0; i < count; ++i) {
            if (destination.PutSample(out[i]) == 0)
                return 0;
        }
    }
    return 1;
}

// Nothing is pending, as delayed values come from the source's history. The destination gets one
// frame per source frame, without an extra tail for the delayed channel.
int CFileConversionFilter::Finish(CWaveFile&, CWaveFile&)
{
    return 1;
}

} // namespace faceton
