/*
 * Paints a slider in two passes: the style draws groove and ticks, then a pixmap goes where the
 * style would put its handle. The two pixmaps are drawn in code once and shared by all sliders.
 * Only the painting differs from QSlider, which still handles mouse, keys and value.
 */
#include "gui/view/CBitmapSlider.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionSlider>
#include <QStylePainter>

namespace {

// A raised metal knob with a groove mark across it, pointing along the slider's travel.
QPixmap DrawThumb(QSize size, Qt::Orientation orientation)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // Half a pixel off each side keeps the outline within the pixmap.
    const QRectF body = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool vertical = orientation == Qt::Vertical;
    QLinearGradient shade(body.topLeft(), vertical ? body.bottomLeft() : body.topRight());
    shade.setColorAt(0.0, QColor(236, 236, 236));
    shade.setColorAt(0.5, QColor(190, 190, 196));
    shade.setColorAt(1.0, QColor(120, 120, 128));
    painter.setPen(QColor(64, 64, 64));
    painter.setBrush(shade);
    painter.drawRoundedRect(body, 2, 2);
    painter.setPen(QPen(QColor(30, 30, 30), 1));
    if (vertical)
        painter.drawLine(QPointF(2, size.height() / 2.0), QPointF(size.width() - 2, size.height() / 2.0));
    else
        painter.drawLine(QPointF(size.width() / 2.0, 2), QPointF(size.width() / 2.0, size.height() - 2));
    return pixmap;
}

} // namespace

CBitmapSlider::CBitmapSlider(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent)
{
}

// Both pixmaps are made on the first call and kept until the program ends. A QPixmap needs the
// running application object, so the first call must come after that is created.
const QPixmap& CBitmapSlider::ThumbBitmap(Qt::Orientation orientation)
{
    static const QPixmap vertical = DrawThumb(kVerticalThumb, Qt::Vertical);
    static const QPixmap horizontal = DrawThumb(kHorizontalThumb, Qt::Horizontal);
    return orientation == Qt::Vertical ? vertical : horizontal;
}

void CBitmapSlider::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);
    // Everything but the thumb comes from the style.
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderTickmarks;
    painter.drawComplexControl(QStyle::CC_Slider, option);

    option.subControls = QStyle::SC_SliderHandle;
    // The style works out the handle's place from the slider's current position; only its size
    // along the travel is replaced below.
    QRect thumb = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // The thumb keeps the bitmap's fixed length across the travel.
    const QSize bitmap = orientation() == Qt::Vertical ? kVerticalThumb : kHorizontalThumb;
    // Centred on the style's handle: with a centre of y = 100 and a height of 19 the thumb covers
    // 91 to 109. Across the travel it takes the style's width, and drawPixmap stretches the bitmap
    // to fit.
    if (orientation() == Qt::Vertical)
        thumb = QRect(thumb.left(), thumb.center().y() - bitmap.height() / 2, thumb.width(), bitmap.height());
    else
        thumb = QRect(thumb.center().x() - bitmap.width() / 2, thumb.top(), bitmap.width(), thumb.height());
    painter.drawPixmap(thumb, ThumbBitmap(orientation()));
}
