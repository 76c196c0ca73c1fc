/*
 * Keeps a source and a destination waveform panel in step with the document and with each other.
 * Zoom commands change the active panel first and then pass its visible range through Synchronise,
 * which does nothing unless sync mode is on and a destination exists. Selection and paging
 * commands stay on the active panel. Positions are unsigned 32-bit values, so the arithmetic on
 * them is widened or limited where it could wrap.
 */
#include "core/doc/CImpluse.h"

#include <algorithm>
#include <limits>

#include "core/doc/CKavixDoc.h"
#include "core/platform/Services.h"
#include "core/wave/CWaveFile.h"

namespace faceton {

CImpluse::CImpluse(Services& services, CKavixDoc& document)
    : services_(services)
    , document_(document)
    , source_(services)
    , destination_(services)
    , showSourceWave_(services.settings.GetProfileInt(settings::kShowSourcePeak) != 0)
    , showDestWave_(services.settings.GetProfileInt(settings::kShowDestPeak) != 0)
{
}

int CImpluse::OnInitialUpdate()
{
    WaitCursorScope wait(services_.pump);
    services_.pump.ShowStatusText("Bitte warten, die Hüllkurve wird erzeugt...");
    const int code = source_.Open(document_.SourcePath(), showSourceWave_);
    services_.pump.ShowStatusText("Fertig");
    active_ = PanelId::Source;
    return code;
}

void CImpluse::OnUpdate()
{
    WaitCursorScope wait(services_.pump);
    const std::string path = document_.DestinationPath();
    if (path.empty()) {
        destination_.Close();
    } else if (destination_.Open(path, showDestWave_) != WaveOk) {
        // DropDestination clears the path and updates the views, which enters OnUpdate again. That
        // inner call takes the empty-path branch, closes the panel and sets the status text, so
        // nothing is left to do here.
        document_.DropDestination();
        return;
    } else if (document_.SyncMode()) {
        ShowScaled(source_, destination_);
    }
    services_.pump.ShowStatusText("Fertig");
}

void CImpluse::ZoomIn()
{
    ActivePanel().ZoomIn();
    Synchronise(active_);
}

void CImpluse::ZoomOut(bool reset, int factor)
{
    ActivePanel().ZoomOut(reset, factor);
    Synchronise(active_);
}

void CImpluse::BandZoom(const PanelRect& band)
{
    ActivePanel().BandZoom(band);
    Synchronise(active_);
}

void CImpluse::ScrollTo(PanelId id, ScrollCode code, int position)
{
    Panel(id).ScrollTo(code, position);
    // The range is passed on from the scrolled panel, which need not be the active one.
    if (services_.settings.GetProfileInt(settings::kSyncHScroll) != 0)
        Synchronise(id);
}

std::optional<PanelId> CImpluse::PanelAt(int x, int y) const
{
    if (source_.Contains(x, y))
        return PanelId::Source;
    if (destination_.Contains(x, y))
        return PanelId::Destination;
    return std::nullopt;
}

void CImpluse::NudgeSelection(bool startEdge, bool forward)
{
    CWaveDisplay& panel = ActivePanel();
    const int64_t edge = startEdge ? panel.GetSelStart() : panel.GetSelEnd();
    const int64_t nudge = services_.app.nudge;
    // Signed 64-bit arithmetic lets a step below zero be clamped: edge 100 moved back by 500 gives
    // -400 and ends at 0.
    const int64_t moved
        = std::clamp<int64_t>(forward ? edge + nudge : edge - nudge, 0, std::numeric_limits<uint32_t>::max());
    if (startEdge)
        panel.SetSelStart(static_cast<uint32_t>(moved));
    else
        panel.SetSelEnd(static_cast<uint32_t>(moved));
}

void CImpluse::SelectAll()
{
    CWaveDisplay& panel = ActivePanel();
    panel.SetSelEnd(panel.GetLength());
    panel.SetSelStart(0);
}

void CImpluse::PageRight()
{
    CWaveDisplay& panel = ActivePanel();
    // The next page starts where this one ends and is as wide: for 1000 to 1500 the new end is 2 *
    // 1500 - 1000 = 2000.
    const uint64_t end = 2 * uint64_t {panel.GetViewEnd()} - panel.GetViewStart();
    // The panel stops the view at the file's end; only the arithmetic must not wrap first.
    panel.Reload(panel.GetViewEnd(),
        static_cast<uint32_t>(std::min<uint64_t>(end, std::numeric_limits<uint32_t>::max())));
}

void CImpluse::PageLeft()
{
    CWaveDisplay& panel = ActivePanel();
    const uint32_t start = panel.GetViewStart();
    const uint32_t span = panel.GetViewEnd() - start;
    // The step back is never larger than start, so the subtraction cannot wrap; 1000 to 1500
    // becomes 500 to 1000.
    panel.Reload(start - std::min(start, span), start);
}

void CImpluse::ShowFileStart()
{
    CWaveDisplay& panel = ActivePanel();
    panel.Reload(0, panel.GetViewEnd() - panel.GetViewStart());
}

void CImpluse::ShowFileEnd()
{
    CWaveDisplay& panel = ActivePanel();
    const uint32_t span = panel.GetViewEnd() - panel.GetViewStart();
    // For a file shorter than the span the start becomes 0 instead of wrapping: length 800 and
    // span 1000 give 0 to 800.
    panel.Reload(panel.GetLength() - std::min(span, panel.GetLength()), panel.GetLength());
}

void CImpluse::SelectAround(int x)
{
    CWaveDisplay& panel = ActivePanel();
    if (!panel.SelectBetweenMarkers(panel.XToPos(x)))
        panel.SelectVisible();
}

void CImpluse::Synchronise(PanelId from)
{
    if (!document_.SyncMode() || document_.DestinationPath().empty())
        return;
    const PanelId other = from == PanelId::Source ? PanelId::Destination : PanelId::Source;
    ShowScaled(Panel(from), Panel(other));
}

void CImpluse::ShowScaled(const CWaveDisplay& from, CWaveDisplay& to)
{
    // In 64 bits: a long mono file shown beside its stereo version must not wrap around.
    const auto scale = [&](uint32_t position) {
        // Only the channel counts enter: 1000 to 3000 in a mono panel becomes 2000 to 6000 in a
        // stereo one. The lower bound of 1 prevents a division by zero when the panel reports no
        // channels.
        const uint64_t scaled = uint64_t {position} * static_cast<uint64_t>(to.Channels())
            / static_cast<uint64_t>(std::max(1, from.Channels()));
        return static_cast<uint32_t>(std::min<uint64_t>(scaled, std::numeric_limits<uint32_t>::max()));
    };
    to.Reload(scale(from.GetViewStart()), scale(from.GetViewEnd()));
}

} // namespace faceton
