#pragma once
// The filter type ids behind the filter menu commands.

#include <cstdint>

namespace filter_type {
inline constexpr int32_t kFileConversion = 0;
inline constexpr int32_t kContinuousNoise = 8;
inline constexpr int32_t kBandPass = 11;
inline constexpr int32_t kHighPass = 12;
inline constexpr int32_t kNotch = 13;
inline constexpr int32_t kImpulse = 15;
inline constexpr int32_t kDynamicNoise = 18;
inline constexpr int32_t kLowPass = 19;
inline constexpr int32_t kGraphicEq = 20;
inline constexpr int32_t kSpeed = 21;
inline constexpr int32_t kHarmonicReject = 22;
inline constexpr int32_t kReverb = 23;
inline constexpr int32_t kMarkSilence = 27;

inline bool IsIir(int32_t typeId)
{
    return typeId == kLowPass || typeId == kHighPass || typeId == kBandPass || typeId == kNotch;
}
} // namespace filter_type
