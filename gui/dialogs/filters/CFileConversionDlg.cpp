/*
 * Maps nine radio buttons to conversion kinds and ties the channel gains to the chosen kind. A
 * click goes to ChooseKind, which sets kind and gains and then pushes them through
 * ControlsChanged; ReadControls and ShowParams translate between button index and kind. The kind
 * also goes to the run as its channel mode, so the buttons are disabled during a preview and
 * enabled again in AfterRun.
 */
#include "gui/dialogs/filters/CFileConversionDlg.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/filters/effects/CFileConversionFilter.h"
#include "gui/dialogs/filters/FilterTypeIds.h"
#include "gui/view/CBitmapSlider.h"
#include "gui/view/CEditSliderPair.h"

namespace {

enum Param {
    kLeftGain = faceton::kFileConversionLeft,
    kRightGain = faceton::kFileConversionRight,
    kOffset = faceton::kFileConversionOffset,
    kKind = faceton::kFileConversionKind,
    kInvertL = faceton::kFileConversionInvertLeft,
    kInvertR = faceton::kFileConversionInvertRight,
};

// Links a button to the value stored in params_. The two numberings differ: button 0 stores kind
// 2, button 7 stores kind 0.
struct KindButton {
    const char* text;
    int32_t kind;
};

// In the dialog's order: seven from stereo, two from mono.
constexpr KindButton kKindButtons[] = {
    {"&Mono (L+R)", 2},
    {"Mono (nur L)", 4},
    {"Mono (nur R)", 5},
    {"Mono (L-R)", 6},
    {"Stereo", 3},
    {"Stereo (Reverse)", 9},
    {"L= L+R, R= L-R", 8},
    {"Mono", 0},
    {"Stereo", 1},
};
constexpr int kFromStereo = 7;
// These three are button indexes, not kinds: kOnlyLeft is button 1, whose kind is 4.
constexpr int kMonoLeftRight = 0;
constexpr int kOnlyLeft = 1;
constexpr int kOnlyRight = 2;
// Tenths of a dB: -6.0 dB keeps the sum of two full channels in range.
constexpr int32_t kSumGain = -60;

} // namespace

CFileConversionDlg::CFileConversionDlg(FilterDialogHost& host, QWidget* parent)
    : CFilterDlg(host, filter_type::kFileConversion, parent)
{
    setObjectName("CFileConversionDlg");
    setWindowTitle("Dateikonvertierung");
    auto* row = new QHBoxLayout(ControlArea());

    auto* kindsColumn = new QVBoxLayout;
    // One group spans both boxes, so only one of the nine buttons can be checked; by themselves
    // radio buttons exclude each other only within the same parent.
    kinds_ = new QButtonGroup(this);
    auto* fromStereo = new QGroupBox("Von Stereo nach", ControlArea());
    auto* fromMono = new QGroupBox("Von Mono nach", ControlArea());
    auto* stereoColumn = new QVBoxLayout(fromStereo);
    auto* monoColumn = new QVBoxLayout(fromMono);
    for (int i = 0; i < static_cast<int>(std::size(kKindButtons)); ++i) {
        auto* radio = new QRadioButton(kKindButtons[i].text, i < kFromStereo ? fromStereo : fromMono);
        (i < kFromStereo ? stereoColumn : monoColumn)->addWidget(radio);
        kinds_->addButton(radio, i);
    }
    kindsColumn->addWidget(fromStereo);
    kindsColumn->addWidget(fromMono);
    kindsColumn->addStretch();
    row->addLayout(kindsColumn);
    // idClicked comes from user clicks only. Checking a button in ShowParams therefore does not
    // reset the gains of a loaded preset.
    connect(kinds_, &QButtonGroup::idClicked, this, &CFileConversionDlg::ChooseKind);

    auto* right = new QVBoxLayout;
    auto* amplitude = new QGroupBox("Amplitude (dB)", ControlArea());
    auto* grid = new QGridLayout(amplitude);
    // Gains in tenths of a dB.
    left_ = AddPair(grid, 0, "Links", kLeftGain, false, 10);
    right_ = AddPair(grid, 1, "Rechts", kRightGain, false, 10);
    right->addWidget(amplitude);

    auto* offsetRow = new QHBoxLayout;
    offsetRow->addWidget(new QLabel("Zeit Offset", ControlArea()));
    auto* offsetSlider = new CBitmapSlider(Qt::Horizontal, ControlArea());
    offsetSlider->setMinimumWidth(160);
    auto* offsetEdit = new QLineEdit(ControlArea());
    offsetEdit->setFixedWidth(70);
    offsetEdit->setAlignment(Qt::AlignRight);
    offsetRow->addWidget(offsetSlider, 1);
    offsetRow->addWidget(offsetEdit);
    // Hundredths of a millisecond, shown in milliseconds.
    BindPair(offsetSlider, offsetEdit, kOffset, false, 100);
    right->addLayout(offsetRow);

    auto* phase = new QGroupBox("Phase invertieren", ControlArea());
    auto* phaseRow = new QHBoxLayout(phase);
    AddCheck(phaseRow, "L", kInvertL);
    AddCheck(phaseRow, "R", kInvertR);
    right->addWidget(phase);
    right->addStretch();
    row->addLayout(right);

    FinishSetup(false);
    // FinishSetup creates this button and turns off its auto-default, so it can be made the
    // default only afterwards.
    ProcessButton()->setDefault(true);
}

