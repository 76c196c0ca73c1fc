/*
 * Shows one document as two stacked waveform panels, source above destination, and turns mouse,
 * key, scroll bar and slider input into calls on the document's view model. Handlers typically
 * change the model first and then call Refresh, which copies the model's state back into the
 * controls and panels; selectionChanged tells listeners outside. A left-button gesture lives in
 * members from press to release: the first move beyond a small distance decides whether it drags a
 * marker, drags a selection edge or draws a band, and the release carries it out. During playback
 * a timer polls a position callback and moves the caret.
 */
#include "gui/view/WaveView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>

#include <algorithm>
#include <cstdlib>

#include "core/doc/CKavixDoc.h"
#include "core/platform/Services.h"
#include "gui/view/PanelWidget.h"
#include "gui/view/TimeDisplay.h"

using faceton::CWaveDisplay;
using faceton::PanelId;
using faceton::ScrollCode;
using faceton::SliderCode;
using faceton::TransportState;

namespace {

// Interval between two caret steps during playback, about twelve a second.
constexpr int kPlayCursorMs = 80;
// Pixels within which the pointer is near a marker or a selection edge, both ends included.
constexpr int kNearPixels = 6;
// A press becomes a drag once the pointer has moved this far.
constexpr int kDragStartPixels = 3;
// Pixels within which a click picks a marker.
constexpr int kClickMarkerPixels = 5;
// How long stopping may take before "Von hier abspielen" gives up waiting for it.
constexpr int kStopWaitMs = 2000;
// The caption shows at most this much of a path.
constexpr int kMaxCaptionPath = 128;

constexpr PanelId kPanels[] = {PanelId::Source, PanelId::Destination};

// PanelRect's right and bottom lie one past the last pixel, while QRect::right() and bottom() are
// the last pixel itself. So the sums are used: a QRect at 0, 20 sized 100 x 50 becomes 0, 20, 100,
// 70.
faceton::PanelRect ToPanelRect(const QRect& rect)
{
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

QRect ToQRect(const faceton::PanelRect& rect)
{
    return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

// A marker pin: the red line with its tag, the hot spot on the line.
QCursor MakeMarkerCursor()
{
    QPixmap image(16, 24);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(QColor(255, 0, 0));
    painter.drawLine(7, 0, 7, 14);
    const QPoint tag[] = {{7, 10}, {3, 15}, {3, 23}, {11, 23}, {11, 15}};
    painter.setPen(Qt::black);
    painter.setBrush(QColor(255, 0, 0));
    painter.drawPolygon(tag, 5);
    return QCursor(image, 7, 0);
}

// Turns a Qt slider action into a scroll step for the model; OnScrollAction ignores an empty
// result. A thumb drag therefore moves just the thumb until sliderReleased passes its final
// position on.
std::optional<ScrollCode> ScrollCodeOf(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        return ScrollCode::LineLeft;
    case QAbstractSlider::SliderSingleStepAdd:
        return ScrollCode::LineRight;
    case QAbstractSlider::SliderPageStepSub:
        return ScrollCode::PageLeft;
    case QAbstractSlider::SliderPageStepAdd:
        return ScrollCode::PageRight;
    default:
        return std::nullopt; // thumb tracking, top and bottom are not followed
    }
}

// Unlike ScrollCodeOf this maps SliderMove too, so offset and zoom follow the thumb while it is
// dragged.
std::optional<SliderCode> SliderCodeOf(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        return SliderCode::LineUp;
    case QAbstractSlider::SliderSingleStepAdd:
        return SliderCode::LineDown;
    case QAbstractSlider::SliderPageStepSub:
        return SliderCode::PageUp;
    case QAbstractSlider::SliderPageStepAdd:
        return SliderCode::PageDown;
    case QAbstractSlider::SliderMove:
        return SliderCode::ThumbTrack;
    default:
        return std::nullopt;
    }
}

} // namespace

