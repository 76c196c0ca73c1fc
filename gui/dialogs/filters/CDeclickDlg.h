#pragma once
// "Declick": model order, detection threshold, longest click and block length of the model-based
// click repair, with keep residue to hear what it removes.

#include "gui/dialogs/filters/CFilterDlg.h"

class CDeclickDlg : public CFilterDlg {
    Q_OBJECT
public:
    CDeclickDlg(FilterDialogHost& host, QWidget* parent);
};
