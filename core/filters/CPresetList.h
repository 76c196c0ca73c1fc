#pragma once
// The preset manager of a filter dialog: the list of preset names of one presets-file section,
// the selected entry, and the save and delete dialogues. The list stands in for the dialog's
// combo box; the front end mirrors it.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/filters/CAudioFilter.h"
#include "core/filters/FilterParamTable.h"

namespace faceton {

class CPrivateProfile;
class Prompter;

// The combo box: its entries, the selected one (-1 = none) and the text in its edit field.
struct PresetCombo {
    std::vector<std::string> entries;
    int selected = -1;
    std::string text;

    // Index of name (compared without regard to case, like the presets file's keys), or -1.
    int Find(const std::string& name) const;
    // Selects index and shows its entry in the edit field; -1 selects nothing.
    void Select(int index);
    // Adds name at the end unless present; returns its index.
    int Add(const std::string& name);
};

// Where a load puts the preset's values: the first target receives its first value and so on;
// a null target is skipped.
using PresetTargets = std::span<int32_t* const>;

inline constexpr const char* kDefaultPreset = "Default";
// Longest preset name the name entry accepts, in characters.
inline constexpr int kPresetNameMax = 64;

class CPresetList {
public:
    CPresetList(CPrivateProfile& presets, Prompter& prompter);

    // The section becomes base + "Set". Loaded values are held to the ranges of the table's
    // rows (by their preset order); without a table they pass as stored.
    void SetSection(const std::string& base, FilterParamTable table = {});
    // Lists the section's keys in file order, without the internal ones ("_*").
    void FillList();
    // Selects "Default", adding it when missing, then LoadSelected.
    int LoadDefault(PresetTargets targets);
    // Takes the selected entry as the current name and loads its values into targets.
    // 0 loaded, 1 not found (the targets keep their values).
    int LoadSelected(PresetTargets targets);
    // Asks for a name and writes values under it. 0 saved, 1 not.
    int SaveFromDialog(const FilterParams& values);
    // Writes values under "Default" and selects it.
    void SaveDefault(const FilterParams& values);
    // Deletes the preset named in the edit field after asking. 0 deleted, 1 not.
    int DeleteSelected();

    PresetCombo& Combo() { return combo_; }
    const PresetCombo& Combo() const { return combo_; }
    const std::string& Section() const { return section_; }
    const std::string& CurrentName() const { return currentName_; }

private:
    void SelectDefault();

    CPrivateProfile& presets_;
    Prompter& prompter_;
    std::string section_;
    FilterParamTable table_;
    std::string currentName_;
    PresetCombo combo_;
};

// True for keys of internal entries, which are never listed.
bool IsInternalPresetKey(const std::string& key);

} // namespace faceton
