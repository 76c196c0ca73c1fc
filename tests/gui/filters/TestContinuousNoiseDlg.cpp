// The continuous noise dialog: noise sample -> curve -> filter against the command line, dragging
// the curve within its neighbours, shifting it, and its curve in presets.

#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <cmath>

#include "core/filters/restore/CContinuousNoiseFilter.h"
#include "core/filters/restore/NoiseCurveEdit.h"
#include "gui/dialogs/filters/CContinuousNoiseDlg.h"
#include "gui/dialogs/filters/NoiseCurveView.h"
#include "gui/view/CEditSliderPair.h"
#include "support/WaveReadBack.h"
#include "tests/gui/filters/DialogFixture.h"
#include "tests/gui/filters/TestRegistry.h"

namespace {

// Drives the continuous noise dialog through a DialogFixture, which supplies the document,
// presets, player and prompts it works with. Sampling the hiss fills a curve of a few points, and
// per-band thresholds follow from that curve; the tests then change the curve by dragging,
// shifting or loading a preset and compare it with the running filter, the stored preset or the
// command line's output. The callers of this helper open the hiss first, so there is a document to
// sample. The fixed size gives the pixel-based drag test a known amount of room.
CContinuousNoiseDlg* OpenWithSample(DialogFixture& host)
{
    auto* dialog = qobject_cast<CContinuousNoiseDlg*>(host.Open(faceton::CContinuousNoiseFilter::kTypeId));
    dialog->resize(1000, 520);
    dialog->SampleNoise();
    return dialog;
}

} // namespace

class TestContinuousNoiseDlg : public QObject {
    Q_OBJECT
private slots:
    // Opens the dialog without OpenWithSample, which would take a sample at once. The empty
    // destination path shows that the click ended at the prompt and no output was begun.
    void withoutASampleItRefusesToFilter()
    {
        DialogFixture host;
        host.OpenHiss();
        auto* dialog
            = qobject_cast<CContinuousNoiseDlg*>(host.Open(faceton::CContinuousNoiseFilter::kTypeId));
        QVERIFY(!dialog->HasNoiseSample());
        dialog->ProcessButton()->click();
        QCOMPARE(host.prompter.Texts().back(), kNoNoiseSampleText);
        QVERIFY(host.document->DestinationPath().empty());
    }

    void noSampleWhileTheFilePlays()
    {
        DialogFixture host;
        host.OpenHiss();
        auto* dialog
            = qobject_cast<CContinuousNoiseDlg*>(host.Open(faceton::CContinuousNoiseFilter::kTypeId));
        // Paused playback counts as playing here: the sample is refused with the prompt and the
        // dialog stays without a curve.
        host.transport = faceton::TransportState::PlayPaused;
        dialog->SampleNoise();
        QCOMPARE(host.prompter.Texts().back(),
                 std::string("Kann diese Funktion nicht ausführen, solange die Datei abgespielt oder bearbeitet "
                             "wird. Bitte stoppen Sie den Abspiel- oder Bearbeitungsvorgang und versuchen Sie es "
                             "erneut."));
        QVERIFY(!dialog->HasNoiseSample());
    }

    void sampleCurveFilterMatchesTheCommandLine()
    {
        DialogFixture host;
        const std::string source = host.OpenHiss();
        CContinuousNoiseDlg* dialog = OpenWithSample(host);
        QVERIFY(dialog->HasNoiseSample());
        // The expected bins belong to 2048 bands. The upper ones are whole fractions of that, cut
        // to integers: 2048 / 10 = 204, 2048 / 5 = 409, 2048 / 3 = 682, 2048 / 2 = 1024, and the
        // last point sits on 2048 itself.
        const int bins[] = {1, 7, 20, 40, 102, 204, 409, 682, 1024, 1365, 2048};
        for (int i = 0; i < faceton::kCurvePoints; ++i)
            QCOMPARE(dialog->Curve()[i].bin, bins[i]);
        SaveScreenshot(*dialog, "CContinuousNoiseDlg-sampled");

        dialog->ProcessButton()->click();
        const std::vector<uint8_t> written = faceton::test::DataBytesOf(host.document->DestinationPath());
        // Four bytes per frame, the same figure that ends the --noise range below, so the command
        // line samples the whole file just as the dialog does.
        QCOMPARE(written.size(), size_t(kHissFrames) * 4);
        QVERIFY(written
            == host.CommandLineFilterBytes("continuous " + faceton::test::ShellQuote(source)
                    + " --noise 0:" + std::to_string(kHissFrames * 4),
                host.dir.File("cli-config")));
    }

