#pragma once
// The "Filter" dialog shared by the low-pass, high-pass, band-pass and notch filters; each
// command configures it for its filter.

#include "gui/dialogs/filters/CFilterDlg.h"

class QGroupBox;
class QLabel;

class CIirFilterDlg : public CFilterDlg {
    Q_OBJECT
public:
    CIirFilterDlg(FilterDialogHost& host, int32_t typeId, QWidget* parent);

    // Shows the controls of typeId's filter and loads its "Default" preset.
    void Configure(int32_t typeId);

    QLabel* FirstLabel() const { return firstLabel_; }
    QLabel* SecondLabel() const { return secondLabel_; }

protected:
    bool ReadControls() override;

private:
    QLabel* firstLabel_;
    QLabel* secondLabel_;
    CEditSliderPair* first_;
    CEditSliderPair* second_;
    QGroupBox* slopeBox_;
    QCheckBox* slot_;
};
