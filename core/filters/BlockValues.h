#pragma once
// What the filters that compute in floating point share: the conversion of a computed value to a
// sample value, how far back the run's source history reaches, and the loop that filters a block.

#include <cmath>
#include <cstdint>

#include "core/wave/CWaveFile.h"

namespace faceton {

// Values the run's source object holds before each block (its history room for blocks of
// kBlockValues). A filter never reads further back than this, whatever it asks for.
constexpr int32_t kRunHistoryValues = 8 * kBlockValues;

// Truncates toward zero. Values beyond the 24-bit scale come out one step beyond it, so that
// PutSample clips them and raises the clip flag; a value that is not a number (an unstable
// design at an odd sample rate) becomes silence instead of an undefined conversion.
inline int32_t TruncToSample(double value)
{
    if (value >= kSampleMax + 1.0)
        return kSampleMax + 1;
    if (value <= kSampleMin - 1.0)
        return kSampleMin - 1;
    if (std::isnan(value))
        return 0;
    return static_cast<int32_t>(value);
}

// Feeds every value of the source block to filter(channel, pointer to the value) in order
// (channel 0 = left) and writes the result truncated toward zero, or the input itself under
// bypass, to the destination. The filter runs under bypass too, so its state follows the signal.
// Returns 0 as soon as PutSample refuses.
template<class Filter>
inline int FilterBlockValues(CWaveFile& source, CWaveFile& destination, int32_t bypass, Filter&& filter)
{
    const int stereo = source.Format().channels == 2 ? 1 : 0;
    const int32_t* const end = source.BlockEnd();
    int channel = 0;
    for (const int32_t* p = source.BlockBegin(); p < end; ++p) {
        const double y = filter(channel, p);
        if (destination.PutSample(bypass ? *p : TruncToSample(y)) == 0)
            return 0;
        channel ^= stereo;
    }
    return 1;
}

} // namespace faceton
