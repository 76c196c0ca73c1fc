#pragma once
// A curve over a time axis, shaped by dragging its points: a straight line from the first to the
// last point (mode 0) or a cubic Bezier curve whose inner points are its control points (mode 2).

#include <QWidget>

#include <vector>

class CCurveGraph : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStraight = 0;
    static constexpr int kBezier = 2;

    explicit CCurveGraph(QWidget* parent = nullptr);

    // Ranges, mode and count points numbered 1 ... count; no point is dragged.
    void Attach(int count, int xMin, int xMax, int yMin, int yMax, int mode);
    // Clamps the point into the ranges; 1 (nothing changes) when i is not a point. No redraw.
    int SetPoint(int i, int x, int y);
    // New ranges; every point is clamped into them.
    void SetRanges(int xMin, int xMax, int yMin, int yMax);
    void SetMode(int mode);
    QPoint Point(int i) const;
    QPointF PointF(int i) const;
    int Count() const { return static_cast<int>(points_.size()); }
    int Dragged() const { return dragged_; }

    // A mouse move: true when a point was moved (the host then takes the end points' values).
    bool Drag(Qt::MouseButtons buttons, int x, int y);
    // The left button was released.
    void EndDrag();

    // The drawing area in widget coordinates (the axis labels stand outside it).
    QRect GraphRect() const;
    int PixelX(int x) const;
    int PixelY(int y) const;

signals:
    // A point was dragged to a new place.
    void pointDragged(int i);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void DrawCurve(QPainter& painter) const;
    QPoint Pixel(int i) const;

    int xMin_ = 0, xMax_ = 1000, yMin_ = 0, yMax_ = 1000;
    int mode_ = kStraight;
    std::vector<QPoint> points_;
    std::vector<QPointF> pointsF_;
    int dragged_ = -1;
};
