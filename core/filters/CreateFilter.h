#pragma once
// The factory of filter objects by type id, and the table of all filter types behind it, which
// the command line reads too.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "core/filters/CAudioFilter.h"
#include "core/filters/FilterParamTable.h"

namespace faceton {

class Prompter;

using FilterMaker = std::unique_ptr<CAudioFilter> (*)(const FilterEnvironment& env);
using ParamTableOf = FilterParamTable (*)();

template<class Filter> std::unique_ptr<CAudioFilter> Make(const FilterEnvironment& env)
{
    return std::make_unique<Filter>(env);
}

struct FilterType {
    int32_t typeId;
    const char* cliName; // none: not offered on the command line
    const char* sectionBase; // presets section = base + "Set"
    ParamTableOf params; // defaults and ranges of the filter's dialog; none until built
    FilterMaker create; // none until the filter class exists
};

// Every filter type, one row each.
std::span<const FilterType> FilterTypes();
const FilterType* FindFilterType(int32_t typeId);
const FilterType* FindFilterType(std::string_view cliName);

// The parameters a type starts a filter with (all 0 for a type without a table).
FilterParams DefaultParams(const FilterType& type);
// Whether the type filters against a captured noise profile; its parameters set only the
// profile's size, never whether it needs one.
bool TakesNoiseProfile(const FilterType& type);

// Makes the filter object of typeId. An id without a row shows message 14 and gives none; a type
// whose class is not available gives none without a message (the run reports that).
std::unique_ptr<CAudioFilter> CreateFilter(int32_t typeId, const FilterEnvironment& env, Prompter& prompter);

} // namespace faceton
