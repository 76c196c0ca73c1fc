/*
 * Shows a curve given by points in whole value units and lets the mouse move them. Attach sets
 * ranges and number of points, and later changes go through SetPoint, which keeps each point
 * inside the ranges. PixelX and PixelY turn values into pixels for painting and for finding the
 * point under the mouse; Drag does the reverse. A drag holds on to one point through dragged_
 * until EndDrag. Points are numbered from 1 outside but stored from 0, hence the many i - 1.
 */
#include "gui/view/CCurveGraph.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Room for the value labels left of the graph, the time labels under it, and the halves of the
// outermost labels that stand above and right of it.
constexpr int kLabelWidth = 60;
constexpr int kLabelHeight = 22;
constexpr int kTopMargin = 10;
constexpr int kRightMargin = 24;
constexpr int kInset = 3;
// How close the mouse must come to a point to take it.
constexpr int kGrabX = 8;
constexpr int kGrabY = 6;
const QColor kGuideGrey(64, 64, 64);

QString Format(const char* format, double value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return QString::fromLatin1(text);
}

} // namespace

CCurveGraph::CCurveGraph(QWidget* parent)
    : QWidget(parent)
{
    setMinimumSize(320, 200);
    // Without tracking, move events arrive only while a button is held, which is all that Drag
    // needs.
    setMouseTracking(false);
}

void CCurveGraph::Attach(int count, int xMin, int xMax, int yMin, int yMax, int mode)
{
    xMin_ = xMin;
    xMax_ = xMax;
    yMin_ = yMin;
    yMax_ = yMax;
    mode_ = mode;
    // A negative count gives no points. All points start at the lower left corner until SetPoint
    // places them, and a drag in progress is dropped because its number may no longer exist.
    points_.assign(std::max(count, 0), QPoint(xMin, yMin));
    pointsF_.assign(points_.size(), QPointF(xMin, yMin));
    dragged_ = -1;
}

int CCurveGraph::SetPoint(int i, int x, int y)
{
    if (i < 1 || i > Count())
        return 1;
    // Each minimum must not exceed its maximum, as std::clamp requires. With a range of 0 to 1000,
    // a y of 1200 is stored as 1000.
    x = std::clamp(x, xMin_, xMax_);
    y = std::clamp(y, yMin_, yMax_);
    points_[i - 1] = QPoint(x, y);
    pointsF_[i - 1] = QPointF(x, y);
    return 0;
}

void CCurveGraph::SetRanges(int xMin, int xMax, int yMin, int yMax)
{
    xMin_ = xMin;
    xMax_ = xMax;
    yMin_ = yMin;
    yMax_ = yMax;
    // Setting each point to its own place clamps it into the new ranges, so these must be stored
    // first. Widening the ranges again does not bring the old places back.
    for (int i = 1; i <= Count(); ++i)
        SetPoint(i, points_[i - 1].x(), points_[i - 1].y());
    update();
}

void CCurveGraph::SetMode(int mode)
{
    mode_ = mode;
    update();
}

QPoint CCurveGraph::Point(int i) const
{
    // A number that is no point gives (0, 0), which a caller cannot tell from a real point there.
    return i >= 1 && i <= Count() ? points_[i - 1] : QPoint();
}

QPointF CCurveGraph::PointF(int i) const
{
    return i >= 1 && i <= Count() ? pointsF_[i - 1] : QPointF();
}

QRect CCurveGraph::GraphRect() const
{
    // At the minimum size of 320 x 200 this leaves x 63 to 292 and y 13 to 174.
    return QRect(
        kLabelWidth, kTopMargin, width() - kLabelWidth - kRightMargin, height() - kLabelHeight - kTopMargin)
        .adjusted(kInset, kInset, -kInset, -kInset);
}

int CCurveGraph::PixelX(int x) const
{
    const QRect r = GraphRect();
    const int span = std::max(1, xMax_ - xMin_);
    // The product is formed in 64 bits so that a large range cannot overflow it, and the span is
    // at least 1 to avoid dividing by zero. With x from 63 to 292 and a range of 0 to 1000, 500
    // gives 63 + 229 * 500 / 1000 = 177.
    return r.left() + static_cast<int>(int64_t {r.right() - r.left()} * (x - xMin_) / span);
}

