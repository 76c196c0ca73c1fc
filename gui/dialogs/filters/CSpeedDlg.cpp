/*
 * Edits a speed change both as numbers and as a four-point curve, and keeps the two in step. The
 * outer points mirror the start and target fields, while the inner two exist only in the graph.
 * ReadControls moves everything from the controls into params_, and ShowParams goes the other way.
 * Both use the graph and the range box, so these must exist before either is called.
 */
#include "gui/dialogs/filters/CSpeedDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/doc/CKavixDoc.h"
#include "core/filters/FilterMessages.h"
#include "core/filters/effects/CSpeedFilter.h"
#include "core/platform/Services.h"
#include "gui/dialogs/filters/FilterTypeIds.h"
#include "gui/view/CCurveGraph.h"
#include "gui/view/CEditSliderPair.h"

namespace {

enum Param {
    kStart = faceton::kSpeedStart,
    kTarget = faceton::kSpeedTarget,
    kShape = faceton::kSpeedShape,
    kX2 = faceton::kSpeedX2,
    kChange2 = faceton::kSpeedChange2,
    kX3 = faceton::kSpeedX3,
    kChange3 = faceton::kSpeedChange3,
    kRange = faceton::kSpeedCurveRange,
};

// Graph points count from 1: points 1 and 4 are the ends, 2 and 3 shape the course between them.
constexpr int kPoints = 4;
// The time axis is labelled in percent, so its 1000 steps are tenths: x = 250 lies at 25 % of the
// chosen time.
constexpr int kTimeMax = 1000;
// The vertical ranges of the curve box, in hundredths of a percent.
constexpr int kRangeMin[] = {-100, -1000, -5000};
// Indexed, like kRangeMin, by the entry of the range box, so both tables and the box's items must
// keep the same order and length. Entry 2 spans -5000 to 10000, which is -50 % to +100 %.
constexpr int kRangeMax[] = {100, 1000, 10000};
constexpr uint32_t kSyncLengthWarning = 0x2;
constexpr const char* kSyncLengthChanged
    = "Vorsicht! Die Geschwindigkeitsänderung hat die Länge der Zieldatei modifiziert. \nWeiterarbeiten im "
      "Sync Modus kann zu unvorhersehbaren Ergebnissen führen.\nVerwenden Sie die Funktion \"Ziel zur Quelle "
      "machen\" um eine neue Datei anzulegen.  "; // 32802

} // namespace

CSpeedDlg::CSpeedDlg(FilterDialogHost& host, QWidget* parent)
    : CFilterDlg(host, filter_type::kSpeed, parent)
{
    setObjectName("CSpeedDlg");
    setWindowTitle("Geschwindigkeit");
    auto* column = new QVBoxLayout(ControlArea());
    auto* top = new QHBoxLayout;
    auto* grid = new QGridLayout;
    const auto addSpin = [&](int rowIndex, const QString& label, int paramIndex) {
        auto* edit = new QLineEdit(ControlArea());
        edit->setMaximumWidth(80);
        edit->setAlignment(Qt::AlignRight);
        auto* spin = new QScrollBar(Qt::Vertical, ControlArea());
        spin->setFixedSize(16, 34);
        grid->addWidget(new QLabel(label, ControlArea()), rowIndex, 0);
        grid->addWidget(edit, rowIndex, 1);
        grid->addWidget(spin, rowIndex, 2);
        // Changes in hundredths of a percent, shown in percent.
        return BindPair(spin, edit, paramIndex, false, 100);
    };
    start_ = addSpin(0, "Startänderung %", kStart);
    target_ = addSpin(1, "Zieländerung %", kTarget);
    top->addLayout(grid);
    AddRadioGroup(top, "Form", {"Gerade", "Kurve"}, kShape);
    auto* rangeColumn = new QVBoxLayout;
    rangeColumn->addWidget(new QLabel("Änderungsbreite", ControlArea()));
    range_ = new QComboBox(ControlArea());
    range_->setObjectName("range");
    range_->addItems({"+/- 1%", "+/-10%", "+100%, -50%"});
    rangeColumn->addWidget(range_);
    rangeColumn->addStretch();
    top->addLayout(rangeColumn);
    column->addLayout(top);

    auto* axes = new QHBoxLayout;
    axes->addWidget(new QLabel("% Änderung", ControlArea()));
    axes->addStretch();
    column->addLayout(axes);
    graph_ = new CCurveGraph(ControlArea());
    graph_->setObjectName("curve");
    graph_->setMinimumSize(420, 240);
    graph_->Attach(kPoints, 0, kTimeMax, kRangeMin[2], kRangeMax[2], CCurveGraph::kStraight);
    column->addWidget(graph_, 1);
    auto* timeAxis = new QLabel("% gewählter Zeit", ControlArea());
    timeAxis->setAlignment(Qt::AlignHCenter);
    column->addWidget(timeAxis);

    connect(graph_, &CCurveGraph::pointDragged, this, &CSpeedDlg::TakeDraggedPoint);
    // activated fires only for a choice made by the user, so the setCurrentIndex in ShowParams
    // does not come back through here.
    connect(range_, qOverload<int>(&QComboBox::activated), this, [this] {
        ReadControls();
        ShowCurveRange();
    });
    FinishSetup(false);
    RenameProcessButton("Durchführen");
    // The speed change has nothing to bypass: its dialog shows no such box.
    BypassCheck()->hide();
    ProcessButton()->setDefault(true);
}

