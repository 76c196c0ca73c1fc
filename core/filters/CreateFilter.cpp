#include "core/filters/CreateFilter.h"

#include <array>
#include <new>

#include "core/filters/CMarkSilenceFilter.h"
#include "core/filters/FilterMessages.h"
#include "core/filters/RunState.h"
#include "core/filters/eq/CBandPassFilter.h"
#include "core/filters/effects/CFileConversionFilter.h"
#include "core/filters/eq/CGraphicEqFilter.h"
#include "core/filters/eq/CHighPassFilter.h"
#include "core/filters/eq/CLowPassFilter.h"
#include "core/filters/eq/CNotchFilter.h"
#include "core/filters/effects/CReverbFilter.h"
#include "core/filters/effects/CSpeedFilter.h"
#include "core/filters/restore/CContinuousNoiseFilter.h"
#include "core/filters/restore/CDynamicNoiseFilter.h"
#include "core/filters/restore/CHarmonicRejectFilter.h"
#include "core/filters/restore/CImpulseFilter.h"
#include "core/filters/restore/CNoiseSampleCapture.h"
#include "core/platform/Prompter.h"

namespace faceton {

namespace {

// The conversion kind is the run's channel mode, which also fixed the destination's channels.
std::unique_ptr<CAudioFilter> MakeFileConversion(const FilterEnvironment& env)
{
    auto filter = std::make_unique<CFileConversionFilter>(env);
    if (env.run)
        filter->SetChannelMode(env.run->channelMode);
    return filter;
}

// The speed change needs the range (its length changes) and, in sync mode, copies the rest.
std::unique_ptr<CAudioFilter> MakeSpeed(const FilterEnvironment& env)
{
    auto filter = std::make_unique<CSpeedFilter>(env);
    if (env.run)
        filter->SetRunInfo(
            {env.run->rangeStart, env.run->rangeEnd, env.run->sync, env.run->cursor.pump, env.run->previewStream});
    return filter;
}

const std::array<FilterType, 14> kFilterTypes = {{
    {0, "convert", "FileConversions", &CFileConversionFilter::Params, MakeFileConversion},
    {8, "continuous", "Hissfilter", &CContinuousNoiseFilter::Params, Make<CContinuousNoiseFilter>},
    // The noise-sample capture runs only from the continuous noise dialog.
    {9, nullptr, "None", &CNoiseSampleCapture::Params, Make<CNoiseSampleCapture>},
    {11, "bandpass", "BandPassSet", &CBandPassFilter::Params, Make<CBandPassFilter>},
    {12, "highpass", "HiPassSet", &CHighPassFilter::Params, Make<CHighPassFilter>},
    {13, "notch", "NotchSet", &CNotchFilter::Params, Make<CNotchFilter>},
    {15, "impulse", "Impulse", &CImpulseFilter::Params, Make<CImpulseFilter>},
    {18, "dynamic", "AnalogNoiseFilter", &CDynamicNoiseFilter::Params, Make<CDynamicNoiseFilter>},
    {19, "lowpass", "LowPassSet", &CLowPassFilter::Params, Make<CLowPassFilter>},
    {20, "eq", "Eq", &CGraphicEqFilter::Params, Make<CGraphicEqFilter>},
    {21, "speed", "Pitch", &CSpeedFilter::Params, MakeSpeed},
    {22, "harmonic", "HarmReject", &CHarmonicRejectFilter::Params, Make<CHarmonicRejectFilter>},
    {23, "reverb", "ReverbSet", &CReverbFilter::Params, Make<CReverbFilter>},
    {27, "mark-silence", "None", &CMarkSilenceFilter::Params, Make<CMarkSilenceFilter>},
}};

} // namespace

std::span<const FilterType> FilterTypes()
{
    return kFilterTypes;
}

const FilterType* FindFilterType(int32_t typeId)
{
    for (const auto& type : kFilterTypes)
        if (type.typeId == typeId)
            return &type;
    return nullptr;
}

const FilterType* FindFilterType(std::string_view cliName)
{
    for (const auto& type : kFilterTypes)
        if (type.cliName && cliName == type.cliName)
            return &type;
    return nullptr;
}

std::unique_ptr<CAudioFilter> CreateFilter(int32_t typeId, const FilterEnvironment& env, Prompter& prompter)
{
    const FilterType* type = FindFilterType(typeId);
    if (!type) {
        prompter.ShowMessage(msg::kNoFilterSelected, msg::kProgramCaption);
        return nullptr;
    }
    if (!type->create)
        return nullptr;
    try {
        return type->create(env);
    } catch (const std::bad_alloc&) {
        return nullptr; // the run reports the missing object
    }
}

} // namespace faceton