    // The command line's --shift moves the captured curve exactly as the dialog's shift control.
    void commandLineShiftEqualsTheDialogShift()
    {
        DialogFixture host;
        const std::string source = host.OpenHiss();
        CContinuousNoiseDlg* dialog = OpenWithSample(host);
        // Two shifts in opposite directions must add up to the single --shift 2 of the command
        // line: 3 - 1 = 2.
        dialog->ShiftThreshold(3);
        dialog->ShiftThreshold(-1);
        host.AnswerPresetName("dialog");
        dialog->SaveButton()->click();
        QCOMPARE(host.RunCommandLine(
                     "noise-profile " + faceton::test::ShellQuote(source) + " --save cli --shift 2"),
            0);
        for (const char* section : {"HissfilterSet_bin", "HissfilterSet_amp", "HissfilterSet_amp2"}) {
            const auto fromDialog = host.presets.ReadString(section, "dialog");
            // QVERIFY leaves the test on failure, so the dereference in the next statement is
            // reached only with a value present. On the other side an absent entry turns into
            // "missing" and fails the comparison.
            QVERIFY(fromDialog.has_value());
            QCOMPARE(host.presets.ReadString(section, "cli").value_or("missing"), *fromDialog);
        }
    }

    void draggingStopsOneBinBeforeANeighbour()
    {
        DialogFixture host;
        host.OpenHiss();
        CContinuousNoiseDlg* dialog = OpenWithSample(host);
        dialog->show();
        NoiseCurveView* display = dialog->Display();
        const QRect r = display->DisplayRect();
        const std::vector<double> before = dialog->ThresholdsL();

        // Point 5 pulled far left stops right of point 4; its level follows the mouse.
        const QPointF five = display->PointPosition(5);
        // The first call with the button down grabs the point under the mouse, and later calls
        // move it until EndCurveDrag lets it go. With the sampled bins, point 5 starts at 204 and
        // point 4 at 102, so the pull to the left edge ends at 103.
        dialog->DragCurve(Qt::LeftButton, five.toPoint());
        QCOMPARE(dialog->SelectedPoint(), 5);
        dialog->DragCurve(Qt::LeftButton, QPoint(r.left(), static_cast<int>(display->Y(-30))));
        QCOMPARE(dialog->Curve()[5].bin, dialog->Curve()[4].bin + 1);
        // The mouse position is cut to a whole pixel, so the level comes back only to within about
        // one unit of -30.
        QVERIFY(std::abs(faceton::PointLevel(dialog->Curve()[5]) - (-30)) < 1.01);
        dialog->EndCurveDrag();
        QCOMPARE(dialog->SelectedPoint(), -1);
        QVERIFY(dialog->ThresholdsL() != before);

        // Point 10 keeps its band, point 0 stays below point 1.
        const int lastBin = dialog->Curve()[10].bin;
        dialog->DragCurve(Qt::LeftButton, display->PointPosition(10).toPoint());
        dialog->DragCurve(Qt::LeftButton, QPoint(r.center().x(), static_cast<int>(display->Y(-10))));
        dialog->EndCurveDrag();
        QCOMPARE(dialog->Curve()[10].bin, lastBin);
        // Point 0 runs into its right neighbour: point 1 is at bin 7, so the drag to the far right
        // corner ends at bin 6.
        dialog->DragCurve(Qt::LeftButton, display->PointPosition(0).toPoint());
        dialog->DragCurve(Qt::LeftButton, QPoint(r.right(), r.top()));
        dialog->EndCurveDrag();
        QCOMPARE(dialog->Curve()[0].bin, dialog->Curve()[1].bin - 1);

        // A move without the left button, or far from every point, takes nothing.
        const faceton::NoiseCurve unchanged = dialog->Curve();
        // Had this move grabbed point 3, the next one would drag it 40 pixels away, and the bin
        // comparison below would show it.
        dialog->DragCurve(Qt::NoButton, display->PointPosition(3).toPoint());
        dialog->DragCurve(Qt::LeftButton, display->PointPosition(3).toPoint() + QPoint(40, 40));
        QCOMPARE(dialog->SelectedPoint(), -1);
        QCOMPARE(dialog->Curve()[3].bin, unchanged[3].bin);
        SaveScreenshot(*dialog, "CContinuousNoiseDlg-dragged");
    }

