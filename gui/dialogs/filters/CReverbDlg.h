#pragma once
// The reverb dialog: mix, decay, early level, room size and reflections.

#include "gui/dialogs/filters/CFilterDlg.h"

class CReverbDlg : public CFilterDlg {
    Q_OBJECT
public:
    CReverbDlg(FilterDialogHost& host, QWidget* parent);

protected:
    faceton::FilterParams PresetStart() const override;
};
