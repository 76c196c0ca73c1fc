/*
 * Turns marker commands into operations on a panel's markers, whose positions are byte offsets
 * into the data. Most commands take the active panel and do nothing while it shows no file.
 * Marking silences always uses the source panel instead, lending it to a filter run as the
 * receiver of the markers found. The run context is shared with the caller, so its marker receiver
 * is put back afterwards.
 */
#include "core/doc/MarkerCommands.h"

#include <algorithm>
#include <cstdlib>

#include "core/doc/CKavixDoc.h"
#include "core/filters/FilterRun.h"
#include "core/platform/Services.h"

namespace faceton {

namespace {

constexpr int kMarkerHitPixels = 5;

CWaveDisplay* ActiveShownPanel(CKavixDoc& document)
{
    CWaveDisplay& panel = document.View().ActivePanel();
    return panel.IsEmpty() ? nullptr : &panel;
}

} // namespace

void AddMarkerAtPlayPosition(CKavixDoc& document, std::optional<uint32_t> playPosition)
{
    CWaveDisplay* panel = ActiveShownPanel(document);
    if (!panel)
        return;
    uint32_t position = panel->CursorPos() != 0 ? panel->CursorPos() : panel->GetSelStart();
    if (playPosition) {
        const int64_t reaction = panel->BytesForMilliseconds(document.GetServices().app.reactionTime);
        // Subtracted as signed 64-bit values because the reaction time can reach back before the
        // start of the data: 1000 less 4000 gives 0, not a huge unsigned offset.
        position = static_cast<uint32_t>(std::max<int64_t>(0, int64_t {*playPosition} - reaction));
    }
    panel->AddMarker(position);
}

int DeleteMarkersNear(CKavixDoc& document, int x)
{
    CWaveDisplay* panel = ActiveShownPanel(document);
    if (!panel)
        return 0;
    int deleted = 0;
    // From the last index down, so that deleting does not move the markers still to be looked at.
    for (int i = panel->MarkerCount() - 1; i >= 0; --i) {
        const uint32_t position = panel->MarkerPosition(i);
        // Markers outside the visible range are skipped whatever their x works out to, so a click
        // cannot delete one that is not on screen.
        const bool drawn = position >= panel->GetViewStart() && position <= panel->GetViewEnd();
        if (drawn && std::abs(panel->PosToX(position) - x) < kMarkerHitPixels && panel->DeleteMarker(i))
            ++deleted;
    }
    return deleted;
}

void VisitMarker(CKavixDoc& document, bool forward)
{
    CWaveDisplay* panel = ActiveShownPanel(document);
    if (!panel || panel->MarkerCount() == 0)
        return;
    const int count = panel->MarkerCount();
    int index = panel->SelectedMarker() + (forward ? 1 : -1);
    // With 3 markers, going forward from index 2 gives 3 and wraps to 0, and going back from 0
    // gives -1 and wraps to 2.
    if (index < 0 || index >= count)
        index = forward ? 0 : count - 1;
    panel->SelectMarker(index);

    const int64_t marker = panel->MarkerPosition(index);
    const int64_t span = int64_t {panel->GetViewEnd()} - panel->GetViewStart();
    const int64_t length = panel->GetLength();
    int64_t start = marker - span / 2;
    int64_t end = marker + span / 2;
    // Near an edge the range is shifted rather than shortened. With a span of 1000 in 10000 bytes,
    // a marker at 5000 shows 4500 to 5500, one at 300 shows 0 to 1000 and one at 9800 shows 9000
    // to 10000.
    if (marker < span / 2) {
        start = 0;
        end = span;
    } else if (end > length) {
        start = std::max<int64_t>(0, length - span);
        end = length;
    }
    panel->Reload(static_cast<uint32_t>(start), static_cast<uint32_t>(std::min(length, end)));
}

void QuantiseMarkers(CKavixDoc& document)
{
    CWaveDisplay* panel = ActiveShownPanel(document);
    const int32_t block = document.GetServices().settings.GetProfileInt(settings::kCDBlockSize);
    // The block size is a divisor below, so zero must stop here.
    if (!panel || block <= 0)
        return;
    const auto size = static_cast<uint32_t>(block);
    const auto frame = static_cast<uint32_t>(panel->BlockAlign());
    // Rounding down cannot carry one marker past another, but two markers within one block end up
    // at the same position.
    for (int i = 0; i < panel->MarkerCount(); ++i) {
        // A block size that is no multiple of the frame would leave markers inside a frame.
        const uint32_t quantised = panel->MarkerPosition(i) / size * size;
        // With a block of 2350 and a frame of 4, a marker at 3000 goes to 2350 and then to 2348.
        panel->MoveMarker(i, quantised - quantised % frame);
    }
}

int MarkSilence(CKavixDoc& document, RunContext& context, int32_t thresholdDb, int32_t intervalTenths)
{
    // Returns before the question and the settings, so a call that only cancels leaves markers and
    // stored values alone.
    if (context.state.busy || IsPlayingOrPaused(context.transport)) {
        context.state.flags.cancel = true;
        return 0;
    }
    Services& services = document.GetServices();
    CWaveDisplay& source = document.View().Panel(PanelId::Source);
    // Any answer but Yes keeps the old markers and the run still goes ahead. After Yes they are
    // gone even if the run does not finish.
    if (source.MarkerCount() > 0
        && services.prompter.AskYesNo(
               "Diese Datei enthält bereits Marker. Wollen Sie alle existierenden Marker "
               "entfernen, bevor Sie fortfahren?",
               "")
            == MsgAnswer::Yes)
        source.DeleteMarker(-1);
    FilterParams params {};
    params[kMarkSilenceThreshold] = thresholdDb;
    params[kMarkSilenceLength] = intervalTenths;
    // The markers found go to the source panel, whichever panel is active.
    MarkerSink* const previous = context.markers;
    context.markers = &source;
    const int result = RunFilter(context, &document, kMarkSilenceType, nullptr, false, -1, params);
    // Restored at once, so that later runs with this context do not send their markers to the
    // source panel.
    context.markers = previous;
    // A run that could not start (another one busy) was turned away above, so 1 here is a run.
    services.settings.WriteProfileInt(settings::kMarkSilenceThresh, thresholdDb);
    // Both values are stored whatever the run returned.
    services.settings.WriteProfileInt(settings::kMarkSilenceLength, intervalTenths);
    return result == 1 ? 1 : 0;
}

} // namespace faceton
