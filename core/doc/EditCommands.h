#pragma once
// The editing commands of a document window. Each works on the file of the view's active panel
// in place on disk, saves what it destroys into the document's undo store first, then rebuilds
// the panel's envelope for the changed range and reloads the panel. The values of their dialogs
// come in as arguments. Each returns 1 when the file was changed as asked (an empty selection
// asks for no change), else 0 (the reason has been shown, or the user said No).

#include <cstdint>

#include "core/wave/RangeOps.h"

namespace faceton {

class CKavixDoc;
class CSettingsStore;
struct RunFlags;

// Shown by the paste commands while nothing has been copied.
inline constexpr const char* kEmptyClipboardText
    = "FEHLER: Die Zwischenablage ist leer. Kopieren Sie zuerst einen Bereich.";

// Copies the selection into the clipboard file (no undo record).
[[nodiscard]] int EditCopy(CKavixDoc& document);
// Removes the selection; the removed data do not go to the clipboard.
[[nodiscard]] int EditCut(CKavixDoc& document);
// Writes the clipboard data over the selection, as much as fits in the shorter of the two.
[[nodiscard]] int EditPasteOver(CKavixDoc& document);
// Inserts the clipboard data at the selection start.
[[nodiscard]] int EditInsert(CKavixDoc& document);

// A level in dB as the percentage the mix uses: 0 dB is 100, +12 dB 398, -100 dB 0.
int MixPercent(double db);
// Mixes the clipboard data into the selection at the two levels (dB, -100 .. +12 in the dialog).
// Clipping sets flags->clip when flags are given.
[[nodiscard]] int EditMix(CKavixDoc& document, double clipboardDb, double fileDb, RunFlags* flags = nullptr);

// Writes the clipboard data to a new file chosen by the user and opens it in a new window.
[[nodiscard]] int EditPasteAsNewFile(CKavixDoc& document);

// Where inserted silence goes (the stored "SilencePaste" value).
enum class SilencePlace : int32_t { FileStart = 0, FileEnd = 1, SelectionStart = 2 };
struct SilenceSettings {
    double seconds = 3.0;
    SilencePlace place = SilencePlace::FileStart;
};
// The last length and place, which the dialog starts with.
SilenceSettings ReadSilenceSettings(const CSettingsStore& settings);
// Inserts seconds (0 .. 3600) of silence and stores both values for the next time.
[[nodiscard]] int EditInsertSilence(CKavixDoc& document, double seconds, SilencePlace place);

// Rebuilds a selection shorter than 2049 bytes from its surroundings, in the channels chosen.
[[nodiscard]] int EditInterpolate(CKavixDoc& document, InterpolateChannels channels);

// Asks, then silences the selection.
[[nodiscard]] int EditMute(CKavixDoc& document);

// Multiplies the selection by a gain running from gain1 at its start to gain2 at its end.
[[nodiscard]] int EditScale(CKavixDoc& document, double gain1, double gain2);

// "&Rückgängig": whether the newest undo record can be restored (its file is still shown by the
// panel it was made in).
bool CanUndo(CKavixDoc& document);
// Restores the newest undo record, refreshes its panel and drops the record.
[[nodiscard]] int EditUndo(CKavixDoc& document);

} // namespace faceton
