#pragma once
// The display of the continuous noise dialog: the noise spectrum (red) and the threshold curve
// (blue, with its points) over a logarithmic frequency axis and a 0 ... -100 dB level axis.

#include <QFrame>

#include <span>

#include "core/filters/restore/NoiseCurve.h"

// What the display shows; owned by the dialog.
struct NoiseDisplayData {
    bool hasNoiseSample = false;
    int bands = 0; // N
    int channels = 2;
    double nyquist = 22050.0;
    double fmin = 1.0;
    std::span<const double> spectrumL;
    std::span<const double> spectrumR;
    const faceton::NoiseCurve* curve = nullptr;
};

class NoiseCurveView : public QFrame {
    Q_OBJECT
public:
    explicit NoiseCurveView(QWidget* parent = nullptr);

    void SetData(const NoiseDisplayData& data);
    // The framed area of the display (labels stand outside it), in widget coordinates.
    QRect DisplayRect() const;
    // The mapping of the last layout: x = sx log10 f + ox, y = sy dB + oy.
    double X(double frequency) const;
    double Y(double levelDb) const;
    double FrequencyAt(double x) const;
    double LevelAt(double y) const;
    // Where point i of the curve stands.
    QPointF PointPosition(int i) const;

signals:
    void curveMouseMoved(Qt::MouseButtons buttons, QPoint position);
    void curveMouseReleased();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateMapping();

    NoiseDisplayData data_;
    double sx_ = 1.0, ox_ = 0.0, sy_ = 1.0, oy_ = 0.0;
};
