// The waveform view on real wave files: panels painted, mouse and key selection, zoom and its
// history, synchronised zoom, markers, the play cursor, the context menu's point, the level
// meter and the time display. Screenshots go to $FACETON_SCREENSHOT_DIR when it is set.

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

#include "ViewTestSupport.h"
#include <filesystem>

#include "core/doc/MarkerCommands.h"
#include "core/platform/Services.h"
#include "core/wave/PeakFile.h"
#include "gui/view/LevelMeter.h"
#include "gui/view/PanelWidget.h"
#include "gui/view/TimeDisplay.h"
#include "gui/view/WaveView.h"

using faceton::CKavixDoc;
using faceton::CWaveDisplay;
using faceton::PanelId;
using faceton::TransportState;
using faceton::test::CountColour;
using faceton::test::ViewHarness;
using faceton::test::WaveLayout;

namespace {

const WaveLayout kStereo16 {2, 16, 44100};
const WaveLayout kMono16 {1, 16, 44100};
const QRgb kBackground = qRgb(255, 255, 192); // the settings' default colours
const QRgb kSelection = qRgb(255, 255, 0);
const QRgb kGrey = qRgb(192, 192, 192);
const QRgb kInactiveSelection = qRgb(128, 128, 128);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kRed = qRgb(255, 0, 0);

// A shown view of a document.
struct Shown {
    Shown(ViewHarness& harness, const std::string& source)
        : doc(harness.NewDocument(source))
        , view(harness.services, *doc)
    {
        view.resize(1000, 600);
        view.show();
        code = view.InitialUpdate();
        QCoreApplication::processEvents();
    }

    CWaveDisplay& Panel(PanelId id) { return view.Model().Panel(id); }
    QRect Area(PanelId id) { return view.PanelView(id).geometry(); }
    // The view's x of a position in a panel.
    int X(PanelId id, uint32_t position) { return Panel(id).PosToX(position); }
    int MidY(PanelId id) { return Area(id).center().y(); }
    QImage Grab() { return view.grab().toImage(); }

    std::unique_ptr<CKavixDoc> doc;
    WaveView view;
    int code = -1;
};

void Mouse(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, buttons, modifiers);
    QApplication::sendEvent(&widget, &event);
}

// Press at from, move in steps to to, release there.
void Drag(QWidget& widget, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    Mouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, modifiers);
    for (int step = 1; step <= 4; ++step)
        Mouse(widget, QEvent::MouseMove, from + (to - from) * step / 4, Qt::NoButton, Qt::LeftButton,
            modifiers);
    Mouse(widget, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, modifiers);
}

