#include "core/filters/CreateFilter.h"

#include <array>
#include <new>

#include "core/filters/FilterMessages.h"
#include "core/platform/Prompter.h"

namespace faceton {

namespace {

// A row without a class answers "not available" until its filter lands.
const std::array<FilterType, 14> kFilterTypes = {{
    {0, "convert", "FileConversions", nullptr, nullptr},
    {8, "continuous", "Hissfilter", nullptr, nullptr},
    {9, nullptr, "None", nullptr, nullptr},  // noise-sample capture of the continuous noise dialog
    {11, "bandpass", "BandPassSet", nullptr, nullptr},
    {12, "highpass", "HiPassSet", nullptr, nullptr},
    {13, "notch", "NotchSet", nullptr, nullptr},
    {15, "impulse", "Impulse", nullptr, nullptr},
    {18, "dynamic", "AnalogNoiseFilter", nullptr, nullptr},
    {19, "lowpass", "LowPassSet", nullptr, nullptr},
    {20, "eq", "Eq", nullptr, nullptr},
    {21, "speed", "Pitch", nullptr, nullptr},
    {22, "harmonic", "HarmReject", nullptr, nullptr},
    {23, "reverb", "ReverbSet", nullptr, nullptr},
    {27, "mark-silence", "None", nullptr, nullptr},
}};

}  // namespace

std::span<const FilterType> FilterTypes() { return kFilterTypes; }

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
        return nullptr;  // the run reports the missing object
    }
}

}  // namespace faceton