int CCurveGraph::PixelY(int y) const
{
    const QRect r = GraphRect();
    const int span = std::max(1, yMax_ - yMin_);
    // Measured up from the bottom, because widget y grows downwards.
    return r.bottom() - static_cast<int>(int64_t {r.bottom() - r.top()} * (y - yMin_) / span);
}

QPoint CCurveGraph::Pixel(int i) const
{
    // There is no range check here; callers pass numbers from 1 to Count().
    return QPoint(PixelX(points_[i - 1].x()), PixelY(points_[i - 1].y()));
}

void CCurveGraph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect r = GraphRect();
    painter.fillRect(r, Qt::white);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(r);

    QFont font("Arial");
    font.setPixelSize(std::clamp((r.bottom() - r.top()) / 12, 8, 13));
    font.setWeight(QFont::Normal);
    font.setStyleHint(QFont::SansSerif);
    painter.setFont(font);
    const QFontMetrics metrics(font);

    // Ten steps over the range. A range below 10 would give a step of 0 and an endless loop, hence
    // the minimum of 1.
    const int yStep = std::max(1, (yMax_ - yMin_) / 10);
    for (int v = yMin_; v <= yMax_; v += yStep) {
        const QString label = Format("%6.2f  ", v * 0.01);
        const int y = PixelY(v);
        painter.drawText(r.left() - metrics.horizontalAdvance(label), y, label);
        painter.drawLine(r.left(), y, PixelX((xMax_ - xMin_) / 40), y);
    }
    const int xStep = std::max(1, (xMax_ - xMin_) / 5);
    // The tick is as long as a twentieth of the value range is high: 161 pixels for 1000 units
    // give 161 * 50 / 1000 = 8.
    const int tick = (r.bottom() - r.top()) * ((yMax_ - yMin_) / 20) / std::max(1, yMax_ - yMin_);
    for (int v = xMin_; v <= xMax_; v += xStep) {
        const QString label = Format("%6.2f ", v * 0.1);
        const int x = PixelX(v);
        painter.drawText(QRect(x - 40, r.bottom() + 3, 80, metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
            label.trimmed());
        painter.drawLine(x, r.bottom(), x, r.bottom() - tick);
    }

    painter.setPen(QPen(kGuideGrey, 1, Qt::DotLine));
    painter.drawLine(r.left(), PixelY(0), r.right(), PixelY(0));
    const int middle = PixelX((xMax_ - xMin_) / 2);
    painter.drawLine(middle, r.bottom(), middle, r.top());

    // One pixel wider at the right and bottom, where drawRect has put the frame's edges.
    painter.setClipRect(r.adjusted(0, 0, 1, 1));
    DrawCurve(painter);
}

