// What the waveform view does with mouse and keys, on the panel models: edge drags, markers under
// the pointer, nudges, paging, double clicks; and the change count a front end redraws by.

#include <gtest/gtest.h>

#include <functional>

#include "core/doc/CImpluse.h"
#include "support/DocFixture.h"

namespace faceton::test {

namespace {

// A frame is 2 bytes here, so the 5000 values of the source file are 10000 bytes, and 88200 bytes
// play for a second.
const WaveLayout kMono16 {1, 16, 44100};

// Source panel 1000 pixels wide from x = 0: with a 10000-byte view one pixel is 10 bytes.
const PanelRect kSourceRect {0, 0, 1000, 100};
const PanelRect kDestinationRect {0, 120, 1000, 220};

// Opens one mono file in the source panel and leaves the destination empty. A test starts with the
// whole file in view, at 10 bytes per pixel, and Selection and Visible return byte ranges to
// compare.
class ViewInputTest : public DocFixture {
protected:
    ViewInputTest()
    {
        doc = OpenDocument(MakeStaircase("source.wav", kMono16, 5000));
        view().Panel(PanelId::Source).SetRect(kSourceRect);
        view().Panel(PanelId::Destination).SetRect(kDestinationRect);
    }

    CImpluse& view() { return doc->View(); }
    CWaveDisplay& panel() { return view().Panel(PanelId::Source); }
    std::pair<uint32_t, uint32_t> Selection() { return {panel().GetSelStart(), panel().GetSelEnd()}; }
    std::pair<uint32_t, uint32_t> Visible() { return {panel().GetViewStart(), panel().GetViewEnd()}; }

