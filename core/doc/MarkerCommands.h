#pragma once
// The marker commands of a document window that do more than one panel operation: setting a
// marker at the play position, deleting the markers under a right-click, visiting markers,
// quantising them for CD and marking the silences of the source.

#include <cstdint>
#include <optional>

namespace faceton {

class CKavixDoc;
struct RunContext;

// "Marker &setzen": while playing at the play position less the reaction time, otherwise at the
// cursor position (or the selection start when the cursor is at 0).
void AddMarkerAtPlayPosition(CKavixDoc& document, std::optional<uint32_t> playPosition);
// Context menu "Marker löschen": deletes every drawn marker less than 5 pixels from x. Returns
// how many went.
int DeleteMarkersNear(CKavixDoc& document, int x);
// "Zum &nächsten Marker" / "Zum &vorherigen Marker": selects the next or previous marker (going
// round at the ends) and centres the visible range on it.
void VisitMarker(CKavixDoc& document, bool forward);
// "&Quantisieren für CD Audio ": moves every marker down to a whole CD block.
void QuantiseMarkers(CKavixDoc& document);
// "&Markieren" of "Stille finden und markieren": marks every stretch of the source selection
// quieter than thresholdDb (-100 .. 0) for longer than intervalTenths (tenths of a second, 1 ..
// 100), after asking whether to remove the markers already there, and stores both values. While
// a run is active or a file plays it only cancels them. Returns 1 after a run.
[[nodiscard]] int MarkSilence(
    CKavixDoc& document, RunContext& context, int32_t thresholdDb, int32_t intervalTenths);

} // namespace faceton