void CCurveGraph::DrawCurve(QPainter& painter) const
{
    // Both modes need a first point, two control points and a last point; with fewer, only the
    // axes show.
    if (Count() < 4)
        return;
    const QPoint p1 = Pixel(1);
    const QPoint p2 = Pixel(2);
    const QPoint p3 = Pixel(3);
    // The curve ends at the last point, whatever its number. Points between the third and the last
    // get a square but do not bend the curve.
    const QPoint p4 = Pixel(Count());
    const QBrush green(QColor(0, 255, 0));
    if (mode_ == kBezier) {
        painter.setPen(QPen(kGuideGrey, 1, Qt::DotLine));
        painter.drawLine(p1, p2);
        painter.drawLine(p4, p3);
        painter.setPen(QPen(Qt::black, 1));
        const double length = std::hypot(double(p4.x() - p1.x()), double(p4.y() - p1.y()));
        QPolygon curve;
        // So short a chord gets a single point, which also keeps a length of 0 out of the division
        // below.
        if (length <= 2.5) {
            curve << p4;
        } else {
            // One sample for every 2.5 pixels of the straight distance between the ends: 100
            // pixels give 40 steps, with t rising by 0.025.
            const int steps = static_cast<int>(length / 2.5);
            for (int k = 0; k < steps; ++k) {
                const double t = k * (2.5 / length);
                const double u = 1.0 - t;
                const double x = u * u * u * p1.x() + 3 * u * u * t * p2.x() + 3 * u * t * t * p3.x()
                    + t * t * t * p4.x();
                const double y = u * u * u * p1.y() + 3 * u * u * t * p2.y() + 3 * u * t * t * p3.y()
                    + t * t * t * p4.y();
                curve << QPoint(static_cast<int>(x), static_cast<int>(y));
            }
        }
        painter.drawPolyline(curve);
        for (int i = 2; i < Count(); ++i) {
            const QPoint p = Pixel(i);
            painter.fillRect(QRect(QPoint(p.x() - 3, p.y() - 3), QPoint(p.x() + 3, p.y() + 3)), green);
            painter.drawRect(QRect(QPoint(p.x() - 3, p.y() - 3), QPoint(p.x() + 3, p.y() + 3)));
        }
    } else {
        painter.setPen(QPen(Qt::black, 1));
        const QRect r = GraphRect();
        // The straight line spans the whole graph and takes only the levels of the first and last
        // points; their x values play no part.
        painter.drawLine(r.left(), PixelY(points_.front().y()), r.right(), PixelY(points_.back().y()));
    }
    painter.setPen(QPen(Qt::black, 1));
    // The end squares extend inwards from their points, so they stay whole when the ends stand on
    // the left and right edges.
    const QRect first(QPoint(p1.x(), p1.y() - 3), QPoint(p1.x() + 6, p1.y() + 3));
    const QRect last(QPoint(p4.x() - 6, p4.y() - 3), QPoint(p4.x(), p4.y() + 3));
    for (const QRect& square : {first, last}) {
        painter.fillRect(square, green);
        painter.drawRect(square);
    }
}

bool CCurveGraph::Drag(Qt::MouseButtons buttons, int x, int y)
{
    if (!(buttons & Qt::LeftButton))
        return false;
    // A point is looked up only when none is held, so the mouse may run ahead of it without losing
    // it. Where points overlap, the lowest number wins.
    if (dragged_ < 0) {
        for (int i = 1; i <= Count(); ++i) {
            const QPoint p = Pixel(i);
            // Both limits are exclusive: at most 7 pixels sideways and 5 up or down.
            if (std::abs(x - p.x()) < kGrabX && std::abs(y - p.y()) < kGrabY) {
                dragged_ = i;
                break;
            }
        }
        if (dragged_ < 0)
            return false;
    }
    const QRect r = GraphRect();
    x = std::clamp(x, r.left(), r.right());
    y = std::clamp(y, r.top(), r.bottom());
    const int i = dragged_;
    // The first and last points keep their x and move only up and down.
    int newX = points_[i - 1].x();
    if (i > 1 && i < Count()) {
        // The inverse of PixelX, cut to whole units. Where there are more units than pixels not
        // every value can be reached: pixel 177 in the example there gives 497, not 500.
        newX = xMin_
            + static_cast<int>(int64_t {xMax_ - xMin_} * (x - r.left()) / std::max(1, r.right() - r.left()));
        const int firstX = points_.front().x();
        const int lastX = points_.back().x();
        // Inner points stay at least one unit inside the end points: with ends at 0 and 1000 they
        // can reach 1 to 999.
        if (newX <= firstX)
            newX = firstX + 1;
        else if (newX >= lastX)
            newX = lastX - 1;
    }
    const int newY = yMin_
        + static_cast<int>(int64_t {yMax_ - yMin_} * (r.bottom() - y) / std::max(1, r.bottom() - r.top()));
    // The point is stored before the signal goes out, so a receiver can read its new place with
    // Point(i). The signal also comes when the move left the values unchanged.
    SetPoint(i, newX, newY);
    update();
    emit pointDragged(i);
    return true;
}

void CCurveGraph::EndDrag()
{
    // With no point held, the next move with the left button down looks for one afresh.
    dragged_ = -1;
    update();
}

void CCurveGraph::mouseMoveEvent(QMouseEvent* event)
{
    Drag(event->buttons(), event->position().toPoint().x(), event->position().toPoint().y());
}

void CCurveGraph::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        EndDrag();
}
