#pragma once
// The scale every part of the program computes on: signed values of 24 bits, whatever the depth of
// the file they came from.

#include <cstdint>

namespace faceton {

constexpr int32_t kSampleMax = 8388607;
constexpr int32_t kSampleMin = -8388608;

} // namespace faceton
