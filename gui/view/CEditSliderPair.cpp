#include "gui/view/CEditSliderPair.h"

#include <QAbstractSlider>
#include <QLineEdit>
#include <QScrollBar>
#include <QSlider>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "core/platform/Clock.h"

namespace {

faceton::SystemClock systemClock;
const faceton::Clock* throttleClock = &systemClock;
// One time for all pairs: a dragged slider must not recompute a running filter more than 20 times
// a second, whichever slider it is.
std::optional<uint32_t> lastAccepted;

bool ThrottleAccepts()
{
    const uint32_t now = throttleClock->TickCount();
    if (lastAccepted && now - *lastAccepted < CEditSliderPair::kThrottleMs)
        return false;
    lastAccepted = now;
    return true;
}

// The number at the start of a text; text that is no number counts as 0.
double LeadingNumber(const QString& text)
{
    const QByteArray bytes = text.left(255).toLatin1();
    return std::strtod(bytes.constData(), nullptr);
}

} // namespace

CEditSliderPair::CEditSliderPair(QObject* parent)
    : QObject(parent)
{
}

void CEditSliderPair::SetThrottleClock(const faceton::Clock* clock)
{
    throttleClock = clock ? clock : &systemClock;
    lastAccepted.reset();
}

void CEditSliderPair::ResetThrottle()
{
    lastAccepted.reset();
}

int CEditSliderPair::AttachTrackbar(QWidget* dialog, QSlider* trackbar, QLineEdit* edit, int minValue,
    int maxValue, int initialValue, bool logarithmic, int divisor)
{
    isTrackbar_ = true;
    Configure(dialog, trackbar, edit, minValue, maxValue, logarithmic, divisor);
    trackbar->setTickInterval(1000);
    if (trackbar->tickPosition() == QSlider::NoTicks)
        trackbar->setTickPosition(QSlider::TicksBothSides);
    SetValue(initialValue);
    return 1;
}

int CEditSliderPair::AttachScrollBar(QWidget* dialog, QScrollBar* scrollBar, QLineEdit* edit, int minValue,
    int maxValue, int initialValue, bool logarithmic, int divisor)
{
    if (static_cast<int64_t>(maxValue) - minValue > 32767)
        return 0;
    isTrackbar_ = false;
    Configure(dialog, scrollBar, edit, minValue, maxValue, logarithmic, divisor);
    SetValue(initialValue);
    return 1;
}

void CEditSliderPair::Configure(QWidget* dialog, QAbstractSlider* slider, QLineEdit* edit, int minValue,
    int maxValue, bool logarithmic, int divisor)
{
    dialog_ = dialog;
    slider_ = slider;
    edit_ = edit;
    minValue_ = minValue;
    maxValue_ = maxValue;
    logarithmic_ = logarithmic;
    divisor_ = divisor;
    const int64_t span = static_cast<int64_t>(maxValue) - minValue;
    step_ = span > kScale ? static_cast<int>(std::ceil(static_cast<double>(span + 1) * 0.0001)) : 1;

    if (logarithmic_) {
        // ln 0 has no place on the scale: an end of 0 counts as 1.
        const double lo = std::log(minValue > 0 ? minValue : 1);
        const double hi = std::log(maxValue > 0 ? maxValue : 1);
        slope_ = hi != lo ? -kScale / (hi - lo) : 0.0;
        intercept_ = kScale - slope_ * lo;
    } else {
        slope_ = span != 0 ? -static_cast<double>(kScale) / static_cast<double>(span) : 0.0;
        intercept_ = kScale - slope_ * minValue;
    }

    slider->setRange(0, kScale);
    slider->setSingleStep(step_);
    slider->setPageStep(1000);
    // A trackbar draws position 0 at the top (vertical) or at the right (horizontal), so the
    // largest value stands highest or furthest right, and the keys move the thumb their way.
    // A scroll bar is a spin control here: its up arrow already means a larger value.
    if (qobject_cast<QSlider*>(slider)) {
        slider->setInvertedAppearance(true);
        slider->setInvertedControls(true);
    }
    ConnectSlider();
}