WaveView::WaveView(faceton::Services& services, faceton::CKavixDoc& document, QWidget* parent)
    : QWidget(parent)
    , services_(services)
    , document_(document)
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends move events only while a button is down, and the hover cursor
    // would not change.
    setMouseTracking(true);
    // The right button's release opens our menu; no parent may open another one.
    setContextMenuPolicy(Qt::PreventContextMenu);
    BuildHalf(PanelId::Source, QStringLiteral("Quelle:"));
    BuildHalf(PanelId::Destination, QStringLiteral("Ziel:"));
    playTimer_.setInterval(kPlayCursorMs);
    connect(&playTimer_, &QTimer::timeout, this, &WaveView::OnPlayCursorTick);
    // Comes after both halves are built, since it places the widgets of both.
    LayOut();
}

WaveView::~WaveView() = default;

faceton::CImpluse& WaveView::Model()
{
    return document_.View();
}

// Creates the controls of one half as children of the view, which deletes them with itself. The
// handlers capture the panel id and look the half up again when they run. The scroll bar and
// sliders take no focus, so keys keep going to keyPressEvent.
void WaveView::BuildHalf(PanelId id, const QString& caption)
{
    Half& half = HalfOf(id);
    half.panel = new PanelWidget(Model().Panel(id), this);
    half.scrollBar = new QScrollBar(Qt::Horizontal, this);
    half.scrollBar->setRange(0, CWaveDisplay::kScrollRange);
    half.scrollBar->setFocusPolicy(Qt::NoFocus);
    connect(half.scrollBar, &QAbstractSlider::actionTriggered, this,
        [this, id](int action) { OnScrollAction(id, action); });
    // The one place where a dragged scroll bar thumb reaches the model.
    connect(half.scrollBar, &QAbstractSlider::sliderReleased, this, [this, id] {
        Model().ScrollTo(id, ScrollCode::ThumbPosition, HalfOf(id).scrollBar->sliderPosition());
        Refresh();
    });
    const auto makeSlider = [&](int low, int high, int position, bool zoom) {
        auto* slider = new QSlider(Qt::Vertical, this);
        // The smallest value at the top, as the offset's "up" steps subtract.
        slider->setInvertedAppearance(true);
        slider->setRange(low, high);
        slider->setValue(position);
        slider->setFocusPolicy(Qt::NoFocus);
        connect(slider, &QAbstractSlider::actionTriggered, this,
            [this, id, zoom](int action) { OnSliderAction(id, zoom, action); });
        connect(
            slider, &QAbstractSlider::sliderReleased, this, [this, id, zoom] { OnSliderReleased(id, zoom); });
        return slider;
    };
    // Offsets run both ways around 0, while the zoom is a factor that starts at 1, meaning no
    // enlargement.
    half.offsetSlider = makeSlider(-10000, 10000, 0, false);
    half.zoomSlider = makeSlider(1, CWaveDisplay::kMaxVZoom, 1, true);
    half.caption = new QLabel(caption, this);
    half.path = new QLabel(this);
    half.format = new QLabel(this);
    half.format->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

PanelWidget& WaveView::PanelView(PanelId id)
{
    return *HalfOf(id).panel;
}

QScrollBar& WaveView::ScrollBar(PanelId id)
{
    return *HalfOf(id).scrollBar;
}

QSlider& WaveView::OffsetSlider(PanelId id)
{
    return *HalfOf(id).offsetSlider;
}

QSlider& WaveView::ZoomSlider(PanelId id)
{
    return *HalfOf(id).zoomSlider;
}

int WaveView::InitialUpdate()
{
    for (const PanelId id : kPanels)
        Model().Panel(id).SetColours(services_.app.bkColor, services_.app.fgColor);
    // Gives the model its panel rectangles before OnInitialUpdate runs.
    LayOut();
    const int code = Model().OnInitialUpdate();
    SetCursorKind(CursorKind::Arrow);
    Refresh();
    return code;
}

void WaveView::DocumentUpdated()
{
    // The settings may have shown or hidden the captions since the last layout.
    LayOut();
    Refresh();
}

// Copies one way, from the model to the widgets, so it can follow a model change without starting
// another. The panels are only marked for painting here; they rebuild their image when the model's
// revision, the active state or the size has changed.
void WaveView::Refresh()
{
    const bool captions = services_.app.cleanDisp == 0;
    for (const PanelId id : kPanels) {
        Half& half = HalfOf(id);
        CWaveDisplay& panel = Model().Panel(id);
        {
            // Moving the slider position from code raises actionTriggered just as a user's move
            // does. The blockers here and below keep Refresh from re-entering the handlers that
            // call it.
            const QSignalBlocker block(half.scrollBar);
            const int page = panel.ScrollPage();
            // Qt takes range plus page step as the whole length, so the page is taken off the
            // range to keep the total at kScrollRange. The range is set before the thumb, because
            // Qt clamps the thumb into the current range.
            half.scrollBar->setRange(0, CWaveDisplay::kScrollRange - page);
            half.scrollBar->setPageStep(std::max(1, page));
            // A page below 10 would give a step of 0, hence the minimum of 1.
            half.scrollBar->setSingleStep(std::max(1, page / 10));
            half.scrollBar->setSliderPosition(panel.ScrollThumb());
        }
        {
            const QSignalBlocker block(half.offsetSlider);
            half.offsetSlider->setSliderPosition(panel.VOffset());
        }
        {
            const QSignalBlocker block(half.zoomSlider);
            half.zoomSlider->setSliderPosition(panel.VZoom());
        }
        const std::string path = id == PanelId::Source ? document_.SourcePath() : document_.DestinationPath();
        half.path->setText(QString::fromStdString(path.substr(0, kMaxCaptionPath)));
        half.format->setText(panel.IsEmpty() ? QString() : QString::fromStdString(panel.FormatLabel()));
        for (QWidget* caption : {static_cast<QWidget*>(half.caption), static_cast<QWidget*>(half.path),
                 static_cast<QWidget*>(half.format)})
            caption->setVisible(captions);
        half.panel->SetActive(Model().Active() == id);
        half.panel->update();
    }
}

void WaveView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayOut();
}

