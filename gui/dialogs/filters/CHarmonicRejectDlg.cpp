/*
 * Connects the harmonic reject parameters to a mix of base-managed controls and one spin box of
 * its own. The base class reads and shows the pairs and the radio group; the overrides here call
 * it first and then add the harmonic count, which it does not know about. A preset load starts
 * from the table's defaults except for two values kept from the current parameters.
 */
#include "gui/dialogs/filters/CHarmonicRejectDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/filters/restore/CHarmonicRejectFilter.h"
#include "gui/dialogs/filters/FilterTypeIds.h"

namespace {

enum Param {
    kFrequency = faceton::kHarmonicRejectFrequency,
    kAttenuation = faceton::kHarmonicRejectAttenuation,
    kCount = faceton::kHarmonicRejectHarmonics,
    kEven = faceton::kHarmonicRejectEven,
    kResidue = faceton::kHarmonicRejectResidue,
};

} // namespace

CHarmonicRejectDlg::CHarmonicRejectDlg(FilterDialogHost& host, QWidget* parent)
    : CFilterDlg(host, filter_type::kHarmonicReject, parent)
{
    setObjectName("CHarmonicRejectDlg");
    setWindowTitle("Harmonic Reject");
    auto* row = new QHBoxLayout(ControlArea());
    auto* grid = new QGridLayout;
    // The frequency is kept in tenths of a hertz and shown in hertz.
    AddPair(grid, 0, "Frequenz", kFrequency, true, 10);
    AddPair(grid, 1, "Attenuation (dB)", kAttenuation, false, 1);
    row->addLayout(grid);
    auto* side = new QVBoxLayout;
    AddRadioGroup(side, "Filter Oberwellen", {"ungerade", "gerade"}, kEven);
    side->addWidget(new QLabel("Anzahl Oberwellen", ControlArea()));
    count_ = new QSpinBox(ControlArea());
    count_->setObjectName("harmonics");
    // The count's limits come from the parameter table, which must have a row for it.
    const faceton::FilterParamRow* countRow = Row(kCount);
    count_->setRange(countRow->minValue, countRow->maxValue);
    side->addWidget(count_);
    side->addStretch();
    row->addLayout(side);
    connect(count_, qOverload<int>(&QSpinBox::valueChanged), this, &CHarmonicRejectDlg::ControlsChanged);
    // Comes after count_ is created, since loading "Default" goes through ShowParams.
    FinishSetup(true);
}

bool CHarmonicRejectDlg::ReadControls()
{
    CFilterDlg::ReadControls();
    params_[kCount] = count_->value();
    // The residue choice is a parameter here as well; without the check box it reads as 0.
    params_[kResidue] = KeepResidueCheck() && KeepResidueCheck()->isChecked() ? 1 : 0;
    return true;
}

void CHarmonicRejectDlg::ShowParams()
{
    CFilterDlg::ShowParams();
    // Without the blocker, setValue would trigger ControlsChanged and push while the controls are
    // still being filled.
    const QSignalBlocker block(count_);
    count_->setValue(params_[kCount]);
}

faceton::FilterParams CHarmonicRejectDlg::PresetStart() const
{
    // The series stays as chosen when a preset does not say otherwise.
    faceton::FilterParams start = CFilterDlg::PresetStart();
    start[kEven] = params_[kEven];
    start[kResidue] = params_[kResidue];
    return start;
}