    void shiftStopsAtTheEndsOfTheScale()
    {
        faceton::NoiseCurve curve {};
        // Every point starts at full scale, so a shift up has no room left. The shift down by 200
        // steps then has to end exactly on kShiftFloor. The common bin 10 plays no part, as only
        // the amplitudes are compared.
        for (faceton::CurvePoint& point : curve)
            point = {10, faceton::kCurveFullScale, faceton::kCurveFullScale};
        faceton::ShiftCurve(curve, 5);
        QCOMPARE(curve[3].ampL, faceton::kCurveFullScale);
        faceton::ShiftCurve(curve, -200);
        QCOMPARE(curve[3].ampR, faceton::kShiftFloor);

        DialogFixture host;
        host.OpenHiss();
        CContinuousNoiseDlg* dialog = OpenWithSample(host);
        const double level = dialog->Curve()[4].ampL;
        // Moving the bar towards its minimum raises the curve by a factor of 1.5 and moving it
        // towards its maximum lowers it by kShiftDownFactor. QCOMPARE allows doubles a small
        // relative difference, so the products need not match to the last bit.
        dialog->ShiftBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        QCOMPARE(dialog->Curve()[4].ampL, level * 1.5);
        dialog->ShiftBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCOMPARE(dialog->Curve()[4].ampL, level * 1.5 * faceton::kShiftDownFactor);
    }

    // A shift during a preview reaches the running filter; the FFT size stays locked meanwhile.
    void runningFilterFollowsTheCurve()
    {
        DialogFixture host;
        host.OpenHiss();
        CContinuousNoiseDlg* dialog = OpenWithSample(host);
        bool sameCurve = false;
        bool listLocked = false;
        // The preview calls this for its blocks while click() is still running. Results go into
        // flags because a failing QVERIFY in here would return from the lambda only, not from the
        // test.
        host.player.onBlock = [&](int index) {
            if (index != 1)
                return;
            dialog->ShiftThreshold(-2);
            auto* filter = dynamic_cast<faceton::CContinuousNoiseFilter*>(dialog->Filter());
            // Both the curve points and a threshold derived from them are compared, so a filter
            // that took the points but kept its old thresholds would fail. A null filter gives
            // false.
            sameCurve = filter && filter->CurvePoints()[6].ampL == dialog->Curve()[6].ampL
                && filter->ThresholdsL()[300] == dialog->ThresholdsL()[300];
            listLocked = !dialog->FftSizeList()->isEnabled();
        };
        dialog->PreviewButton()->click();
        QVERIFY(sameCurve);
        QVERIFY(listLocked);
        QVERIFY(dialog->FftSizeList()->isEnabled());
    }

    void curveTravelsWithThePreset()
    {
        DialogFixture host;
        host.OpenHiss();
        CContinuousNoiseDlg* dialog = OpenWithSample(host);
        dialog->FftSizeList()->setCurrentIndex(0);
        // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex,
        // so the signal is sent by hand. The same holds for the preset list below.
        emit dialog->FftSizeList()->activated(0);
        QCOMPARE(dialog->Bands(), 256);
        // Shifting makes the saved curve differ from the plain sample, so the comparison after
        // loading cannot be met by an unshifted curve.
        dialog->ShiftThreshold(2);
        const faceton::NoiseCurve saved = dialog->Curve();
        host.AnswerPresetName("Band 3");
        dialog->SaveButton()->click();
        QVERIFY(host.presets.ReadString("HissfilterSet_bin", "Band 3").has_value());

        // Clears the curve first, so that what is compared below has to come from the preset.
        dialog->ResetCurve();
        const int index = dialog->PresetCombo()->findText("Band 3");
        dialog->PresetCombo()->setCurrentIndex(index);
        emit dialog->PresetCombo()->activated(index);
        QCOMPARE(dialog->Bands(), 256);
        QCOMPARE(dialog->FftSizeList()->currentIndex(), 0);
        QVERIFY(dialog->HasNoiseSample());
        for (int i = 0; i < faceton::kCurvePoints; ++i) {
            QCOMPARE(dialog->Curve()[i].bin, saved[i].bin);
            // The file keeps six significant digits.
            QVERIFY(std::abs(dialog->Curve()[i].ampL - saved[i].ampL) <= 1e-5 * saved[i].ampL + 1e-9);
        }
        // The spectrum shown lies 6 dB under the curve.
        QVERIFY(
            std::abs(dialog->SpectrumL()[100] * std::pow(10.0, 0.3) - std::sqrt(dialog->ThresholdsL()[100]))
            < 1e-6);
    }
};

static RegisterTest<TestContinuousNoiseDlg> registerContinuousNoiseDlg;

#include "TestContinuousNoiseDlg.moc"
