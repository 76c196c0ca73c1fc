/*
 * Runs one set of controls for four filter types, driven by a table of titles, labels and visible
 * parts. The constructor builds every control once and binds it to a parameter index that the
 * types share; Configure then switches type, hides what the type lacks, sets the ranges anew and
 * loads the selected preset. ReadControls zeroes the parameters that the current type does not
 * have, because hidden controls still exist and can hold values.
 */
#include "gui/dialogs/filters/CIirFilterDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/dialogs/filters/FilterTypeIds.h"
#include "gui/view/CBitmapSlider.h"
#include "gui/view/CEditSliderPair.h"

namespace {

// The four filters share one parameter layout: slope, first and second frequency, slot.
enum Param {
    kSlope = faceton::kBandPassSlope,
    kFirst = faceton::kBandPassLow,
    kSecond = faceton::kBandPassHigh,
    kSlot = faceton::kNotchSlot,
};
// One control writes the same index whichever filter is active, so the build stops if the
// parameter layouts drift apart. The braces convert to int to avoid comparing different enum
// types.
static_assert(int {kSlope} == faceton::kButterworthSlope && int {kFirst} == faceton::kButterworthFrequency);
static_assert(int {kFirst} == faceton::kNotchFrequency && int {kSecond} == faceton::kNotchWidth);

struct IirLayout {
    int32_t typeId;
    const char* title;
    const char* firstLabel;
    const char* secondLabel; // none: the second value is hidden
    // Stored value per displayed unit: with 100, a stored 150 shows as 1.5 octaves.
    int secondDivisor;
    bool slopes;
    bool slot;
};

constexpr IirLayout kLayouts[] = {
    {filter_type::kLowPass, "Lowpass Filter", "Frequenz", nullptr, 1, true, false},
    {filter_type::kHighPass, "Highpass Filter", "Frequenz", nullptr, 1, true, false},
    {filter_type::kBandPass, "Bandpass Filter", "Tiefe Freq", "Hohe Freq", 1, true, false},
    // The band width is kept in hundredths of an octave.
    {filter_type::kNotch, "Notch Filter", "Mittenfreq", "Bandbreite (Okt.)", 100, false, true},
};

const IirLayout& LayoutOf(int32_t typeId)
{
    for (const IirLayout& layout : kLayouts)
        if (layout.typeId == typeId)
            return layout;
    // An unlisted type gets the low-pass layout.
    return kLayouts[0];
}

} // namespace

CIirFilterDlg::CIirFilterDlg(FilterDialogHost& host, int32_t typeId, QWidget* parent)
    : CFilterDlg(host, typeId, parent)
{
    setObjectName("CIirFilterDlg");
    auto* row = new QHBoxLayout(ControlArea());
    auto* grid = new QGridLayout;
    firstLabel_ = new QLabel(ControlArea());
    secondLabel_ = new QLabel("Bandbreite (Hz)", ControlArea());
    auto* firstSlider = new CBitmapSlider(Qt::Vertical, ControlArea());
    auto* secondSlider = new CBitmapSlider(Qt::Vertical, ControlArea());
    auto* firstEdit = new QLineEdit(ControlArea());
    auto* secondEdit = new QLineEdit(ControlArea());
    for (QWidget* slider : {static_cast<QWidget*>(firstSlider), static_cast<QWidget*>(secondSlider)})
        slider->setMinimumHeight(150);
    for (QLineEdit* edit : {firstEdit, secondEdit}) {
        edit->setMaximumWidth(70);
        edit->setAlignment(Qt::AlignRight);
    }
    grid->addWidget(firstLabel_, 0, 0, Qt::AlignHCenter);
    grid->addWidget(firstSlider, 1, 0, Qt::AlignHCenter);
    grid->addWidget(firstEdit, 2, 0, Qt::AlignHCenter);
    grid->addWidget(secondLabel_, 0, 1, Qt::AlignHCenter);
    grid->addWidget(secondSlider, 1, 1, Qt::AlignHCenter);
    grid->addWidget(secondEdit, 2, 1, Qt::AlignHCenter);
    row->addLayout(grid);
    first_ = BindPair(firstSlider, firstEdit, kFirst, true, 1);
    second_ = BindPair(secondSlider, secondEdit, kSecond, true, 1);
    auto* side = new QVBoxLayout;
    AddRadioGroup(side, "Filter Kurve", {"6dB/Oktave", "12dB/Oktave", "18dB/Oktave"}, kSlope);
    // AddRadioGroup returns the button group, not its box, so the box is fetched as the first item
    // of the layout. Anything added to side before it would break this lookup.
    slopeBox_ = qobject_cast<QGroupBox*>(side->itemAt(0)->widget());
    slot_ = AddCheck(side, "Slot Filter", kSlot);
    side->addStretch();
    row->addLayout(side);
    FinishSetup(false);
    // The close button is looked up by object name and exists only once FinishSetup has built the
    // shared controls.
    findChild<QPushButton*>("close")->setDefault(true);
    Configure(typeId);
}

void CIirFilterDlg::Configure(int32_t typeId)
{
    // Has to come first: Table(), Row() and the presets used below belong to the current type.
    SetTypeId(typeId);
    const IirLayout& layout = LayoutOf(typeId);
    setWindowTitle(layout.title);
    firstLabel_->setText(layout.firstLabel);
    const bool second = layout.secondLabel != nullptr;
    secondLabel_->setText(second ? layout.secondLabel : "Bandbreite (Hz)");
    secondLabel_->setVisible(second);
    second_->Show(second);
    slopeBox_->setVisible(layout.slopes);
    slot_->setVisible(layout.slot);

    // Replaces values left by the previous filter, whose ranges may differ, before the sliders get
    // their new limits.
    faceton::ApplyDefaults(params_, Table());
    const faceton::FilterParamRow* firstRow = Row(kFirst);
    ReattachPair(first_, kFirst, firstRow->minValue, firstRow->maxValue, true, 1);
    // A type without a second value has no row here; its pair keeps the old attachment and stays
    // hidden.
    if (const faceton::FilterParamRow* secondRow = Row(kSecond))
        ReattachPair(second_, kSecond, secondRow->minValue, secondRow->maxValue, true, layout.secondDivisor);
    // The preset goes into params_ first, then to the combo and controls, and last to the filter,
    // so all of them end up with the same values.
    LoadSelectedInto(PresetStart());
    ShowComboFromList();
    ShowParams();
    PushParams(params_);
}

bool CIirFilterDlg::ReadControls()
{
    CFilterDlg::ReadControls();
    // A filter without a second value or slot gets 0 there, as its parameter list says.
    if (!Row(kSecond))
        params_[kSecond] = 0;
    if (!Row(kSlot))
        params_[kSlot] = 0;
    // The notch layout hides the slope buttons, but they stay registered with the base, so
    // whatever it read from them is overwritten here.
    if (!Row(kSlope))
        params_[kSlope] = 0;
    return true;
}
