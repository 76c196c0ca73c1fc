/*
 * Draws a noise spectrum and its threshold curve, and converts between widget pixels and frequency
 * or level. SetData and resizeEvent have UpdateMapping work out four coefficients from the
 * widget's size and the data; X, Y and their inverses only read these. paintEvent refreshes them
 * once more before it draws data, so the picture fits the current size. The mouse handlers change
 * nothing here: they pass moves and releases on as signals, and the receiver decides what happens
 * to the curve.
 */
#include "gui/dialogs/filters/NoiseCurveView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/filters/restore/NoiseCurveEdit.h"

namespace {

// Room for the level labels left of the display and the frequency labels under it.
constexpr int kLabelWidth = 44;
constexpr int kLabelHeight = 22;
// The label font follows the display's height, but stays small enough for the margins.
constexpr int kLargestLabelPixels = 13;
constexpr double kTopDb = 0.0;
constexpr double kBottomDb = -100.0;
constexpr double kPointRadius = 4.0;

// The text is cut to 31 characters if it would be longer. The value is a double, so whole numbers
// passed in are converted and fit the %f formats.
QString Format(const char* format, double value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return QString::fromLatin1(text);
}

} // namespace

NoiseCurveView::NoiseCurveView(QWidget* parent)
    : QFrame(parent)
{
    setMinimumSize(420, 220);
}

void NoiseCurveView::SetData(const NoiseDisplayData& data)
{
    // Copies the struct only. The spans and the curve pointer still refer to the caller's memory,
    // which must stay alive as long as the view can paint or be asked for a point.
    data_ = data;
    UpdateMapping();
    update();
}

QRect NoiseCurveView::DisplayRect() const
{
    // At the minimum size of 420 x 220 this gives x 44 to 391 and y 8 to 195, since QRect counts
    // its right and bottom edges as inside.
    return QRect(kLabelWidth, 8, width() - kLabelWidth - 28, height() - kLabelHeight - 10);
}

void NoiseCurveView::UpdateMapping()
{
    const QRect r = DisplayRect();
    const double left = r.left(), right = r.right(), top = r.top(), bottom = r.bottom();
    sy_ = ((top + 1) - (bottom - 1)) / (kTopDb - kBottomDb);
    oy_ = (bottom - 1) + 100.0 * sy_;
    const double span = std::log10(data_.nyquist) - std::log10(data_.fmin);
    // An empty or reversed frequency span falls back to 1, so FrequencyAt has no zero to divide
    // by.
    sx_ = span > 0.0 ? ((right - 1) - (left + 1)) / span : 1.0;
    ox_ = (left + 1) - sx_ * std::log10(data_.fmin);
}

void NoiseCurveView::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    UpdateMapping();
}

double NoiseCurveView::X(double frequency) const
{
    // Zero has no logarithm, so it is placed at ox, which is where 1 Hz lies.
    return frequency > 0.0 ? sx_ * std::log10(frequency) + ox_ : ox_;
}

double NoiseCurveView::Y(double levelDb) const
{
    return sy_ * levelDb + oy_;
}

double NoiseCurveView::FrequencyAt(double x) const
{
    // The inverse of X. Nothing is clamped, so a position outside the display gives a frequency
    // beyond the axis.
    return std::pow(10.0, (x - ox_) / sx_);
}

double NoiseCurveView::LevelAt(double y) const
{
    return (y - oy_) / sy_;
}

QPointF NoiseCurveView::PointPosition(int i) const
{
    // A bin counts bands, so it is scaled to hertz first: bin 512 of 1024 with a nyquist of 22050
    // stands at 11025 Hz. The curve must be set and bands must not be zero; paintEvent checks both
    // before it calls this.
    const faceton::CurvePoint& point = (*data_.curve)[i];
    return QPointF(X(point.bin * data_.nyquist / data_.bands), Y(faceton::PointLevel(point)));
}