int32_t CFileConversionDlg::ChannelMode() const
{
    return params_[kKind];
}

void CFileConversionDlg::AfterOpen()
{
    // Only the gains and the kind come from "Default"; offset and inversions start neutral.
    params_[kOffset] = 0;
    params_[kInvertL] = 0;
    params_[kInvertR] = 0;
    // Runs after the default preset has been shown, so the controls must be refreshed; otherwise
    // the next ReadControls would bring the old offset and inversions back.
    ShowParams();
}

// The button must lie within 0 to 8, since it indexes kKindButtons. Each choice discards the gains
// set before: button 0 sets both to -60, that is -6.0 dB, and the others set 0.
void CFileConversionDlg::ChooseKind(int button)
{
    if (QAbstractButton* radio = kinds_->button(button))
        radio->setChecked(true);
    params_[kKind] = kKindButtons[button].kind;
    params_[kLeftGain] = 0;
    params_[kRightGain] = 0;
    if (button == kMonoLeftRight) {
        params_[kLeftGain] = kSumGain;
        params_[kRightGain] = kSumGain;
    }
    // The sliders must have the new gains before ControlsChanged, which reads them back into
    // params_.
    left_->SetValue(params_[kLeftGain]);
    right_->SetValue(params_[kRightGain]);
    ShowGainPairs();
    ControlsChanged();
}

void CFileConversionDlg::ShowGainPairs()
{
    // Button 1 hides the right gain and button 2 the left one; with no button checked (-1) both
    // stay visible. A hidden pair is still read by ReadControls.
    const int button = kinds_->checkedId();
    left_->Show(button != kOnlyRight);
    right_->Show(button != kOnlyLeft);
}

bool CFileConversionDlg::ReadControls()
{
    CFilterDlg::ReadControls();
    const int button = kinds_->checkedId();
    // With no button checked the kind in params_ stays as it is.
    if (button >= 0)
        params_[kKind] = kKindButtons[button].kind;
    return true;
}

void CFileConversionDlg::ShowParams()
{
    CFilterDlg::ShowParams();
    for (int i = 0; i < static_cast<int>(std::size(kKindButtons)); ++i)
        if (kKindButtons[i].kind == params_[kKind]) {
            // A kind that has no button, such as 7, leaves the checked button unchanged, and the
            // next ReadControls then stores that button's kind.
            kinds_->button(i)->setChecked(true);
            break;
        }
    ShowGainPairs();
}

void CFileConversionDlg::EnableKinds(bool enabled)
{
    for (QAbstractButton* radio : kinds_->buttons())
        radio->setEnabled(enabled);
}

void CFileConversionDlg::Process(bool preview)
{
    // ReadControls does not refuse here, so the base class reaches AfterRun, which enables the
    // buttons again, unless the dialog has gone meanwhile.
    if (preview)
        EnableKinds(false);
    CFilterDlg::Process(preview);
}

void CFileConversionDlg::AfterRun(int, bool)
{
    EnableKinds(true);
}