void CEditSliderPair::ConnectSlider()
{
    // A pair attached again to the same controls keeps its connections; other controls replace them.
    if (connectedSlider_ == slider_ && connectedEdit_ == edit_)
        return;
    for (const QMetaObject::Connection& connection : connections_)
        disconnect(connection);
    connections_.clear();
    connectedSlider_ = slider_;
    connectedEdit_ = edit_;
    connections_.push_back(connect(slider_, &QAbstractSlider::actionTriggered, this, [this](int action) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            OnScroll(LineUp, 0);
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            OnScroll(LineDown, 0);
            break;
        case QAbstractSlider::SliderPageStepSub:
            OnScroll(PageUp, 0);
            break;
        case QAbstractSlider::SliderPageStepAdd:
            OnScroll(PageDown, 0);
            break;
        case QAbstractSlider::SliderToMinimum:
            OnScroll(Top, 0);
            break;
        case QAbstractSlider::SliderToMaximum:
            OnScroll(Bottom, 0);
            break;
        case QAbstractSlider::SliderMove:
            OnScroll(ThumbTrack, slider_->sliderPosition());
            break;
        default:
            break;
        }
    }));
    // The release always counts, so the value never stays behind where the thumb was let go.
    connections_.push_back(connect(slider_, &QAbstractSlider::sliderReleased, this, [this] {
        lastAccepted.reset();
        OnScroll(ThumbPosition, slider_->sliderPosition());
    }));
    connections_.push_back(connect(edit_, &QLineEdit::editingFinished, this, [this] {
        SetValue(Value());
        emit valueEdited();
    }));
}

double CEditSliderPair::MappedAxis(double value) const
{
    return logarithmic_ ? std::log(std::max(value, 1.0)) : value;
}

int CEditSliderPair::PositionOf(int value) const
{
    return static_cast<int>(std::trunc(intercept_ + slope_ * MappedAxis(value)));
}

int CEditSliderPair::ValueAt(int position) const
{
    if (slope_ == 0.0)
        return minValue_;
    const double axis = (position - intercept_) / slope_;
    const double value = logarithmic_ ? std::exp(axis) : axis;
    return static_cast<int>(std::trunc(std::clamp(value, -2147483648.0, 2147483647.0)));
}

QString CEditSliderPair::FormatValue(int value) const
{
    char text[64];
    if (divisor_ > 100)
        std::snprintf(text, sizeof text, "%6.3f", static_cast<double>(value) / divisor_);
    else if (divisor_ > 1)
        std::snprintf(text, sizeof text, "%6.2f", static_cast<double>(value) / divisor_);
    else
        std::snprintf(text, sizeof text, "%d", value);
    return QString::fromLatin1(text);
}

void CEditSliderPair::SetValue(int v)
{
    v = std::clamp(v, minValue_, maxValue_);
    position_ = PositionOf(v);
    MoveSlider();
    if (edit_)
        edit_->setText(FormatValue(v));
}

void CEditSliderPair::MoveSlider()
{
    if (!slider_)
        return;
    const QSignalBlocker block(slider_);
    slider_->setSliderPosition(position_);
    slider_->setValue(position_);
    slider_->update();
}

int CEditSliderPair::Value() const
{
    if (!dialog_ || !edit_)
        return 0;
    const double x = LeadingNumber(edit_->text()) * std::max(divisor_, 1);
    if (x > maxValue_)
        return maxValue_;
    if (x < minValue_)
        return minValue_;
    // Rounded to one decimal first, then cut: 12.96 reads as 13, 12.94 as 12.
    char text[64];
    std::snprintf(text, sizeof text, "%8.1f", x);
    return static_cast<int>(std::strtol(text, nullptr, 10));
}

bool CEditSliderPair::OnScroll(ScrollCode code, int position)
{
    if (!ThrottleAccepts())
        return false;
    const int current = Value();
    int p = position_;
    switch (code) {
    case LineUp:
        p = position_ - step_;
        break;
    case LineDown:
        p = position_ + step_;
        break;
    case PageUp:
        p = position_ - 1000;
        break;
    case PageDown:
        p = position_ + 1000;
        break;
    case ThumbTrack:
    case ThumbPosition:
        p = position;
        break;
    case Top:
        p = 0;
        break;
    case Bottom:
        p = kScale;
        break;
    default:
        return false;
    }
    int v = ValueAt(p);
    // A step too small to change the value still moves it by one step.
    if (v == current) {
        if (code == LineUp)
            v += step_;
        else if (code == LineDown)
            v -= step_;
    }
    SetValue(v);
    emit valueEdited();
    return true;
}

void CEditSliderPair::Show(bool visible)
{
    if (slider_)
        slider_->setVisible(visible);
    if (edit_)
        edit_->setVisible(visible);
}
