/*
 * Turns slider positions into the equalizer's parameters and, while a filter object is attached,
 * into gains for it. A slider move passes a time throttle in SliderMoved; ControlsChanged then
 * reads the positions through ReadControls and sends them on through PushParams. Code that sets
 * the sliders itself blocks their signals to stay out of that path. Separately, a repeating poll
 * watches the clip flag in the run state and lights the overload label, and a one-shot timer
 * clears both.
 */
#include "gui/dialogs/filters/CGraphicEqDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/filters/eq/CGraphicEqFilter.h"
#include "core/platform/Services.h"
#include "gui/dialogs/filters/FilterTypeIds.h"
#include "gui/view/CBitmapSlider.h"

namespace {

constexpr const char* kCaptions[CGraphicEqDlg::kSliders]
    = {"31", "62", "125", "250", "500", "1000", "2000", "4000", "8000", "16000", "Gain"};
constexpr int kMasterIndex = 10;
// How often the light looks at the run's clip flag while the dialog's filter runs.
constexpr int kOverloadPollMs = 100;

} // namespace

CGraphicEqDlg::CGraphicEqDlg(FilterDialogHost& host, QWidget* parent)
    : CFilterDlg(host, filter_type::kGraphicEq, parent)
{
    setObjectName("CGraphicEqDlg");
    setWindowTitle("Graphic Equalizer");
    auto* column = new QVBoxLayout(ControlArea());
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("+12dB", ControlArea()), 1, 0, Qt::AlignTop | Qt::AlignRight);
    grid->addWidget(new QLabel("-12dB", ControlArea()), 1, 0, Qt::AlignBottom | Qt::AlignRight);
    for (int i = 0; i < kSliders; ++i) {
        auto* slider = new CBitmapSlider(Qt::Vertical, ControlArea());
        slider->setObjectName(QString("slider%1").arg(i + 1));
        slider->setRange(0, 100);
        slider->setTickInterval(10);
        slider->setTickPosition(QSlider::TicksBothSides);
        slider->setPageStep(10);
        // Position 0 is the top: the highest gain stands highest.
        slider->setInvertedAppearance(true);
        // Keys and wheel turn round with the drawing, so "up" lowers the value and moves the
        // handle up.
        slider->setInvertedControls(true);
        slider->setMinimumHeight(170);
        // Column 0 holds the dB labels, so bands 0 to 9 take columns 1 to 10; the master goes to
        // 12 because 11 carries "Hz".
        const int gridColumn = i < kMasterIndex ? i + 1 : i + 2;
        grid->addWidget(new QLabel(kCaptions[i], ControlArea()), 2, gridColumn, Qt::AlignHCenter);
        grid->addWidget(slider, 1, gridColumn, Qt::AlignHCenter);
        connect(slider, &QSlider::valueChanged, this, [this, i] { SliderMoved(i); });
        // The last moves of a drag may fall inside the throttle; forgetting the last taken time
        // lets the released position through.
        connect(slider, &QSlider::sliderReleased, this, [this, i] {
            lastTaken_.reset();
            SliderMoved(i);
        });
        sliders_[i] = slider;
    }
    grid->addWidget(new QLabel("Hz", ControlArea()), 2, kMasterIndex + 1, Qt::AlignHCenter);
    column->addLayout(grid);

    auto* row = new QHBoxLayout;
    auto* reset = new QPushButton("&Pegel zurücksetzen", ControlArea());
    reset->setObjectName("reset");
    connect(reset, &QPushButton::clicked, this, &CGraphicEqDlg::ResetLevels);
    row->addWidget(reset);
    row->addStretch();
    light_ = new QLabel("Overload", ControlArea());
    light_->setObjectName("overload");
    light_->setAlignment(Qt::AlignCenter);
    light_->setMinimumWidth(80);
    light_->setFrameShape(QFrame::Panel);
    light_->setFrameShadow(QFrame::Sunken);
    row->addWidget(light_);
    column->addLayout(row);
    SetLight(false);

    overloadTimer_ = new QTimer(this);
    overloadTimer_->setSingleShot(true);
    overloadTimer_->setInterval(kOverloadHoldMs);
    // The clip flag stays set while the light is held. Clearing it here means that only fresh
    // clipping relights the label at a later poll.
    connect(overloadTimer_, &QTimer::timeout, this, [this] {
        Context().state.flags.clip = false;
        SetLight(false);
    });
    auto* poll = new QTimer(this);
    poll->setInterval(kOverloadPollMs);
    connect(poll, &QTimer::timeout, this, &CGraphicEqDlg::CheckOverload);
    poll->start();

    // Loading "Default" shows values on the sliders, so they must exist by now; the run button
    // used below is built in here.
    FinishSetup(false);
    RenameProcessButton("&Equalize");
    ProcessButton()->setDefault(true);
}

void CGraphicEqDlg::SliderMoved(int)
{
    // Unsigned subtraction keeps the gap right when the tick count wraps. Of moves at 1000, 1040
    // and 1100 ms, the second is dropped (40 < 100) and the third taken.
    const uint32_t now = Context().services.clock.TickCount();
    if (lastTaken_ && now - *lastTaken_ < kSliderThrottleMs)
        return;
    lastTaken_ = now;
    ControlsChanged();
}

void CGraphicEqDlg::ResetLevels()
{
    for (QSlider* slider : sliders_) {
        // Blocked signals keep setValue away from SliderMoved, whose throttle could drop steps;
        // the direct ControlsChanged call pushes each intermediate state.
        const QSignalBlocker block(slider);
        slider->setValue(50);
        ControlsChanged();
    }
}

// Replaces the base version because these sliders are not registered through AddPair or BindPair.
// Slider i is parameter i.
bool CGraphicEqDlg::ReadControls()
{
    for (int i = 0; i < kSliders; ++i)
        params_[i] = sliders_[i]->value();
    return true;
}

void CGraphicEqDlg::ShowParams()
{
    for (int i = 0; i < kSliders; ++i) {
        const QSignalBlocker block(sliders_[i]);
        sliders_[i]->setValue(params_[i]);
    }
}

void CGraphicEqDlg::PushParams(const faceton::FilterParams& params)
{
    CFilterDlg::PushParams(params);
    if (!Filter())
        return;
    // The positions are the parameters; the gains go along so the running filter takes them
    // without converting back and forth.
    faceton::RealParams gains {};
    for (int i = 0; i < faceton::CGraphicEqFilter::kBands; ++i)
        gains[i] = faceton::CGraphicEqFilter::BandGainFromPosition(params[i]);
    gains[kMasterIndex] = faceton::CGraphicEqFilter::MasterGainFromPosition(params[kMasterIndex]);
    Filter()->SetRealParams(gains);
}

void CGraphicEqDlg::CheckOverload()
{
    // A lit light is left alone, so continued clipping does not prolong the 1500 ms hold.
    if (!Filter() || overloadLit_ || !Context().state.flags.clip)
        return;
    SetLight(true);
    overloadTimer_->start();
}

void CGraphicEqDlg::SetLight(bool lit)
{
    overloadLit_ = lit;
    light_->setStyleSheet(lit ? "background-color: rgb(255,0,0); color: white;"
                              : "background-color: rgb(160,160,160); color: black;");
}