void WaveView::LayOut()
{
    const int cx = width();
    const int cy = height();
    const int scrollHeight = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // Layout without captions. For a 1000 x 600 view and a scroll bar extent of 16, the sliders
    // are 24 wide and the panels 949; the source is 284 high with its scroll bar ending at 300,
    // where the destination starts with a height of 283.
    if (services_.app.cleanDisp != 0) {
        const int sliderWidth = scrollHeight * 3 / 2;
        const int panelWidth = std::max(1, cx - 2 * sliderWidth - 3);
        PlaceHalf(HalfOf(PanelId::Source), PanelId::Source,
            QRect(0, 0, panelWidth, std::max(1, cy / 2 - scrollHeight)), sliderWidth, scrollHeight, 0, 0);
        PlaceHalf(HalfOf(PanelId::Destination), PanelId::Destination,
            QRect(0, cy / 2, panelWidth, std::max(1, cy - scrollHeight - 1 - cy / 2)), sliderWidth,
            scrollHeight, 0, 0);
    } else {
        // The caption height c sets the other sizes too. With c = 16 in a 1000 x 600 view the
        // panels are 963 x 263, the source at y 16 and the destination at 319. The 40 pixels
        // between them hold the source's scroll bar and the destination's caption.
        const int c = HalfOf(PanelId::Source).path->sizeHint().height();
        const int panelWidth = std::max(1, cx - 2 * c - 5);
        const int panelHeight = std::max(1, cy / 2 - 2 * c - 5);
        const int sliderWidth = c + 1;
        const QRect source(0, c, panelWidth, panelHeight);
        const QRect destination(0, source.top() + panelHeight + c * 5 / 2, panelWidth, panelHeight);
        PlaceHalf(HalfOf(PanelId::Source), PanelId::Source, source, sliderWidth, scrollHeight, 0, c);
        PlaceHalf(HalfOf(PanelId::Destination), PanelId::Destination, destination, sliderWidth, scrollHeight,
            destination.top() - c, c);
    }
    // A caret the panel still knows moves with the new scale; a forgotten one stays where it is.
    if (caretPanel_ && Active().CaretPos() >= 0)
        PlaceCaret(Active().CaretPos());
}

