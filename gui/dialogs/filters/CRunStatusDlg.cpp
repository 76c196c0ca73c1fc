/*
 * Shows the progress of a filter run and lets the user cancel it, without the run knowing the
 * dialog. One timer polls the run state for a status record and shows or hides the dialog as it
 * comes and goes; a second, slower one refreshes the figures while it is there. Both depend on the
 * run dispatching events. RunFilterWithStatus ties the dialog's lifetime to a single run.
 */
#include "gui/dialogs/filters/CRunStatusDlg.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/doc/CKavixDoc.h"
#include "core/filters/CRunStatus.h"
#include "core/filters/FilterRun.h"
#include "core/filters/RunState.h"
#include "gui/dialogs/filters/FilterDialogs.h"

namespace {

// How often the dialog looks whether the run has opened or closed its status record; served from
// the run's own event dispatch between blocks.
constexpr int kFollowMs = 50;

} // namespace

CRunStatusDlg::CRunStatusDlg(faceton::RunState& run, QWidget* mainWindow)
    : QDialog(mainWindow)
    , run_(run)
    , mainWindow_(mainWindow)
{
    setObjectName("CRunStatusDlg");
    setWindowTitle("Faceton Status");
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Anzahl Samples:", this), 0, 0);
    count_ = new QLabel(this);
    grid->addWidget(count_, 0, 1);
    grid->addWidget(new QLabel("Prozent erledigt", this), 1, 0);
    percent_ = new QLabel("0%", this);
    grid->addWidget(percent_, 1, 1);
    clicksPerSecond_ = new QLabel("Erkannte Knackser", this);
    totalClicks_ = new QLabel("Gesamtanzahl", this);
    grid->addWidget(clicksPerSecond_, 2, 0);
    grid->addWidget(totalClicks_, 2, 1);
    layout->addLayout(grid);
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    layout->addWidget(progress_);
    auto* cancel = new QPushButton("&Abbruch", this);
    cancel->setObjectName("cancel");
    connect(cancel, &QPushButton::clicked, this, &CRunStatusDlg::Cancel);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(cancel);
    row->addStretch();
    layout->addLayout(row);
    setMinimumWidth(320);

    tickTimer_ = new QTimer(this);
    tickTimer_->setInterval(static_cast<int>(faceton::CRunStatus::kTimerMs));
    connect(tickTimer_, &QTimer::timeout, this, &CRunStatusDlg::Tick);
    followTimer_ = new QTimer(this);
    followTimer_->setInterval(kFollowMs);
    connect(followTimer_, &QTimer::timeout, this, &CRunStatusDlg::FollowRun);
    // Only the polling timer starts here; the dialog stays hidden until FollowRun finds a record,
    // so a run that never opens one shows nothing.
    followTimer_->start();
}

void CRunStatusDlg::FollowRun()
{
    // Compares pointers only: shown_ may refer to a record that is already gone and must not be
    // dereferenced.
    const faceton::CRunStatus* status = run_.statusDialog;
    if (status == shown_)
        return;
    shown_ = status;
    if (!status) {
        tickTimer_->stop();
        hide();
        return;
    }
    // Fills the texts and places the window before show(), so it does not appear with old figures
    // or in the wrong spot.
    ShowFigures(*status);
    PlaceOverMainWindow();
    show();
    tickTimer_->start();
}

void CRunStatusDlg::Tick()
{
    // Fetched afresh from the run state, since the record can vanish between two polls while this
    // timer is still going.
    faceton::CRunStatus* status = run_.statusDialog;
    if (!status)
        return;
    status->Tick();
    ShowFigures(*status);
}

void CRunStatusDlg::ShowFigures(const faceton::CRunStatus& status)
{
    count_->setText(QString::fromStdString(status.CountText()));
    percent_->setText(QString::fromStdString(status.PercentText()));
    progress_->setValue(status.Percent());
    const bool clicks = status.ShowsClicks();
    clicksPerSecond_->setVisible(clicks);
    totalClicks_->setVisible(clicks);
    if (clicks) {
        clicksPerSecond_->setText(QString::fromStdString(status.ClicksPerSecondText()));
        totalClicks_->setText(QString::fromStdString(status.TotalClicksText()));
    }
}

void CRunStatusDlg::PlaceOverMainWindow()
{
    if (!mainWindow_)
        return;
    // The size must be settled first, as the position is worked out from it. With a main window
    // 800 by 600 at (100, 50), the centre is x 499 and the bottom y 649; a dialog 320 by 200 goes
    // to (339, 449).
    adjustSize();
    const QRect frame = mainWindow_->frameGeometry();
    move(frame.center().x() - width() / 2, frame.bottom() - frameGeometry().height());
}

void CRunStatusDlg::Cancel()
{
    // Only raises the flag and returns; the run is not ended from here. Stopping the polling timer
    // keeps FollowRun from showing the dialog again while the run winds down.
    run_.flags.cancel = true;
    tickTimer_->stop();
    followTimer_->stop();
    hide();
}

// Escape arrives here too. The base version is not called, so leaving the dialog by key means the
// same as pressing the button.
void CRunStatusDlg::reject()
{
    Cancel();
}

void CRunStatusDlg::closeEvent(QCloseEvent* event)
{
    Cancel();
    event->accept();
}

QString CRunStatusDlg::CountText() const
{
    return count_->text();
}
QString CRunStatusDlg::PercentText() const
{
    return percent_->text();
}
QString CRunStatusDlg::ClicksPerSecondText() const
{
    return clicksPerSecond_->text();
}
QString CRunStatusDlg::TotalClicksText() const
{
    return totalClicks_->text();
}
bool CRunStatusDlg::ClicksShown() const
{
    // isHidden() gives the label's own state, which ShowFigures sets even before the dialog is on
    // screen; isVisible() would be false until then.
    return !clicksPerSecond_->isHidden();
}
int CRunStatusDlg::Progress() const
{
    return progress_->value();
}

int RunFilterWithStatus(FilterDialogHost& host, faceton::CKavixDoc* document, int32_t typeId,
    faceton::FilterRequester* requester, bool preview, int32_t channelMode,
    const faceton::FilterParams& params)
{
    faceton::RunContext& context = host.RunContextFor(document);
    // Owned here rather than by the main window so that it goes with the run, however it ends.
    CRunStatusDlg status(context.state, host.DialogParent());
    return faceton::RunFilter(context, document, typeId, requester, preview, channelMode, params);
}