void NoiseCurveView::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect r = DisplayRect();
    painter.setPen(QPen(Qt::black, 1));
    // drawRect reaches one pixel past the right and bottom of its rectangle. Moving only the top
    // left corner therefore puts the frame just outside r on all sides, where the white fill does
    // not cover it.
    painter.drawRect(r.adjusted(-1, -1, 0, 0));
    if (!data_.hasNoiseSample || data_.bands <= 0 || !data_.curve)
        return;
    UpdateMapping();
    painter.fillRect(r, Qt::white);

    QFont font("Arial");
    font.setPixelSize(std::clamp((r.bottom() - r.top()) / 12, 8, kLargestLabelPixels));
    font.setWeight(QFont::Light);
    painter.setFont(font);
    const QFontMetrics metrics(font);

    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    const double fmin = data_.fmin, nyquist = data_.nyquist;
    for (int level = -100; level <= 0; level += 10) {
        const double y = Y(level);
        // The lowest level gets its label but no dotted line, as it lies along the frame.
        if (level > -100)
            painter.drawLine(QPointF(X(fmin), y), QPointF(X(nyquist), y));
        const QString label = Format("%5.0f ", level);
        painter.drawText(QPointF(X(fmin) - metrics.horizontalAdvance(label), y), label);
    }

    const double labelTop = Y(-101);
    const auto frequencyLabel = [&](double frequency) {
        const QString label = Format("%6.0fHz", frequency).trimmed();
        const double x = X(frequency);
        painter.drawText(
            QRectF(x - 40, labelTop, 80, metrics.height()), Qt::AlignHCenter | Qt::AlignTop, label);
    };
    frequencyLabel(fmin);
    // Rounding outwards covers the incomplete decades at both ends: 30 to 22050 Hz gives exponents
    // 1 to 5. The tests in the loop drop the lines that fall outside.
    const int firstExponent = static_cast<int>(std::floor(std::log10(fmin)));
    const int lastExponent = static_cast<int>(std::ceil(std::log10(nyquist)));
    for (int exponent = firstExponent; exponent <= lastExponent; ++exponent) {
        const double decade = std::pow(10.0, exponent);
        // Labels only where they do not run into the lowest frequency's own label.
        if (X(decade) > r.left() + metrics.horizontalAdvance("00000Hz") && decade <= nyquist)
            frequencyLabel(decade);
        for (int k = 1; k <= 10; ++k) {
            const double f = decade * k;
            if (f > fmin && f <= nyquist)
                painter.drawLine(QPointF(X(f), Y(0)), QPointF(X(f), Y(-100)));
        }
    }

    // From here on nothing may paint over the labels, even where a level or a point's circle
    // reaches past the display.
    painter.setClipRect(r);
    const int n = data_.bands;
    // The level source for one band: the mean of both channels for stereo, otherwise the left one.
    // A band beyond the left spectrum counts as 0.
    const auto spectrumAt = [&](int i) {
        const double left = i < static_cast<int>(data_.spectrumL.size()) ? data_.spectrumL[i] : 0.0;
        if (data_.channels != 2 || i >= static_cast<int>(data_.spectrumR.size()))
            return left;
        return (left + data_.spectrumR[i]) / 2.0;
    };
    QPainterPath spectrum;
    const double truncFmin = std::trunc(fmin);
    // The path starts at the left edge with the level of band 1, or of band 0 if there is only
    // one. The loop goes on with the first band above fmin: for 20 Hz, 1024 bands and 22050 Hz
    // that is int(0.93) + 1 = 1.
    spectrum.moveTo(X(truncFmin), Y(faceton::CurveLevel(spectrumAt(std::min(1, n - 1)))));
    for (int i = static_cast<int>(truncFmin * n / nyquist) + 1; i < n; ++i)
        spectrum.lineTo(X(nyquist / n * i), Y(faceton::CurveLevel(spectrumAt(i))));
    painter.setPen(QPen(Qt::red, 1));
    painter.drawPath(spectrum);

    painter.setPen(QPen(Qt::blue, 1));
    painter.setBrush(Qt::blue);
    const faceton::NoiseCurve& curve = *data_.curve;
    // Starting at the lowest frequency with the first point's level makes the line reach the left
    // edge even if the first point drawn stands further right.
    QPointF previous(X(fmin), Y(faceton::PointLevel(curve[0])));
    for (int i = 0; i < faceton::kCurvePoints; ++i) {
        if (!(curve[i].bin > fmin / n))
            continue;
        const QPointF at = PointPosition(i);
        painter.drawLine(previous, at);
        painter.drawEllipse(at, kPointRadius, kPointRadius);
        previous = at;
    }
}

void NoiseCurveView::mouseMoveEvent(QMouseEvent* event)
{
    emit curveMouseMoved(event->buttons(), event->position().toPoint());
}

void NoiseCurveView::mouseReleaseEvent(QMouseEvent* event)
{
    // button() names the button just let go; buttons() would no longer contain it.
    if (event->button() == Qt::LeftButton)
        emit curveMouseReleased();
}