void WaveView::PlaceHalf(Half& half, PanelId id, const QRect& panel, int sliderWidth, int scrollHeight,
    int captionTop, int captionHeight)
{
    // The model's rectangle and the widget's geometry come from the same QRect. They must stay
    // equal, because mouse positions in view coordinates are passed to the model unconverted.
    Model().Panel(id).SetRect(ToPanelRect(panel));
    half.panel->setGeometry(panel);
    half.scrollBar->setGeometry(panel.left(), panel.top() + panel.height(), panel.width(), scrollHeight);
    half.offsetSlider->setGeometry(panel.left() + panel.width(), panel.top(), sliderWidth, panel.height());
    half.zoomSlider->setGeometry(
        panel.left() + panel.width() + sliderWidth, panel.top(), sliderWidth, panel.height());
    // A height of 0 marks the layout without captions; the labels keep their old geometry and
    // Refresh hides them.
    if (captionHeight > 0) {
        const int labelWidth = half.caption->sizeHint().width() + 4;
        // The format column is sized by a sample text, not by its present content, so the path
        // label does not change width when another file is shown.
        const int formatWidth
            = half.format->fontMetrics().horizontalAdvance(QStringLiteral("Stereo, 44.1kHz")) + 8;
        half.caption->setGeometry(0, captionTop, labelWidth, captionHeight);
        half.path->setGeometry(
            labelWidth, captionTop, std::max(0, panel.width() - labelWidth - formatWidth), captionHeight);
        half.format->setGeometry(
            panel.left() + panel.width() - formatWidth, captionTop, formatWidth, captionHeight);
    }
}

void WaveView::SetActivePanel(PanelId id)
{
    // Choosing the active panel again does nothing, so no signal is sent for it.
    if (Model().Active() == id)
        return;
    Model().SetActive(id);
    Refresh();
    emit selectionChanged();
}

void WaveView::SetPlayPositionProvider(std::function<std::optional<uint32_t>()> provider)
{
    playPosition_ = std::move(provider);
}

void WaveView::SetTransport(ViewTransport transport)
{
    transport_ = std::move(transport);
}

void WaveView::StartPlayCursorTimer()
{
    playTimer_.start();
}

void WaveView::OnPlayCursorTick()
{
    const std::optional<uint32_t> position = playPosition_ ? playPosition_() : std::nullopt;
    // The timer ends itself when the provider has no position or the transport has left playing
    // and paused. Without a state callback the provider alone decides.
    if ((transport_.state && !PlayingOrPaused()) || !position) {
        playTimer_.stop();
        return;
    }
    PlaceCaret(*position);
    emit selectionChanged();
}

TransportState WaveView::TransportNow() const
{
    // Without a transport the view behaves as if stopped.
    return transport_.state ? transport_.state() : TransportState::Stopped;
}

bool WaveView::PlayingOrPaused() const
{
    return faceton::IsPlayingOrPaused(TransportNow());
}

void WaveView::StopPlayback()
{
    if (transport_.stop)
        transport_.stop();
    // Stopped here and not at the next tick, so a late tick cannot move the caret after the stop.
    playTimer_.stop();
}

void WaveView::StopIfPlaying()
{
    const TransportState state = TransportNow();
    if (faceton::IsPlayingOrPaused(state) || state == TransportState::RecordPlaying)
        StopPlayback();
}

// Moves the active panel's caret, or removes it for -1. The 64-bit type holds that -1 as well as
// the full range of uint32_t positions.
void WaveView::PlaceCaret(int64_t position)
{
    Active().PlaceCaret(position);
    ShowModelCaret();
}

void WaveView::ShowModelCaret()
{
    CWaveDisplay& panel = Active();
    PanelWidget& widget = ActiveWidget();
    // One caret for the view, as a window has one: placing it in one panel takes it from the other.
    if (caretPanel_ && caretPanel_ != &widget)
        caretPanel_->ShowCaret(-1);
    // The time display first: drawing the caret may redraw a changed panel, which forgets it.
    if (TimeDisplay* display = TimeDisplay::Current())
        display->RefreshCursor();
    if (panel.CaretPos() < 0) {
        widget.ShowCaret(-1);
        caretPanel_ = nullptr;
    } else {
        // CaretX is in view coordinates and the widget counts columns from its own left edge, so
        // the panel's left is subtracted. The minimum keeps a caret at the very end on the last
        // column.
        widget.ShowCaret(std::min(panel.CaretX() - panel.Rect().left, widget.width() - 1));
        caretPanel_ = &widget;
    }
}

