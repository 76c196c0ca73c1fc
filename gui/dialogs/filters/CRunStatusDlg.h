#pragma once
// The status dialog of a filter run: sample count, percent done, progress bar, the impulse
// filter's click figures, and "&Abbruch". It follows the run's status record, which exists only
// while the run has its range; the figures are recomputed every 1200 ms.

#include <QDialog>
#include <QPointer>

#include <cstdint>

#include "core/filters/CAudioFilter.h"

class QLabel;
class QProgressBar;
class QTimer;
class FilterDialogHost;

namespace faceton {
class CKavixDoc;
class CRunStatus;
class FilterRequester;
struct RunState;
} // namespace faceton

class CRunStatusDlg : public QDialog {
    Q_OBJECT
public:
    // mainWindow: the dialog sits centred on its bottom edge. run outlives the dialog.
    CRunStatusDlg(faceton::RunState& run, QWidget* mainWindow);

    // The timer's work: new figures from the run's status record.
    void Tick();
    // Shows the dialog with the first figures once the run has opened its status record; hides it
    // when the record is gone.
    void FollowRun();

    QString CountText() const;
    QString PercentText() const;
    QString ClicksPerSecondText() const;
    QString TotalClicksText() const;
    bool ClicksShown() const;
    int Progress() const;

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowFigures(const faceton::CRunStatus& status);
    void PlaceOverMainWindow();
    void Cancel();

    faceton::RunState& run_;
    QPointer<QWidget> mainWindow_;
    const faceton::CRunStatus* shown_ = nullptr;
    QLabel* count_;
    QLabel* percent_;
    QLabel* clicksPerSecond_;
    QLabel* totalClicks_;
    QProgressBar* progress_;
    QTimer* tickTimer_;
    QTimer* followTimer_;
};

// RunFilter with the status dialog over the main window for the length of the run. Returns what
// RunFilter returns.
int RunFilterWithStatus(FilterDialogHost& host, faceton::CKavixDoc* document, int32_t typeId,
    faceton::FilterRequester* requester, bool preview, int32_t channelMode,
    const faceton::FilterParams& params);