void Click(QWidget& widget, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    Mouse(widget, QEvent::MouseButtonPress, at, button, button);
    Mouse(widget, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
}

void DoubleClick(QWidget& widget, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    Click(widget, at, button);
    Mouse(widget, QEvent::MouseButtonDblClick, at, button, button);
    Mouse(widget, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
}

std::pair<uint32_t, uint32_t> Selection(const CWaveDisplay& panel)
{
    return {panel.GetSelStart(), panel.GetSelEnd()};
}

std::pair<uint32_t, uint32_t> Visible(const CWaveDisplay& panel)
{
    return {panel.GetViewStart(), panel.GetViewEnd()};
}

// One pixel column of a panel, without its frame.
QRect Column(const QRect& panel, int x)
{
    return QRect(x, panel.top() + 1, 1, panel.height() - 2);
}

} // namespace

class WaveViewTest : public QObject {
    Q_OBJECT
private slots:
    void openingShowsTheSourceTraceAndAnEmptyDestination();
    void theMouseSelectsAndDragsTheSelectionsEdges();
    void keysNudgeSelectAndPage();
    void zoomKeepsAHistoryAndMovesTheControls();
    void aShiftBandZoomsVertically();
    void syncModeZoomsTheDestinationScaledByItsChannels();
    void markersAreDrawnPickedDraggedAndVisited();
    void thePlayCursorFollowsPlaybackWithoutRedrawingThePanel();
    void rightClicksOpenTheMenuAndPlayFromTheirPoint();
    void theLevelMeterLightsHoldsAndDecays();
    void theTimeDisplayShowsCaretAndMouseSelection();
    void anUnreadableSourceReportsItsCode();
    void withoutCleanDisplayCaptionsNameTheFilesAndFormats();
};

void WaveViewTest::openingShowsTheSourceTraceAndAnEmptyDestination()
{
    ViewHarness harness;
    Shown shown(harness, harness.MakeMusic("music.wav", kStereo16, 6));
    QCOMPARE(shown.code, 0);
    QCOMPARE(shown.view.Model().Active(), PanelId::Source);
    const QImage image = shown.Grab();
    ViewHarness::SaveScreenshot(image, QStringLiteral("view-open.png"));

    const QRect source = shown.Area(PanelId::Source);
    const QRect destination = shown.Area(PanelId::Destination);
    QVERIFY(source.width() > 900 && source.height() > 200);
    QVERIFY2(source.bottom() < destination.top(), "the source lies above the destination");
    // The whole file is selected after opening: the active source panel is yellow around its trace.
    QVERIFY(CountColour(image, source, kSelection) > source.width() * source.height() / 2);
    // Stereo: a trace in the upper half (left channel) and in the lower half (right channel).
    const QRect upper(source.left(), source.top(), source.width(), source.height() / 2);
    const QRect lower(source.left(), source.top() + source.height() / 2, source.width(), source.height() / 2);
    QVERIFY(CountColour(image, upper, kBlack) > 5000);
    QVERIFY(CountColour(image, lower, kBlack) > 3000);
    // The right channel is quieter: its bars cover less.
    QVERIFY(CountColour(image, upper, kBlack) > CountColour(image, lower, kBlack));
    // No destination: a grey panel.
    QVERIFY(CountColour(image, destination, kGrey) > destination.width() * destination.height() * 9 / 10);

    // "Hüllkurve erneuern" builds the envelope anew.
    const std::string peak = faceton::PeakFileName(shown.doc->SourcePath());
    QVERIFY(std::filesystem::remove(peak));
    shown.view.RebuildEnvelope();
    QVERIFY(std::filesystem::exists(peak));
    QCOMPARE(CountColour(shown.Grab(), upper, kBlack), CountColour(image, upper, kBlack));

    // The other panel active: the source turns grey, its selection dark grey.
    QTest::keyClick(&shown.view, Qt::Key_D);
    QCOMPARE(shown.view.Model().Active(), PanelId::Destination);
    const QImage inactive = shown.Grab();
    QCOMPARE(CountColour(inactive, source, kSelection), 0);
    QVERIFY(CountColour(inactive, source, kInactiveSelection) > source.width() * source.height() / 2);
    QTest::keyClick(&shown.view, Qt::Key_S);
    QCOMPARE(shown.view.Model().Active(), PanelId::Source);
}

void WaveViewTest::theMouseSelectsAndDragsTheSelectionsEdges()
{
    ViewHarness harness;
    Shown shown(harness, harness.MakeMusic("music.wav", kMono16, 4));
    CWaveDisplay& panel = shown.Panel(PanelId::Source);
    QSignalSpy changed(&shown.view, &WaveView::selectionChanged);
    const int y = shown.MidY(PanelId::Source);

    // While the band is dragged its dotted frame inverts what lies under it.
    Mouse(shown.view, QEvent::MouseButtonPress, QPoint(200, y), Qt::LeftButton, Qt::LeftButton);
    Mouse(shown.view, QEvent::MouseMove, QPoint(300, y), Qt::NoButton, Qt::LeftButton);
    Mouse(shown.view, QEvent::MouseMove, QPoint(400, y), Qt::NoButton, Qt::LeftButton);
    const QImage band = shown.Grab();
    ViewHarness::SaveScreenshot(band, QStringLiteral("view-band.png"));
    const QRect source = shown.Area(PanelId::Source);
    QVERIFY(CountColour(band, Column(source, 200), qRgb(0, 0, 255)) > source.height() / 8);
    QCOMPARE(CountColour(band, Column(source, 300), qRgb(0, 0, 255)), 0);
    Mouse(shown.view, QEvent::MouseButtonRelease, QPoint(400, y), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(Selection(panel), std::make_pair(panel.XToPos(200), panel.XToPos(400)));
    QVERIFY(changed.count() > 0);
    QCOMPARE(panel.CaretPos(), -1); // a band is no click
    QImage image = shown.Grab();
    ViewHarness::SaveScreenshot(image, QStringLiteral("view-selection.png"));
    const QRect area = shown.Area(PanelId::Source);
    QVERIFY(CountColour(image, Column(area, 300), kSelection) > area.height() / 3);
    QCOMPARE(CountColour(image, Column(area, 300), kBackground), 0);
    QVERIFY(CountColour(image, Column(area, 100), kBackground) > area.height() / 3);
    QCOMPARE(CountColour(image, Column(area, 100), kSelection), 0);

    // Over an edge the pointer becomes the sizing arrow; dragging the end edge moves the end.
    Mouse(shown.view, QEvent::MouseMove, QPoint(403, y), Qt::NoButton, Qt::NoButton);
    QCOMPARE(shown.view.cursor().shape(), Qt::SizeHorCursor);
    Mouse(shown.view, QEvent::MouseMove, QPoint(300, y), Qt::NoButton, Qt::NoButton);
    QCOMPARE(shown.view.cursor().shape(), Qt::ArrowCursor);
    Drag(shown.view, QPoint(401, y), QPoint(600, y));
    QCOMPARE(Selection(panel), std::make_pair(panel.XToPos(200), panel.XToPos(600)));
    // The start edge dragged past the end: the old end becomes the start.
    Drag(shown.view, QPoint(199, y), QPoint(700, y));
    QCOMPARE(Selection(panel), std::make_pair(panel.XToPos(600), panel.XToPos(700)));
    QCOMPARE(panel.CaretPos(), -1);

    // A plain click places the cursor and the caret, and leaves the selection, also when the
    // pointer trembles by a pixel.
    Mouse(shown.view, QEvent::MouseButtonPress, QPoint(150, y), Qt::LeftButton, Qt::LeftButton);
    Mouse(shown.view, QEvent::MouseMove, QPoint(151, y + 1), Qt::NoButton, Qt::LeftButton);
    Mouse(shown.view, QEvent::MouseButtonRelease, QPoint(150, y), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(panel.CursorPos(), panel.XToPos(150));
    QCOMPARE(
        shown.view.PanelView(PanelId::Source).CaretColumn(), panel.PosToX(panel.XToPos(150)) - area.left());
    QCOMPARE(Selection(panel), std::make_pair(panel.XToPos(600), panel.XToPos(700)));

    // A double click without markers selects the visible range.
    DoubleClick(shown.view, QPoint(500, y));
    QCOMPARE(Selection(panel), Visible(panel));

    // A press in the destination makes it the active panel.
    Click(shown.view, QPoint(300, shown.MidY(PanelId::Destination)));
    QCOMPARE(shown.view.Model().Active(), PanelId::Destination);
}

void WaveViewTest::keysNudgeSelectAndPage()
{
    ViewHarness harness;
    harness.services.app.nudge = 100;
    Shown shown(harness, harness.MakeMusic("music.wav", kMono16, 4));
    CWaveDisplay& panel = shown.Panel(PanelId::Source);
    const uint32_t length = panel.GetLength();

    panel.SetSelStart(1000);
    panel.SetSelEnd(50);
    QTest::keyClick(&shown.view, Qt::Key_Left);
    QCOMPARE(panel.GetSelEnd(), 0u);
    QTest::keyClick(&shown.view, Qt::Key_Right);
    QTest::keyClick(&shown.view, Qt::Key_Right);
    QCOMPARE(panel.GetSelEnd(), 200u);
    QTest::keyClick(&shown.view, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(panel.GetSelStart(), 900u);
    QTest::keyClick(&shown.view, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(panel.GetSelStart(), 1000u);

    QTest::keyClick(&shown.view, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(Selection(panel), std::make_pair(0u, length));

    panel.Reload(40000, 80000);
    QTest::keyClick(&shown.view, Qt::Key_A);
    QCOMPARE(Selection(panel), std::make_pair(40000u, 80000u));
    QTest::keyClick(&shown.view, Qt::Key_PageDown);
    QCOMPARE(Visible(panel), std::make_pair(80000u, 120000u));
    QTest::keyClick(&shown.view, Qt::Key_PageUp);
    QTest::keyClick(&shown.view, Qt::Key_PageUp);
    QCOMPARE(Visible(panel), std::make_pair(0u, 40000u));
    // The scroll bar follows: a page of 40000 of 352800 bytes, thumb at the start.
    QCOMPARE(shown.view.ScrollBar(PanelId::Source).pageStep(), 40000 * 10000 / 352800);
    QCOMPARE(shown.view.ScrollBar(PanelId::Source).value(), 0);
    // A click on the scroll bar's page area pages the panel.
    shown.view.ScrollBar(PanelId::Source).triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(Visible(panel), std::make_pair(40000u, 80000u));
    QCOMPARE(shown.view.ScrollBar(PanelId::Source).value(), panel.ScrollThumb());
}

void WaveViewTest::zoomKeepsAHistoryAndMovesTheControls()
{
    ViewHarness harness;
    Shown shown(harness, harness.MakeMusic("music.wav", kStereo16, 6));
    CWaveDisplay& panel = shown.Panel(PanelId::Source);
    const uint32_t length = panel.GetLength();
    const int y = shown.MidY(PanelId::Source);

    Drag(shown.view, QPoint(250, y), QPoint(500, y));
    const auto first = Selection(panel);
    QTest::keyClick(&shown.view, Qt::Key_Z);
    QCOMPARE(Visible(panel), std::make_pair(first.first / 4 * 4, first.second / 4 * 4));
    QCOMPARE(Selection(panel), Visible(panel));
    QCOMPARE(panel.ZoomDepth(), 1);
    QCOMPARE(shown.view.ScrollBar(PanelId::Source).pageStep(), panel.ScrollPage());
    QCOMPARE(panel.ScrollPage(),
        static_cast<int>(int64_t {panel.GetViewEnd() - panel.GetViewStart()} * 10000 / length));

    // Deeper, down to a few hundred samples: the trace becomes a line through the samples.
    panel.SetSelStart(first.first);
    panel.SetSelEnd(first.first + 4 * 400);
    QTest::keyClick(&shown.view, Qt::Key_Z);
    QVERIFY(!panel.BarMode());
    const QImage zoomed = shown.Grab();
    ViewHarness::SaveScreenshot(zoomed, QStringLiteral("view-zoomed.png"));
    QVERIFY(CountColour(zoomed, shown.Area(PanelId::Source), kBlack) > 1000);

    QTest::keyClick(&shown.view, Qt::Key_X);
    QCOMPARE(Visible(panel), std::make_pair(first.first / 4 * 4, first.second / 4 * 4));
    QTest::keyClick(&shown.view, Qt::Key_X);
    QCOMPARE(Visible(panel), std::make_pair(0u, length));
    QCOMPARE(panel.ZoomDepth(), 0);

    // Shift+Z: four times wider around the centre, the history cleared.
    panel.Reload(400000, 440000);
    QTest::keyClick(&shown.view, Qt::Key_Z, Qt::ShiftModifier);
    QCOMPARE(Visible(panel), std::make_pair(340000u, 500000u));
    shown.view.ZoomOutComplete();
    QCOMPARE(Visible(panel), std::make_pair(0u, length));
}

void WaveViewTest::aShiftBandZoomsVertically()
{
    ViewHarness harness;
    Shown shown(harness, harness.MakeMusic("music.wav", kMono16, 4));
    CWaveDisplay& panel = shown.Panel(PanelId::Source);
    const QRect area = shown.Area(PanelId::Source);
    const int quarter = area.height() / 4;
    Drag(shown.view, QPoint(300, area.center().y() - quarter / 2),
        QPoint(500, area.center().y() + quarter / 2), Qt::ShiftModifier);
    QVERIFY2(panel.VZoom() >= 3, "a band a quarter of the panel high zooms about four times");
    QCOMPARE(shown.view.ZoomSlider(PanelId::Source).value(), panel.VZoom());
    QCOMPARE(panel.ZoomDepth(), 1);
    QVERIFY(panel.GetViewEnd() - panel.GetViewStart() < panel.GetLength() / 4);
    // The zoom slider's steps redraw at once.
    shown.view.ZoomSlider(PanelId::Source).triggerAction(QAbstractSlider::SliderSingleStepSub);
    QCOMPARE(shown.view.ZoomSlider(PanelId::Source).value(), panel.VZoom());
}

void WaveViewTest::syncModeZoomsTheDestinationScaledByItsChannels()
{
    ViewHarness harness;
    Shown shown(harness, harness.MakeMusic("mono.wav", kMono16, 4));
    if (!shown.doc->SyncMode())
        shown.doc->ToggleSyncMode();
    shown.doc->SetDestinationPath(harness.MakeMusic("stereo.wav", kStereo16, 4));
    shown.doc->UpdateAllViews();
    shown.view.DocumentUpdated();
    CWaveDisplay& source = shown.Panel(PanelId::Source);
    CWaveDisplay& destination = shown.Panel(PanelId::Destination);
    QVERIFY(!destination.IsEmpty());

    source.SetSelStart(1000);
    source.SetSelEnd(3000);
    QTest::keyClick(&shown.view, Qt::Key_Z);
    QCOMPARE(Visible(source), std::make_pair(1000u, 3000u));
    QCOMPARE(Visible(destination), std::make_pair(2000u, 6000u));

    source.SetSelStart(100000);
    source.SetSelEnd(300000);
    QTest::keyClick(&shown.view, Qt::Key_Z);
    QCOMPARE(Visible(destination), std::make_pair(200000u, 600000u));
    const QImage image = shown.Grab();
    ViewHarness::SaveScreenshot(image, QStringLiteral("view-sync.png"));
    // The inactive destination: grey with its trace.
    const QRect area = shown.Area(PanelId::Destination);
    QVERIFY(CountColour(image, area, kInactiveSelection) > area.width() * area.height() / 3);
    QVERIFY(CountColour(image, area, kBlack) > 3000);

    // From the destination back: without a history of its own it widens four times, clamped to
    // the file, and the source follows at half the positions.
    QTest::keyClick(&shown.view, Qt::Key_D);
    QTest::keyClick(&shown.view, Qt::Key_X);
    QCOMPARE(Visible(destination), std::make_pair(0u, 705600u));
    QCOMPARE(Visible(source), std::make_pair(0u, 352800u));
}

void WaveViewTest::markersAreDrawnPickedDraggedAndVisited()
{
    ViewHarness harness;
    Shown shown(harness, harness.MakeMusic("music.wav", kMono16, 4));
    CWaveDisplay& panel = shown.Panel(PanelId::Source);
    const QRect area = shown.Area(PanelId::Source);
    const int y = area.top() + 30;
    // "Marker hinzufügen" at the selection's start, twice more at clicked points.
    panel.AddMarker(panel.XToPos(300));
    panel.AddMarker(panel.XToPos(600));
    panel.AddMarker(panel.XToPos(800));
    shown.view.DocumentUpdated();
    QImage image = shown.Grab();
    const int x300 = shown.X(PanelId::Source, panel.MarkerPosition(0));
    QVERIFY(CountColour(image, Column(area, x300), kRed) > area.height() / 2);
    QCOMPARE(CountColour(image, Column(area, 450), kRed), 0);

    // Hovering shows the marker cursor; a click near a marker selects it (its tag turns black).
    Mouse(shown.view, QEvent::MouseMove, QPoint(x300 + 4, y), Qt::NoButton, Qt::NoButton);
    QCOMPARE(shown.view.cursor().shape(), Qt::BitmapCursor);
    Click(shown.view, QPoint(x300 + 3, y));
    QCOMPARE(panel.SelectedMarker(), 0);
    image = shown.Grab();
    const QRect tag(x300 - 3, area.bottom() - 8, 7, 6);
    QVERIFY(CountColour(image, tag, kBlack) > 0);
    ViewHarness::SaveScreenshot(image, QStringLiteral("view-markers.png"));
    Click(shown.view, QPoint(x300 - 2, y));
    QCOMPARE(panel.SelectedMarker(), -1);

    // A marker dragged to a new place.
    Drag(shown.view, QPoint(x300, y), QPoint(400, y));
    QCOMPARE(panel.MarkerPosition(0), panel.XToPos(400));
    QCOMPARE(panel.CaretPos(), -1);

    // A double click between markers selects from one to the next.
    DoubleClick(shown.view, QPoint(700, y));
    QCOMPARE(Selection(panel), std::make_pair(panel.MarkerPosition(1), panel.MarkerPosition(2)));

    // "Markierten Bereich auswählen" and "Zoom To Markers" around the selection's start.
    panel.SetSelStart(panel.MarkerPosition(1) + 10);
    shown.view.SelectBetweenMarkers();
    QCOMPARE(Selection(panel), std::make_pair(panel.MarkerPosition(1), panel.MarkerPosition(2)));
    // The selection now starts on marker 1: the stretch before it is the one zoomed to.
    shown.view.ZoomToMarkers();
    QCOMPARE(
        Visible(panel), std::make_pair(panel.MarkerPosition(0) / 2 * 2, panel.MarkerPosition(1) / 2 * 2));
    shown.view.ZoomOutComplete();

    // N (the next marker) as the marker menu runs it: the next marker selected, the view around it.
    shown.view.ZoomIn();
    panel.SelectMarker(0);
    faceton::VisitMarker(*shown.doc, true);
    shown.view.DocumentUpdated();
    QCOMPARE(panel.SelectedMarker(), 1);
    QVERIFY(panel.GetViewStart() < panel.MarkerPosition(1) && panel.MarkerPosition(1) < panel.GetViewEnd());
    image = shown.Grab();
    const int x1 = shown.X(PanelId::Source, panel.MarkerPosition(1));
    QVERIFY(CountColour(image, QRect(x1 - 3, area.bottom() - 8, 7, 6), kBlack) > 0);
}

void WaveViewTest::thePlayCursorFollowsPlaybackWithoutRedrawingThePanel()
{
    ViewHarness harness;
    Shown shown(harness, harness.MakeMusic("music.wav", kStereo16, 6));
    CWaveDisplay& panel = shown.Panel(PanelId::Source);
    PanelWidget& widget = shown.view.PanelView(PanelId::Source);
    TransportState state = TransportState::Playing;
    uint32_t position = 0;
    std::optional<uint32_t> reported;
    shown.view.SetTransport({[&] { return state; }, [&] { state = TransportState::Stopped; }, {}});
    shown.view.SetPlayPositionProvider([&]() -> std::optional<uint32_t> {
        position += 176400 / 12; // 80 ms of playback
        reported = position;
        return position;
    });
    const qint64 imageKey = widget.Image().cacheKey();
    shown.view.StartPlayCursorTimer();
    QTRY_VERIFY_WITH_TIMEOUT(position > 5 * 176400 / 12, 5000);
    QVERIFY(shown.view.PlayCursorTimerActive());
    QCOMPARE(widget.Image().cacheKey(), imageKey);
    QCOMPARE(widget.CaretColumn(), panel.PosToX(*reported) - panel.Rect().left);
    // The caret inverts its column: yellow shows as blue.
    const QImage image = shown.Grab();
    const QRect area = shown.Area(PanelId::Source);
    const int column = area.left() + widget.CaretColumn();
    QVERIFY(CountColour(image, Column(area, column), qRgb(0, 0, 255)) > area.height() / 3);
    ViewHarness::SaveScreenshot(image, QStringLiteral("view-playcursor.png"));

    // Playback ends: the timer stops.
    state = TransportState::Stopped;
    QTRY_VERIFY_WITH_TIMEOUT(!shown.view.PlayCursorTimerActive(), 2000);
    // A change of the panel does draw the image anew.
    shown.view.SelectAll();
    shown.Grab();
    QVERIFY(widget.Image().cacheKey() != imageKey);
}

void WaveViewTest::rightClicksOpenTheMenuAndPlayFromTheirPoint()
{
    ViewHarness harness;
    Shown shown(harness, harness.MakeMusic("music.wav", kMono16, 4));
    shown.doc->SetDestinationPath(harness.MakeMusic("dest.wav", kStereo16, 4));
    shown.doc->UpdateAllViews();
    shown.view.DocumentUpdated();
    TransportState state = TransportState::Stopped;
    int stops = 0;
    std::vector<std::tuple<std::string, uint32_t, uint32_t>> plays;
    shown.view.SetTransport({[&] { return state; },
        [&] {
            ++stops;
            state = TransportState::Stopped;
        },
        [&](const std::string& path, uint32_t from, uint32_t to) {
            plays.emplace_back(path, from, to);
            state = TransportState::Playing;
        }});
    QSignalSpy menu(&shown.view, &WaveView::contextMenuRequested);

    // Right-clicking in the destination while the source is active plays the source from the
    // position under the click in the source's scale.
    const QPoint at(400, shown.MidY(PanelId::Destination));
    Click(shown.view, at, Qt::RightButton);
    QCOMPARE(menu.count(), 1);
    QCOMPARE(menu.at(0).at(0).toPoint(), shown.view.mapToGlobal(at));
    QCOMPARE(shown.view.Model().Active(), PanelId::Source);
    QCOMPARE(shown.view.MenuPoint(), at);
    shown.view.PlayFromMenuPoint();
    CWaveDisplay& source = shown.Panel(PanelId::Source);
    QCOMPARE(plays.size(), size_t {1});
    QCOMPARE(std::get<0>(plays[0]), shown.doc->SourcePath());
    QCOMPARE(std::get<1>(plays[0]), source.XToPos(400));
    QCOMPARE(std::get<2>(plays[0]), source.GetLength());

    // The menu key opens the menu in the active panel.
    QTest::keyClick(&shown.view, Qt::Key_Menu);
    QCOMPARE(menu.count(), 2);
    QVERIFY(shown.Area(PanelId::Source).contains(shown.view.MenuPoint()));

    // While playing, a left press stops playback first.
    Click(shown.view, QPoint(100, shown.MidY(PanelId::Source)));
    QCOMPARE(stops, 1);
    QCOMPARE(state, TransportState::Stopped);
    // A right double click while stopped plays the active file from its cursor.
    DoubleClick(shown.view, QPoint(100, shown.MidY(PanelId::Source)), Qt::RightButton);
    QCOMPARE(plays.size(), size_t {2});
    QCOMPARE(std::get<1>(plays[1]), source.CursorPos());
}

void WaveViewTest::theLevelMeterLightsHoldsAndDecays()
{
    // The scale reads the same for the playing and the recording full scale.
    const QStringList scale {"-50", "-20", "-14", "-10", "-8", "-6", "-4", "-3", "-2", "-1", "0"};
    QCOMPARE(LevelMeter::ScaleTexts(faceton::kStartFullScale), scale);
    QCOMPARE(LevelMeter::ScaleTexts(faceton::kRecordFullScale), scale);

    LevelMeter meter;
    meter.resize(meter.sizeHint());
    meter.show();
    QCoreApplication::processEvents();
    const int32_t full = faceton::kStartFullScale;
    const QRect left = meter.MeterFrame(0).adjusted(2, 2, -2, -2);
    const QRect right = meter.MeterFrame(1).adjusted(2, 2, -2, -2);

    // What ShowLevels drew at once is on the screen; a grab would paint the bar anew (dark).
    const auto onScreen
        = [&] { return QGuiApplication::primaryScreen()->grabWindow(meter.winId()).toImage(); };
    // A mono file at full scale: the left meter lit to the top, the right one dark.
    meter.ShowLevels(full, 0, 44100);
    QImage image = onScreen();
    const QColor top = image.pixelColor(left.center().x(), left.top() + 2);
    QVERIFY2(top.red() > 200 && top.green() < 80, "the top of a full meter is red");
    const QColor bottom = image.pixelColor(left.center().x(), left.bottom() - 2);
    QVERIFY2(bottom.green() > 200 && bottom.red() < 80, "its bottom is green");
    const QColor dark = image.pixelColor(right.center().x(), right.top() + 2);
    QVERIFY2(dark.red() < 140 && dark.red() > 60, "the other meter is the unlit ramp");

    // Held values: a loud buffer holds, quieter ones decay by 0.38 over 13 x rate / 4096 calls.
    meter.ShowLevels(full / 2, full / 2, 44100);
    QCOMPARE(meter.HeldLeft(), static_cast<int32_t>(full * std::pow(0.38, 4096.0 / (13 * 44100.0))));
    QCOMPARE(meter.HeldRight(), full / 2);
    for (int i = 0; i < 139; ++i)
        meter.ShowLevels(0, 0, 44100);
    QVERIFY(qAbs(meter.HeldLeft() / double(full) - 0.38) < 0.01);
    // A peak beyond full scale (a 16-bit -32768) draws no higher than the top.
    meter.ShowLevels(8388608, full / 4, 44100);
    image = onScreen();
    ViewHarness::SaveScreenshot(image, QStringLiteral("meter.png"));
    QCOMPARE(meter.HeldLeft(), 8388608);
    const QColor quarter = image.pixelColor(right.center().x(), right.bottom() - right.height() / 8);
    QVERIFY(quarter.green() > 200);
    const QColor above = image.pixelColor(right.center().x(), right.top() + right.height() / 2);
    QVERIFY2(above.green() < 140, "above a quarter the right meter is dark");
}

void WaveViewTest::theTimeDisplayShowsCaretAndMouseSelection()
{
    ViewHarness harness;
    Shown shown(harness, harness.MakeMusic("music.wav", kStereo16, 6));
    QWidget mainWindow;
    mainWindow.setGeometry(50, 50, 1200, 800);
    const faceton::CImpluse* current = nullptr;
    TimeDisplay* display = TimeDisplay::Open(
        harness.services.settings, [&] { return current; }, &mainWindow);
    QCOMPARE(TimeDisplay::Current(), display);
    QCOMPARE(TimeDisplay::Open(
                 harness.services.settings, [&] { return current; }, &mainWindow),
        display);
    QCOMPARE(display->CursorText(), QStringLiteral("--:--:--:--"));
    QCOMPARE(harness.services.settings.GetProfileInt(faceton::settings::kDispWindowLastState), 1);

    // Without a current view nothing changes.
    Click(shown.view, QPoint(300, shown.MidY(PanelId::Source)));
    QCOMPARE(display->CursorText(), QStringLiteral("--:--:--:--"));

    current = &shown.view.Model();
    CWaveDisplay& panel = shown.Panel(PanelId::Source);
    panel.PlaceCaret(176400);
    display->RefreshCursor();
    QCOMPARE(display->CursorText(), QStringLiteral("00:00:01.0000"));

    const int y = shown.MidY(PanelId::Source);
    Drag(shown.view, QPoint(200, y), QPoint(600, y));
    const faceton::SelectionTimeTexts texts = panel.SelectionTexts();
    QCOMPARE(display->StartText(), QString::fromStdString(texts.start));
    QCOMPARE(display->SpanText(), QString::fromStdString(texts.span));
    // Keyboard changes show only with the next mouse selection or click.
    QTest::keyClick(&shown.view, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(display->StartText(), QString::fromStdString(texts.start));
    Click(shown.view, QPoint(700, y));
    QCOMPARE(display->StartText(), QStringLiteral("00:00:00.0000"));
    QCOMPARE(display->CursorText(), QString::fromStdString(panel.FormatPosition(panel.XToPos(700))));
    ViewHarness::SaveScreenshot(display->grab().toImage(), QStringLiteral("timedisplay.png"));

    // It opens at the main window's top right and remembers where it was when closed.
    const QRect frame = display->frameGeometry();
    QVERIFY(frame.right() < mainWindow.frameGeometry().right());
    QVERIFY(frame.left() > mainWindow.frameGeometry().center().x());
    display->close();
    QCOMPARE(TimeDisplay::Current(), nullptr);
    QCOMPARE(harness.services.settings.GetProfileInt(faceton::settings::kDispWindowLastXPos), frame.left());
    QCOMPARE(harness.services.settings.GetProfileInt(faceton::settings::kDispWindowLastYPos), frame.top());
    QCOMPARE(harness.services.settings.GetProfileInt(faceton::settings::kDispWindowLastState), 0);
}

void WaveViewTest::anUnreadableSourceReportsItsCode()
{
    ViewHarness harness;
    const std::string path = harness.dir.File("broken.wav");
    faceton::test::WriteBytes(path, {'n', 'o', ' ', 'w', 'a', 'v', 'e'});
    Shown shown(harness, path);
    QVERIFY(shown.code != 0);
    QVERIFY(!harness.prompter.messages.empty());
    // The panel stays empty and grey.
    const QRect area = shown.Area(PanelId::Source);
    QVERIFY(CountColour(shown.Grab(), area, kGrey) > area.width() * area.height() * 9 / 10);
}

void WaveViewTest::withoutCleanDisplayCaptionsNameTheFilesAndFormats()
{
    ViewHarness harness;
    harness.services.app.cleanDisp = 0;
    Shown shown(harness, harness.MakeMusic("source.wav", kStereo16, 3));
    const std::string destination = harness.MakeMusic("result.wav", kMono16, 3);
    shown.doc->SetDestinationPath(destination);
    shown.doc->UpdateAllViews();
    shown.view.DocumentUpdated();
    const QImage image = shown.Grab();
    ViewHarness::SaveScreenshot(image, QStringLiteral("view-captions.png"));

    QStringList texts;
    for (const QLabel* label : shown.view.findChildren<QLabel*>()) {
        QVERIFY(label->isVisible());
        texts << label->text();
    }
    for (const QString& expected : {QStringLiteral("Quelle:"), QStringLiteral("Ziel:"),
             QString::fromStdString(shown.doc->SourcePath()), QString::fromStdString(destination),
             QStringLiteral("Stereo, 44.1kHz"), QStringLiteral("Mono, 44.1kHz")})
        QVERIFY2(texts.contains(expected), qPrintable(expected));
    // The captions lie outside the panels: above the source, between source and destination.
    const QRect source = shown.Area(PanelId::Source);
    const QRect dest = shown.Area(PanelId::Destination);
    for (const QLabel* label : shown.view.findChildren<QLabel*>()) {
        QVERIFY(!label->geometry().intersects(source));
        QVERIFY(!label->geometry().intersects(dest));
    }
    QVERIFY(source.top() > 0);
    QVERIFY(dest.top() > source.bottom() + shown.view.ScrollBar(PanelId::Source).height());
    QVERIFY(CountColour(image, dest, kBlack) > 2000);
}

QTEST_MAIN(WaveViewTest)
#include "WaveViewTest.moc"
