#pragma once
// The "Peak dB" meter of the transport bar: the peak level of each channel of what is played, as
// a fraction of full scale on a fixed dB scale, with a peak-hold line that falls away.

#include <QImage>
#include <QStringList>
#include <QWidget>

#include <cstdint>

#include "core/audio/BlockPeaks.h"

class LevelMeter : public QWidget, public faceton::LevelSink {
    Q_OBJECT
public:
    explicit LevelMeter(QWidget* parent = nullptr);

    // One finished output buffer's peaks (24-bit scale) and the playing file's sample rate: the
    // held values rise to the peaks or decay, and both meters are drawn at once.
    void ShowLevels(int32_t left, int32_t right, uint32_t sampleRate) override;
    // The process-wide full scale the levels are fractions of.
    void SetFullScale(int32_t fullScale) { fullScale_ = fullScale; }
    int32_t FullScale() const { return fullScale_; }
    int32_t HeldLeft() const { return held_[0]; }
    int32_t HeldRight() const { return held_[1]; }
    // The scale's texts from the bottom mark up to "0" at the top, for a full scale.
    static QStringList ScaleTexts(int32_t fullScale);
    // The frame of a channel's meter (0 left, 1 right), in widget coordinates.
    QRect MeterFrame(int channel) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateHeld(int32_t left, int32_t right, uint32_t sampleRate);
    void DrawScale(QPainter& painter) const;
    void DrawMeter(QPainter& painter, int channel) const;

    // Full scale from start-up; a recording format sets faceton::kRecordFullScale.
    int32_t fullScale_ = faceton::kStartFullScale;
    int32_t held_[2] = {0, 0};
    int32_t peak_[2] = {0, 0};
    // A repaint asked by ShowLevels draws the meters only, never the scale.
    bool levelsOnly_ = false;
    QImage lit_;
    QImage unlit_;
};
