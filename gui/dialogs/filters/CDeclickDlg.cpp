#include "gui/dialogs/filters/CDeclickDlg.h"

#include <QGridLayout>

#include "core/filters/restore/CDeclickFilter.h"
#include "gui/dialogs/filters/FilterTypeIds.h"

CDeclickDlg::CDeclickDlg(FilterDialogHost& host, QWidget* parent)
    : CFilterDlg(host, filter_type::kDeclick, parent)
{
    setObjectName("CDeclickDlg");
    setWindowTitle("Declick");
    auto* grid = new QGridLayout(ControlArea());
    // The threshold is kept in tenths and the longest click in tenths of a millisecond; both
    // are shown in their units.
    AddPair(grid, 0, "Schwelle", faceton::kDeclickThreshold, false, 10);
    AddPair(grid, 1, "Max. Länge (ms)", faceton::kDeclickLength, false, 10);
    AddPair(grid, 2, "Ordnung", faceton::kDeclickOrder, false, 1);
    AddPair(grid, 3, "Block (ms)", faceton::kDeclickBlock, false, 1);
    FinishSetup(true);
}
