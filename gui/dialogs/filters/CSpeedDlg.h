#pragma once
// The speed change dialog: start and target change, the shape of the course between them, drawn
// and edited in a curve graph.

#include "gui/dialogs/filters/CFilterDlg.h"

class CCurveGraph;

class CSpeedDlg : public CFilterDlg {
    Q_OBJECT
public:
    CSpeedDlg(FilterDialogHost& host, QWidget* parent);

    CCurveGraph* Graph() const { return graph_; }

protected:
    bool ReadControls() override;
    void ShowParams() override;
    void AfterRun(int result, bool preview) override;

private:
    void ShowCurveRange();
    void TakeDraggedPoint(int point);

    CCurveGraph* graph_;
    QComboBox* range_;
    CEditSliderPair* start_;
    CEditSliderPair* target_;
};