void WaveView::RefreshTimeSelection()
{
    if (TimeDisplay* display = TimeDisplay::Current())
        display->RefreshSelection();
}

void WaveView::OnScrollAction(PanelId id, int action)
{
    const std::optional<ScrollCode> code = ScrollCodeOf(action);
    if (!code)
        return;
    // Qt has already moved the thumb by its own step when this runs. The model works out the real
    // step, and Refresh then sets the thumb to the model's position before Qt takes it over as the
    // value.
    Model().ScrollTo(id, *code, 0);
    Refresh();
}

void WaveView::OnSliderAction(PanelId id, bool zoom, int action)
{
    const std::optional<SliderCode> known = SliderCodeOf(action);
    if (!known)
        return;
    const SliderCode code = *known;
    CWaveDisplay& panel = Model().Panel(id);
    // During actionTriggered value() is still the old one; sliderPosition() already includes the
    // action.
    const int position = (zoom ? HalfOf(id).zoomSlider : HalfOf(id).offsetSlider)->sliderPosition();
    if (zoom)
        panel.ZoomSliderInput(code, position);
    else
        panel.OffsetSliderInput(code, position);
    Refresh();
    // Refresh only queues a paint; painting at once lets the trace follow the thumb during a drag.
    HalfOf(id).panel->repaint();
}

// Sends the final position as ThumbPosition, after the ThumbTrack steps that a drag has already
// sent.
void WaveView::OnSliderReleased(PanelId id, bool zoom)
{
    CWaveDisplay& panel = Model().Panel(id);
    QSlider* slider = zoom ? HalfOf(id).zoomSlider : HalfOf(id).offsetSlider;
    if (zoom)
        panel.ZoomSliderInput(SliderCode::ThumbPosition, slider->sliderPosition());
    else
        panel.OffsetSliderInput(SliderCode::ThumbPosition, slider->sliderPosition());
    Refresh();
}

// Commands

void WaveView::ZoomIn()
{
    {
        // The inner block ends the wait cursor before the controls are refreshed and listeners are
        // told.
        faceton::WaitCursorScope wait(services_.pump);
        Model().ZoomIn();
    }
    Refresh();
    emit selectionChanged();
}

void WaveView::ZoomOut()
{
    {
        faceton::WaitCursorScope wait(services_.pump);
        Model().ZoomOut(false, 4);
    }
    Refresh();
    emit selectionChanged();
}

void WaveView::ZoomOutFourTimes()
{
    {
        faceton::WaitCursorScope wait(services_.pump);
        Model().ZoomOut(true, 4);
    }
    Refresh();
    emit selectionChanged();
}

void WaveView::ZoomOutComplete()
{
    {
        faceton::WaitCursorScope wait(services_.pump);
        Model().ZoomOut(true, -1);
    }
    Refresh();
    emit selectionChanged();
}

void WaveView::ZoomToMarkers()
{
    Active().ZoomToMarkers(Active().GetSelStart());
    Refresh();
    emit selectionChanged();
}

void WaveView::SelectBetweenMarkers()
{
    Active().SelectBetweenMarkers(Active().GetSelStart());
    Refresh();
    emit selectionChanged();
}

void WaveView::SelectAll()
{
    Model().SelectAll();
    Refresh();
    emit selectionChanged();
}

void WaveView::RebuildEnvelope()
{
    {
        faceton::WaitCursorScope wait(services_.pump);
        CWaveDisplay& panel = Active();
        (void)panel.RebuildPeakFile(0, 0);
        // Passing the range already on view keeps the user's zoom and place. It runs whatever
        // RebuildPeakFile returned.
        panel.Reload(panel.GetViewStart(), panel.GetViewEnd());
    }
    Refresh();
}

void WaveView::ShowFileStart()
{
    Model().ShowFileStart();
    Refresh();
}

void WaveView::ShowFileEnd()
{
    Model().ShowFileEnd();
    Refresh();
}

// Converts the stored menu point when asked, with the active panel's scale at that moment. Both
// the right button's release and the menu key set that point.
uint32_t WaveView::MenuPosition() const
{
    return document_.View().ActivePanel().XToPos(menuPoint_.x());
}

