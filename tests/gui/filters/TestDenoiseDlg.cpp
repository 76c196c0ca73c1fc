// The denoise dialog: a noise sample or a saved profile, the run against the command line with
// the same profile, and the transform size locked while its filter runs.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/filters/restore/CContinuousNoiseFilter.h"
#include "core/filters/restore/CDenoiseFilter.h"
#include "core/filters/restore/NoiseProfile.h"
#include "gui/dialogs/filters/CDenoiseDlg.h"
#include "support/WaveReadBack.h"
#include "tests/gui/filters/DialogFixture.h"
#include "tests/gui/filters/TestRegistry.h"

// Takes the denoise dialog through its two sources of a noise profile, a sample of the open
// document and a profile saved by name, and through the refusal when it has neither. In both cases
// the profile reaches the filter when the process button is clicked, and the bytes written must
// equal those of the command line given the same noise range or profile name. A preview then
// checks the dialog while its filter is alive.
class TestDenoiseDlg : public QObject {
    Q_OBJECT
private slots:
    void withoutAProfileItRefusesToFilter()
    {
        DialogFixture host;
        host.OpenHiss();
        auto* dialog = qobject_cast<CDenoiseDlg*>(host.Open(faceton::CDenoiseFilter::kTypeId));
        QVERIFY(dialog);
        QVERIFY(!dialog->HasNoiseProfile());
        QCOMPARE(dialog->ProfileLabel()->text(), QString("Kein Rauschprofil"));
        dialog->ProcessButton()->click();
        QCOMPARE(host.prompter.Texts().back(), kNoNoiseSampleText);
        // An empty destination path shows that the refusal came before any output was set up.
        QVERIFY(host.document->DestinationPath().empty());
    }

    void sampledProfileFiltersAsTheCommandLine()
    {
        DialogFixture host;
        const std::string source = host.OpenHiss();
        auto* dialog = qobject_cast<CDenoiseDlg*>(host.Open(faceton::CDenoiseFilter::kTypeId));
        dialog->SampleNoise();
        QVERIFY(dialog->HasNoiseProfile());
        // The band count follows from the dialog's parameters, so the sample has to match the
        // transform size the filter will use.
        QCOMPARE(dialog->Profile().bands,
            faceton::NoiseProfileBands(faceton::CDenoiseFilter::kTypeId, dialog->Params()));
        QVERIFY(dialog->ProfileLabel()->text().startsWith("Noise Sample"));
        SaveScreenshot(*dialog, "CDenoiseDlg-sampled");

        dialog->ProcessButton()->click();
        const std::vector<uint8_t> written = faceton::test::DataBytesOf(host.document->DestinationPath());
        QCOMPARE(written.size(), size_t(kHissFrames) * 4);
        QVERIFY(written
            == host.CommandLineFilterBytes("denoise " + faceton::test::ShellQuote(source)
                + " --noise 0:" + std::to_string(kHissFrames * 4)));
    }

    // A profile saved earlier (as the noise-profile command saves it) is listed, loaded and used;
    // a preview locks the transform size and the running filter takes a profile loaded meanwhile.
    void savedProfileIsListedLoadedAndUsed()
    {
        DialogFixture host;
        const std::string source = host.OpenHiss();
        faceton::NoiseProfile captured;
        QCOMPARE(faceton::CaptureNoiseProfile(source, 0, kHissFrames * 2, 1024, captured),
            faceton::NoiseCaptureStatus::Ok);
        faceton::FilterEnvironment env;
        env.presets = &host.presets;
        // The profile is saved through the continuous noise filter and later found by the denoise
        // dialog, so both use the same stored profiles. It is saved before the dialog opens, and
        // its name is then expected in the list without any refresh.
        faceton::CContinuousNoiseFilter saver(env);
        // The fourth parameter selects the band count and is set to the 1024 bands the profile was
        // captured with.
        saver.SetParams({20, 200, 50, faceton::NoiseIndexForBands(1024), 0, 0, 0, 0, 0, 0, 0});
        QVERIFY(faceton::ApplyNoiseProfile(captured, saver));
        QCOMPARE(saver.SavePreset("hiss"), 1);

        auto* dialog = qobject_cast<CDenoiseDlg*>(host.Open(faceton::CDenoiseFilter::kTypeId));
        const int index = dialog->ProfileList()->findText("hiss");
        QVERIFY(index >= 0);
        // Choosing an entry from code is kept apart from loading it; LoadProfile then reads the
        // chosen one.
        dialog->ProfileList()->setCurrentIndex(index);
        dialog->LoadProfile();
        QVERIFY(dialog->HasNoiseProfile());
        QCOMPARE(dialog->ProfileLabel()->text(), QString("Profil: hiss"));
        QCOMPARE(dialog->Profile().bands, 1024);

        dialog->ProcessButton()->click();
        const std::vector<uint8_t> written = faceton::test::DataBytesOf(host.document->DestinationPath());
        QCOMPARE(written.size(), size_t(kHissFrames) * 4);
        QVERIFY(written
            == host.CommandLineFilterBytes(
                "denoise " + faceton::test::ShellQuote(source) + " --profile hiss"));

        bool listLocked = false;
        bool reachedFilter = false;
        // Runs inside click() while the preview plays. The flags carry the findings out, since a
        // failing QVERIFY here would leave only the lambda.
        host.player.onBlock = [&](int block) {
            if (block != 1)
                return;
            listLocked = !dialog->FftSizeList()->isEnabled();
            reachedFilter = dialog->Filter() != nullptr;
            // The profile is loaded again while the filter exists; the preview must still finish
            // and unlock the size list.
            dialog->LoadProfile();
        };
        dialog->PreviewButton()->click();
        QVERIFY(listLocked);
        QVERIFY(reachedFilter);
        QVERIFY(dialog->FftSizeList()->isEnabled());
    }
};

static RegisterTest<TestDenoiseDlg> registerDenoiseDlg;

#include "TestDenoiseDlg.moc"
