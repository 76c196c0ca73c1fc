// Reads arbitrary bytes as the presets file: one filter's section (the last byte picks the filter)
// is listed and each preset in it is loaded through the preset list and through the filter itself,
// then the filter derives its working values from what it took.
#include <algorithm>
#include <array>

#include "core/filters/CPresetList.h"
#include "core/filters/CreateFilter.h"
#include "core/platform/PrivateProfile.h"
#include "fuzz/FuzzFile.h"
#include "fuzz/SilentPrompter.h"

using namespace faceton;

namespace {

constexpr size_t kPresetsLoaded = 32;

// A preset loaded through the list holds every value to its row's range.
void CheckRanges(FilterParamTable table, const FilterParams& values)
{
    for (const FilterParamRow& row : table)
        if (values[row.index] < row.minValue || values[row.index] > row.maxValue)
            __builtin_trap();
}

struct Subject {
    const FilterType* type;
    std::unique_ptr<CAudioFilter> filter;
};

// Made once: building every filter for every input would leave the fuzzer a few hundred runs a
// second. The filters read through the one profile, which sees each input as a new file.
std::vector<Subject> MakeSubjects(CPrivateProfile& presets)
{
    FilterEnvironment env;
    env.presets = &presets;
    std::vector<Subject> subjects;
    for (const FilterType& type : FilterTypes())
        if (type.create)
            subjects.push_back({&type, type.create(env)});
    return subjects;
}

// Loads the presets of one filter's section. One filter per input: all thirty for every input
// spent most runs on sections the input does not have.
void LoadSection(Subject& subject, CPrivateProfile& presets, Prompter& prompter)
{
    const FilterType& type = *subject.type;
    const FilterParamTable table = type.params ? type.params() : FilterParamTable {};
    FilterParams values = DefaultParams(table);
    std::array<int32_t*, 11> targets {};
    for (const FilterParamRow& row : table)
        if (row.presetOrder >= 0 && row.presetOrder < 11)
            targets[row.presetOrder] = &values[row.index];

    CPresetList list(presets, prompter);
    list.SetSection(type.sectionBase, table);
    list.FillList();
    // Each value looked up scans the file's lines; past a few dozen presets, more of them
    // exercise nothing new and only slow the fuzzer down.
    const std::vector<std::string> names = list.Combo().entries;
    for (size_t i = 0; i < names.size() && i < kPresetsLoaded; ++i) {
        list.Combo().Select(static_cast<int>(i));
        if (list.LoadSelected(targets) == 0)
            CheckRanges(table, values);
        // A preset that does not load is fine; what it leaves in the filter is checked.
        static_cast<void>(subject.filter->LoadPreset(names[i]));
        RealParams real {};
        subject.filter->GetRealParams(real);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The last byte rather than the first, so that a whole presets file is a seed as it stands.
    const std::string path = fuzz::WriteInput(data, size - 1, ".ini");
    static CPrivateProfile presets(path); // the path is the same for every input
    static std::vector<Subject> subjects = MakeSubjects(presets);
    fuzz::SilentPrompter prompter;
    LoadSection(subjects[data[size - 1] % subjects.size()], presets, prompter);
    std::remove(path.c_str());
    return 0;
}
