#pragma once
// "Graphic Equalizer": ten octave bands and a master gain on sliders 0 ... 100 (50 flat, 0 at the
// top), a reset button and the overload light.

#include <QPointer>

#include <array>
#include <optional>

#include "gui/dialogs/filters/CFilterDlg.h"

class QLabel;
class QSlider;
class QTimer;

class CGraphicEqDlg : public CFilterDlg {
    Q_OBJECT
public:
    static constexpr int kSliders = 11;
    static constexpr uint32_t kSliderThrottleMs = 100;
    static constexpr int kOverloadHoldMs = 1500;

    CGraphicEqDlg(FilterDialogHost& host, QWidget* parent);

    QSlider* Slider(int index) const { return sliders_[index]; }
    bool OverloadLit() const { return overloadLit_; }
    // Every slider back to 50, each pushed.
    void ResetLevels();
    // Looks at the run's clip flag: lights the overload light when this dialog's run clipped.
    void CheckOverload();
    // A slider moved; taken unless within 100 ms of the last taken one.
    void SliderMoved(int index);

protected:
    bool ReadControls() override;
    void ShowParams() override;
    void PushParams(const faceton::FilterParams& params) override;

private:
    void SetLight(bool lit);

    std::array<QSlider*, kSliders> sliders_ {};
    QLabel* light_;
    QTimer* overloadTimer_;
    bool overloadLit_ = false;
    std::optional<uint32_t> lastTaken_;
};