// Stops what is playing, waits for the transport to report Stopped, then plays from the menu
// point. The wait dispatches pending events, as the state could not change otherwise, and ends
// after kStopWaitMs at the latest.
void WaveView::PlayFromMenuPoint()
{
    const TransportState state = TransportNow();
    if (faceton::IsPlayingOrPaused(state) || state == TransportState::RecordPlaying) {
        StopPlayback();
        // Playback ends through the engine's notifications, which run while we wait.
        QElapsedTimer waited;
        waited.start();
        while (TransportNow() != TransportState::Stopped && waited.elapsed() < kStopWaitMs)
            services_.pump.DispatchPending();
    }
    // Fetched after the wait, since the events handled there may have changed the active panel.
    // The state is tested again because the wait may have run out of time.
    CWaveDisplay& panel = Active();
    if (TransportNow() != TransportState::Stopped || !transport_.play || panel.IsEmpty())
        return;
    transport_.play(panel.WavePath(), MenuPosition(), panel.GetLength());
}

// Mouse

bool WaveView::Near(int x, uint32_t position)
{
    // An edge drawn at x 100 counts as near from 94 to 106.
    return std::abs(Active().PosToX(position) - x) <= kNearPixels;
}

void WaveView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // The right button acts on release; the press changes nothing.
        event->accept();
        return;
    }
    // Comes before the panel test, so a left press between the panels stops playback too.
    StopIfPlaying();
    const QPoint at = event->position().toPoint();
    const std::optional<PanelId> panel = Model().PanelAt(at.x(), at.y());
    // leftDown_ stays false here, so the moves and the release that follow start no drag and no
    // click.
    if (!panel) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    SetActivePanel(*panel);
    leftDown_ = true;
    pressPoint_ = at;
    draggingStart_ = false;
}

// Sorts a move by the state of the gesture: no press means hovering, a band or drag already begun
// goes on, and otherwise the distance from the press decides whether a drag starts.
void WaveView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (!(event->buttons() & Qt::LeftButton) || !leftDown_) {
        UpdateHoverCursor(at);
        return;
    }
    if (banding_) {
        MoveBand(at);
        return;
    }
    if (draggingStart_ || draggingEnd_ || draggedMarker_ >= 0) {
        // The caret only previews where the edge or marker will land; the model's selection or
        // marker changes in FinishLeftButton.
        PlaceCaret(Active().XToPos(at.x()));
        return;
    }
    // A hand that trembles while clicking must not turn the click into a one-pixel selection.
    if ((at - pressPoint_).manhattanLength() < kDragStartPixels)
        return;
    // What lies near the press decides the drag: the first move may come a few pixels later.
    CWaveDisplay& panel = Active();
    const int x = pressPoint_.x();
    // A marker wins over a selection edge, and the start edge over the end edge. Where start and
    // end share a column, the drag therefore takes the start.
    draggedMarker_ = panel.MarkerNear(x, kNearPixels);
    if (draggedMarker_ >= 0) {
        PlaceCaret(panel.XToPos(at.x()));
    } else if (Near(x, panel.GetSelStart())) {
        draggingStart_ = true;
        PlaceCaret(panel.XToPos(at.x()));
    } else if (Near(x, panel.GetSelEnd())) {
        draggingEnd_ = true;
        PlaceCaret(panel.XToPos(at.x()));
    } else {
        banding_ = true;
        // Shift is read once, as the band starts; pressing or releasing it later does not change
        // the kind of band.
        bandZoom_ = event->modifiers() & Qt::ShiftModifier;
        band_ = QRect();
        MoveBand(at);
    }
}

