#pragma once
// A numeric parameter shown twice: as a number in an edit field and as the thumb of a slider on a
// fixed 0..10000 scale (largest value at position 0), mapped linearly or logarithmically.

#include <QObject>
#include <QPointer>

#include <vector>

class QAbstractSlider;
class QLineEdit;
class QScrollBar;
class QSlider;
class QWidget;

namespace faceton {
class Clock;
}

class CEditSliderPair : public QObject {
    Q_OBJECT
public:
    // The slider notifications a pair understands, in the trackbar's terms.
    enum ScrollCode { LineUp, LineDown, PageUp, PageDown, ThumbTrack, ThumbPosition, Top, Bottom, EndScroll };

    static constexpr int kScale = 10000;
    static constexpr uint32_t kThrottleMs = 50;

    explicit CEditSliderPair(QObject* parent = nullptr);

    // Every pair of the program measures its throttle against this clock; nullptr: the system clock.
    static void SetThrottleClock(const faceton::Clock* clock);
    // Forgets the last accepted notification (a fresh start for tests and new dialogs).
    static void ResetThrottle();

    // Binds the pair to a trackbar and its edit field; returns 1.
    int AttachTrackbar(QWidget* dialog, QSlider* trackbar, QLineEdit* edit, int minValue, int maxValue,
        int initialValue, bool logarithmic, int divisor);
    // The same with a scroll bar; returns 0 (and sets up nothing) when the range exceeds 32767.
    int AttachScrollBar(QWidget* dialog, QScrollBar* scrollBar, QLineEdit* edit, int minValue, int maxValue,
        int initialValue, bool logarithmic, int divisor);

    // Clamps v into the range, moves the slider and shows v in the edit field.
    void SetValue(int v);
    // The value typed into the edit field, clamped into the range; 0 once the dialog is gone.
    int Value() const;
    // A slider notification; true when it was accepted (not throttled) and the value was set.
    bool OnScroll(ScrollCode code, int position);
    void Show(bool visible);

    int Position() const { return position_; }
    int Step() const { return step_; }
    int MinValue() const { return minValue_; }
    int MaxValue() const { return maxValue_; }
    // The slider position of a value and the value of a slider position under the current mapping.
    int PositionOf(int value) const;
    int ValueAt(int position) const;
    // The edit field's text for a value.
    QString FormatValue(int value) const;

signals:
    // The user moved the slider (an accepted notification) or finished typing a value.
    void valueEdited();

private:
    void Configure(QWidget* dialog, QAbstractSlider* slider, QLineEdit* edit, int minValue, int maxValue,
        bool logarithmic, int divisor);
    void ConnectSlider();
    void MoveSlider();
    double MappedAxis(double value) const;

    QPointer<QWidget> dialog_;
    QPointer<QAbstractSlider> slider_;
    QPointer<QLineEdit> edit_;
    bool isTrackbar_ = false;
    int maxValue_ = 10000;
    int minValue_ = 0;
    int step_ = 1;
    int position_ = 0;
    int divisor_ = 0;
    bool logarithmic_ = false;
    double intercept_ = 0.0;
    double slope_ = 1.0;
    QPointer<QAbstractSlider> connectedSlider_;
    QPointer<QLineEdit> connectedEdit_;
    std::vector<QMetaObject::Connection> connections_;
};
