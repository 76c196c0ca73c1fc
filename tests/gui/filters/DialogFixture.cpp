/*
 * Sets up the state a filter dialog works on, then gives several ways to produce filtered audio
 * for comparison. Waves are synthesised into the test folder and opened as the document, and a
 * dialog opened on it reaches the shared run state, transport and recording player through one
 * context. The same source can also go through the command line or a direct run, both of which
 * hand back the data bytes of the file they wrote. A preset-name answer has to be scheduled before
 * the action that raises the modal question.
 */
#include "tests/gui/filters/DialogFixture.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTimer>

#include <cmath>
#include <filesystem>
#include <random>

#include "core/filters/RunState.h"
#include "gui/dialogs/filters/CFilterDlg.h"
#include "gui/dialogs/filters/CPresetNameDlg.h"
#include "gui/view/CEditSliderPair.h"
#include "support/CliRun.h"
#include "support/WaveReadBack.h"

int RecordingPlayer::OpenPlayStream(const faceton::WaveFormat&, uint32_t)
{
    transport_ = faceton::TransportState::Playing;
    return 0;
}

int RecordingPlayer::QueuePlayBlock(faceton::CWaveFile& wave, bool final)
{
    // A cancelled run gets 0 back and leaves no trace: nothing is recorded and onBlock isn't
    // called.
    if (state_.flags.cancel)
        return 0;
    blocks.emplace_back(wave.BlockBegin(), wave.BlockEnd());
    // The block is stored first, so the callback can inspect blocks[index]. If it sets cancel,
    // this block still returns 1 and the next one is refused.
    if (onBlock)
        onBlock(static_cast<int>(blocks.size()) - 1);
    if (final)
        transport_ = faceton::TransportState::Stopped;
    return 1;
}

void RecordingPlayer::StopPlayback()
{
    ++stops;
    transport_ = faceton::TransportState::Stopped;
}

DialogFixture::DialogFixture()
    : player(transport, state)
    , context {services, state, transport, &player, nullptr, {}}
{
    services.app.autoSaveDefault = 0;
    services.app.loopPreview = 0;
    mainWindow.resize(900, 700);
}

DialogFixture::~DialogFixture()
{
    CloseFilterDialogs();
    QApplication::processEvents();
    // Dialogs delete themselves later; make sure none outlives this host.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<CFilterDlg*>(widget))
            delete widget;
    // The clock is set class-wide, so it would otherwise carry over to whatever uses the sliders
    // next.
    CEditSliderPair::SetThrottleClock(nullptr);
}

std::string DialogFixture::MakeWave(
    const std::string& name, const faceton::test::WaveLayout& layout, const std::vector<int32_t>& values)
{
    const std::string path = dir.File(name);
    faceton::test::WriteWave(path, layout, faceton::test::ValueBytes(layout, values));
    return path;
}

std::string DialogFixture::MakeTestSignal(const std::string& name, int channels, size_t frames, uint32_t rate)
{
    // The fixed seed repeats the same noise on each call, so results can be compared between runs.
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 600.0);
    std::vector<int32_t> values;
    values.reserve(frames * channels);
    for (size_t i = 0; i < frames; ++i) {
        // With 44100 frames the loud stretch covers frames 14701 to 22049.
        const double loud = i > frames / 3 && i < frames / 2 ? 9000.0 : 1500.0;
        for (int c = 0; c < channels; ++c) {
            double v = loud * std::sin(2.0 * M_PI * (440.0 + 110.0 * c) * double(i) / rate) + noise(random);
            // Hits frames 4500, 13500, 22500 and so on, in every channel at once; a signal of 4500
            // frames or fewer has no click.
            if (i % 9000 == 4500)
                v = 30000.0; // a click
            values.push_back(static_cast<int32_t>(std::clamp(v, -32768.0, 32767.0)));
        }
    }
    return MakeWave(name, {channels, 16, rate}, values);
}

std::string DialogFixture::OpenHiss()
{
    std::mt19937 random(11);
    std::normal_distribution<double> hiss(0.0, 700.0);
    std::vector<int32_t> values;
    // i counts interleaved samples, not frames: 88200 values, even ones left and odd ones right,
    // so the sine advances 0.04 radians per frame.
    for (int i = 0; i < 2 * kHissFrames; ++i)
        values.push_back(static_cast<int32_t>(hiss(random) + 3000.0 * std::sin(i * 0.02)));
    const std::string path = MakeWave("hiss.wav", {2, 16, 44100}, values);
    OpenDocument(path);
    return path;
}

void DialogFixture::OpenDocument(const std::string& path)
{
    document = DocFixture::OpenDocument(path);
}

CFilterDlg* DialogFixture::Open(int typeId)
{
    OpenFilterDialog(typeId, *this);
    return qobject_cast<CFilterDlg*>(OpenFilterDialogOf(typeId));
}

void DialogFixture::AnswerPresetName(const std::string& name)
{
    // Polls because the modal dialog doesn't exist yet and will block its caller; the timer keeps
    // firing inside the dialog's own event loop. Parented to the main window, it is destroyed with
    // it if no question ever comes.
    auto* timer = new QTimer(&mainWindow);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, name] {
        auto* dialog = qobject_cast<CPresetNameDlg*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->NameEdit()->setText(QString::fromStdString(name));
        dialog->accept();
        timer->deleteLater();
    });
    timer->start();
}

int DialogFixture::RunCommandLine(const std::string& arguments, const std::string& configDir) const
{
    return faceton::test::RunCli(
        dir, arguments, configDir.empty() ? dir.Path() : std::filesystem::path(configDir))
        .status;
}

std::vector<uint8_t> DialogFixture::CommandLineFilterBytes(
    const std::string& arguments, const std::string& configDir)
{
    const std::string reference = dir.File("cli.wav");
    // Each call reuses the same file name, so an earlier result must not be left to be read as
    // this one's.
    std::filesystem::remove(reference);
    if (RunCommandLine("--yes filter " + arguments + " -o " + faceton::test::ShellQuote(reference), configDir)
        != 0)
        return {};
    return faceton::test::DataBytesOf(reference);
}

std::vector<uint8_t> DialogFixture::ExecuteRunBytes(
    const std::string& sourcePath, int32_t typeId, const faceton::FilterParams& params, int32_t channelMode)
{
    // A private run state and transport keep this run from disturbing those an open dialog is
    // using; only the services are shared.
    faceton::RunState runState;
    faceton::TransportState stopped = faceton::TransportState::Stopped;
    faceton::RunContext runContext {services, runState, stopped, nullptr, nullptr, {}};
    const std::string reference = dir.File("reference.wav");
    std::filesystem::remove(reference);
    runState.liveParams = params;
    runState.rangeStart = 0;
    runState.rangeEnd = 0;
    const int channels = document ? document->SourceChannels() : 2;
    // A negative mode picks the default from the open document, not from sourcePath: 3 for stereo,
    // 0 for other channel counts. With no document, two channels are assumed, giving 3.
    runState.channelMode = channelMode >= 0 ? channelMode : (channels == 2 ? 3 : 0);
    (void)faceton::ExecuteRun(runContext, sourcePath, reference, false, typeId, nullptr);
    return faceton::test::DataBytesOf(reference);
}

void SaveScreenshot(QWidget& widget, const QString& name)
{
    const QByteArray folder = qgetenv("FACETON_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(folder));
    widget.grab().save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
}