// The band runs from the press point to the pointer, inside one panel: the destination panel
// when its top edge lies at or below that panel's top, else the source panel. A selection band
// is as high as the panel, a zoom band follows the pointer.
void WaveView::MoveBand(const QPoint& to)
{
    const int top = std::min(pressPoint_.y(), to.y());
    const PanelId id
        = top >= Model().Panel(PanelId::Destination).Rect().top ? PanelId::Destination : PanelId::Source;
    const QRect panel = ToQRect(Model().Panel(id).Rect());
    // The limit is one past the last column, because the band's right edge is exclusive; otherwise
    // the last column could not be selected.
    const int x = std::clamp(to.x(), panel.left(), panel.left() + panel.width());
    QRect band;
    band.setCoords(
        std::min(pressPoint_.x(), x), panel.top(), std::max(pressPoint_.x(), x), panel.bottom() + 1);
    if (bandZoom_) {
        const int y = std::clamp(to.y(), panel.top(), panel.bottom() + 1);
        band.setTop(std::min(pressPoint_.y(), y));
        band.setBottom(std::max(pressPoint_.y(), y));
    }
    // When the pointer crosses into the other panel, the band drawn in the first one has to be
    // removed.
    if (id != bandPanel_)
        PanelView(bandPanel_).ShowBand(QRect());
    bandPanel_ = id;
    band_ = band;
    // QRect's right and bottom are inclusive: the band covers [left, right) x [top, bottom).
    PanelView(id).ShowBand(QRect(band.left() - panel.left(), band.top() - panel.top(),
        band.right() - band.left(), band.bottom() - band.top()));
}

// Removes the band from the screen, then zooms or selects with it.
void WaveView::FinishBand()
{
    PanelView(bandPanel_).ShowBand(QRect());
    const faceton::PanelRect band {band_.left(), band_.top(), band_.right(), band_.bottom()};
    // A band needs some width, and a zoom band some height as well. Dragging straight down from x
    // 40 gives left = right = 40, and nothing changes.
    const bool resulted = band.right > band.left && (!bandZoom_ || band.bottom > band.top);
    if (!resulted)
        return;
    if (bandZoom_) {
        faceton::WaitCursorScope wait(services_.pump);
        Model().BandZoom(band);
    } else {
        Active().BandSelect(band);
    }
    Refresh();
    for (const PanelId id : kPanels)
        PanelView(id).repaint();
}

void WaveView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        StopIfPlaying();
        SetCursorKind(CursorKind::Arrow);
        // Kept for MenuPosition, which the menu's commands use after this event is over.
        menuPoint_ = at;
        emit contextMenuRequested(mapToGlobal(at));
        return;
    }
    // Covers a release whose press was not taken by a panel.
    if (event->button() != Qt::LeftButton || !leftDown_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (banding_)
        FinishBand(); // the band ends the drag: no click
    else
        FinishLeftButton(at);
    SetCursorKind(CursorKind::Arrow);
    // Reset after the gesture is carried out, since FinishBand and FinishLeftButton still read
    // these members.
    leftDown_ = draggingStart_ = draggingEnd_ = banding_ = bandZoom_ = false;
    draggedMarker_ = -1;
    RefreshTimeSelection();
    emit selectionChanged();
}

void WaveView::FinishLeftButton(const QPoint& at)
{
    CWaveDisplay& panel = Active();
    // The position is worked out before the calls below change the panel.
    const uint32_t position = panel.XToPos(at.x());
    if (draggingStart_ || draggingEnd_) {
        // Takes away the caret that previewed the drag.
        PlaceCaret(-1);
        panel.FinishEdgeDrag(draggingStart_, position);
    } else if (draggedMarker_ >= 0) {
        panel.MoveMarker(draggedMarker_, position);
        PlaceCaret(-1);
    } else {
        panel.ClickAt(at.x());
        ShowModelCaret();
        // Uses a tighter reach than dragging does: 5 pixels here against 6 for taking hold of a
        // marker.
        panel.ToggleMarkerNear(at.x(), kClickMarkerPixels);
    }
    Refresh();
}

void WaveView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // A right double-click toggles playback: it stops what is playing, or else plays the active
    // panel from its cursor position. An empty panel or a missing play callback starts nothing.
    if (event->button() == Qt::RightButton) {
        const TransportState state = TransportNow();
        if (faceton::IsPlayingOrPaused(state) || state == TransportState::RecordPlaying) {
            StopPlayback();
            return;
        }
        if ((state == TransportState::Stopped || state == TransportState::RecordPaused
                || state == TransportState::Recording)
            && transport_.play && !Active().IsEmpty()) {
            CWaveDisplay& panel = Active();
            transport_.play(panel.WavePath(), panel.CursorPos(), panel.GetLength());
        }
        return;
    }
    const std::optional<PanelId> panel = Model().PanelAt(at.x(), at.y());
    if (event->button() != Qt::LeftButton || !panel) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    SetActivePanel(*panel);
    Model().SelectAround(at.x());
    // The release that follows is handled as a click.
    leftDown_ = true;
    // Serves as the origin for a drag if the button stays down and the pointer moves on.
    pressPoint_ = at;
    Refresh();
    emit selectionChanged();
}

