/*
 * Draws two vertical level bars, the dB scale between them and a held-peak line in each bar.
 * ShowLevels is the live path: it stores the new peaks, updates the held values and repaints the
 * insides of the two frames, with levelsOnly_ telling paintEvent to leave the rest alone. Other
 * paints draw background, frames and scale first, then reset the peaks to zero before the bars are
 * drawn. The frames and labels sit at fixed pixel positions, so they do not follow the widget's
 * size.
 */
#include "gui/view/LevelMeter.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The meter images: a vertical ramp from green at the bottom through yellow three quarters up to
// red at the top; the unlit one at half brightness.
constexpr int kImageWidth = 31;
constexpr int kImageHeight = 347;
constexpr double kYellowAt = 0.75;
// Level of the lowest scale mark: full scale / 316.22 (-50 dB).
constexpr double kLowestMark = 0.003162355322244007;
// Rate given to UpdateHeld by a full paint, which has no buffer of its own; at 44100 one step
// multiplies the held values by about 0.993.
constexpr uint32_t kSilentRate = 44100;

// The variable up runs from 1 at row 0 to 0 at the last row. Below kYellowAt green stays at 255
// while red grows, so up = 0.375 gives red 127; above it red stays at 255 while green falls to 0.
QImage MeterImage(int brightness)
{
    QImage image(kImageWidth, kImageHeight, QImage::Format_RGB32);
    for (int row = 0; row < kImageHeight; ++row) {
        const double up = 1.0 - static_cast<double>(row) / (kImageHeight - 1);
        const int red = up < kYellowAt ? static_cast<int>(255 * up / kYellowAt) : 255;
        const int green = up < kYellowAt ? 255 : static_cast<int>(255 * (1.0 - up) / (1.0 - kYellowAt));
        const QRgb colour = qRgb(red * brightness / 255, green * brightness / 255, 0);
        std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(row)), kImageWidth, colour);
    }
    return image;
}

// Dialog units of the bar's template in pixels.
int DluX(int units)
{
    // Integer division drops the fraction: 27 units give 40 pixels.
    return units * 3 / 2;
}

int DluY(int units)
{
    return units * 13 / 8;
}

} // namespace

LevelMeter::LevelMeter(QWidget* parent)
    : QWidget(parent)
    , lit_(MeterImage(255))
    , unlit_(MeterImage(128))
{
    setToolTip(QStringLiteral("Peak dB"));
}

QSize LevelMeter::sizeHint() const
{
    return QSize(DluX(42), DluY(206));
}

QRect LevelMeter::MeterFrame(int channel) const
{
    return QRect(DluX(channel == 0 ? 2 : 27), DluY(21), DluX(13), DluY(179));
}

void LevelMeter::UpdateHeld(int32_t left, int32_t right, uint32_t sampleRate)
{
    // A buffer at a higher rate lasts a shorter time, so its step is smaller. The lower bound of 1
    // keeps a rate of 0 from dividing by zero.
    const double decay = std::pow(0.38, 4096.0 / (13.0 * std::max(1u, sampleRate)));
    const int32_t peaks[2] = {left, right};
    for (int c = 0; c < 2; ++c) {
        peak_[c] = peaks[c];
        // The cast cuts the fraction off, so a held value keeps falling until it reaches 0: 10000
        // becomes 9931 at 44100, and 1 becomes 0.
        held_[c] = peaks[c] > held_[c] ? peaks[c] : static_cast<int32_t>(held_[c] * decay);
    }
}

void LevelMeter::ShowLevels(int32_t left, int32_t right, uint32_t sampleRate)
{
    // Done before the visibility test, so the held values keep moving while the meter is hidden.
    UpdateHeld(left, right, sampleRate);
    if (!isVisible())
        return;
    levelsOnly_ = true;
    const QRegion meters
        = QRegion(MeterFrame(0).adjusted(2, 2, -2, -2)) + MeterFrame(1).adjusted(2, 2, -2, -2);
    // repaint() paints before it returns; update() would paint later, when levelsOnly_ is already
    // false again.
    repaint(meters);
    levelsOnly_ = false;
}

