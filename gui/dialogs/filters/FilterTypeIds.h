/*
 * Gathers the kTypeId constants of the filter classes under one namespace, so that a filter can be
 * named by its id without spelling out its class. The numbers themselves stay in the classes.
 * IsIir sorts a given id into or out of a fixed group of four.
 */
#pragma once
// The filter type ids behind the filter menu commands.

#include <cstdint>

#include "core/filters/CMarkSilenceFilter.h"
#include "core/filters/effects/CFileConversionFilter.h"
#include "core/filters/effects/CReverbFilter.h"
#include "core/filters/effects/CSpeedFilter.h"
#include "core/filters/eq/CBandPassFilter.h"
#include "core/filters/eq/CGraphicEqFilter.h"
#include "core/filters/eq/CHighPassFilter.h"
#include "core/filters/eq/CLowPassFilter.h"
#include "core/filters/eq/CNotchFilter.h"
#include "core/filters/restore/CContinuousNoiseFilter.h"
#include "core/filters/restore/CDeclickFilter.h"
#include "core/filters/restore/CDehumFilter.h"
#include "core/filters/restore/CDenoiseFilter.h"
#include "core/filters/restore/CDynamicNoiseFilter.h"
#include "core/filters/restore/CHarmonicRejectFilter.h"
#include "core/filters/restore/CImpulseFilter.h"

namespace filter_type {
// Each constant takes its value from the class, so an id changed there carries over here on the
// next build. All are compile time constants and can serve as case labels.
inline constexpr int32_t kFileConversion = faceton::CFileConversionFilter::kTypeId;
inline constexpr int32_t kContinuousNoise = faceton::CContinuousNoiseFilter::kTypeId;
inline constexpr int32_t kBandPass = faceton::CBandPassFilter::kTypeId;
inline constexpr int32_t kHighPass = faceton::CHighPassFilter::kTypeId;
inline constexpr int32_t kNotch = faceton::CNotchFilter::kTypeId;
inline constexpr int32_t kImpulse = faceton::CImpulseFilter::kTypeId;
inline constexpr int32_t kDynamicNoise = faceton::CDynamicNoiseFilter::kTypeId;
inline constexpr int32_t kLowPass = faceton::CLowPassFilter::kTypeId;
inline constexpr int32_t kGraphicEq = faceton::CGraphicEqFilter::kTypeId;
inline constexpr int32_t kSpeed = faceton::CSpeedFilter::kTypeId;
inline constexpr int32_t kHarmonicReject = faceton::CHarmonicRejectFilter::kTypeId;
inline constexpr int32_t kReverb = faceton::CReverbFilter::kTypeId;
inline constexpr int32_t kMarkSilence = faceton::CMarkSilenceFilter::kTypeId;
inline constexpr int32_t kDenoise = faceton::CDenoiseFilter::kTypeId;
inline constexpr int32_t kDeclick = faceton::CDeclickFilter::kTypeId;
inline constexpr int32_t kDehum = faceton::CDehumFilter::kTypeId;

// True for exactly these four ids. Any other number gives false, and so does kGraphicEq, though
// its header stands in the same eq folder. A further filter of this kind must be added to the list
// by hand.
inline bool IsIir(int32_t typeId)
{
    return typeId == kLowPass || typeId == kHighPass || typeId == kBandPass || typeId == kNotch;
}
} // namespace filter_type
