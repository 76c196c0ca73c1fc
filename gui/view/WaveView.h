#pragma once
// The document window's client: the waveform view model CImpluse with its two panels drawn
// one above the other, each with its scroll bar and its two vertical sliders. Mouse, keys,
// scroll bars and sliders become calls on the model; the panels draw what the model holds.

#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/audio/TransportState.h"
#include "core/doc/CImpluse.h"

class QLabel;
class QScrollBar;
class QSlider;
class PanelWidget;

namespace faceton {
class CKavixDoc;
struct Services;
} // namespace faceton

// What the view needs of the sound engine; the main window wires it. Empty members: nothing
// plays, the state is Stopped.
struct ViewTransport {
    std::function<faceton::TransportState()> state;
    // Stops playback as the view does it: the run's cancel flag, the engine stopped, Stopped.
    std::function<void()> stop;
    // The document's play operation: plays the wave file path from byte from to byte to with the
    // view as the notify window and starts the play-cursor timer.
    std::function<void(const std::string& path, uint32_t from, uint32_t to)> play;
};

class WaveView : public QWidget {
    Q_OBJECT
public:
    WaveView(faceton::Services& services, faceton::CKavixDoc& document, QWidget* parent = nullptr);
    ~WaveView() override;

    // The document's view model (the document owns it; its commands act on it).
    faceton::CImpluse& Model();

    // First showing: the source panel shows the source and becomes active. Returns the wave error
    // code of the source (0 ok); on an error the caller closes the window.
    int InitialUpdate();
    // The document changed (its UpdateAllViews has brought the model up to date, or a command
    // changed a panel): captions, scroll bars and sliders follow the model and the panels redraw.
    void DocumentUpdated();
    // Byte position of the playing file while it plays; nothing when playback has ended.
    void SetPlayPositionProvider(std::function<std::optional<uint32_t>()> provider);
    // 80 ms play-cursor timer while playing or paused: the active panel's caret follows playback.
    void StartPlayCursorTimer();
    void SetTransport(ViewTransport transport);

    // Commands of the menus and the context menu, on the active panel (zooms with the wait cursor,
    // the other panel following in sync mode).
    void ZoomIn();
    void ZoomOut();
    void ZoomOutFourTimes();
    void ZoomOutComplete();
    void ZoomToMarkers();
    void SelectBetweenMarkers();
    void SelectAll();
    // "&Hüllkurve erneuern": the active panel's peak file built anew and its view reloaded.
    void RebuildEnvelope();
    // "&Zurückspulen" / "&Vorspulen" after playback was stopped: the visible span moved to the
    // file's start or end.
    void ShowFileStart();
    void ShowFileEnd();
    // "Von hier abspielen": the active panel's file from the position under the last right click.
    void PlayFromMenuPoint();
    // Stops playback from the view and its play-cursor timer.
    void StopPlayback();
    // The point of the last right-button release, in view coordinates, and the active panel's
    // position under it (what "Marker hinzufügen" uses).
    QPoint MenuPoint() const { return menuPoint_; }
    uint32_t MenuPosition() const;
    void SetActivePanel(faceton::PanelId id);

    // The widgets, for the window around the view and for tests.
    PanelWidget& PanelView(faceton::PanelId id);
    QScrollBar& ScrollBar(faceton::PanelId id);
    QSlider& OffsetSlider(faceton::PanelId id);
    QSlider& ZoomSlider(faceton::PanelId id);
    bool PlayCursorTimerActive() const { return playTimer_.isActive(); }

signals:
    // The window around the view builds and shows the context menu at this point (screen
    // coordinates); MenuPoint() holds it in view coordinates.
    void contextMenuRequested(const QPoint& globalPos);
    // Selection, caret, active panel or zoom changed: status panes and actions refresh.
    void selectionChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The widgets of one half of the view.
    struct Half {
        PanelWidget* panel = nullptr;
        QScrollBar* scrollBar = nullptr;
        QSlider* offsetSlider = nullptr;
        QSlider* zoomSlider = nullptr;
        QLabel* caption = nullptr;
        QLabel* path = nullptr;
        QLabel* format = nullptr;
    };
    enum class CursorKind { Arrow, Sizing, Marker };

    void BuildHalf(faceton::PanelId id, const QString& caption);
    void LayOut();
    void PlaceHalf(Half& half, faceton::PanelId id, const QRect& panel, int sliderWidth, int scrollHeight,
        int captionTop, int captionHeight);
    Half& HalfOf(faceton::PanelId id) { return halves_[static_cast<size_t>(id)]; }
    faceton::CWaveDisplay& Active() { return Model().ActivePanel(); }
    PanelWidget& ActiveWidget() { return PanelView(Model().Active()); }
    // Scroll bars, sliders, captions and the active flags follow the model; the panels redraw.
    void Refresh();
    // The caret is shown where the active panel has placed it, and the time display hears of it.
    void ShowModelCaret();
    void PlaceCaret(int64_t position);
    void RefreshTimeSelection();
    void OnScrollAction(faceton::PanelId id, int action);
    void OnSliderAction(faceton::PanelId id, bool zoom, int action);
    void OnSliderReleased(faceton::PanelId id, bool zoom);
    void OnPlayCursorTick();
    faceton::TransportState TransportNow() const;
    bool PlayingOrPaused() const;
    void StopIfPlaying();
    void MoveBand(const QPoint& to);
    void FinishBand();
    void FinishLeftButton(const QPoint& at);
    void UpdateHoverCursor(const QPoint& at);
    void SetCursorKind(CursorKind kind);
    bool Near(int x, uint32_t position);

    faceton::Services& services_;
    faceton::CKavixDoc& document_;
    std::array<Half, 2> halves_;
    QTimer playTimer_;
    std::function<std::optional<uint32_t>()> playPosition_;
    ViewTransport transport_;
    PanelWidget* caretPanel_ = nullptr;

    // Mouse state.
    bool leftDown_ = false;
    QPoint pressPoint_;
    bool draggingStart_ = false;
    bool draggingEnd_ = false;
    int draggedMarker_ = -1;
    bool banding_ = false;
    bool bandZoom_ = false;
    faceton::PanelId bandPanel_ = faceton::PanelId::Source;
    QRect band_;
    QPoint menuPoint_;
    CursorKind cursorKind_ = CursorKind::Arrow;
};
