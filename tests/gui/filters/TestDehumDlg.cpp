// The hum removal dialog: the mains buttons, the line count and tracking reach the running filter
// during a preview, and the frequency field shows hertz with two decimals.

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <cmath>

#include "core/filters/restore/CDehumFilter.h"
#include "gui/dialogs/filters/CFilterDlg.h"
#include "gui/view/CEditSliderPair.h"
#include "tests/gui/filters/DialogFixture.h"
#include "tests/gui/filters/TestRegistry.h"

namespace {

constexpr int kDehumType = faceton::CDehumFilter::kTypeId;

class TestDehumDlg : public QObject {
    Q_OBJECT
private slots:
    void init() { CEditSliderPair::ResetThrottle(); }

    void controlsSetTheirParameters()
    {
        DialogFixture host;
        CFilterDlg* dialog = host.Open(kDehumType);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QString("Dehum"));
        dialog->findChild<QPushButton*>("mains60")->click();
        QCOMPARE(dialog->Params()[faceton::kDehumFrequency], 6000);
        QCOMPARE(host.state.liveParams[faceton::kDehumFrequency], 6000);
        QCOMPARE(dialog->findChild<QLineEdit*>("edit1")->text().trimmed(), QString("60.00"));
        dialog->findChild<QSpinBox*>("harmonics")->setValue(7);
        QCOMPARE(host.state.liveParams[faceton::kDehumHarmonics], 7);
        dialog->findChild<QCheckBox*>("check4")->click();
        QCOMPARE(host.state.liveParams[faceton::kDehumTracking], 0);
        dialog->findChild<QPushButton*>("mains50")->click();
        QCOMPARE(host.state.liveParams[faceton::kDehumFrequency], 5000);
        QCOMPARE(host.state.liveParams[faceton::kDehumHarmonics], 7);
    }

    // The 50 Hz button pressed while block 2 plays reaches the filter, which starts afresh at the
    // new frequency; the preview goes on to its end.
    void mainsButtonDuringAPreviewReachesTheFilter()
    {
        DialogFixture host;
        const std::string source = host.MakeTestSignal("song.wav", 2, 60000);
        host.OpenDocument(source);
        CFilterDlg* dialog = host.Open(kDehumType);
        dialog->findChild<QPushButton*>("mains60")->click();
        dialog->PreviewButton()->click();
        const size_t steadyBlocks = host.player.blocks.size();
        QVERIFY(steadyBlocks > 5);

        host.player.blocks.clear();
        int32_t frequencySeen = 0;
        host.player.onBlock = [&](int index) {
            if (index == 2)
                dialog->findChild<QPushButton*>("mains50")->click();
            if (index == 3 && dialog->Filter())
                frequencySeen = dialog->Filter()->GetParams()[faceton::kDehumFrequency];
        };
        dialog->PreviewButton()->click();
        QCOMPARE(frequencySeen, 5000);
        QCOMPARE(host.player.blocks.size(), steadyBlocks);
        QVERIFY(!dialog->Filter());
    }
};

} // namespace

static RegisterTest<TestDehumDlg> registerDehumDlg;

#include "TestDehumDlg.moc"
