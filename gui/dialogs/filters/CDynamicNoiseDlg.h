#pragma once
// The dynamic noise dialog: threshold, filter frequency, attack, release, gain and enhancer.

#include "gui/dialogs/filters/CFilterDlg.h"

class CDynamicNoiseDlg : public CFilterDlg {
    Q_OBJECT
public:
    CDynamicNoiseDlg(FilterDialogHost& host, QWidget* parent);

protected:
    faceton::FilterParams PresetStart() const override;
};
