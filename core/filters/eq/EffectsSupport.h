#pragma once
// Small pieces the effect filters share: the conversion of a computed value to a sample value,
// and how far back the run's source history reaches.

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

} // namespace faceton