// Shows what a press here would take hold of, testing markers before edges with the same reach as
// mouseMoveEvent. Just the active panel is tested, so over the other one the arrow stays.
void WaveView::UpdateHoverCursor(const QPoint& at)
{
    // Clears a marker left over from a drag whose release never arrived.
    draggedMarker_ = -1;
    CWaveDisplay& panel = Active();
    const faceton::PanelRect& rect = panel.Rect();
    CursorKind kind = CursorKind::Arrow;
    if (at.y() >= rect.top && at.y() < rect.bottom) {
        if (panel.MarkerNear(at.x(), kNearPixels) >= 0)
            kind = CursorKind::Marker;
        else if ((Near(at.x(), panel.GetSelStart()) || Near(at.x(), panel.GetSelEnd()))
            && at.x() < rect.right - 1)
            kind = CursorKind::Sizing;
    }
    SetCursorKind(kind);
}

void WaveView::SetCursorKind(CursorKind kind)
{
    // Called on each hovering move, so an unchanged kind returns before touching the widget's
    // cursor.
    if (kind == cursorKind_)
        return;
    cursorKind_ = kind;
    switch (kind) {
    case CursorKind::Arrow:
        unsetCursor();
        break;
    case CursorKind::Sizing:
        setCursor(Qt::SizeHorCursor);
        break;
    case CursorKind::Marker: {
        // Built on first use, because a QPixmap needs a running application object, and then kept
        // for all views.
        static const QCursor markerCursor = MakeMarkerCursor();
        setCursor(markerCursor);
        break;
    }
    }
}

// Keys

void WaveView::keyPressEvent(QKeyEvent* event)
{
    // Qt marks keys from the number pad with an extra modifier; without removing it, a pad arrow
    // with Shift would not equal Qt::ShiftModifier.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool shift = modifiers == Qt::ShiftModifier;
    const bool plain = modifiers == Qt::NoModifier;
    // Runs a selection change with the two steps that must follow it: updating the controls and
    // telling listeners.
    const auto selectionKey = [&](auto&& change) {
        change();
        Refresh();
        emit selectionChanged();
    };
    switch (event->key()) {
    case Qt::Key_Z:
        if (plain)
            ZoomIn();
        else if (shift)
            ZoomOutFourTimes();
        break;
    case Qt::Key_X:
        ZoomOut();
        break;
    case Qt::Key_A:
        // Ctrl+A selects the whole file; A with other modifiers or none selects the visible part.
        if (modifiers == Qt::ControlModifier)
            SelectAll();
        else
            selectionKey([&] { Active().SelectVisible(); });
        break;
    case Qt::Key_Right:
    case Qt::Key_Left:
        // Shift is handed on to the model, and the last argument is true for the right arrow and
        // false for the left.
        selectionKey([&] { Model().NudgeSelection(shift, event->key() == Qt::Key_Right); });
        break;
    case Qt::Key_PageDown:
        Model().PageRight();
        Refresh();
        break;
    case Qt::Key_PageUp:
        Model().PageLeft();
        Refresh();
        break;
    case Qt::Key_S:
        SetActivePanel(PanelId::Source);
        break;
    case Qt::Key_D:
        SetActivePanel(PanelId::Destination);
        break;
    case Qt::Key_Menu: {
        // From the keyboard the menu opens at the caret, else in the middle of the active panel.
        const faceton::PanelRect& rect = Active().Rect();
        const PanelWidget& widget = ActiveWidget();
        const int x
            = widget.CaretColumn() >= 0 ? rect.left + widget.CaretColumn() : (rect.left + rect.right) / 2;
        // Stored as a right click's position would be, so commands from the menu find their place
        // the same way.
        menuPoint_ = QPoint(x, (rect.top + rect.bottom) / 2);
        emit contextMenuRequested(mapToGlobal(menuPoint_));
        break;
    }
    default:
        // The base class ignores keys it does not use, which lets the parent widget see them.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}
