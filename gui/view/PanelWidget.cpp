#include "gui/view/PanelWidget.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <vector>

#include "core/doc/CWaveDisplay.h"
#include "gui/view/ViewColours.h"

namespace {

const QColor kGrey(192, 192, 192);
const QColor kInactiveSelection(128, 128, 128);
const QColor kTextBlue(0, 0, 255);
const QColor kMarkerRed(255, 0, 0);
// Full scale of the trace's vertical scale: a display value of 32767 spans half the panel.
constexpr int kTraceScale = 32767;

// "Arial" 14 pixels high, as every text of the panel.
QFont PanelFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(14);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

PanelWidget::PanelWidget(faceton::CWaveDisplay& panel, QWidget* parent)
    : QWidget(parent)
    , panel_(panel)
{
    // The view reads the mouse in its own coordinates, which are the panel model's.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PanelWidget::SetActive(bool active)
{
    if (active_ == active)
        return;
    active_ = active;
    update();
}

void PanelWidget::ShowCaret(int x)
{
    if (x == caretX_)
        return;
    QRegion dirty;
    if (caretX_ >= 0)
        dirty += CaretRect(caretX_);
    caretX_ = x < 0 ? -1 : std::clamp(x, 0, std::max(0, width() - 1));
    if (caretX_ >= 0)
        dirty += CaretRect(caretX_);
    if (isVisible())
        repaint(dirty);
}

QRect PanelWidget::CaretRect(int x) const
{
    return QRect(x, 0, 1, height());
}

void PanelWidget::ShowBand(const QRect& band)
{
    // The frame of the old band and of the new one; the inside shows the image unchanged.
    QRegion dirty;
    for (const QRect& rect : {band_, band}) {
        if (!rect.isEmpty())
            dirty += QRegion(rect.adjusted(0, 0, 1, 1)) - QRegion(rect.adjusted(1, 1, -1, -1));
    }
    band_ = band.normalized();
    if (isVisible())
        repaint(dirty);
}

bool PanelWidget::ImageIsStale() const
{
    return !drawn_ || drawnRevision_ != panel_.Revision() || drawnActive_ != active_ || drawnSize_ != size();
}

void PanelWidget::paintEvent(QPaintEvent* event)
{
    if (ImageIsStale())
        RedrawImage();
    QPainter painter(this);
    // Clipped to what needs painting: a caret step copies two columns, not the panel.
    painter.setClipRegion(event->region());
    painter.drawPixmap(0, 0, image_);
    // Inverting, as a text caret and a tracking rectangle are: visible on any colour.
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    if (caretX_ >= 0 && event->rect().intersects(CaretRect(caretX_)))
        painter.fillRect(CaretRect(caretX_), Qt::black);
    if (!band_.isEmpty()) {
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(band_.adjusted(0, 0, -1, -1));
    }
}

void PanelWidget::RedrawImage()
{
    const qreal ratio = devicePixelRatioF();
    const QSize size = (QSizeF(this->size().expandedTo(QSize(1, 1))) * ratio).toSize();
    if (image_.size() != size)
        image_ = QPixmap(size);
    image_.setDevicePixelRatio(ratio);
    QPainter painter(&image_);
    if (panel_.GetLength() <= 1 || panel_.IsEmpty()) {
        DrawEmpty(painter);
    } else {
        DrawBackgroundAndSelection(painter);
        DrawTexts(painter);
        DrawGrid(painter);
        DrawTrace(painter);
        DrawMarkers(painter);
    }
    drawn_ = true;
    drawnRevision_ = panel_.Revision();
    drawnActive_ = active_;
    drawnSize_ = this->size();
    // A redrawn panel forgets where its caret was (the caret itself stays where it is shown).
    panel_.CaretDropped();
}

void PanelWidget::DrawEmpty(QPainter& painter) const
{
    painter.setPen(Qt::black);
    painter.setBrush(kGrey);
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

int PanelWidget::ViewX(uint32_t position) const
{
    return panel_.PosToX(position) - panel_.Rect().left;
}

void PanelWidget::DrawBackgroundAndSelection(QPainter& painter) const
{
    painter.setPen(Qt::black);
    painter.setBrush(active_ ? ToQColor(panel_.BackgroundColour()) : kGrey);
    painter.drawRect(0, 0, width() - 1, height() - 1);

    int left = ViewX(panel_.GetSelStart());
    int right = ViewX(panel_.GetSelEnd());
    if (left > right)
        std::swap(left, right);
    if (left == right)
        ++right;
    painter.setBrush(active_ ? ToQColor(panel_.SelectionColour()) : kInactiveSelection);
    // The frame's right edge is the column before right, as the fill's is.
    painter.drawRect(left, 0, right - left - 1, height() - 1);
}

void PanelWidget::DrawTexts(QPainter& painter) const
{
    painter.setFont(PanelFont());
    painter.setPen(kTextBlue);
    const QRect area(0, 0, width(), height());
    painter.drawText(area, Qt::AlignRight | Qt::AlignTop,
        QString::fromStdString(panel_.FormatPosition(panel_.GetViewEnd())));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop,
        QString::fromStdString(panel_.FormatPosition(panel_.GetViewStart())));
    const std::string bounds = panel_.SelectionBoundsText();
    if (!bounds.empty())
        painter.drawText(area, Qt::AlignHCenter | Qt::AlignBottom, QString::fromStdString(bounds));
}

void PanelWidget::DrawGrid(QPainter& painter) const
{
    const int w = width();
    const int h = height();
    painter.setPen(QPen(kGrey, 1, Qt::DotLine));
    for (const int y : {h / 4, h / 2, (h / 2) * 3 / 2})
        painter.drawLine(0, y, w - 1, y);
    // A panel narrower than ten pixels still gets one line per pixel, never a step of zero.
    const int step = std::max(1, w / 10);
    for (int x = 0; x < w; x += step)
        painter.drawLine(x, 0, x, h - 1);
}

void PanelWidget::DrawTrace(QPainter& painter) const
{
    painter.setPen(QPen(Qt::black, 1));
    if (panel_.Channels() == 2) {
        DrawChannel(painter, 0, 2, 24575, 4, 8192);
        DrawChannel(painter, 1, 2, 8192, 4, 8192);
    } else {
        DrawChannel(painter, 0, 1, 16384, 2, 16384);
    }
}

// One channel: the values k + first for k = 0, step, 2 step, ... below the trace's point count,
// each drawn at the x of k, scaled by divisor and the vertical zoom, shifted by the vertical
// offset and kept within limit of the channel's origin.
void PanelWidget::DrawChannel(
    QPainter& painter, int first, int step, int origin, int divisor, int limit) const
{
    const int points = panel_.TracePoints();
    if (points <= 0)
        return;
    const int64_t w = width();
    const int64_t h = height();
    const int64_t vzoom = panel_.VZoom();
    const int64_t shift = vzoom * panel_.VOffset();
    const std::vector<int16_t>& values = panel_.DisplayBuffer();
    const auto y = [&](int64_t k) { return static_cast<int>(h - (origin + k) * h / kTraceScale); };
    const auto scaled = [&](int k) {
        return std::clamp<int64_t>(
            vzoom * values[static_cast<size_t>(k + first)] / divisor + shift, -limit, limit);
    };
    const auto x = [&](int k) { return static_cast<int>(k * w / points); };

    if (panel_.BarMode()) {
        // Every bar crosses the centre line, so the bars falling on one column draw as the one
        // line from their highest to their lowest end: the same pixels, far fewer lines.
        std::vector<std::pair<int, int>> columns(static_cast<size_t>(w), {INT_MAX, INT_MIN});
        for (int k = 0; k < points; k += step) {
            const int64_t value = scaled(k);
            auto& [top, bottom] = columns[static_cast<size_t>(std::min<int64_t>(x(k), w - 1))];
            top = std::min({top, y(value), y(-value)});
            bottom = std::max({bottom, y(value), y(-value)});
        }
        std::vector<QLine> lines;
        lines.reserve(columns.size() + 1);
        lines.emplace_back(0, y(0), static_cast<int>(w - 1), y(0));
        for (size_t column = 0; column < columns.size(); ++column) {
            if (columns[column].first <= columns[column].second)
                lines.emplace_back(static_cast<int>(column), columns[column].first, static_cast<int>(column),
                    columns[column].second);
        }
        painter.drawLines(lines.data(), static_cast<int>(lines.size()));
        return;
    }
    std::vector<QPoint> line;
    line.reserve(static_cast<size_t>(points / step + 2));
    line.emplace_back(0, y(0));
    for (int k = 0; k < points; k += step)
        line.emplace_back(x(k), y(scaled(k)));
    painter.drawPolyline(line.data(), static_cast<int>(line.size()));
}

void PanelWidget::DrawMarkers(QPainter& painter) const
{
    const int count = panel_.MarkerCount();
    // A count beyond the table, as a damaged peak file may give, stands for no markers.
    if (count > faceton::kMaxMarkers)
        return;
    const QFont font = PanelFont();
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int half = std::max(5, metrics.horizontalAdvance(QStringLiteral("99"))) / 2;
    const int h = height();
    for (int i = 0; i < count; ++i) {
        const uint32_t position = panel_.MarkerPosition(i);
        if (position < panel_.GetViewStart() || position > panel_.GetViewEnd())
            continue;
        const int x = ViewX(position);
        painter.setPen(kMarkerRed);
        painter.drawLine(x, 0, x, h - 10);
        const QPoint tag[]
            = {{x, h - 20}, {x - half, h - 10}, {x - half, h - 1}, {x + half, h - 1}, {x + half, h - 10}};
        painter.setPen(Qt::black);
        painter.setBrush(i == panel_.SelectedMarker() ? QColor(Qt::black) : kMarkerRed);
        painter.drawPolygon(tag, 5);
        painter.setPen(Qt::white);
        const QString label = QString::fromStdString(panel_.MarkerLabel(i));
        const int textWidth = metrics.horizontalAdvance(label);
        painter.drawText(
            QRect(x - textWidth, 0, 2 * textWidth + 1, h), Qt::AlignHCenter | Qt::AlignBottom, label);
    }
}
