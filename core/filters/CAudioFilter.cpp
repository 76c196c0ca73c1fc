/*
 * Keeps a filter's parameters and moves them to and from the text of the presets file. A load runs
 * from ReadPreset through ReadPresetValue, which fetches the string, to ParsePresetValue, which
 * turns it into numbers; a save formats params_ and writes it through env_.presets. Without a
 * presets object both fail by their return codes, which run opposite ways: 0 means found, but 1
 * means written. The look-ahead, look-back and real-parameter methods are neutral defaults for a
 * subclass to override.
 */
#include "core/filters/CAudioFilter.h"

#include <algorithm>
#include <cstdio>

#include "core/platform/PrivateProfile.h"

namespace faceton {

CAudioFilter::CAudioFilter(const FilterEnvironment& env)
    : env_(env)
{
}

CAudioFilter::CAudioFilter(
    const FilterEnvironment& env, int32_t typeId, const char* sectionBase, const char* displayName)
    : typeId_(typeId)
    , sectionBase_(sectionBase)
    , displayName_(displayName)
    , env_(env)
{
}

int32_t CAudioFilter::GetLookAhead()
{
    return 0;
}
int32_t CAudioFilter::GetLookBack()
{
    return 0;
}
void CAudioFilter::SetRealParams(const RealParams&)
{
}
void CAudioFilter::GetRealParams(RealParams&)
{
}

int CAudioFilter::SetParams(const FilterParams& values)
{
    params_ = values;
    paramsChanged_ = 1;
    return 0;
}

bool ParsePresetValue(const std::string& text, FilterParams& values)
{
    // The reader's buffer holds 255 characters; anything beyond is cut off there.
    const std::string value = text.substr(0, 255);
    // Rejected text leaves values untouched. "1,2,3,4,5,6" has 11 characters and passes: sscanf
    // stops after the sixth number, and the last five stay at the 0 filled in below.
    if (value.size() <= 10)
        return false;
    values.fill(0);
    auto& v = values;
    std::sscanf(value.c_str(), "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
        &v[6], &v[7], &v[8], &v[9], &v[10]);
    return true;
}

bool ReadPresetValue(
    const CPrivateProfile& presets, const std::string& section, const std::string& name, FilterParams& values)
{
    if (name.empty())
        return false;
    const auto text = presets.ReadString(section, name);
    return text && ParsePresetValue(*text, values);
}

std::string FormatPresetValue(const FilterParams& v, PresetForm form)
{
    const char* pattern = form == PresetForm::Dialog ? "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d\n"
        : form == PresetForm::AutoDefault            ? "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d, %d"
                                                     : "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d";
    // Eleven 32-bit numbers of at most 11 characters, ten commas and one extra character make 132,
    // so neither this buffer nor the 255-character cut in ParsePresetValue shortens a value.
    char text[256];
    std::snprintf(
        text, sizeof text, pattern, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10]);
    return text;
}

int32_t LimitToRow(const FilterParamRow& row, int32_t value)
{
    return std::clamp(value, row.minValue, row.maxValue);
}

void TakePresetValues(FilterParamTable table, const FilterParams& stored, FilterParams& params)
{
    for (const FilterParamRow& row : table)
        if (row.presetOrder >= 0 && row.presetOrder < static_cast<int>(stored.size()))
            params[row.index] = LimitToRow(row, stored[row.presetOrder]);
}

void CAudioFilter::TakePresetValues(FilterParamTable table, const FilterParams& stored)
{
    // The qualifier is needed because this method hides the free function of the same name. The
    // free function reads stored by presetOrder but writes params_ by index, two positions that
    // may differ.
    faceton::TakePresetValues(table, stored, params_);
    paramsChanged_ = 1;
}

int CAudioFilter::ReadPreset(const std::string& name, FilterParams& values)
{
    return env_.presets && ReadPresetValue(*env_.presets, PresetSection(), name, values) ? 0 : 1;
}

int CAudioFilter::WritePresetValues(const std::string& name, const FilterParams& values)
{
    if (name.empty() || !env_.presets)
        return 0;
    const std::string text = FormatPresetValue(values, PresetForm::FilterObject);
    return env_.presets->WriteString(PresetSection(), name, text) ? 1 : 0;
}

int CAudioFilter::SavePreset(const std::string& name)
{
    return WritePresetValues(name, params_);
}

int CAudioFilter::LoadPreset(const std::string& name)
{
    // Reading into a local copy leaves params_ as it was when the preset is not found.
    FilterParams values {};
    if (ReadPreset(name, values) != 0)
        return 1;
    for (int i = 0; i < 9; ++i)
        params_[i] = values[i];
    return 0;
}

} // namespace faceton
