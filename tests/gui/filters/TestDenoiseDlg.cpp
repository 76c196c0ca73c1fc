// The denoise dialog: a noise sample or a saved profile, the run against the command line with
// the same profile, and the transform size locked while its filter runs.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <random>

#include "core/filters/restore/CContinuousNoiseFilter.h"
#include "core/filters/restore/NoiseProfile.h"
#include "gui/dialogs/filters/CDenoiseDlg.h"
#include "support/WaveReadBack.h"
#include "tests/gui/filters/DialogFixture.h"
#include "tests/gui/filters/TestRegistry.h"

namespace {

constexpr int kFrames = 44100;
constexpr int kDenoiseType = 31;

std::string MakeHiss(DialogFixture& host)
{
    std::mt19937 random(12);
    std::normal_distribution<double> hiss(0.0, 700.0);
    std::vector<int32_t> values;
    for (int i = 0; i < kFrames * 2; ++i)
        values.push_back(static_cast<int32_t>(hiss(random) + 3000.0 * std::sin(i * 0.02)));
    return host.MakeWave("hiss.wav", {2, 16, 44100}, values);
}

// What the command line writes for the source with the profile option given, in the host's
// configuration folder (its presets file).
std::vector<uint8_t> CommandLineBytes(
    DialogFixture& host, const std::string& source, const std::string& profile)
{
    const std::string reference = host.dir.File("cli.wav");
    const std::string command = "FACETON_CONFIG_DIR=" + faceton::test::ShellQuote(host.dir.Path().string())
        + " " + FACETON_CLI_PATH + " --yes filter denoise " + faceton::test::ShellQuote(source) + " "
        + profile + " -o " + faceton::test::ShellQuote(reference) + " >/dev/null 2>&1";
    if (faceton::test::RunCommand(command) != 0)
        return {};
    return faceton::test::DataBytesOf(reference);
}

} // namespace

class TestDenoiseDlg : public QObject {
    Q_OBJECT
private slots:
    void withoutAProfileItRefusesToFilter()
    {
        DialogFixture host;
        host.OpenDocument(MakeHiss(host));
        auto* dialog = qobject_cast<CDenoiseDlg*>(host.Open(kDenoiseType));
        QVERIFY(dialog);
        QVERIFY(!dialog->HasNoiseProfile());
        QCOMPARE(dialog->ProfileLabel()->text(), QString("Kein Rauschprofil"));
        dialog->ProcessButton()->click();
        QCOMPARE(host.prompter.Texts().back(),
            std::string("Noch kein Noise Sample gespeichert. Bitte vor Benutzung dieses Filters ein Noise "
                        "Sample anlegen."));
        QVERIFY(host.document->DestinationPath().empty());
    }

    void sampledProfileFiltersAsTheCommandLine()
    {
        DialogFixture host;
        const std::string source = MakeHiss(host);
        host.OpenDocument(source);
        auto* dialog = qobject_cast<CDenoiseDlg*>(host.Open(kDenoiseType));
        dialog->SampleNoise();
        QVERIFY(dialog->HasNoiseProfile());
        QCOMPARE(dialog->Profile().bands, faceton::NoiseProfileBands(kDenoiseType, dialog->Params()));
        QVERIFY(dialog->ProfileLabel()->text().startsWith("Noise Sample"));
        SaveScreenshot(*dialog, "CDenoiseDlg-sampled");

        dialog->ProcessButton()->click();
        const std::vector<uint8_t> written = faceton::test::DataBytesOf(host.document->DestinationPath());
        QCOMPARE(written.size(), size_t(kFrames) * 4);
        QVERIFY(written == CommandLineBytes(host, source, "--noise 0:" + std::to_string(kFrames * 4)));
    }

    // A profile saved earlier (as the noise-profile command saves it) is listed, loaded and used;
    // a preview locks the transform size and the running filter takes a profile loaded meanwhile.
    void savedProfileIsListedLoadedAndUsed()
    {
        DialogFixture host;
        const std::string source = MakeHiss(host);
        host.OpenDocument(source);
        faceton::NoiseProfile captured;
        QCOMPARE(faceton::CaptureNoiseProfile(source, 0, kFrames * 2, 1024, captured),
            faceton::NoiseCaptureStatus::Ok);
        faceton::FilterEnvironment env;
        env.presets = &host.presets;
        faceton::CContinuousNoiseFilter saver(env);
        saver.SetParams({20, 200, 50, faceton::NoiseIndexForBands(1024), 0, 0, 0, 0, 0, 0, 0});
        QVERIFY(faceton::ApplyNoiseProfile(captured, saver));
        QCOMPARE(saver.SavePreset("hiss"), 1);

        auto* dialog = qobject_cast<CDenoiseDlg*>(host.Open(kDenoiseType));
        const int index = dialog->ProfileList()->findText("hiss");
        QVERIFY(index >= 0);
        dialog->ProfileList()->setCurrentIndex(index);
        dialog->LoadProfile();
        QVERIFY(dialog->HasNoiseProfile());
        QCOMPARE(dialog->ProfileLabel()->text(), QString("Profil: hiss"));
        QCOMPARE(dialog->Profile().bands, 1024);

        dialog->ProcessButton()->click();
        const std::vector<uint8_t> written = faceton::test::DataBytesOf(host.document->DestinationPath());
        QCOMPARE(written.size(), size_t(kFrames) * 4);
        QVERIFY(written == CommandLineBytes(host, source, "--profile hiss"));

        bool listLocked = false;
        bool reachedFilter = false;
        host.player.onBlock = [&](int block) {
            if (block != 1)
                return;
            listLocked = !dialog->FftSizeList()->isEnabled();
            reachedFilter = dialog->Filter() != nullptr;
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
