#pragma once
// "Impulse Filter": threshold, size and tracking, the record type and the repair precision.

#include "gui/dialogs/filters/CFilterDlg.h"

class CImpulseFilterDlg : public CFilterDlg {
    Q_OBJECT
public:
    CImpulseFilterDlg(FilterDialogHost& host, QWidget* parent);

protected:
    void AfterOpen() override;
    int32_t KeepResidueFlag() const override { return 0; }
};
