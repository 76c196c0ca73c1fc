#pragma once
// A trackbar whose thumb is drawn from the program's thumb bitmap, stretched into the thumb's
// rectangle; groove and ticks are drawn by the style as usual.

#include <QSlider>

class CBitmapSlider : public QSlider {
    Q_OBJECT
public:
    static constexpr QSize kVerticalThumb {23, 19};
    static constexpr QSize kHorizontalThumb {13, 24};

    explicit CBitmapSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

    // The thumb bitmap for a vertical or a horizontal trackbar.
    static const QPixmap& ThumbBitmap(Qt::Orientation orientation);

protected:
    void paintEvent(QPaintEvent* event) override;
};