    std::unique_ptr<CKavixDoc> doc;
};

TEST_F(ViewInputTest, EdgeDragsMoveOneEdgeAndSwapWhenDraggedPastTheOther)
{
    struct Case {
        bool startEdge;
        uint32_t to;
        std::pair<uint32_t, uint32_t> selection;
    };
    const Case cases[] = {
        {true, 1000, {1000, 6000}}, // start moved inside
        {true, 7000, {6000, 7000}}, // start past the end: the old end becomes the start
        {false, 8000, {2000, 8000}}, // end moved outwards
        {false, 500, {500, 2000}}, // end before the start: the old start becomes the end
        {true, 6000, {6000, 6000}}, // onto the other edge: no swap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startEdge << " " << c.to);
        panel().SetSelStart(2000);
        panel().SetSelEnd(6000);
        panel().FinishEdgeDrag(c.startEdge, c.to);
        EXPECT_EQ(Selection(), c.selection);
    }
    panel().FinishEdgeDrag(false, 90000);
    EXPECT_EQ(panel().GetSelEnd(), 10000u) << "kept within the data";
}

TEST_F(ViewInputTest, MarkersAreFoundWithinTheirToleranceInIndexOrderAndToggledByClicks)
{
    panel().AddMarker(3000); // x 300
    panel().AddMarker(3080); // x 308
    // The tolerance is inclusive: 294 is 6 pixels from the marker at 300 and hits, 293 is 7 away
    // and misses. At 306 the second marker is nearer, 2 pixels against 6, but the lower index
    // wins.
    EXPECT_EQ(panel().MarkerNear(294, 6), 0);
    EXPECT_EQ(panel().MarkerNear(306, 6), 0) << "the first hit in index order wins";
    EXPECT_EQ(panel().MarkerNear(314, 6), 1);
    EXPECT_EQ(panel().MarkerNear(315, 6), -1);
    EXPECT_EQ(panel().MarkerNear(293, 6), -1);

    panel().ToggleMarkerNear(303, 5);
    EXPECT_EQ(panel().SelectedMarker(), 0);
    panel().ToggleMarkerNear(298, 5);
    EXPECT_EQ(panel().SelectedMarker(), -1) << "a click near the selected marker unselects it";
    panel().ToggleMarkerNear(298, 5);
    panel().ToggleMarkerNear(312, 5);
    EXPECT_EQ(panel().SelectedMarker(), 1) << "a click near another marker selects that one";
    panel().ToggleMarkerNear(600, 5);
    EXPECT_EQ(panel().SelectedMarker(), 1) << "a click far from markers keeps the selected one";

    // Zoomed in to [5000, 10000]: the markers lie left of the view, not at its edge.
    panel().Reload(5000, 10000);
    // At 5 bytes per pixel the marker at 3000 would be at x -400. Clamped to x 0 it would be found
    // here by mistake.
    EXPECT_EQ(panel().MarkerNear(0, 6), -1);
}

// The first argument picks the edge, true for the start; the second the direction, true for later
// in the file. Positions are unsigned, so 50 - 100 without a check would wrap to a huge value
// instead of stopping at 0.
TEST_F(ViewInputTest, NudgesMoveAnEdgeByTheNudgeSettingAndStopAtZero)
{
    services.app.nudge = 100;
    panel().SetSelStart(120);
    panel().SetSelEnd(50);
    view().NudgeSelection(false, false);
    EXPECT_EQ(panel().GetSelEnd(), 0u) << "50 - 100 stops at 0";
    view().NudgeSelection(false, true);
    EXPECT_EQ(panel().GetSelEnd(), 100u);
    view().NudgeSelection(true, false);
    EXPECT_EQ(panel().GetSelStart(), 20u);
    view().NudgeSelection(true, false);
    EXPECT_EQ(panel().GetSelStart(), 0u);
    panel().SetSelStart(9950);
    view().NudgeSelection(true, true);
    EXPECT_EQ(panel().GetSelStart(), 10000u) << "not past the length";
}

// A page right starts where the old view ended, and a page left ends where the old view started.
// From 2000..5000 the left page would begin at -1000, so it is cut to 0..2000 and loses span.
TEST_F(ViewInputTest, PagingKeepsTheSpanUntilTheFileEnds)
{
    panel().Reload(2000, 5000);
    view().PageRight();
    EXPECT_EQ(Visible(), std::make_pair(5000u, 8000u));
    view().PageRight();
    EXPECT_EQ(Visible(), std::make_pair(8000u, 10000u)) << "the last page is shorter";
    panel().Reload(2000, 5000);
    view().PageLeft();
    EXPECT_EQ(Visible(), std::make_pair(0u, 2000u)) << "stops at the start";
    panel().Reload(3000, 4000);
    view().ShowFileEnd();
    EXPECT_EQ(Visible(), std::make_pair(9000u, 10000u));
    view().ShowFileStart();
    EXPECT_EQ(Visible(), std::make_pair(0u, 1000u));
}

TEST_F(ViewInputTest, SelectAllVisibleAndAroundADoubleClick)
{
    panel().Reload(2000, 6000);
    view().SelectAround(500);
    EXPECT_EQ(Selection(), std::make_pair(2000u, 6000u)) << "without markers: the visible range";
    view().SelectAll();
    EXPECT_EQ(Selection(), std::make_pair(0u, 10000u));
    panel().AddMarker(3000);
    panel().AddMarker(5000);
    // With 4000 bytes over 1000 pixels, x 500 is 2000 + 500 * 4 = 4000, which lies between the two
    // markers.
    view().SelectAround(500); // position 4000
    EXPECT_EQ(Selection(), std::make_pair(3000u, 5000u));
}

TEST_F(ViewInputTest, AZoomBandInSyncModeTakesTheOtherPanelAlong)
{
    // 10000 stereo values are 5000 frames, as many as the mono source has, but of 4 bytes each.
    // Sync goes by frames: bytes 1000..3000 of the source are frames 500..1500, which are bytes
    // 2000..6000 here.
    doc->SetDestinationPath(MakeStaircase("stereo.wav", WaveLayout {2, 16, 44100}, 10000));
    doc->UpdateAllViews();
    ASSERT_TRUE(doc->SyncMode());
    view().BandZoom({100, 0, 300, 100}); // x 100..300 of the source: bytes 1000..3000
    EXPECT_EQ(Visible(), std::make_pair(1000u, 3000u));
    const CWaveDisplay& destination = view().Panel(PanelId::Destination);
    EXPECT_EQ(
        std::make_pair(destination.GetViewStart(), destination.GetViewEnd()), std::make_pair(2000u, 6000u));

    doc->ToggleSyncMode();
    view().BandZoom({0, 0, 500, 100});
    EXPECT_EQ(Visible(), std::make_pair(1000u, 2000u));
    EXPECT_EQ(
        std::make_pair(destination.GetViewStart(), destination.GetViewEnd()), std::make_pair(2000u, 6000u))
        << "without sync mode the other panel stays";
}

// The top row 120 belongs to the destination, while x 1000 is already past the source, whose right
// edge is exclusive. Row 110 falls into the gap between the panels.
TEST_F(ViewInputTest, APointBelongsToThePanelWhoseRectangleHoldsIt)
{
    EXPECT_EQ(view().PanelAt(10, 10), PanelId::Source);
    EXPECT_EQ(view().PanelAt(10, 120), PanelId::Destination);
    EXPECT_EQ(view().PanelAt(10, 110), std::nullopt);
    EXPECT_EQ(view().PanelAt(1000, 10), std::nullopt);
}

TEST_F(ViewInputTest, TheSelectionTextNamesOnlyEdgesInsideTheView)
{
    struct Case {
        uint32_t start, end;
        const char* text;
    };
    // 4410 bytes are 0.05 s at 88200 bytes per second. An edge lying on the view's own limit, 0 or
    // 10000, is left out, and the Stop part keeps its three leading spaces even when it stands
    // alone.
    const Case cases[] = {
        {0, 10000, ""},
        {4410, 10000, "Start=00:00:00.0500"},
        {0, 8820, "   Stop=00:00:00.1000"},
        {4410, 8820, "Start=00:00:00.0500   Stop=00:00:00.1000"},
    };
    for (const Case& c : cases) {
        panel().SetSelStart(c.start);
        panel().SetSelEnd(c.end);
        EXPECT_EQ(panel().SelectionBoundsText(), c.text);
    }
}

TEST_F(ViewInputTest, EveryChangeOfWhatIsDrawnCountsButTheCaretDoesNot)
{
    using Change = std::function<void(CWaveDisplay&)>;
    // The order matters: the steps run on one panel, so the marker has to be added before it is
    // selected, moved and deleted, and closing comes last because the other steps need an open
    // file.
    const std::pair<const char*, Change> changes[] = {
        {"reload", [](CWaveDisplay& p) { p.Reload(0, 4000); }},
        {"selection", [](CWaveDisplay& p) { p.SetSelStart(10); }},
        {"zoom in", [](CWaveDisplay& p) { p.ZoomIn(); }},
        {"zoom out", [](CWaveDisplay& p) { p.ZoomOut(true, -1); }},
        {"vertical zoom", [](CWaveDisplay& p) { p.ZoomSliderInput(SliderCode::LineDown, 0); }},
        {"vertical offset", [](CWaveDisplay& p) { p.OffsetSliderInput(SliderCode::LineDown, 0); }},
        {"marker added", [](CWaveDisplay& p) { p.AddMarker(100); }},
        {"marker selected", [](CWaveDisplay& p) { p.SelectMarker(0); }},
        {"marker moved", [](CWaveDisplay& p) { p.MoveMarker(0, 200); }},
        {"markers deleted", [](CWaveDisplay& p) { p.DeleteMarker(-1); }},
        {"colours", [](CWaveDisplay& p) { p.SetColours(0, 0); }},
        {"rectangle",
            [](CWaveDisplay& p) {
                p.SetRect({0, 0, 500, 100});
            }},
        {"closed", [](CWaveDisplay& p) { p.Close(); }},
    };
    for (const auto& [name, change] : changes) {
        const uint64_t before = panel().Revision();
        change(panel());
        EXPECT_GT(panel().Revision(), before) << name;
    }
    // Reopens the file closed by the last change. The count is taken afresh afterwards, so that
    // only the caret calls are measured.
    ASSERT_EQ(panel().Open(doc->SourcePath(), true), 0);
    const uint64_t before = panel().Revision();
    panel().PlaceCaret(500);
    panel().PlaceCaret(-1);
    panel().CaretDropped();
    EXPECT_EQ(panel().Revision(), before);
}

} // namespace

} // namespace faceton::test
