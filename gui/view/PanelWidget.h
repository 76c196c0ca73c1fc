#pragma once
// One waveform panel on screen: the panel model drawn into an off-screen image that is rebuilt
// only when the model changed, with the caret and the rubber band drawn over it. The view feeds
// the model; this widget only draws it and takes no mouse input of its own.

#include <QPixmap>
#include <QWidget>

#include <cstdint>

namespace faceton {
class CWaveDisplay;
}

class PanelWidget : public QWidget {
    Q_OBJECT
public:
    PanelWidget(faceton::CWaveDisplay& panel, QWidget* parent = nullptr);

    faceton::CWaveDisplay& Panel() { return panel_; }
    // The active panel is drawn in the user's colours, the other one grey.
    void SetActive(bool active);
    bool IsActive() const { return active_; }

    // The caret at column x of the panel, or none for -1; the old and new columns are drawn at
    // once, the rest of the panel is left alone.
    void ShowCaret(int x);
    int CaretColumn() const { return caretX_; }
    // The rubber band in panel coordinates, or none for an empty rectangle; drawn at once.
    void ShowBand(const QRect& band);

    // Draws the panel model into the off-screen image now (what a paint does when the model
    // changed).
    void RedrawImage();
    const QPixmap& Image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool ImageIsStale() const;
    void DrawEmpty(QPainter& painter) const;
    void DrawBackgroundAndSelection(QPainter& painter) const;
    void DrawTexts(QPainter& painter) const;
    void DrawGrid(QPainter& painter) const;
    void DrawTrace(QPainter& painter) const;
    void DrawChannel(QPainter& painter, int first, int step, int origin, int divisor, int limit) const;
    void DrawMarkers(QPainter& painter) const;
    int ViewX(uint32_t position) const;
    QRect CaretRect(int x) const;

    faceton::CWaveDisplay& panel_;
    bool active_ = false;
    QPixmap image_;
    // What the image was drawn from.
    uint64_t drawnRevision_ = 0;
    bool drawnActive_ = false;
    QSize drawnSize_;
    bool drawn_ = false;
    int caretX_ = -1;
    QRect band_;
};
