#pragma once
// The waveform view of a document without its widgets: the source panel above, the destination
// panel below, which of them is active, and the synchronisation of their visible ranges. The
// front end lays the panels out, draws them and turns mouse and keys into these calls.

#include <optional>

#include "core/doc/CWaveDisplay.h"

namespace faceton {

class CKavixDoc;
struct Services;

enum class PanelId { Source, Destination };

class CImpluse {
public:
    CImpluse(Services& services, CKavixDoc& document);

    // First showing: the source panel shows the document's source and becomes active. Returns the
    // wave error code of the source (the window then closes), else 0.
    [[nodiscard]] int OnInitialUpdate();
    // The document's destination changed: the destination panel follows it. A destination that
    // cannot be read is dropped from the document.
    void OnUpdate();

    CWaveDisplay& Panel(PanelId id) { return id == PanelId::Source ? source_ : destination_; }
    const CWaveDisplay& Panel(PanelId id) const { return id == PanelId::Source ? source_ : destination_; }
    CWaveDisplay& ActivePanel() { return Panel(active_); }
    const CWaveDisplay& ActivePanel() const { return Panel(active_); }
    PanelId Active() const { return active_; }
    void SetActive(PanelId id) { active_ = id; }

    // Zoom commands on the active panel; in sync mode the other panel follows.
    void ZoomIn();
    void ZoomOut(bool reset, int factor);
    // A zoom band dragged over the active panel (view coordinates); the other panel follows too.
    void BandZoom(const PanelRect& band);
    // A panel's scroll bar; the other panel follows when sync mode and scroll tracking are on.
    void ScrollTo(PanelId id, ScrollCode code, int position);

    // The panel whose rectangle holds the point (view coordinates), if any.
    std::optional<PanelId> PanelAt(int x, int y) const;
    // Keyboard commands on the active panel. The nudges move an edge by the Nudge setting (in
    // bytes), never below 0.
    void NudgeSelection(bool startEdge, bool forward);
    void SelectAll();
    void PageRight();
    void PageLeft();
    // The visible span moved to the start or the end of the file.
    void ShowFileStart();
    void ShowFileEnd();
    // A double click at x in the active panel: the stretch between the markers around it, or the
    // visible range when the panel has no markers.
    void SelectAround(int x);

private:
    void Synchronise(PanelId from);
    // Shows in to the visible range of from, scaled by the channel counts.
    static void ShowScaled(const CWaveDisplay& from, CWaveDisplay& to);

    Services& services_;
    CKavixDoc& document_;
    CWaveDisplay source_;
    CWaveDisplay destination_;
    PanelId active_ = PanelId::Source;
    bool showSourceWave_;
    bool showDestWave_;
};

} // namespace faceton
