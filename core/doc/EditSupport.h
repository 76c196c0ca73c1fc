#pragma once
// What the editing, marker and CD commands share: the active panel's file and selection, and the
// undo record made before a change.

#include <cstdint>
#include <optional>
#include <string>

namespace faceton {

class CKavixDoc;
class CWaveDisplay;

struct ActiveTarget {
    CWaveDisplay& panel;
    std::string path;
    bool sourcePanel;
    // The selection in ascending order.
    uint32_t selStart;
    uint32_t selEnd;
};

// None while the active panel shows no file.
std::optional<ActiveTarget> ActiveTargetOf(CKavixDoc& document);

// Saves [start, end) of the target into the undo store. When that fails asks whether to go on
// without; false when the command is to stop. recorded, when given, says whether a record was
// made (the newest one).
[[nodiscard]] bool RecordUndo(CKavixDoc& document, const ActiveTarget& target, int32_t action, uint32_t start,
    uint32_t end, bool* recorded = nullptr);

// An empty selection: the range commands have nothing to change (and must not take an end equal
// to a start of 0 for "to the end of the data").
inline bool IsEmptySelection(const ActiveTarget& target)
{
    return target.selStart == target.selEnd;
}

// Data bytes of a wave file; 0 when it cannot be read.
uint32_t DataBytesOf(const std::string& path);

} // namespace faceton
