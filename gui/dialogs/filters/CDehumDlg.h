#pragma once
// The hum removal dialog: the mains frequency (with quick choices for 50 and 60 Hz), the width of
// each removed line, how many lines, and whether the frequency is followed as it drifts.

#include "gui/dialogs/filters/CFilterDlg.h"

class QSpinBox;

class CDehumDlg : public CFilterDlg {
    Q_OBJECT
public:
    CDehumDlg(FilterDialogHost& host, QWidget* parent);

protected:
    bool ReadControls() override;
    void ShowParams() override;

private:
    void ChooseMains(int32_t hundredthsOfHz);

    QSpinBox* count_;
};
