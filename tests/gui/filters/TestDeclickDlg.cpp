// The declick dialog: its controls in their units, a run that repairs the clicks and reports
// them, keep residue writing what the repair took away.

#include <algorithm>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "gui/dialogs/filters/CFilterDlg.h"
#include "gui/view/CEditSliderPair.h"
#include "support/WaveReadBack.h"
#include "tests/gui/filters/DialogFixture.h"
#include "tests/gui/filters/TestRegistry.h"

namespace {

constexpr int kDeclick = 30;

std::vector<int16_t> Values16(const std::string& path)
{
    const std::vector<uint8_t> bytes = faceton::test::DataBytesOf(path);
    std::vector<int16_t> values;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        values.push_back(static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8)));
    return values;
}

} // namespace

class TestDeclickDlg : public QObject {
    Q_OBJECT
private slots:
    void init() { CEditSliderPair::ResetThrottle(); }

    void controlsShowTheirUnits()
    {
        DialogFixture host;
        CFilterDlg* dialog = host.Open(kDeclick);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QString("Declick"));
        // Threshold 10.0 times the typical error, clicks up to 2.0 ms, order 32, 20 ms blocks.
        QCOMPARE(dialog->findChild<QLineEdit*>("edit1")->text().trimmed(), QString("32"));
        QCOMPARE(dialog->findChild<QLineEdit*>("edit2")->text().trimmed(), QString("10.00"));
        QCOMPARE(dialog->findChild<QLineEdit*>("edit3")->text().trimmed(), QString("2.00"));
        QCOMPARE(dialog->findChild<QLineEdit*>("edit4")->text().trimmed(), QString("20"));
        QVERIFY(dialog->KeepResidueCheck() && dialog->KeepResidueCheck()->isVisible());
    }

    void runRepairsTheClicksAndResidueIsTheRest()
    {
        DialogFixture host;
        // Clicks of full height at frames 4500, 13500, 22500 and 31500 in both channels.
        const std::string source = host.MakeTestSignal("song.wav", 2, 40000);
        host.OpenDocument(source);
        CFilterDlg* dialog = host.Open(kDeclick);
        dialog->ProcessButton()->click();
        QVERIFY(!host.state.busy);
        QCOMPARE(host.state.status.clicks, int64_t {8});
        const std::vector<int16_t> input = Values16(source);
        const std::vector<int16_t> repaired = Values16(host.document->DestinationPath());
        QCOMPARE(repaired.size(), input.size());
        for (const size_t frame : {4500, 13500, 22500, 31500})
            for (int c = 0; c < 2; ++c) {
                QCOMPARE(input[frame * 2 + c], int16_t {30000});
                QVERIFY(std::abs(repaired[frame * 2 + c]) < 12000);
            }

        dialog->KeepResidueCheck()->click();
        dialog->ProcessButton()->click();
        const std::vector<int16_t> residue = Values16(host.document->DestinationPath());
        QCOMPARE(residue.size(), input.size());
        // A full-height click less what replaces it may exceed what the file holds: it clips.
        for (size_t i = 0; i < input.size(); ++i)
            QVERIFY(std::abs(residue[i] - std::clamp(input[i] - repaired[i], -32768, 32767)) <= 1);
    }
};

static RegisterTest<TestDeclickDlg> registerTestDeclickDlg;

#include "TestDeclickDlg.moc"
