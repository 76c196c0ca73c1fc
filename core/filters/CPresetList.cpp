/*
 * Keeps the list of preset names of one section in step with the presets file while the user
 * loads, saves and deletes. SetSection comes first, then FillList, since the section decides which
 * keys are listed. The list holds names alone; values are read from the file at each load, limited
 * by the table's rows and handed out through the targets. The selection, the edit text and
 * currentName_ are separate state: loading goes by the selection, deleting by the edit text.
 */
#include "core/filters/CPresetList.h"

#include "core/filters/FilterMessages.h"
#include "core/platform/IniDocument.h"
#include "core/platform/PrivateProfile.h"
#include "core/platform/Prompter.h"

namespace faceton {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The file trims blanks around keys, so a name is stored the way the file will give it back.
std::string Trimmed(const std::string& text)
{
    // Text of blanks alone brings first up to last and gives an empty string, which IsStorableName
    // refuses.
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// Cuts text to at most count characters without splitting a UTF-8 sequence.
std::string FirstCharacters(const std::string& text, int count)
{
    // Each pass takes one lead byte and the continuation bytes (10xxxxxx) after it. With count 2,
    // "aéb" is cut after three bytes, because é takes two.
    size_t at = 0;
    for (int n = 0; at < text.size() && n < count; ++n) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
    }
    return text.substr(0, at);
}

// A name the presets file can hold as a visible key: a line with "=" or brackets in the key, a
// key read as a comment, or an internal key would lose the preset or hide it.
bool IsStorableName(const std::string& name)
{
    // The empty test has to stay first, as front() on an empty string is undefined.
    return !name.empty() && name.find_first_of("=[]\r\n") == std::string::npos && name.front() != ';'
        && !IsInternalPresetKey(name);
}

bool IsDefault(const std::string& name)
{
    return EqualNoCase(name, kDefaultPreset);
}

} // namespace

int PresetCombo::Find(const std::string& name) const
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (EqualNoCase(entries[i], name))
            return static_cast<int>(i);
    return -1;
}

void PresetCombo::Select(int index)
{
    // An index outside the list clears both selection and text, so Select(0) on an empty list is
    // allowed.
    selected = index >= 0 && index < static_cast<int>(entries.size()) ? index : -1;
    text = selected >= 0 ? entries[selected] : std::string();
}

int PresetCombo::Add(const std::string& name)
{
    // A name that differs in case alone is taken as present, and the listed spelling stays.
    const int found = Find(name);
    if (found >= 0)
        return found;
    entries.push_back(name);
    return static_cast<int>(entries.size()) - 1;
}

bool IsInternalPresetKey(const std::string& key)
{
    return key.starts_with("_*");
}

CPresetList::CPresetList(CPrivateProfile& presets, Prompter& prompter)
    : presets_(presets)
    , prompter_(prompter)
{
}

void CPresetList::SetSection(const std::string& base, FilterParamTable table)
{
    section_ = base + "Set";
    table_ = table;
}

void CPresetList::FillList()
{
    // The reset also drops the selection and the edit text, so an entry has to be selected again
    // before LoadSelected can find anything.
    combo_ = {};
    for (auto& key : presets_.ListKeys(section_))
        if (!IsInternalPresetKey(key))
            combo_.entries.push_back(std::move(key));
}

void CPresetList::SelectDefault()
{
    // This changes the list but not the file. When the file has no such preset, the entry still
    // shows and LoadSelected returns 1.
    combo_.Select(combo_.Add(kDefaultPreset));
}

int CPresetList::LoadDefault(PresetTargets targets)
{
    SelectDefault();
    return LoadSelected(targets);
}

int CPresetList::LoadSelected(PresetTargets targets)
{
    // The current name changes even if the load then fails. With nothing selected it is empty,
    // which ReadPresetValue refuses.
    currentName_ = combo_.selected >= 0 ? combo_.entries[combo_.selected] : std::string();
    FilterParams values {};
    if (!ReadPresetValue(presets_, section_, currentName_, values))
        return 1;
    // The values stay in preset order here, the order the targets expect, so each row limits the
    // value at its presetOrder and its index plays no part.
    for (const FilterParamRow& row : table_)
        if (row.presetOrder >= 0 && row.presetOrder < static_cast<int>(values.size()))
            values[row.presetOrder] = LimitToRow(row, values[row.presetOrder]);
    for (size_t i = 0; i < targets.size() && i < values.size(); ++i)
        if (targets[i])
            *targets[i] = values[i];
    return 0;
}

int CPresetList::SaveFromDialog(const FilterParams& values)
{
    const auto entered
        = prompter_.AskText({msg::kPresetNameCaption, msg::kPresetNameLabel, combo_.text, kPresetNameMax});
    if (!entered)
        return 1;
    // The first trim keeps leading blanks from using up the 64 characters. The second is needed
    // because the cut can leave a blank at the end, as with 63 letters, a blank and another word.
    currentName_ = Trimmed(FirstCharacters(Trimmed(*entered), kPresetNameMax));
    if (!IsStorableName(currentName_)) {
        prompter_.ShowMessage(msg::kEnterPresetName, msg::kProgramCaption);
        return 1;
    }
    // The question comes up just for a name already listed, and "Default" in any case is
    // overwritten without asking. Declining leaves file and list unchanged.
    if (combo_.Find(currentName_) >= 0 && !IsDefault(currentName_)
        && prompter_.AskYesNo(FormatPercent1(msg::kPresetExists, currentName_), msg::kSettingExistsCaption,
               MsgIcon::Question, MsgAnswer::No)
            != MsgAnswer::Yes)
        return 1;
    const int index = combo_.Add(currentName_);
    presets_.WriteString(section_, currentName_, FormatPresetValue(values, PresetForm::Dialog));
    // For an overwritten preset the index is that of the existing entry, so the edit field takes
    // on its spelling.
    combo_.Select(index);
    return 0;
}

void CPresetList::SaveDefault(const FilterParams& values)
{
    SelectDefault();
    presets_.WriteString(section_, kDefaultPreset, FormatPresetValue(values, PresetForm::AutoDefault));
}

int CPresetList::DeleteSelected()
{
    const std::string name = combo_.text;
    if (IsDefault(name)) {
        prompter_.ShowMessage(msg::kDefaultNotDeletable, msg::kProgramCaption);
        return 1;
    }
    // The name comes from the edit field, so it may be typed text that matches no entry or differs
    // from one in case.
    const int index = combo_.Find(name);
    if (index < 0) {
        prompter_.ShowMessage(FormatPercent1(msg::kPresetNotFound, name), msg::kDeleteSettingCaption);
        return 1;
    }
    if (prompter_.AskYesNo(FormatPercent1(msg::kConfirmDeletePreset, name), msg::kDeletePresetCaption,
            MsgIcon::Question, MsgAnswer::No)
        != MsgAnswer::Yes)
        return 1;
    // The key is deleted before the entry is erased, because the entry supplies its spelling.
    presets_.DeleteKey(section_, combo_.entries[index]);
    combo_.entries.erase(combo_.entries.begin() + index);
    // The first remaining entry becomes the selection, or none if the list is now empty. Its
    // values are not loaded here; that takes a call of LoadSelected.
    combo_.Select(0);
    currentName_ = combo_.text;
    return 0;
}

} // namespace faceton