void LevelMeter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!levelsOnly_) {
        painter.fillRect(rect(), palette().window());
        painter.setPen(palette().windowText().color());
        painter.drawText(QRect(DluX(2), DluY(2), DluX(38), DluY(10)), Qt::AlignHCenter | Qt::AlignVCenter,
            QStringLiteral("Peak dB"));
        painter.drawText(QRect(DluX(5), DluY(12), DluX(8), DluY(8)), Qt::AlignLeft | Qt::AlignVCenter,
            QStringLiteral("L"));
        painter.drawText(QRect(DluX(30), DluY(12), DluX(8), DluY(8)), Qt::AlignLeft | Qt::AlignVCenter,
            QStringLiteral("R"));
        for (int c = 0; c < 2; ++c) {
            // A sunken black frame.
            const QRect frame = MeterFrame(c);
            painter.fillRect(frame, Qt::black);
            painter.setPen(palette().dark().color());
            painter.drawLine(frame.topLeft(), frame.topRight());
            painter.drawLine(frame.topLeft(), frame.bottomLeft());
            painter.setPen(palette().light().color());
            painter.drawLine(frame.bottomLeft(), frame.bottomRight());
            painter.drawLine(frame.topRight(), frame.bottomRight());
        }
        DrawScale(painter);
        // A repaint shows both meters dark, and the held lines fall by one step.
        UpdateHeld(0, 0, kSilentRate);
    }
    DrawMeter(painter, 0);
    DrawMeter(painter, 1);
}

void LevelMeter::DrawScale(QPainter& painter) const
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    font.setWeight(QFont::Light);
    painter.setFont(font);
    painter.setPen(palette().windowText().color());
    const QRect left = MeterFrame(0);
    const QRect right = MeterFrame(1);
    // This is the first column after the frame. With the frames at 3 and 40, each 19 wide, the gap
    // runs from 22 to 40 and the labels centre on 31.
    const int leftRight = left.left() + left.width();
    const int centre = leftRight + (right.left() - leftRight) / 2;
    const QFontMetrics metrics(font);
    const auto text = [&](const QString& label, int baseline) {
        painter.drawText(centre - metrics.horizontalAdvance(label) / 2, baseline, label);
    };
    const int bottom = left.top() + left.height();
    const QStringList texts = ScaleTexts(fullScale_);
    for (int i = 0; i + 1 < texts.size(); ++i)
        text(texts[i], bottom - i * (left.height() / 10));
    text(texts.back(), left.top());
}

QStringList LevelMeter::ScaleTexts(int32_t fullScale)
{
    // Marks on a linear amplitude axis, a tenth of full scale apart, labelled in dB.
    QStringList texts;
    const int64_t full = fullScale;
    // For a full scale of 1000000 the marks are 3162, 103162 and so on up to 903162, labelled from
    // -50 to -1; the "0" added below makes eleven texts.
    for (auto v = static_cast<int64_t>(full * kLowestMark); v < full; v += full / 10)
        texts << QString::asprintf("%2.0f", 20.0 * std::log10(static_cast<double>(v) / full));
    texts << QStringLiteral("0");
    return texts;
}

void LevelMeter::DrawMeter(QPainter& painter, int channel) const
{
    const QRect inner = MeterFrame(channel).adjusted(2, 2, -2, -2);
    const int t = inner.top();
    const int b = inner.top() + inner.height();
    const int h = b - t;
    // A peak above full scale (a 16-bit -32768) draws no higher than the top.
    const double c = std::min(1.0, static_cast<double>(peak_[channel]) / fullScale_);
    const int y = b - static_cast<int>(h * c);
    const int split = std::max(y, t);
    if (b > split) {
        const int row = std::min(split - t, kImageHeight - 1);
        // The clamps keep at least one source row and never read past the image's last row.
        const int rows = std::clamp(static_cast<int>(kImageHeight * c), 1, kImageHeight - row);
        painter.drawImage(
            QRect(inner.left(), split, inner.width(), b - split), lit_, QRect(0, row, kImageWidth, rows));
    }
    if (split > t) {
        const int rows = std::max(1, static_cast<int>(kImageHeight * (1.0 - c)));
        painter.drawImage(
            QRect(inner.left(), t, inner.width(), split - t), unlit_, QRect(0, 0, kImageWidth, rows));
    }
    const double held = std::min(1.0, static_cast<double>(held_[channel]) / fullScale_);
    // A held value of 0 draws on the bottom row, b - 1, inside the frame; full scale gives b - h,
    // the top row.
    const int line = std::min(b - 1, b - static_cast<int>(h * held));
    painter.setPen(Qt::white);
    painter.drawLine(inner.left(), line, inner.left() + inner.width() - 1, line);
}
