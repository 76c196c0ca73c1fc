// The tool windows on the offscreen platform: device choice, tip of the day; each with real
// settings files in a folder of its own.

#include <filesystem>
#include <fstream>
#include <cmath>
#include <memory>

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPointer>
#include <QRadioButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "core/audio/NullAudio.h"
#include "core/audio/PlayEngine.h"
#include "core/audio/RecordEngine.h"
#include "core/filters/RunState.h"
#include "core/platform/NotificationQueue.h"
#include "core/platform/PrivateProfile.h"
#include "core/platform/Services.h"
#include "core/platform/SettingsKeys.h"
#include "core/platform/SettingsStore.h"
#include "gui/app/Application.h"
#include "gui/app/MainFrame.h"
#include "gui/dialogs/DeviceDlg.h"
#include "gui/dialogs/PlaylistDlg.h"
#include "gui/dialogs/RecordDlg.h"
#include "gui/dialogs/TipDlg.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"
#include "support/WaveBuilder.h"

namespace settings = faceton::settings;

namespace {

// Outputs come first and inputs second. Both are plain counts, so swapped arguments would still
// compile.
faceton::NullAudioOptions Devices(uint32_t outputs, uint32_t inputs)
{
    faceton::NullAudioOptions options;
    options.outputs = outputs;
    options.inputs = inputs;
    return options;
}

// A null input device that delivers the data of the given wave file, either paced like a sound
// card or as fast as it is drained.
faceton::NullAudioOptions Input(const std::string& file, bool realTime)
{
    faceton::NullAudioOptions options;
    options.inputFile = file;
    options.realTime = realTime;
    return options;
}

// The options keep a pointer to played, so the string must outlive the audio service that writes
// into it.
faceton::NullAudioOptions FastOutput(std::string& played)
{
    faceton::NullAudioOptions options;
    options.realTime = false;
    options.capture = &played;
    return options;
}

// Services over a settings file of the test's own.
struct ToolHost {
    // Both settings files lie in the host's temporary folder, so a test starts without stored
    // values and leaves the user's settings alone.
    ToolHost()
        : settings(dir.Path() / "Sonavel.ini")
        , presets(dir.Path() / "KavixmoPresets.INI")
        , services {prompter, pump, clock, settings, presets, faceton::AppSettings {}}
    {
    }
    // Members are built in the order of declaration. The folder comes first because the file paths
    // are taken from it, and services comes last because it is put together from the others.
    faceton::test::TempDir dir;
    faceton::test::ScriptedPrompter prompter;
    faceton::HeadlessPump pump;
    faceton::ManualClock clock;
    faceton::CSettingsStore settings;
    faceton::CPrivateProfile presets;
    faceton::Services services;
};

void Screenshot(QWidget& widget, const QString& name)
{
    // Pictures are written only when this variable names a folder; otherwise the call does
    // nothing.
    const QByteArray folder = qgetenv("FACETON_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        widget.grab().save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
}

// Runs the test body in a folder, so the tips file's relative name finds the test's file.
class CurrentFolder {
public:
    // Declare it after the ToolHost whose folder it enters, so that the old folder is current
    // again before the host's folder object is destroyed.
    explicit CurrentFolder(const std::filesystem::path& folder) : old_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~CurrentFolder() { std::filesystem::current_path(old_); }

private:
    std::filesystem::path old_;
};

// The record dialog over the Null back end, whose input delivers the data of a wave file.
struct RecordHost : ToolHost {
    // realTime: the input paces its data like a sound card, so that meters see them.
    explicit RecordHost(const std::string& inputFile, bool realTime = false)
        : audio(queue, Input(inputFile, realTime))
        , engine(services, audio, state)
    {
        // Temporary files go into the test's own folder.
        services.app.tempPath = dir.Path().string();
        // The window's event loop delivers the device's notifications, as the program's pump does.
        QObject::connect(&delivery, &QTimer::timeout, [this] { queue.Drain(); });
        // The queue is drained every 5 ms, but only while a Qt event loop or processEvents() is
        // running.
        delivery.start(5);
    }
    // The caller owns the returned dialog. It works on members of this host, so it must be
    // destroyed first; declaring the host before the unique_ptr takes care of that.
    CRecordDlg* Open()
    {
        RecordDlgContext context {services, audio, engine, state,
            [this](const std::string& path) {
                // Stands in for opening the saved file in the program: it notes the path and
                // reports success.
                opened.push_back(path);
                return true;
            },
            [] {}, [] {}, {}};
        return new CRecordDlg(std::move(context));
    }
    // Lets the device's buffers arrive until the engine has written bytes (or the watchdog ends).
    void WaitForBytes(uint32_t bytes)
    {
        // This local clock hides the host's ManualClock on purpose of scope: real time is needed
        // for the limit, while the manual clock would stand still and the loop might never end.
        QElapsedTimer clock;
        clock.start();
        // After ten seconds the loop gives up without a failure of its own; the checks in the
        // calling test then show the missing bytes.
        while (engine.RecordPosition() < bytes && clock.elapsed() < 10000) {
            queue.WaitAndDrain(5);
            QCoreApplication::processEvents();
        }
    }
    // The order matters: audio is built on the queue, and the engine on audio and state. The timer
    // comes last, so it is destroyed first and cannot drain a queue that is gone.
    faceton::NotificationQueue queue;
    faceton::CNullAudioService audio;
    faceton::TransportState state = faceton::TransportState::Stopped;
    faceton::RecordEngine engine;
    std::vector<std::string> opened;
    QTimer delivery;
};

// The playlist editor over the Null back end, whose output keeps what it played.
struct PlayHost : ToolHost {
    PlayHost()
        : audio(queue, FastOutput(played))
        , engine(services, audio, state, run)
    {
        QObject::connect(&delivery, &QTimer::timeout, [this] { queue.Drain(); });
        delivery.start(5);
    }
    // Declared before audio, which is handed its address, so the string is there first and is
    // destroyed later.
    std::string played;
    faceton::NotificationQueue queue;
    faceton::CNullAudioService audio;
    faceton::TransportState state = faceton::TransportState::Stopped;
    faceton::RunState run;
    faceton::PlayEngine engine;
    QTimer delivery;
};

// Data in which a lost or shifted piece shows up. With i * 7 alone the pattern would repeat every
// 256 bytes; the added i / 251 breaks that, so byte 256 is 1793 mod 256 = 1 and not 0 like byte 0.
std::vector<uint8_t> Ramp(size_t bytes)
{
    std::vector<uint8_t> data(bytes);
    for (size_t i = 0; i < bytes; ++i)
        data[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return data;
}

// Skips a 44-byte header, so it fits wave files whose data begin right there. A shorter file gives
// an empty result, just like one with a header and no data.
std::vector<uint8_t> DataOf(const std::string& path)
{
    const std::vector<uint8_t> bytes = faceton::test::ReadBytes(path);
    return bytes.size() >= 44 ? std::vector<uint8_t>(bytes.begin() + 44, bytes.end()) : std::vector<uint8_t>();
}

} // namespace

// Qt Test runs these slots in the order of declaration. Each test creates the objects it works on,
// so none needs what another has left behind.
class ToolsTest : public QObject {
    Q_OBJECT
private slots:
    void DeviceListsShowTheDevicesAndStoreTheChoice();
    void DeviceIdsWithoutEntryStoreAllBits();
    void DeviceCancelChangesNothing();
    void RecordedTakeIsSavedWithItsInputData();
    void SecondTakeAppendsAndRewindStartsOver();
    void PreviewMovesTheMetersWithoutWriting();
    void FormatChangeAfterATakeAsks();
    void ClosingDiscardsTheTakeAfterTheQuestion();
    void MeterHoldsAndDecaysPeaks();
    void PlaylistIsBuiltFromHandedOverFilesAndSaved();
    void PlaylistEditsMoveRemoveAndAskBeforeClosing();
    void PlaylistWithWrongHeaderOpensEmptyWithoutName();
    void ListPlayPlaysTheFilesInOrder();
    void AuditionWithoutSelectionAsksForOne();
    void WindowCommandsReachTheToolWindows();
    void TipShowsTipsInTurnAndStoresThePosition();
    void TipWithoutFileSaysSoAndDisablesNext();
    void TipCheckBoxIsStoredOnlyByTheCloseButton();
};

void ToolsTest::DeviceListsShowTheDevicesAndStoreTheChoice()
{
    ToolHost host;
    faceton::NotificationQueue queue;
    faceton::CNullAudioService audio(queue, Devices(3, 2));
    // The two ids differ, so a dialog that mixed up its lists would fail the checks on the current
    // entries.
    host.services.app.devIn = 1;
    host.services.app.devOut = 2;
    CDeviceDlg dialog(audio, host.services);
    QCOMPARE(dialog.windowTitle(), QString::fromUtf8("Audio I/O Geräteauswahl"));
    QCOMPARE(dialog.InputList()->count(), 2);
    QCOMPARE(dialog.OutputList()->count(), 3);
    // Device names count from one, so the entry at index 1 is number 2.
    QCOMPARE(dialog.InputList()->itemText(1), QString::fromUtf8("Null-Eingang 2"));
    QCOMPARE(dialog.InputList()->currentIndex(), 1);
    QCOMPARE(dialog.OutputList()->currentIndex(), 2);
    dialog.show();
    Screenshot(dialog, "device-dialog");
    dialog.InputList()->setCurrentIndex(0);
    dialog.OutputList()->setCurrentIndex(1);
    // accept() must write the choice to both places: the running settings and the settings file.
    dialog.accept();
    QCOMPARE(host.services.app.devIn, 0);
    QCOMPARE(host.services.app.devOut, 1);
    QCOMPARE(host.settings.GetProfileInt(settings::kDevIn), 0);
    QCOMPARE(host.settings.GetProfileInt(settings::kDevOut), 1);
}

void ToolsTest::DeviceIdsWithoutEntryStoreAllBits()
{
    // No input device at all, and a stored output beyond the devices present.
    ToolHost host;
    faceton::NotificationQueue queue;
    faceton::CNullAudioService audio(queue, Devices(1, 0));
    // Id 0 does not exist without an input device, and id 4 does not exist with a single output.
    // Both lists then have no current entry, index -1, and that is what gets stored.
    host.services.app.devIn = 0;
    host.services.app.devOut = 4;
    CDeviceDlg dialog(audio, host.services);
    QCOMPARE(dialog.InputList()->count(), 0);
    QCOMPARE(dialog.OutputList()->currentIndex(), -1);
    dialog.accept();
    QCOMPARE(host.settings.GetProfileInt(settings::kDevIn), -1);
    QCOMPARE(host.settings.GetProfileInt(settings::kDevOut), -1);
    QCOMPARE(host.services.app.devIn, -1);
}

void ToolsTest::DeviceCancelChangesNothing()
{
    ToolHost host;
    faceton::NotificationQueue queue;
    faceton::CNullAudioService audio(queue, Devices(2, 2));
    CDeviceDlg dialog(audio, host.services);
    dialog.InputList()->setCurrentIndex(1);
    dialog.reject();
    QCOMPARE(host.services.app.devIn, 0);
    // The default of 99 tells a missing entry from a stored 0, which would look the same as the
    // unchanged device id.
    QCOMPARE(host.settings.GetProfileInt(settings::kDevIn.section, settings::kDevIn.key, 99), 99);
}

void ToolsTest::RecordedTakeIsSavedWithItsInputData()
{
    faceton::test::TempDir input;
    // One second of 16-bit stereo: 44100 frames of 4 bytes.
    const std::vector<uint8_t> data = Ramp(4 * 44100);
    const std::string source = input.File("in.wav");
    faceton::test::WriteWave(source, {2, 16, 44100}, data);
    RecordHost host(source);
    // The limit is set before recording starts, so the take ends exactly with the input's data and
    // can be compared byte for byte.
    host.engine.SetDataLimit(static_cast<uint32_t>(data.size()));
    std::unique_ptr<CRecordDlg> dialog(host.Open());
    dialog->show();
    // Before the first take the time is shown with hundredths; after a stop it is shown in whole
    // seconds.
    QCOMPARE(dialog->TimeText(), QStringLiteral("00:00.00"));
    QVERIFY(!dialog->SaveButton()->isEnabled());
    dialog->OnRecord();
    QCOMPARE(host.state, faceton::TransportState::Recording);
    QCOMPARE(dialog->StateText(), QStringLiteral("Recording"));
    QCOMPARE(dialog->RecordButton()->text(), QStringLiteral("Stop"));
    // The format must stay locked while a recording runs.
    QVERIFY(!dialog->BitsList()->isEnabled());
    host.WaitForBytes(static_cast<uint32_t>(data.size()));
    QTest::qWait(80); // a meter tick
    Screenshot(*dialog, "record-dialog");
    dialog->OnStop();
    QCOMPARE(host.state, faceton::TransportState::Stopped);
    QCOMPARE(dialog->RecordButton()->text(), QStringLiteral("Re-Record"));
    QCOMPARE(dialog->TimeText(), QStringLiteral("00:01"));
    QVERIFY(dialog->SaveButton()->isEnabled());
    const std::string target = host.dir.File("Aufnahme.wav");
    // One file dialog consumes one list of paths, here a list with a single entry.
    host.prompter.fileAnswers.push_back({target});
    dialog->OnSave();
    QCOMPARE(host.prompter.fileDialogs.back().filter, std::string("Wave File (*.wav)|*.wav|All files (*.*)|*.*||"));
    QVERIFY(DataOf(target) == data);
    // A successful save hands the new file to the program once.
    QCOMPARE(host.opened, std::vector<std::string>({target}));
    QCOMPARE(host.settings.GetProfileString(settings::kLastPath), target);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
}

void ToolsTest::SecondTakeAppendsAndRewindStartsOver()
{
    faceton::test::TempDir input;
    // A quarter of a second of 16-bit stereo, which keeps the three takes short.
    const std::vector<uint8_t> data = Ramp(4 * 11025);
    const std::string source = input.File("in.wav");
    faceton::test::WriteWave(source, {2, 16, 44100}, data);
    RecordHost host(source);
    std::unique_ptr<CRecordDlg> dialog(host.Open());
    // The argument is the total length of the recording after the take, not the length of the take
    // itself, because the data limit and the record position count from the start of the file.
    auto take = [&](uint32_t total) {
        host.engine.SetDataLimit(total);
        dialog->OnRecord();
        host.WaitForBytes(total);
        dialog->OnStop();
    };
    take(static_cast<uint32_t>(data.size()));
    // Recording goes on behind the first take, so both the limit and the wait are twice the data
    // size.
    take(static_cast<uint32_t>(2 * data.size()));
    QCOMPARE(DataOf(dialog->RecordPath()).size(), 2 * data.size());
    dialog->OnRewind();
    QCOMPARE(dialog->TimeText(), QStringLiteral("00:00"));
    // After the rewind the new take replaces the old 2 * size bytes; the file must shrink to one
    // take and not keep the old rest.
    take(static_cast<uint32_t>(data.size()));
    QCOMPARE(DataOf(dialog->RecordPath()).size(), data.size());
    // Fast forward after a rewind goes back to the end of what is in the file.
    dialog->OnRewind();
    dialog->OnFastForward();
    QCOMPARE(host.engine.RecordPosition(), static_cast<uint32_t>(data.size()));
    // Closing with a take present asks whether to discard it, so the Yes has to be queued first.
    host.prompter.answers.push_back(faceton::MsgAnswer::Yes);
    dialog->reject();
}

void ToolsTest::PreviewMovesTheMetersWithoutWriting()
{
    faceton::test::TempDir input;
    std::vector<uint8_t> data(4 * 44100, 0);
    for (size_t i = 0; i + 3 < data.size(); i += 4) {
        // A frame is four bytes: left low, left high, right low, right high. Setting the second
        // one gives 0x4000 = 16384 on the left, half of 32768, and leaves the right at 0.
        data[i + 1] = 0x40; // left at half scale, right silent
    }
    const std::string source = input.File("in.wav");
    faceton::test::WriteWave(source, {2, 16, 44100}, data);
    // Paced input is needed here, since the meters have to see the data as it arrives.
    RecordHost host(source, true);
    std::unique_ptr<CRecordDlg> dialog(host.Open());
    dialog->OnPreview();
    QCOMPARE(host.state, faceton::TransportState::RecordPaused);
    QCOMPARE(dialog->StateText(), QStringLiteral("Rec Pause"));
    // Levels arrive through the event loop, so the check is repeated until one has come in.
    QTRY_VERIFY(dialog->Meter()->Held(0) > 0);
    dialog->show();
    QTest::qWait(100);
    Screenshot(*dialog, "record-dialog-preview");
    QCOMPARE(dialog->Meter()->Held(1), 0.0);
    // The preview moves the meters while the record position stays at the start.
    QCOMPARE(host.engine.RecordPosition(), 0u);
    dialog->OnStop();
    QCOMPARE(DataOf(dialog->RecordPath()).size(), size_t(0));
    QCOMPARE(dialog->TimeText(), QStringLiteral("00:00"));
    host.prompter.answers.push_back(faceton::MsgAnswer::Yes);
    dialog->reject();
}

void ToolsTest::FormatChangeAfterATakeAsks()
{
    faceton::test::TempDir input;
    const std::vector<uint8_t> data = Ramp(4 * 11025);
    const std::string source = input.File("in.wav");
    faceton::test::WriteWave(source, {2, 16, 44100}, data);
    RecordHost host(source);
    std::unique_ptr<CRecordDlg> dialog(host.Open());
    host.engine.SetDataLimit(static_cast<uint32_t>(data.size()));
    dialog->OnRecord();
    host.WaitForBytes(static_cast<uint32_t>(data.size()));
    QTest::qWait(30);
    dialog->OnStop();
    // With No the take stays and the format must not change. The click has already checked the
    // other radio button, so the dialog has to check the first one again.
    host.prompter.answers.push_back(faceton::MsgAnswer::No);
    QTest::mouseClick(dialog->ChannelButton(1), Qt::LeftButton);
    QCOMPARE(host.prompter.messages.back().text, std::string("Beim Ändern des Aufnahmeformates werden die bisherigen "
                                                             "Aufnahmen gelöscht. Soll fortgefahren werden? "));
    QVERIFY(dialog->ChannelButton(0)->isChecked());
    QCOMPARE(host.engine.RecordPosition(), static_cast<uint32_t>(data.size()));
    // With Yes the same click goes through: the take is thrown away and the position returns to 0.
    host.prompter.answers.push_back(faceton::MsgAnswer::Yes);
    QTest::mouseClick(dialog->ChannelButton(1), Qt::LeftButton);
    QVERIFY(dialog->ChannelButton(1)->isChecked());
    QCOMPARE(host.engine.RecordPosition(), 0u);
    QCOMPARE(dialog->TimeText(), QStringLiteral("00:00"));
    host.prompter.answers.push_back(faceton::MsgAnswer::Yes);
    dialog->reject();
    QCOMPARE(host.settings.GetProfileInt(settings::kRecordStereo), 1);
}

void ToolsTest::ClosingDiscardsTheTakeAfterTheQuestion()
{
    faceton::test::TempDir input;
    const std::vector<uint8_t> data = Ramp(4 * 4410);
    const std::string source = input.File("in.wav");
    faceton::test::WriteWave(source, {2, 16, 44100}, data);
    RecordHost host(source);
    std::unique_ptr<CRecordDlg> dialog(host.Open());
    host.engine.SetDataLimit(static_cast<uint32_t>(data.size()));
    dialog->OnRecord();
    host.WaitForBytes(static_cast<uint32_t>(data.size()));
    // The path is copied while the take exists, since the file is still looked for after the
    // dialog has closed.
    const std::string take = dialog->RecordPath();
    host.prompter.answers.push_back(faceton::MsgAnswer::No);
    // reject() comes while the recording is still running. Even with No it must stop the
    // recording, but the file has to stay complete.
    dialog->reject();
    QCOMPARE(host.prompter.messages.back().text, std::string("Neue Aufnahme verwerfen?"));
    QCOMPARE(host.state, faceton::TransportState::Stopped);
    QVERIFY(std::filesystem::exists(take));
    QCOMPARE(DataOf(take), data);
    // The second attempt gets a Yes, and now the file itself must be deleted.
    host.prompter.answers.push_back(faceton::MsgAnswer::Yes);
    dialog->reject();
    QVERIFY(!std::filesystem::exists(take));
}

void ToolsTest::MeterHoldsAndDecaysPeaks()
{
    faceton::ManualClock clock;
    CRecordMeter meter(clock);
    // Full scale on channel 0 lights its clip lamp; 1000 on channel 1 is far below it.
    meter.Tick({faceton::kRecordFullScale, 1000});
    QVERIFY(meter.ClipLit(0));
    QVERIFY(!meter.ClipLit(1));
    meter.Tick({0, 2000});
    // A held peak falls by a fixed factor per tick when no higher level arrives: 0.38 to the power
    // 4096 / 573300, or about 0.9931. Channel 1 instead takes the higher 2000 at once, without any
    // smoothing.
    QCOMPARE(meter.Held(0), faceton::kRecordFullScale * std::pow(0.38, 4096.0 / (44100.0 * 13.0)));
    QCOMPARE(meter.Held(1), 2000.0);
    // The lamp stays lit for 3000 ms after the overload: still on at 2999, off at 3000. The quiet
    // second tick does not put it out earlier.
    clock.Advance(2999);
    QVERIFY(meter.ClipLit(0));
    clock.Advance(1);
    QVERIFY(!meter.ClipLit(0));
}

void ToolsTest::PlaylistIsBuiltFromHandedOverFilesAndSaved()
{
    PlayHost host;
    const std::string a = host.dir.File("a.wav");
    const std::string b = host.dir.File("b.wav");
    // 44100 frames of 4 bytes make 176400 bytes per second, so 1764000 bytes last ten seconds.
    faceton::test::WriteWave(a, {2, 16, 44100}, std::vector<uint8_t>(1764000));
    // The value 128 is silence in unsigned 8-bit data. At 88200 bytes per second this file really
    // plays for twenty seconds.
    faceton::test::WriteWave(b, {2, 8, 44100}, std::vector<uint8_t>(1764000, 128));
    const std::string list = host.dir.File("neu.wls");
    {
        // The list file does not exist yet; the dialog is filled from the two paths handed over.
        CPlaylistDlg dialog(host.services, host.engine, host.state, list, {a, b});
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Play List Editor"));
        QCOMPARE(dialog.Items()->count(), 2);
        QCOMPARE(dialog.Items()->item(1)->text().toStdString(), b);
        // 8-bit data count as 16-bit: both files are listed as ten seconds.
        QCOMPARE(dialog.TotalText(), QStringLiteral("00:20.000"));
        QCOMPARE(dialog.NameEdit()->text().toStdString(), list);
        dialog.show();
        Screenshot(dialog, "playlist-dialog");
        dialog.OnSave();
        QVERIFY(!dialog.List().Modified());
    }
    std::vector<faceton::PlaylistEntry> entries;
    // The saved file is read back with the dialog already gone, so the check rests on the file
    // alone.
    QCOMPARE(faceton::ReadPlaylistFile(list, entries), faceton::PlaylistRead::Ok);
    QCOMPARE(entries.size(), size_t(2));
    QCOMPARE(entries[0].path, a);
    QCOMPARE(entries[1].playMs, 10000);
}

void ToolsTest::PlaylistEditsMoveRemoveAndAskBeforeClosing()
{
    PlayHost host;
    std::vector<std::string> files;
    for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
        files.push_back(host.dir.File(name));
        // 16000 bytes at 8000 two-byte samples per second make one second per file, so the total
        // counts the files.
        faceton::test::WriteWave(files.back(), {1, 16, 8000}, std::vector<uint8_t>(16000));
    }
    const std::string list = host.dir.File("liste.wls");
    // An empty but valid list is written first, so the dialog opens it and later saves under its
    // name.
    QVERIFY(faceton::WritePlaylistFile(list, {}, 0));
    CPlaylistDlg dialog(host.services, host.engine, host.state, list, {});
    QCOMPARE(dialog.Items()->count(), 0);
    host.prompter.fileAnswers.push_back(files);
    dialog.OnAdd();
    QCOMPARE(dialog.Items()->count(), 3);
    QCOMPARE(dialog.TotalText(), QStringLiteral("00:03.000"));
    dialog.Items()->setCurrentRow(0);
    dialog.OnMove(true); // the first cannot go up
    // The order a, b, c becomes b, a, c, and the selection moves along to row 1. Removing that row
    // leaves b, c with a total of two seconds.
    dialog.OnMove(false);
    QCOMPARE(dialog.Items()->item(1)->text().toStdString(), files[0]);
    QCOMPARE(dialog.Items()->currentRow(), 1);
    dialog.OnRemove();
    QCOMPARE(dialog.Items()->count(), 2);
    QCOMPARE(dialog.Items()->item(1)->text().toStdString(), files[2]);
    QCOMPARE(dialog.TotalText(), QStringLiteral("00:02.000"));
    // This Yes answers the question about saving the changes, so reject() still writes the list
    // before closing.
    host.prompter.answers.push_back(faceton::MsgAnswer::Yes);
    dialog.reject();
    QCOMPARE(host.prompter.messages.back().text,
        std::string("Die Playliste wurde modifiziert. Wollen Sie die Änderungen abspeichern?"));
    std::vector<faceton::PlaylistEntry> entries;
    QCOMPARE(faceton::ReadPlaylistFile(list, entries), faceton::PlaylistRead::Ok);
    QCOMPARE(entries.size(), size_t(2));
    QCOMPARE(entries[0].path, files[1]);
}

void ToolsTest::PlaylistWithWrongHeaderOpensEmptyWithoutName()
{
    PlayHost host;
    const std::string list = host.dir.File("fremd.wls");
    // The temporary stream is closed at the end of this statement, so the content is on disk
    // before the dialog reads it.
    std::ofstream(list, std::ios::binary) << std::string(192 + 524, 'x');
    CPlaylistDlg dialog(host.services, host.engine, host.state, list, {});
    QVERIFY(dialog.Usable());
    QCOMPARE(dialog.Items()->count(), 0);
    // The name stays empty, so a later save is refused and cannot write over the foreign file.
    QVERIFY(dialog.NameEdit()->text().isEmpty());
    QCOMPARE(host.prompter.messages.back().text, std::string("FEHLER: Unkorrekter Dateityp oder beschädigte Datei."));
    // Saving without a name is refused.
    dialog.OnSave();
    QCOMPARE(host.prompter.messages.back().text, std::string("Listen Name kann nicht leer bleiben."));
}

void ToolsTest::ListPlayPlaysTheFilesInOrder()
{
    PlayHost host;
    std::vector<std::string> files;
    std::string expected;
    for (int i = 0; i < 3; ++i) {
        files.push_back(host.dir.File("t" + std::to_string(i) + ".wav"));
        // Each file holds one repeated byte, 10, 11 or 12, so a wrong order or a missing file
        // shows in what was played.
        const std::vector<uint8_t> data(8000, static_cast<uint8_t>(10 + i));
        faceton::test::WriteWave(files.back(), {1, 16, 8000}, data);
        expected.append(data.begin(), data.end());
    }
    CPlaylistDlg dialog(host.services, host.engine, host.state, host.dir.File("x.wls"), files);
    dialog.OnListPlay();
    QCOMPARE(dialog.ListPlayButton()->text(), QStringLiteral("Liste stoppen"));
    // The button's text changes back when the list has run out. Waiting on it keeps the event loop
    // going, which delivers the buffer notifications that playing needs.
    QTRY_COMPARE_WITH_TIMEOUT(dialog.ListPlayButton()->text(), QStringLiteral("Liste spielen"), 10000);
    QTRY_COMPARE(host.state, faceton::TransportState::Stopped);
    // The selection follows the file being played and ends on the last one.
    QCOMPARE(dialog.Items()->currentRow(), 2);
    QCOMPARE(host.played.size(), expected.size());
    QVERIFY(host.played == expected);
}

void ToolsTest::AuditionWithoutSelectionAsksForOne()
{
    PlayHost host;
    const std::string a = host.dir.File("a.wav");
    // Five seconds of sound. No event loop runs between the two OnAudition() calls below, so the
    // timer drains no notifications that could end the playback first.
    faceton::test::WriteWave(a, {1, 16, 8000}, std::vector<uint8_t>(80000));
    CPlaylistDlg dialog(host.services, host.engine, host.state, host.dir.File("x.wls"), {a});
    dialog.OnAudition();
    QCOMPARE(host.prompter.messages.back().text, std::string("Wählen Sie zuerst eine Datei."));
    QCOMPARE(host.prompter.messages.back().caption, std::string("Audition file"));
    dialog.Items()->setCurrentRow(0);
    dialog.OnAudition();
    QCOMPARE(dialog.AuditionButton()->text(), QStringLiteral("Stop"));
    QCOMPARE(host.state, faceton::TransportState::Playing);
    // The same button stops the audition it started.
    dialog.OnAudition();
    QCOMPARE(dialog.AuditionButton()->text(), QStringLiteral("Audition"));
    QCOMPARE(host.state, faceton::TransportState::Stopped);
}

void ToolsTest::WindowCommandsReachTheToolWindows()
{
    // No file answer is scripted, so the playlist command's file question counts as cancelled.
    faceton::test::ScriptedPrompter prompter;
    CKavixApp app(AppOptions {false, &prompter});
    app.Start("");
    CMainFrame& frame = app.Frame();
    for (Cmd id : {Cmd::AudioDevices, Cmd::Record, Cmd::Playlist, Cmd::TipOfDay})
        QVERIFY2(frame.Action(id)->isEnabled(), qPrintable(frame.Action(id)->text()));
    // A cancelled file question opens no playlist editor.
    frame.Action(Cmd::Playlist)->trigger();
    QCOMPARE(prompter.fileDialogs.back().filter, std::string("Wave Playlist (*.wls)|*.wls|All files (*.*)|*.*||"));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    frame.Action(Cmd::Record)->trigger();
    CRecordDlg* dialog = app.RecordDialog();
    QVERIFY(dialog);
    QVERIFY(frame.Action(Cmd::Record)->isChecked());
    // Without a document the transport's Stop works the record dialog.
    QVERIFY(frame.Action(Cmd::Stop)->isEnabled());
    frame.Action(Cmd::Stop)->trigger();
    // Stop leaves the button at "Re-Record" although nothing has been recorded here.
    QCOMPARE(dialog->RecordButton()->text(), QStringLiteral("Re-Record"));
    frame.Action(Cmd::Record)->trigger();
    // A second Record command must keep the open dialog and not create another.
    QCOMPARE(app.RecordDialog(), dialog);
    dialog->reject();
    // The application lets go of the dialog a little after reject(), so this check and the one on
    // the menu mark wait for it.
    QTRY_VERIFY(app.RecordDialog() == nullptr);
    QTRY_VERIFY(!frame.Action(Cmd::Record)->isChecked());
    QVERIFY(!frame.Action(Cmd::Stop)->isEnabled());
}

void ToolsTest::TipShowsTipsInTurnAndStoresThePosition()
{
    ToolHost host;
    // Only two of these lines are tips: the one starting with a semicolon, the empty one and the
    // one indented with a tab are skipped.
    std::ofstream(host.dir.File("KavixmoTips.txt")) << "; Kommentar\nErster Tip\n\n\tEingerückt\nZweiter Tip\n";
    CurrentFolder folder(host.dir.Path());
    {
        CTipDlg dialog(host.services);
        QCOMPARE(dialog.windowTitle(), QString::fromUtf8("Tip des Tages"));
        QCOMPARE(dialog.TipLabel()->text(), QString::fromUtf8("Erster Tip"));
        QVERIFY(dialog.NextButton()->isEnabled());
        QVERIFY(dialog.ShowAtStart()->isChecked());
        dialog.show();
        Screenshot(dialog, "tip-dialog");
        QTest::mouseClick(dialog.NextButton(), Qt::LeftButton);
        QCOMPARE(dialog.TipLabel()->text(), QString::fromUtf8("Zweiter Tip"));
        // After the last tip the dialog starts again with the first.
        QTest::mouseClick(dialog.NextButton(), Qt::LeftButton);
        QCOMPARE(dialog.TipLabel()->text(), QString::fromUtf8("Erster Tip"));
        // The position is stored even when the dialog is closed through reject().
        dialog.reject();
    }
    // The next opening goes on behind the tip shown last.
    CTipDlg again(host.services);
    QCOMPARE(again.TipLabel()->text(), QString::fromUtf8("Zweiter Tip"));
}

void ToolsTest::TipWithoutFileSaysSoAndDisablesNext()
{
    ToolHost host;
    // The host's folder holds no tips file. Without the change of folder, one lying in the folder
    // the test was started from could be found.
    CurrentFolder folder(host.dir.Path());
    CTipDlg dialog(host.services);
    QCOMPARE(dialog.TipLabel()->text(), QString::fromUtf8("Tips Datei im gewählten Verzeichnis nicht vorhanden."));
    QVERIFY(!dialog.NextButton()->isEnabled());
}

void ToolsTest::TipCheckBoxIsStoredOnlyByTheCloseButton()
{
    ToolHost host;
    std::ofstream(host.dir.File("KavixmoTips.txt")) << "Ein Tip\n";
    CurrentFolder folder(host.dir.Path());
    {
        CTipDlg dialog(host.services);
        dialog.ShowAtStart()->setChecked(false);
        dialog.reject();
    }
    // The default of 0 comes back, so reject() has not stored the cleared check box.
    QCOMPARE(host.settings.GetProfileInt("Tip", "StartUp", 0), 0);
    {
        CTipDlg dialog(host.services);
        dialog.ShowAtStart()->setChecked(false);
        dialog.accept();
    }
    // The stored value is the reverse of the check box: clearing it and closing with accept()
    // stores 1, and that switches the tips at start off.
    QCOMPARE(host.settings.GetProfileInt("Tip", "StartUp", 0), 1);
    // Tips at start switched off: the offer shows nothing and still moves on.
    OfferTipAtStart(host.services, {"faceton"}, nullptr);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

// Supplies a main() with a QApplication, which the widgets in these tests need.
QTEST_MAIN(ToolsTest)
#include "ToolsTest.moc"
