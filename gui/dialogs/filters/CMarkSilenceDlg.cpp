/*
 * Asks for a threshold and a minimum interval, then runs the silence filter with the source panel
 * as the place its markers go. The constructor takes limits from the filter's parameter table and
 * start values from the settings store. Mark gathers the values, offers to clear old markers, runs
 * the filter under the status dialog, then stores the values and closes. The marker redirection
 * lasts only for the run, so the shared run context gets its former sink back.
 */
#include "gui/dialogs/filters/CMarkSilenceDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/doc/CKavixDoc.h"
#include "core/filters/CMarkSilenceFilter.h"
#include "core/filters/FilterMessages.h"
#include "core/filters/FilterRun.h"
#include "core/platform/Services.h"
#include "core/platform/SettingsKeys.h"
#include "gui/dialogs/filters/CRunStatusDlg.h"
#include "gui/dialogs/filters/FilterDialogs.h"
#include "gui/dialogs/filters/FilterTypeIds.h"
#include "gui/view/CBitmapSlider.h"
#include "gui/view/CEditSliderPair.h"

namespace {

enum Param { kThreshold = faceton::kMarkSilenceThreshold, kLength = faceton::kMarkSilenceLength };

constexpr const char* kRemoveMarkers = "Diese Datei enthält bereits Marker. Wollen Sie alle existierenden "
                                       "Marker entfernen, bevor Sie fortfahren?";

const faceton::FilterParamRow& RowOf(int index)
{
    // Rows are matched by their index field, not by position. An index without a row yields the
    // first row, so the table needs at least one entry.
    for (const faceton::FilterParamRow& row : faceton::CMarkSilenceFilter::Params())
        if (row.index == index)
            return row;
    return faceton::CMarkSilenceFilter::Params().front();
}

// The markers a run finds go to the source panel of the document, whatever the context held.
class MarkerTarget {
public:
    // previous_ is read from the context while the members are initialised, before the body
    // replaces the sink; the destructor depends on that order to put the old one back.
    MarkerTarget(faceton::RunContext& context, faceton::MarkerSink* sink)
        : context_(context)
        , previous_(context.markers)
    {
        context_.markers = sink;
    }
    ~MarkerTarget() { context_.markers = previous_; }
    // Not copyable, because a second object would restore the old sink when it goes, while the
    // first is still in use.
    MarkerTarget(const MarkerTarget&) = delete;
    MarkerTarget& operator=(const MarkerTarget&) = delete;

private:
    faceton::RunContext& context_;
    faceton::MarkerSink* previous_;
};

} // namespace

CMarkSilenceDlg::CMarkSilenceDlg(FilterDialogHost& host, QWidget* parent)
    : QDialog(parent)
    , host_(host)
{
    setObjectName("CMarkSilenceDlg");
    setWindowTitle("Stille finden und markieren");
    // There may be no active document here; the host also hands out a context for nullptr, so the
    // settings can still be read.
    const faceton::CSettingsStore& settings = host.RunContextFor(host.ActiveDocument()).services.settings;
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // Each pair takes two grid columns: column 1 uses grid columns 2 and 3. Label and slider span
    // both, while the edit field and its unit get one each.
    const auto addPair = [&](int column, const QString& label, const QString& unit, int paramIndex,
                             int divisor, int minValue, int maxValue, int value) {
        auto* slider = new CBitmapSlider(Qt::Vertical, this);
        slider->setMinimumHeight(140);
        slider->setObjectName(QString("slider%1").arg(paramIndex + 1));
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString("edit%1").arg(paramIndex + 1));
        edit->setMaximumWidth(60);
        edit->setAlignment(Qt::AlignRight);
        grid->addWidget(new QLabel(label, this), 0, column * 2, 1, 2, Qt::AlignHCenter);
        grid->addWidget(slider, 1, column * 2, 1, 2, Qt::AlignHCenter);
        grid->addWidget(edit, 2, column * 2, Qt::AlignRight);
        grid->addWidget(new QLabel(unit, this), 2, column * 2 + 1, Qt::AlignLeft);
        auto* pair = new CEditSliderPair(this);
        pair->AttachTrackbar(this, slider, edit, minValue, maxValue, value, false, divisor);
        return pair;
    };
    const faceton::FilterParamRow& threshold = RowOf(kThreshold);
    const faceton::FilterParamRow& length = RowOf(kLength);
    threshold_ = addPair(0, "Threshold", "dB", kThreshold, 1, threshold.minValue, threshold.maxValue,
        settings.GetProfileInt(faceton::settings::kMarkSilenceThresh));
    // The interval is kept in tenths of a second and shown in seconds.
    interval_ = addPair(1, "Minimum Interval", "Sek", kLength, 10, length.minValue, length.maxValue,
        settings.GetProfileInt(faceton::settings::kMarkSilenceLength));
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    auto* mark = new QPushButton("&Markieren", this);
    mark->setObjectName("mark");
    mark->setDefault(true);
    auto* close = new QPushButton("S&chließen", this);
    close->setObjectName("close");
    buttons->addStretch();
    buttons->addWidget(mark);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(mark, &QPushButton::clicked, this, &CMarkSilenceDlg::Mark);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void CMarkSilenceDlg::Mark()
{
    faceton::CKavixDoc* document = host_.ActiveDocument();
    faceton::RunContext& context = host_.RunContextFor(document);
    // Tested before the document, so that a click during a run or playback only raises the cancel
    // flag and leaves the dialog open. A run dispatches events, so this can be entered again while
    // an earlier Mark is still waiting for its run.
    if (context.state.busy || faceton::IsPlayingOrPaused(context.transport)) {
        context.state.flags.cancel = true;
        return;
    }
    if (!document)
        return;
    faceton::CWaveDisplay& source = document->View().Panel(faceton::PanelId::Source);
    // Only Yes clears the markers; with any other answer they stay and the run still goes ahead.
    if (source.MarkerCount() > 0
        && context.services.prompter.AskYesNo(kRemoveMarkers, faceton::msg::kProgramCaption)
            == faceton::MsgAnswer::Yes) {
        // Deletes from the end, so three markers go as 2, 1, 0. A refused deletion leaves the
        // loop, which would otherwise never end.
        while (source.MarkerCount() > 0)
            if (!source.DeleteMarker(source.MarkerCount() - 1))
                break;
    }
    faceton::FilterParams params {};
    params[kThreshold] = threshold_->Value();
    params[kLength] = interval_->Value();
    {
        // The inner block ends the redirection before the views are updated. The result of the run
        // is dropped: the values are stored and the dialog closes whatever it was.
        const MarkerTarget target(context, &source);
        (void)RunFilterWithStatus(host_, document, filter_type::kMarkSilence, nullptr, false, -1, params);
    }
    document->UpdateAllViews();
    faceton::CSettingsStore& settings = context.services.settings;
    settings.WriteProfileInt(faceton::settings::kMarkSilenceThresh, params[kThreshold]);
    settings.WriteProfileInt(faceton::settings::kMarkSilenceLength, params[kLength]);
    accept();
}
