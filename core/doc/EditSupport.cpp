/*
 * Gives commands one view of the active panel's file and selection, and turns a failed undo save
 * into a question to the user instead of a silent loss.
 */
#include "core/doc/EditSupport.h"

#include <algorithm>

#include "core/doc/CKavixDoc.h"
#include "core/platform/Services.h"
#include "core/wave/CWaveFile.h"

namespace faceton {

std::optional<ActiveTarget> ActiveTargetOf(CKavixDoc& document)
{
    CWaveDisplay& panel = document.View().ActivePanel();
    const std::string& path = document.ActivePath();
    // Either condition alone is enough to stop, so a returned target has a path that is not empty.
    if (panel.IsEmpty() || path.empty())
        return std::nullopt;
    // A selection whose edges were moved past each other by the keyboard still means one range.
    const uint32_t a = panel.GetSelStart();
    const uint32_t b = panel.GetSelEnd();
    // The path is copied but the panel is a reference, so the panel must outlive the target.
    return ActiveTarget {panel, path, document.SourcePanelActive(), std::min(a, b), std::max(a, b)};
}

bool RecordUndo(CKavixDoc& document, const ActiveTarget& target, int32_t action, uint32_t start, uint32_t end,
    bool* recorded)
{
    Prompter& prompter = document.GetServices().prompter;
    const bool added
        = document.Undo().Add(action, start, end, target.sourcePanel, target.path, document.TempPath(), prompter);
    // Set before the question, so a caller that goes on after Yes still knows that the newest
    // record is not its own.
    if (recorded)
        *recorded = added;
    if (added)
        return true;
    return prompter.AskYesNo(
               "FEHLER: Kann Daten für die Funktion Rückgängig nicht speichern. Trotzdem fortfahren?", "",
               MsgIcon::Warning, MsgAnswer::No)
        == MsgAnswer::Yes;
}

uint32_t DataBytesOf(const std::string& path)
{
    WaveInfo info;
    // A readable file without data gives 0 as well, so callers cannot tell the two cases apart.
    return CWaveFile::GetWaveInfo(path, info, nullptr) == WaveOk ? info.dataBytes : 0;
}

} // namespace faceton
