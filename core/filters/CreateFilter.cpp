/*
 * Maps filter type ids and command-line names to rows of one constant table and builds filter
 * objects from them. Both lookups scan that table and return a pointer into it, or null.
 * CreateFilter finds the row by id and calls its maker with the environment, which
 * Run::PrepareFilter in FilterRun.cpp fills with the run's state. Two makers also pass run
 * settings to the new filter; the other rows use the plain Make template.
 */
#include "core/filters/CreateFilter.h"

#include <array>
#include <new>

#include "core/filters/CMarkSilenceFilter.h"
#include "core/filters/FilterMessages.h"
#include "core/filters/RunState.h"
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
#include "core/filters/restore/CNoiseSampleCapture.h"
#include "core/filters/restore/NoiseProfile.h"
#include "core/platform/Prompter.h"

namespace faceton {

namespace {

// The conversion kind is the run's channel mode, which also fixed the destination's channels.
std::unique_ptr<CAudioFilter> MakeFileConversion(const FilterEnvironment& env)
{
    // Built as the concrete class, because SetChannelMode is called on it before the object is
    // handed on as a CAudioFilter. Without a run the filter keeps its own initial mode.
    auto filter = std::make_unique<CFileConversionFilter>(env);
    if (env.run)
        filter->SetChannelMode(env.run->channelMode);
    return filter;
}

// The speed change needs the range (its length changes) and, in sync mode, copies the rest.
std::unique_ptr<CAudioFilter> MakeSpeed(const FilterEnvironment& env)
{
    // These values are read from the run now, so they must be settled already. Run::Execute sees
    // to that: AlignRange fixes the range, PositionSource sets the cursor's pump and OpenPreview
    // sets the preview stream, all before PrepareFilter gets here.
    auto filter = std::make_unique<CSpeedFilter>(env);
    if (env.run)
        filter->SetRunInfo({env.run->rangeStart, env.run->rangeEnd, env.run->sync, env.run->cursor.pump,
            env.run->previewStream});
    return filter;
}

// The array size must match the number of rows: one row too many does not compile, and one too few
// leaves a zeroed row at the end that a lookup of id 0 could match.
const std::array<FilterType, 17> kFilterTypes = {{
    {CFileConversionFilter::kTypeId, "convert", "FileConversions", &CFileConversionFilter::Params,
        MakeFileConversion},
    {CContinuousNoiseFilter::kTypeId, "continuous", "Hissfilter", &CContinuousNoiseFilter::Params,
        Make<CContinuousNoiseFilter>},
    // The noise-sample capture runs only from the continuous noise dialog.
    {CNoiseSampleCapture::kTypeId, nullptr, "None", &CNoiseSampleCapture::Params, Make<CNoiseSampleCapture>},
    {CBandPassFilter::kTypeId, "bandpass", "BandPassSet", &CBandPassFilter::Params, Make<CBandPassFilter>},
    {CHighPassFilter::kTypeId, "highpass", "HiPassSet", &CHighPassFilter::Params, Make<CHighPassFilter>},
    {CNotchFilter::kTypeId, "notch", "NotchSet", &CNotchFilter::Params, Make<CNotchFilter>},
    {CImpulseFilter::kTypeId, "impulse", "Impulse", &CImpulseFilter::Params, Make<CImpulseFilter>},
    {CDynamicNoiseFilter::kTypeId, "dynamic", "AnalogNoiseFilter", &CDynamicNoiseFilter::Params,
        Make<CDynamicNoiseFilter>},
    {CLowPassFilter::kTypeId, "lowpass", "LowPassSet", &CLowPassFilter::Params, Make<CLowPassFilter>},
    {CGraphicEqFilter::kTypeId, "eq", "Eq", &CGraphicEqFilter::Params, Make<CGraphicEqFilter>},
    {CSpeedFilter::kTypeId, "speed", "Pitch", &CSpeedFilter::Params, MakeSpeed},
    {CHarmonicRejectFilter::kTypeId, "harmonic", "HarmReject", &CHarmonicRejectFilter::Params,
        Make<CHarmonicRejectFilter>},
    {CReverbFilter::kTypeId, "reverb", "ReverbSet", &CReverbFilter::Params, Make<CReverbFilter>},
    {CMarkSilenceFilter::kTypeId, "mark-silence", "None", &CMarkSilenceFilter::Params,
        Make<CMarkSilenceFilter>},
    {CDenoiseFilter::kTypeId, "denoise", "Denoise", &CDenoiseFilter::Params, Make<CDenoiseFilter>},
    {CDeclickFilter::kTypeId, "declick", "Declick", &CDeclickFilter::Params, Make<CDeclickFilter>},
    {CDehumFilter::kTypeId, "dehum", "Dehum", &CDehumFilter::Params, Make<CDehumFilter>},
}};

} // namespace

std::span<const FilterType> FilterTypes()
{
    return kFilterTypes;
}

const FilterType* FindFilterType(int32_t typeId)
{
    // Iterates by reference so that the returned address is that of the table row, which lives as
    // long as the program, and not of a loop copy.
    for (const auto& type : kFilterTypes)
        if (type.typeId == typeId)
            return &type;
    return nullptr;
}

const FilterType* FindFilterType(std::string_view cliName)
{
    // The null test must come first, since comparing a string_view with a null pointer is
    // undefined. It also keeps a row without a command-line name from being found here.
    for (const auto& type : kFilterTypes)
        if (type.cliName && cliName == type.cliName)
            return &type;
    return nullptr;
}

FilterParams DefaultParams(const FilterType& type)
{
    // A type without a parameter table gets a value-initialised array, so all eleven parameters
    // are 0.
    return type.params ? DefaultParams(type.params()) : FilterParams {};
}

bool TakesNoiseProfile(const FilterType& type)
{
    // A band count of 0 means that the type uses no profile.
    return NoiseProfileBands(type.typeId, DefaultParams(type)) != 0;
}

// Whatever the reason for a null result, Run::PrepareFilter answers it with a warning and
// RunErrNoFilter.
std::unique_ptr<CAudioFilter> CreateFilter(int32_t typeId, const FilterEnvironment& env, Prompter& prompter)
{
    const FilterType* type = FindFilterType(typeId);
    if (!type) {
        prompter.ShowMessage(msg::kNoFilterSelected, msg::kProgramCaption);
        return nullptr;
    }
    if (!type->create)
        return nullptr;
    // Just a failed allocation becomes a null result; another exception from a filter's
    // constructor would pass through to the caller.
    try {
        return type->create(env);
    } catch (const std::bad_alloc&) {
        return nullptr; // the run reports the missing object
    }
}

} // namespace faceton
