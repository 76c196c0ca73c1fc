#pragma once
// One row per parameter of a filter: the single place where its name, built-in default, range
// and position in the dialog's preset order live. The command line, the dialogs and the presets
// all read these tables.

#include <array>
#include <cstdint>
#include <span>

namespace faceton {

struct FilterParamRow {
    int index;           // 0 for P1 ... 10 for P11
    const char* name;    // command-line name, e.g. "threshold"
    int32_t defaultValue;
    int32_t minValue;
    int32_t maxValue;
    int presetOrder;     // position among the values the dialog loads from a preset (0-based)
};

using FilterParamTable = std::span<const FilterParamRow>;

// P1 ... P11; index 0 holds P1.
using FilterParams = std::array<int32_t, 11>;

// Sets the parameters the table has rows for to their built-in defaults; others keep their values.
inline void ApplyDefaults(FilterParams& params, FilterParamTable table)
{
    for (const FilterParamRow& row : table)
        params[row.index] = row.defaultValue;
}

// The parameters a table starts a filter with (0 where it has no row).
inline FilterParams DefaultParams(FilterParamTable table)
{
    FilterParams params {};
    ApplyDefaults(params, table);
    return params;
}

}  // namespace faceton
