#include "gui/dialogs/filters/CImpulseFilterDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/filters/restore/CImpulseFilter.h"
#include "gui/dialogs/filters/FilterTypeIds.h"

namespace {

enum Param {
    kThreshold = faceton::kImpulseThreshold,
    kSize = faceton::kImpulseSize,
    kRecordType = faceton::kImpulseRecordType,
    kTracking = faceton::kImpulseTracking,
    kPrecision = faceton::kImpulsePrecision,
};

} // namespace

CImpulseFilterDlg::CImpulseFilterDlg(FilterDialogHost& host, QWidget* parent)
    : CFilterDlg(host, filter_type::kImpulse, parent)
{
    setObjectName("CImpulseFilterDlg");
    setWindowTitle("Impulse Filter");
    auto* row = new QHBoxLayout(ControlArea());
    auto* grid = new QGridLayout;
    AddPair(grid, 0, "Threshold", kThreshold, false, 1);
    AddPair(grid, 1, "Size", kSize, false, 1);
    AddPair(grid, 2, "Tracking", kTracking, false, 1);
    row->addLayout(grid);
    auto* groups = new QVBoxLayout;
    AddRadioGroup(groups, "Aufnahmetypus", {"78er", "Vinyl LP", "HQ Modus"}, kRecordType);
    AddRadioGroup(groups, "Optimierung", {"&Schnell", "&Genau"}, kPrecision);
    groups->addStretch();
    row->addLayout(groups);
    FinishSetup(true);
    // The impulse filter has nothing to keep: its residue box exists but stays hidden.
    KeepResidueCheck()->hide();
}

void CImpulseFilterDlg::AfterOpen()
{
    // Each record type starts from its own working point: the median detector of "78er" with
    // minimal tracking, the others with the lowest fixed threshold.
    if (params_[kRecordType] == 0)
        params_[kTracking] = 1;
    else
        params_[kThreshold] = 1;
    ShowParams();
}