// A dragged end point must reach its number field before the controls are read again, because
// ReadControls sets the end points from the parameters and would undo the drag. Dragging point 1
// to y = 250 makes the start change 2.5 %. Points 2 and 3 have no field and are read from the
// graph itself.
void CSpeedDlg::TakeDraggedPoint(int point)
{
    const int y = graph_->Point(point).y();
    if (point == 1)
        start_->SetValue(y);
    else if (point == kPoints)
        target_->SetValue(y);
    ControlsChanged();
}

bool CSpeedDlg::ReadControls()
{
    // Comes first, since the end points and the curve mode below are taken from params_. The base
    // result is ignored and this override always reports true.
    CFilterDlg::ReadControls();
    params_[kX2] = graph_->Point(2).x();
    params_[kChange2] = graph_->Point(2).y();
    params_[kX3] = graph_->Point(3).x();
    params_[kChange3] = graph_->Point(3).y();
    params_[kRange] = range_->currentIndex();
    // The end points follow the two changes.
    graph_->SetPoint(1, 0, params_[kStart]);
    graph_->SetPoint(kPoints, kTimeMax, params_[kTarget]);
    graph_->SetMode(params_[kShape] ? CCurveGraph::kBezier : CCurveGraph::kStraight);
    return true;
}

void CSpeedDlg::ShowParams()
{
    CFilterDlg::ShowParams();
    // A stored range outside 0 to 2 falls back to 2, the widest, so the table lookup stays in
    // bounds.
    const int range = params_[kRange] >= 0 && params_[kRange] <= 2 ? params_[kRange] : 2;
    range_->setCurrentIndex(range);
    ShowCurveRange();
    graph_->SetPoint(1, 0, params_[kStart]);
    graph_->SetPoint(2, params_[kX2], params_[kChange2]);
    graph_->SetPoint(3, params_[kX3], params_[kChange3]);
    graph_->SetPoint(kPoints, kTimeMax, params_[kTarget]);
    graph_->SetMode(params_[kShape] ? CCurveGraph::kBezier : CCurveGraph::kStraight);
}

void CSpeedDlg::ShowCurveRange()
{
    // A combo box without a selection reports -1, which becomes entry 0 here.
    const int range = std::clamp(range_->currentIndex(), 0, 2);
    graph_->SetRanges(0, kTimeMax, kRangeMin[range], kRangeMax[range]);
}

void CSpeedDlg::AfterRun(int result, bool preview)
{
    faceton::CKavixDoc* document = Document();
    faceton::Services& services = Context().services;
    // The warning needs a finished real run (result 1, no preview), a document in sync mode and
    // the warning bit set: flags of 3 show it, flags of 1 do not. The null test has to stand
    // before SyncMode().
    if (result != 1 || preview || !document || !document->SyncMode()
        || !(services.app.warningFlags & kSyncLengthWarning))
        return;
    services.prompter.ShowMessage(kSyncLengthChanged, faceton::msg::kProgramCaption);
}
