#pragma once
// The harmonic reject dialog: fundamental frequency, attenuation, the harmonic series and count.

#include "gui/dialogs/filters/CFilterDlg.h"

class QSpinBox;

class CHarmonicRejectDlg : public CFilterDlg {
    Q_OBJECT
public:
    CHarmonicRejectDlg(FilterDialogHost& host, QWidget* parent);

protected:
    bool ReadControls() override;
    void ShowParams() override;
    faceton::FilterParams PresetStart() const override;

private:
    QSpinBox* count_;
};
