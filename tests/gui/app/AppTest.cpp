// The program's window on the offscreen platform: documents in their windows, commands through
// the menu actions with the files checked on disk, the settings dialog, the closing questions,
// the status panes and the bar state across a restart.

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMenuBar>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QUrl>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTranslator>

#include "core/doc/CKavixDoc.h"
#include "core/doc/FileInformation.h"
#include "core/platform/SettingsKeys.h"
#include "core/platform/WorkProgress.h"
#include "core/wave/PeakFile.h"
#include "gui/app/Application.h"
#include "gui/app/ChildFrame.h"
#include "gui/app/FilterCommands.h"
#include "gui/app/MainFrame.h"
#include "gui/app/QtPrompter.h"
#include "gui/dialogs/AboutDlg.h"
#include "gui/dialogs/CSettingsDlg.h"
#include "gui/dialogs/EditDialogs.h"
#include "gui/dialogs/FileInfoDlg.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"
#include "support/WaveBuilder.h"

using faceton::MsgAnswer;
using faceton::test::ScriptedPrompter;
using faceton::test::TempDir;
using faceton::test::WaveLayout;
namespace settings = faceton::settings;

namespace {

constexpr WaveLayout kStereo16 {2, 16, 44100};
constexpr size_t kFrames = 8000;
// Two channels of two bytes make 4 bytes per frame, so 8000 frames are 32000 bytes. Lengths and
// selections in these tests are counted in such data bytes.
constexpr uint32_t kDataBytes = kFrames * 4;

// Drops the 44-byte header that the generated files start with, so index 0 is the first sample
// byte and selection positions can be used as vector indices. A shorter or unreadable result gives
// an empty vector instead of an iterator past the end.
std::vector<uint8_t> DataOf(const std::string& path)
{
    const std::vector<uint8_t> bytes = faceton::test::ReadBytes(path);
    return bytes.size() >= 44 ? std::vector<uint8_t>(bytes.begin() + 44, bytes.end()) : std::vector<uint8_t>();
}

// Answers the next modal box by polling for it every 10 ms; gives up after the watchdog.
class ModalAnswerer {
public:
    // Create it before the call that opens the box. A modal dialog blocks its caller in an event
    // loop of its own, and the timer keeps firing inside that loop, so the answer runs while the
    // triggering line is still waiting. The time limit counts from construction, not from the
    // moment the box appears.
    explicit ModalAnswerer(std::function<void(QWidget*)> answer) : answer_(std::move(answer))
    {
        clock_.start();
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                // Stopped before the answer is called, because the answer may run the event loop
                // again and a further tick would then answer the same box twice.
                timer_.stop();
                answer_(modal);
            } else if (clock_.elapsed() > 10000) {
                timer_.stop();
            }
        });
        timer_.start(10);
    }

private:
    std::function<void(QWidget*)> answer_;
    QTimer timer_;
    QElapsedTimer clock_;
};

} // namespace

// Qt Test runs the private slots as tests in their declared order, with init and cleanup around
// each test; StatusPaneTexts_data supplies the rows for the slot of the same name. The helpers
// stand in a plain private section, as a slot there would be run as a test. Each test gets a fresh
// folder, settings file and prompter, and starts the program itself once its files and settings
// are prepared.
class AppTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void OpensFileInItsWindowWithPanelsAndTitle();
    void OpeningTheSameFileTwiceKeepsOneWindow();
    void CutPasteAndUndoThroughTheMenuChangeTheFile();
    void PasteCommandsFollowTheClipboard();
    void MarkersByTheContextMenuAndKeys();
    void MixThroughItsDialogAddsTheClipboard();
    void InsertSilenceAtTheEndThroughItsDialog();
    void OpenSourceAndTheRecentList();
    void DeleteFilesAsksAndTakesThePeakFiles();
    void HelpPageHasBothContexts();
    void SettingsDialogRefusesBadValues();
    void SettingsDialogWritesStoreAndSettings();
    void ClosingAsksForAPendingTemporaryDestination();
    void ExitStopsWhenADocumentRefuses();
    void ClosingDuringARunCancelsItAndStaysOpen();
    void MakeDestinationTheSourceDeletingTheOriginal();
    void LoopReplaysTheSelectionUntilStop();
    void FilterCommandsCarryTheirTypeAndFollowTheirDialogs();
    void StatusPaneTexts_data();
    void StatusPaneTexts();
    void StatusPanesFollowTheActiveDocument();
    void BarStateAndPlacementSurviveARestart();
    void WindowPlacementNeedsTenNumbers();
    void FileFiltersBecomeNameFilters();
    void RealMessageBoxHasGermanButtonsAndItsDefault();
    void MissingTemporaryFolderIsReportedAtStart();
    void SplashClosesAtTheFirstKey();
    void Screenshot();

private:
    CKavixApp& StartApp();
    std::string MakeWave(const std::string& name, size_t frames = kFrames);
    CChildFrame* Open(const std::string& path);
    void Trigger(Cmd id);
    QMenu* EditMenu() const;

    // Holds the settings, the temporary folder and the wave files of one test. It is declared
    // first so that it is destroyed after the members that depend on it.
    std::unique_ptr<TempDir> dir_;
    // Supplies scripted answers and records the questions asked. The program gets a raw pointer to
    // it, so it has to outlive app_.
    std::unique_ptr<ScriptedPrompter> prompter_;
    // Null until a test starts the program; Open and Trigger need it to be set.
    std::unique_ptr<CKavixApp> app_;
    // Path of the temporary folder below dir_, the one stored in the settings by init.
    std::string temp_;
};

void AppTest::init()
{
    dir_ = std::make_unique<TempDir>();
    prompter_ = std::make_unique<ScriptedPrompter>();
    const auto config = dir_->Path() / "config";
    temp_ = (dir_->Path() / "temp").string();
    std::filesystem::create_directories(config);
    std::filesystem::create_directories(temp_);
    // Has to be set before DefaultFile is asked for below and before the program starts, so that
    // both use the settings in the test's folder. The variable belongs to the whole process and is
    // overwritten by the next init.
    setenv("FACETON_CONFIG_DIR", config.c_str(), 1);
    faceton::CSettingsStore store(faceton::CSettingsStore::DefaultFile());
    QVERIFY(store.WriteProfileString(settings::kTempPath, temp_));
}

// The program goes first, since it holds a pointer to the prompter and its documents lie in the
// folder. Tests that have already reset app_ can pass through here as well.
void AppTest::cleanup()
{
    app_.reset();
    prompter_.reset();
    dir_.reset();
}

// Builds the program without the splash window and with the scripted prompter, then starts it with
// no file. Settings a test wants to be read at start must be in the store before this call.
CKavixApp& AppTest::StartApp()
{
    app_ = std::make_unique<CKavixApp>(AppOptions {false, prompter_.get()});
    app_->Start("");
    app_->Frame().activateWindow();
    (void)QTest::qWaitForWindowActive(&app_->Frame());
    return *app_;
}

std::string AppTest::MakeWave(const std::string& name, size_t frames)
{
    const std::string path = dir_->File(name);
    // Staircase is given a number of values, not frames, hence the factor 2 for stereo.
    faceton::test::WriteWave(path, kStereo16, faceton::test::Staircase(kStereo16, frames * 2, 1));
    return path;
}

// Returns null when the program refuses the file. Otherwise the active child is taken to be the
// opened document, which also holds for a file that was already open, as its window is activated
// again.
CChildFrame* AppTest::Open(const std::string& path)
{
    if (!app_->OpenDocumentFile(path))
        return nullptr;
    return app_->Frame().ActiveChild();
}

void AppTest::Trigger(Cmd id)
{
    // The enabled state is brought up to date by RefreshCommands, so without this call the check
    // below could see the state from before the last selection or edit.
    app_->Frame().RefreshCommands();
    QAction* action = app_->Frame().Action(id);
    // A failure here leaves this helper but not the calling test, which is marked as failed and
    // carries on with its next line.
    QVERIFY2(action->isEnabled(), qPrintable(action->text()));
    // Runs the command synchronously: a command with a modal dialog returns after the dialog has
    // closed, so its ModalAnswerer must already exist.
    action->trigger();
}

// Finds the menu by its German caption including the ampersand, so a changed caption makes this
// return null.
QMenu* AppTest::EditMenu() const
{
    for (QAction* action : app_->Frame().menuBar()->actions())
        if (action->text() == "&Bearbeiten")
            return action->menu();
    return nullptr;
}

void AppTest::OpensFileInItsWindowWithPanelsAndTitle()
{
    StartApp();
    const std::string path = MakeWave("Aufnahme.wav");
    CChildFrame* child = Open(path);
    QVERIFY(child);
    QCOMPARE(app_->Frame().Children().size(), size_t(1));
    // The child frame is the content of an MDI subwindow; it is that parent which is maximized and
    // closed.
    QVERIFY(child->parentWidget()->isMaximized());
    QCOMPARE(app_->Frame().windowTitle(), QString("Faceton - [Aufnahme.wav]"));
    const faceton::CWaveDisplay& source = child->Document().View().Panel(faceton::PanelId::Source);
    QCOMPARE(source.WavePath(), path);
    QCOMPARE(source.GetLength(), kDataBytes);
    QVERIFY(child->Document().View().Panel(faceton::PanelId::Destination).IsEmpty());
    // The document's menus appear with a document, and the opened file leads the recent list.
    QVERIFY(app_->Frame().Action(Cmd::Cut)->isEnabled());
    QVERIFY(EditMenu()->menuAction()->isVisible());
    QCOMPARE(app_->GetServices().settings.GetProfileString("Recent File List", "File1", ""), path);

    QVERIFY(child->parentWidget()->close());
    // Closing merely posts the deletion of the window. No event loop is running in the test at
    // this point, so the deletion is delivered by hand before the windows are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(app_->Frame().Children().empty());
    QCOMPARE(app_->Frame().windowTitle(), QString("Faceton"));
    app_->Frame().RefreshCommands();
    QVERIFY(!app_->Frame().Action(Cmd::Cut)->isEnabled());
    QVERIFY(!EditMenu()->menuAction()->isVisible());
}

void AppTest::OpeningTheSameFileTwiceKeepsOneWindow()
{
    StartApp();
    const std::string first = MakeWave("a.wav");
    const std::string second = MakeWave("b.wav");
    QVERIFY(Open(first));
    QVERIFY(Open(second));
    // Opening the first file again has to bring its window to the front instead of adding a third
    // one, which the active document's path confirms.
    QVERIFY(Open(first));
    QCOMPARE(app_->Frame().Children().size(), size_t(2));
    QCOMPARE(app_->Frame().ActiveChild()->Document().SourcePath(), first);
    // A file that is no wave file shows the wave error and leaves no window.
    const std::string broken = dir_->File("broken.wav");
    // Starts like a RIFF file but ends after seven bytes, so it is refused for its content, not
    // for its name or absence.
    faceton::test::WriteBytes(broken, {'R', 'I', 'F', 'F', 1, 2, 3});
    QVERIFY(!Open(broken));
    QCOMPARE(app_->Frame().Children().size(), size_t(2));
    QVERIFY(!prompter_->messages.empty());
}

void AppTest::CutPasteAndUndoThroughTheMenuChangeTheFile()
{
    StartApp();
    const std::string path = MakeWave("edit.wav");
    const std::vector<uint8_t> original = DataOf(path);
    CChildFrame* child = Open(path);
    QVERIFY(child);
    faceton::CWaveDisplay& panel = child->Document().View().ActivePanel();

    app_->Frame().RefreshCommands();
    QVERIFY(!app_->Frame().Action(Cmd::Undo)->isEnabled());
    // Selection positions are data bytes: 400 to 800 covers 100 stereo frames.
    panel.SetSelStart(400);
    panel.SetSelEnd(800);
    Trigger(Cmd::Copy);
    panel.SetSelStart(1600);
    panel.SetSelEnd(2000);
    Trigger(Cmd::Cut);
    std::vector<uint8_t> expected = original;
    expected.erase(expected.begin() + 1600, expected.begin() + 2000);
    QCOMPARE(DataOf(path), expected);

    panel.SetSelStart(0);
    panel.SetSelEnd(400);
    Trigger(Cmd::PasteOver);
    // The pasted bytes are those copied from 400 to 800, not the ones cut afterwards, so Cut must
    // leave the clipboard alone. Source and target are both 400 bytes long, so the file keeps its
    // length.
    std::copy(original.begin() + 400, original.begin() + 800, expected.begin());
    QCOMPARE(DataOf(path), expected);

    // Undo runs backwards through the edits: the first step takes back the paste and leaves the
    // cut in place, the second restores the original file. After that the command must be disabled
    // again.
    Trigger(Cmd::Undo);
    expected = original;
    expected.erase(expected.begin() + 1600, expected.begin() + 2000);
    QCOMPARE(DataOf(path), expected);
    Trigger(Cmd::Undo);
    QCOMPARE(DataOf(path), original);
    app_->Frame().RefreshCommands();
    QVERIFY(!app_->Frame().Action(Cmd::Undo)->isEnabled());
}

void AppTest::PasteCommandsFollowTheClipboard()
{
    StartApp();
    CChildFrame* first = Open(MakeWave("one.wav"));
    QVERIFY(first);
    app_->Frame().RefreshCommands();
    for (Cmd id : {Cmd::PasteOver, Cmd::Insert, Cmd::Mix, Cmd::PasteAsNewFile})
        QVERIFY(!app_->Frame().Action(id)->isEnabled());
    // No selection is set here; Copy has to be enabled for a freshly opened file and fill the
    // clipboard all the same.
    Trigger(Cmd::Copy);
    app_->Frame().RefreshCommands();
    for (Cmd id : {Cmd::PasteOver, Cmd::Insert, Cmd::Mix, Cmd::PasteAsNewFile})
        QVERIFY(app_->Frame().Action(id)->isEnabled());
    // Closing any document window empties the clipboard.
    CChildFrame* second = Open(MakeWave("two.wav"));
    QVERIFY(second);
    // The window being closed is not the one the data was copied from, and that one stays open, so
    // the clipboard is emptied by the closing as such.
    QVERIFY(second->parentWidget()->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app_->Frame().RefreshCommands();
    QVERIFY(!app_->Clipboard().HasData());
    QVERIFY(!app_->Frame().Action(Cmd::PasteOver)->isEnabled());
}

void AppTest::MarkersByTheContextMenuAndKeys()
{
    StartApp();
    const std::string path = MakeWave("marks.wav");
    CChildFrame* child = Open(path);
    QVERIFY(child);
    faceton::CWaveDisplay& panel = child->Document().View().ActivePanel();
    // Markers are set from window coordinates, so the panel needs a width. If the layout has not
    // given it one yet, it gets 800 by 200, which covers the x values 200 and 600 used below.
    if (panel.Rect().right <= panel.Rect().left)
        panel.SetRect({0, 0, 800, 200});
    auto contextAction = [this](const QString& text) -> QAction* {
        for (QAction* action : app_->Frame().ContextMenu()->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    };
    QAction* add = contextAction("Marker hinzufügen");
    QAction* remove = contextAction("Marker löschen");
    QVERIFY(add && remove);
    app_->Frame().RefreshCommands();
    QVERIFY(!app_->Frame().Action(Cmd::NextMarker)->isEnabled());

    // Stands in for a right click: the context actions take their place from this point, so it
    // must be set before each trigger.
    child->SetMenuPoint(QPoint(200, 50));
    add->trigger();
    child->SetMenuPoint(QPoint(600, 50));
    add->trigger();
    QCOMPARE(panel.MarkerCount(), 2);
    QCOMPARE(panel.MarkerPosition(0), panel.XToPos(200));
    QCOMPARE(panel.MarkerPosition(1), panel.XToPos(600));
    // The markers live in the file's peak file.
    QVERIFY(std::filesystem::exists(faceton::PeakFileName(path)));

    app_->Frame().RefreshCommands();
    QVERIFY(app_->Frame().Action(Cmd::NextMarker)->isEnabled());
    // The keys are sent to the main frame, not to the panel. With no marker selected N picks
    // marker 0; Shift+N then moves on to marker 1.
    QTest::keyClick(&app_->Frame(), Qt::Key_N);
    QCOMPARE(panel.SelectedMarker(), 0);
    QTest::keyClick(&app_->Frame(), Qt::Key_N, Qt::ShiftModifier);
    QCOMPARE(panel.SelectedMarker(), 1);

    // Two pixels beside the marker at 200: removing must find a marker close to the point and not
    // demand an exact hit. The marker at 600 moves up to index 0.
    child->SetMenuPoint(QPoint(202, 50));
    remove->trigger();
    QCOMPARE(panel.MarkerCount(), 1);
    QCOMPARE(panel.MarkerPosition(0), panel.XToPos(600));
    Trigger(Cmd::DeleteAllMarkers);
    QCOMPARE(panel.MarkerCount(), 0);
}

void AppTest::MixThroughItsDialogAddsTheClipboard()
{
    StartApp();
    const std::string path = MakeWave("mix.wav");
    const std::vector<uint8_t> original = DataOf(path);
    CChildFrame* child = Open(path);
    QVERIFY(child);
    faceton::CWaveDisplay& panel = child->Document().View().ActivePanel();
    panel.SetSelStart(0);
    panel.SetSelEnd(400);
    Trigger(Cmd::Copy);
    panel.SetSelStart(800);
    panel.SetSelEnd(1200);
    // The answer runs inside Trigger, so the captured locals are still alive. Its checks go into
    // this flag because a QVERIFY in the lambda would leave just the lambda; the flag also fails
    // the test if no dialog came up.
    bool answered = false;
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* dialog = qobject_cast<MixLevelDlg*>(modal);
        if (!dialog)
            return;
        answered = dialog->windowTitle() == "Mix Pegel" && dialog->ClipboardLevel()->Value() == 0.0
            && dialog->FileLevel()->Value() == 0.0;
        dialog->FileLevel()->SetValue(-100.0); // the file's own values drop out: 0 %
        dialog->accept();
    });
    Trigger(Cmd::Mix);
    QVERIFY(answered);
    std::vector<uint8_t> expected = original;
    // With the file's share at 0 % and the clipboard's level left at 0.0, mixing amounts to a
    // plain copy: bytes 0 to 400 appear unchanged at 800.
    std::copy(original.begin(), original.begin() + 400, expected.begin() + 800);
    QCOMPARE(DataOf(path), expected);
    Trigger(Cmd::Undo);
    QCOMPARE(DataOf(path), original);
}

void AppTest::InsertSilenceAtTheEndThroughItsDialog()
{
    StartApp();
    const std::string path = MakeWave("silence.wav");
    const std::vector<uint8_t> original = DataOf(path);
    QVERIFY(Open(path));
    ModalAnswerer answerer([](QWidget* modal) {
        auto* dialog = qobject_cast<SilenceDlg*>(modal);
        if (!dialog)
            return;
        dialog->LengthField()->setValue(0.5);
        // The choice is found by its caption, so renaming the button leaves the default selected
        // and the file comparison fails.
        for (QRadioButton* choice : dialog->findChildren<QRadioButton*>())
            if (choice->text() == "Dateiende")
                choice->setChecked(true);
        dialog->accept();
    });
    Trigger(Cmd::InsertSilence);
    std::vector<uint8_t> expected = original;
    expected.resize(original.size() + 88200, 0); // half a second of 16-bit stereo at 44.1 kHz
    QCOMPARE(DataOf(path), expected);
    const faceton::CSettingsStore& store = app_->GetServices().settings;
    // The accepted values are remembered for the next time: the length as text, the choice
    // "Dateiende" as 1.
    QCOMPARE(store.GetProfileString(settings::kSilenceLength), std::string("0.5"));
    QCOMPARE(store.GetProfileInt(settings::kSilencePaste), 1);
}

void AppTest::OpenSourceAndTheRecentList()
{
    StartApp();
    std::vector<std::string> files;
    // Five files, one more than the four recent entries checked below.
    for (int i = 1; i <= 5; ++i)
        files.push_back(MakeWave("r" + std::to_string(i) + ".wav", 100));
    for (const std::string& file : files) {
        // The answer must be queued before the command runs, since the file dialog is replaced by
        // the prompter and asked within Trigger.
        prompter_->fileAnswers.push_back({file});
        Trigger(Cmd::OpenSource);
    }
    QCOMPARE(prompter_->fileDialogs.back().filter,
        std::string("Wave File (*.wav)|*.wav|MP3 audio (*.mp3)|*.mp3|All files (*.*)|*.*||"));
    QCOMPARE(app_->Frame().Children().size(), size_t(5));
    const faceton::CSettingsStore& store = app_->GetServices().settings;
    QCOMPARE(store.GetProfileString(settings::kLastPath), files[4]);
    // The four most recent, newest first.
    for (int i = 1; i <= 4; ++i)
        QCOMPARE(store.GetProfileString("Recent File List", "File" + std::to_string(i), ""),
            files[static_cast<size_t>(5 - i)]);

    // An MP3 file is not opened until it can be converted, and says so.
    const std::string mp3 = dir_->File("Platte.MP3");
    faceton::test::WriteBytes(mp3, {0xFF, 0xFB, 0x90, 0x00});
    prompter_->fileAnswers.push_back({mp3});
    Trigger(Cmd::OpenSource);
    QCOMPARE(prompter_->Texts().back(), std::string("FEHLER:  MP3 Datei in eine Wavedatei konvertieren."));
    QCOMPARE(app_->Frame().Children().size(), size_t(5));
}

void AppTest::DeleteFilesAsksAndTakesThePeakFiles()
{
    StartApp();
    const std::string one = MakeWave("weg1.wav", 100);
    const std::string two = MakeWave("weg2.wav", 100);
    // Three bytes are enough, as the test asks just whether the peak file goes away together with
    // its wave file.
    faceton::test::WriteBytes(faceton::PeakFileName(one), {1, 2, 3});
    const std::string shown = MakeWave("offen.wav", 100);
    QVERIFY(Open(shown));

    prompter_->fileAnswers.push_back({one, two});
    prompter_->answers = {MsgAnswer::No};
    Trigger(Cmd::DeleteFiles);
    QCOMPARE(prompter_->fileDialogs.back().title, std::string("Datei löschen"));
    QCOMPARE(prompter_->fileDialogs.back().okText, std::string("Löschen"));
    QVERIFY(prompter_->fileDialogs.back().multiSelect);
    QCOMPARE(prompter_->messages.back().caption, std::string("Datei löschen"));
    // Each name is followed by a comma and a space, the last one included.
    QCOMPARE(prompter_->messages.back().text,
        "Sind Sie sicher, daß die folgenden Dateien gelöscht werden sollen:\n " + one + ", " + two + ", ");
    QCOMPARE(prompter_->messages.back().defaultAnswer, MsgAnswer::No);
    QVERIFY(std::filesystem::exists(one));

    // The same files again, this time with a Yes, plus the one that is open. The open file must be
    // skipped without stopping the deletion of the others.
    prompter_->fileAnswers.push_back({one, two, shown});
    prompter_->answers = {MsgAnswer::Yes};
    Trigger(Cmd::DeleteFiles);
    QVERIFY(!std::filesystem::exists(one));
    QVERIFY(!std::filesystem::exists(faceton::PeakFileName(one)));
    QVERIFY(!std::filesystem::exists(two));
    // A file shown in a window is kept.
    QVERIFY(std::filesystem::exists(shown));

    const std::string single = MakeWave("einzeln.wav", 100);
    prompter_->fileAnswers.push_back({single});
    prompter_->answers = {MsgAnswer::Yes};
    Trigger(Cmd::DeleteFiles);
    // A single file gets its own wording, with the path directly after the question mark and no
    // space between.
    QCOMPARE(prompter_->messages.back().text, "Sind Sie sicher, daß die Datei gelöscht werden soll?" + single);
    QVERIFY(!std::filesystem::exists(single));
    QCOMPARE(app_->GetServices().settings.GetProfileString(settings::kLastPath), single);
}

// Needs no running program. Besides the fragment of the address it looks for the matching id in
// the page itself, because a link to a missing id would open the page at its top without any
// error.
void AppTest::HelpPageHasBothContexts()
{
    for (int context : {2, 7}) {
        const QUrl url(HelpPageUrl(context));
        QVERIFY(url.isLocalFile());
        QCOMPARE(url.fragment(), QString("kontext-%1").arg(context));
        QFile page(url.toLocalFile());
        QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(url.toLocalFile()));
        QVERIFY(page.readAll().contains(QString("id=\"kontext-%1\"").arg(context).toUtf8()));
    }
}

void AppTest::SettingsDialogRefusesBadValues()
{
    {
        // Written in a block of its own, so this store object is gone before the program starts
        // and reads the settings.
        faceton::CSettingsStore store(faceton::CSettingsStore::DefaultFile());
        QVERIFY(store.WriteProfileInt(settings::kPreRollBuffs, 80));
    }
    StartApp();
    // The dialog is not shown; accept is called directly. Its result stays Rejected until an
    // accept passes the checks, which is how the refusals below are recognised.
    CSettingsDlg dialog(app_->GetServices());
    // A stored 80 is used as 51, shown as it is and refused until it is in 2..50.
    QCOMPARE(dialog.PreRollField()->value(), 51);
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(prompter_->Texts().back(), RangeMessage(2, 50).toStdString());
    // Put right so that the next accept gets past this check: a refusal stops at the first bad
    // field, and the pre-roll is checked ahead of the temporary path.
    dialog.PreRollField()->setValue(12);

    // Spaces alone count as an empty path.
    dialog.TempPathField()->setText("   ");
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(prompter_->Texts().back(),
        std::string("Der temporäre Pfad kann nicht leer bleiben. Geben Sie einen Pfad ein."));

    const std::string missing = dir_->File("nirgends");
    dialog.TempPathField()->setText(QString::fromStdString(missing));
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(prompter_->messages.back().caption, std::string("Error"));
    QCOMPARE(prompter_->Texts().back(),
        "Das temporäre Verzeichnis wurde nicht gefunden. Bitte geben Sie einen gültigen Pfad ein." + missing);

    // The display limit is only editable without peak files.
    dialog.NoPeakFileBox()->setChecked(false);
    QVERIFY(!dialog.DispLimitField()->isEnabled());
    dialog.NoPeakFileBox()->setChecked(true);
    QVERIFY(dialog.DispLimitField()->isEnabled());
    dialog.DispLimitField()->setText("5001");
    // The path is made valid again in the same step, otherwise its message would come up in place
    // of the one for 5001, the first value above the limit.
    dialog.TempPathField()->setText(QString::fromStdString(temp_));
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(prompter_->Texts().back(), RangeMessage(0, 5000).toStdString());
    // The stored 80 is still there after four refusals, so a refused accept does not write the
    // fields that were already valid.
    QCOMPARE(app_->GetServices().settings.GetProfileInt(settings::kPreRollBuffs), 80);
}

void AppTest::SettingsDialogWritesStoreAndSettings()
{
    StartApp();
    CSettingsDlg dialog(app_->GetServices());
    dialog.PreRollField()->setValue(20);
    dialog.NudgeField()->setValue(400);
    // Zero is a permitted reaction time and has to be stored as such, not replaced by a default.
    dialog.ReactionField()->setValue(0);
    dialog.UndoLevelsField()->setValue(5);
    dialog.NoPeakFileBox()->setChecked(true);
    dialog.DispLimitField()->setText("5000");
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const faceton::CSettingsStore& store = app_->GetServices().settings;
    QCOMPARE(store.GetProfileInt(settings::kPreRollBuffs), 20);
    QCOMPARE(store.GetProfileInt(settings::kNudge), 400);
    QCOMPARE(store.GetProfileInt(settings::kReactionTime), 0);
    QCOMPARE(store.GetProfileInt(settings::kMaxUndoLevs), 5);
    QCOMPARE(store.GetProfileInt(settings::kDontUsePeakFile), 1);
    QCOMPARE(store.GetProfileInt(settings::kDispLimit), 5000);
    QCOMPARE(store.GetProfileString(settings::kTempPath), temp_);
    // Accepting also updates the settings in use, without a restart.
    const faceton::AppSettings& app = app_->GetServices().app;
    QCOMPARE(app.preRollBuffs, 20);
    QCOMPARE(app.nudge, 400);
    QCOMPARE(app.dontUsePeakFile, 1);
    // The store keeps 5000 as entered, the running program a million times that. The product
    // 5000000000 does not fit into 32 bits, hence the 64-bit factor.
    QCOMPARE(app.dispLimit, int64_t(5000) * 1000000);
}

void AppTest::ClosingAsksForAPendingTemporaryDestination()
{
    StartApp();
    struct Case {
        const char* name;
        std::vector<MsgAnswer> answers;
        bool saveDialogCancelled;
        bool windowStays;
        bool tempFileStays;
    };
    const Case cases[] = {
        {"Cancel keeps the window", {MsgAnswer::Cancel}, false, true, true},
        {"No deletes the destination", {MsgAnswer::No}, false, false, false},
        {"Yes then Cancel leaves the file", {MsgAnswer::Yes}, true, false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string source = MakeWave("src" + std::to_string(n) + ".wav");
        // The counter goes up here, so the first round pairs src0.wav with kxtmp1.wav, and no
        // round meets files of another.
        const std::string destination = temp_ + "/kxtmp" + std::to_string(++n) + ".wav";
        std::filesystem::copy_file(source, destination);
        CChildFrame* child = Open(source);
        QVERIFY(child);
        faceton::CKavixDoc& doc = child->Document();
        // Sets by hand the state a finished run would leave: a destination in the temporary
        // folder, marked as temporary and unsaved. Closing has to ask because of it.
        doc.SetDestinationPath(destination);
        doc.SetDestinationIsTemp(true);
        doc.SetModified(true);
        doc.UpdateAllViews();
        prompter_->answers.assign(c.answers.begin(), c.answers.end());
        // Remembered to show that closing puts exactly one more question, not one for each object
        // involved in closing.
        const size_t asked = prompter_->messages.size();
        // Fetched before closing, since the child may be deleted along with its window.
        QWidget* sub = child->parentWidget();
        const bool closed = sub->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY2(closed != c.windowStays, c.name);
        QCOMPARE(prompter_->messages.size(), asked + 1);
        QCOMPARE(prompter_->messages.back().caption, std::string("Save File"));
        QCOMPARE(prompter_->messages.back().text, "Die aktuell bearbeitete Datei: " + destination
                + " ist nicht gespeichert. Wollen Sie diese speichern?");
        QCOMPARE(std::filesystem::exists(destination), c.tempFileStays);
        // The window that stayed has to go before the next round. Deleting the file and clearing
        // the modified flag leaves nothing to save, and as no answer is queued for it, closing
        // must do without a question.
        if (c.windowStays) {
            // Without pending results the window closes without asking.
            QVERIFY(std::filesystem::remove(destination));
            app_->Frame().ChildOf(source)->Document().SetModified(false);
            QVERIFY(app_->Frame().ChildOf(source)->parentWidget()->close());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QVERIFY2(!app_->Frame().ChildOf(source), c.name);
    }
}

void AppTest::ExitStopsWhenADocumentRefuses()
{
    StartApp();
    const std::string source = MakeWave("busy.wav");
    const std::string destination = temp_ + "/kxtmp9.wav";
    std::filesystem::copy_file(source, destination);
    CChildFrame* child = Open(source);
    QVERIFY(child);
    child->Document().SetDestinationPath(destination);
    child->Document().SetDestinationIsTemp(true);
    child->Document().SetModified(true);
    // One refusing document is enough to keep the main window and its child open. The second
    // attempt answers No, which deletes the destination and lets the program close.
    prompter_->answers = {MsgAnswer::Cancel};
    QVERIFY(!app_->Frame().close());
    QCOMPARE(app_->Frame().Children().size(), size_t(1));
    prompter_->answers = {MsgAnswer::No};
    QVERIFY(app_->Frame().close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!std::filesystem::exists(destination));
    // The window position is stored as part of a successful close; the program object still exists
    // here, so its settings can be read.
    QVERIFY(!app_->GetServices().settings.GetProfileString(settings::kWindowPos).empty());
}

void AppTest::ClosingDuringARunCancelsItAndStaysOpen()
{
    StartApp();
    CChildFrame* child = Open(MakeWave("run.wav"));
    QVERIFY(child);
    // Pretends that a run is under way; no work is started. A close attempt must be refused and
    // set the cancel flag, leaving it to the run to end before the window can go.
    app_->Run().busy = true;
    QVERIFY(!child->parentWidget()->close());
    QVERIFY(app_->Run().flags.cancel);
    QCOMPARE(app_->Frame().Children().size(), size_t(1));
    // Once the run has ended, closing again works.
    app_->Run().busy = false;
    QVERIFY(child->parentWidget()->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(app_->Frame().Children().empty());
}

void AppTest::MakeDestinationTheSourceDeletingTheOriginal()
{
    StartApp();
    const std::string source = MakeWave("alt.wav");
    faceton::test::WriteBytes(faceton::PeakFileName(source), {1, 2, 3});
    const std::string destination = temp_ + "/kxtmp4.wav";
    // Differs from the source in length and start value, so the comparison at the end can tell
    // which of the two files arrived under the new name.
    faceton::test::WriteWave(destination, kStereo16, faceton::test::Staircase(kStereo16, 2000, 7));
    // Read now, because the command moves the file away from this path.
    const std::vector<uint8_t> destinationData = DataOf(destination);
    CChildFrame* child = Open(source);
    QVERIFY(child);
    child->Document().SetDestinationPath(destination);
    child->Document().SetDestinationIsTemp(true);
    child->Document().SetModified(true);
    child->Document().UpdateAllViews();
    const std::string chosen = dir_->File("neu.wav");
    bool boxFound = false;
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog)
            return;
        // Looked up by object name, as the box is an addition to the standard file dialog. It has
        // to start unchecked, so that the original is deleted just on request.
        auto* box = dialog->findChild<QCheckBox*>("deleteOriginal");
        boxFound = box && box->text() == "Original Quelldatei löschen" && !box->isChecked();
        if (box)
            box->setChecked(true);
        dialog->selectFile(QString::fromStdString(chosen));
        // QFileDialog declares accept as protected, while in QDialog it is public. The cast makes
        // the call possible, and being virtual it still reaches the file dialog's version.
        static_cast<QDialog*>(dialog)->accept(); // the file dialog's own accept checks the name
    });
    Trigger(Cmd::MakeDestinationSource);
    // Deletions are delivered before and after the pending events, because handling those events
    // may post further deletions; the window count below needs the old window to be gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(boxFound);
    QCOMPARE(DataOf(chosen), destinationData);
    QVERIFY(!std::filesystem::exists(destination));
    QVERIFY(!std::filesystem::exists(source));
    QVERIFY(!std::filesystem::exists(faceton::PeakFileName(source)));
    // The old window has gone; the moved file is the source of the one window left.
    QCOMPARE(app_->Frame().Children().size(), size_t(1));
    QCOMPARE(app_->Frame().Children().front()->Document().SourcePath(), chosen);
}

void AppTest::LoopReplaysTheSelectionUntilStop()
{
    StartApp();
    CChildFrame* child = Open(MakeWave("loop.wav"));
    QVERIFY(child);
    const size_t before = prompter_->messages.size();
    Trigger(Cmd::Loop);
    QVERIFY(child->Document().Loop());
    QCOMPARE(app_->Transport().State(), faceton::TransportState::Playing);
    // The short file plays out in real time; the refresh of Start plays it again, so the play
    // position comes back to the start at least once.
    uint32_t last = 0;
    bool replayed = false;
    QElapsedTimer watch;
    watch.start();
    // 8000 frames at 44100 Hz last about 180 ms, so the limit of 5 seconds leaves room for many
    // rounds. Waiting runs the event loop, which the program needs to notice the end and play
    // again. A position below the previous one marks the restart.
    while (!replayed && watch.elapsed() < 5000) {
        QTest::qWait(20);
        const std::optional<uint32_t> position = app_->Transport().PlayPosition();
        if (position && *position < last)
            replayed = true;
        if (position)
            last = *position;
    }
    QVERIFY(replayed);
    QVERIFY(app_->Frame().Action(Cmd::Loop)->isChecked());
    Trigger(Cmd::Stop);
    QVERIFY(!child->Document().Loop());
    QCOMPARE(app_->Transport().State(), faceton::TransportState::Stopped);
    // Refreshing is what restarts a loop, so after Stop several refreshes must leave the transport
    // stopped.
    for (int i = 0; i < 3; ++i)
        app_->Frame().RefreshCommands();
    QCOMPARE(app_->Transport().State(), faceton::TransportState::Stopped);
    QVERIFY(!app_->Frame().Action(Cmd::Loop)->isChecked());
    QCOMPARE(prompter_->messages.size(), before);
    // Closing the program while a loop plays stops it without starting it again.
    Trigger(Cmd::Loop);
    QCOMPARE(app_->Transport().State(), faceton::TransportState::Playing);
    // Destroys the program while it is still playing; the reset in cleanup then finds nothing left
    // to do.
    app_.reset();
}

void AppTest::FilterCommandsCarryTheirTypeAndFollowTheirDialogs()
{
    StartApp();
    CMainFrame& frame = app_->Frame();
    // The numbers are the filter types carried in each action's data; CFilterCommands::IsOpen
    // takes the same numbers, as with 23 for Reverb below. Changing a number here alone breaks the
    // match with the program.
    const std::pair<Cmd, int> types[] = {{Cmd::ImpulseNoise, 15}, {Cmd::ContinuousNoise, 8},
        {Cmd::HarmonicReject, 22}, {Cmd::DynamicNoise, 18}, {Cmd::Declick, 30}, {Cmd::LowPass, 19},
        {Cmd::BandPass, 11}, {Cmd::HighPass, 12}, {Cmd::Notch, 13}, {Cmd::GraphicEq, 20},
        {Cmd::FileConversion, 0}, {Cmd::Speed, 21}, {Cmd::Reverb, 23}, {Cmd::Dehum, 32}};
    frame.RefreshCommands();
    for (const auto& [id, type] : types) {
        QCOMPARE(frame.Action(id)->data().toInt(), type);
        // Without a document the filter dialogs open too.
        QVERIFY(frame.Action(id)->isEnabled());
    }
    QVERIFY(frame.FilterBar()->actions().contains(frame.Action(Cmd::Notch)));
    QVERIFY(Open(MakeWave("filter.wav")));
    Trigger(Cmd::Reverb);
    QVERIFY(CFilterCommands::IsOpen(23));
    frame.RefreshCommands();
    QVERIFY(!frame.Action(Cmd::Reverb)->isEnabled());
    // An open dialog disables its own command but leaves filters of another kind available.
    QVERIFY(frame.Action(Cmd::LowPass)->isEnabled());
    // These four block one another: opening the low pass also disables band pass, high pass and
    // notch.
    Trigger(Cmd::LowPass);
    frame.RefreshCommands();
    for (Cmd id : {Cmd::LowPass, Cmd::BandPass, Cmd::HighPass, Cmd::Notch})
        QVERIFY(!frame.Action(id)->isEnabled());
    // The dialogs are closed here and their deletion delivered, so that the refresh sees them gone
    // and enables the commands again.
    CFilterCommands::CloseAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frame.RefreshCommands();
    QVERIFY(frame.Action(Cmd::Reverb)->isEnabled());
}

void AppTest::StatusPaneTexts_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("half a second in ms") << 0.5 << " 500.0ms";
    QTest::newRow("two seconds") << 2.0 << "  2.00s";
    // Guards the change of unit: 0.9999 s is still below one second and has to read 999.9 ms, not
    // be rounded up to 1.00 s.
    QTest::newRow("just under a second") << 0.9999 << " 999.9ms";
    QTest::newRow("long") << 3725.5 << "3725.50s";
}

// Runs once per row; the rate and channel texts do not depend on the row and are simply checked
// again each time. The leading spaces are part of the expected text.
void AppTest::StatusPaneTexts()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(SelectionPaneText(seconds), text);
    QCOMPARE(RatePaneText(44100), QString(" 44.1kHz"));
    QCOMPARE(RatePaneText(8000), QString("  8.0kHz"));
    QCOMPARE(ChannelsPaneText(1), QString("Mono"));
    QCOMPARE(ChannelsPaneText(2), QString("Stereo"));
}

void AppTest::StatusPanesFollowTheActiveDocument()
{
    StartApp();
    CMainFrame& frame = app_->Frame();
    frame.RefreshPanes();
    // Without a document the channel pane is empty, while pane 4 shows something regardless and
    // pane 0 holds the ready text.
    QVERIFY(frame.Pane(1)->text().isEmpty());
    QVERIFY(!frame.Pane(4)->text().isEmpty());
    QCOMPARE(frame.Pane(0)->text(), QString("Fertig"));
    const std::string mono = dir_->File("mono.wav");
    faceton::test::WriteWave(
        mono, WaveLayout {1, 16, 22050}, faceton::test::Staircase(WaveLayout {1, 16, 22050}, 22050));
    CChildFrame* child = Open(mono);
    QVERIFY(child);
    faceton::CWaveDisplay& panel = child->Document().View().ActivePanel();
    panel.SetSelStart(0);
    panel.SetSelEnd(22050); // half a second of 16-bit mono at 22.05 kHz
    frame.RefreshPanes();
    QCOMPARE(frame.Pane(1)->text(), QString("Mono"));
    QCOMPARE(frame.Pane(2)->text(), QString(" 22.1kHz"));
    QCOMPARE(frame.Pane(3)->text(), QString(" 500.0ms"));
    app_->Pump().ShowStatusText("Bitte warten, die Hüllkurve wird erzeugt...");
    QCOMPARE(frame.Pane(0)->text(), QString("Bitte warten, die Hüllkurve wird erzeugt..."));
    // Long work under the wait cursor adds its share; afterwards the text stands alone again.
    {
        // A share is shown just while this scope exists: Report(1, 4) adds 25 %. Leaving the scope
        // restores the bare text, and the report made after it has to change nothing.
        const faceton::WaitCursorScope wait(app_->Pump());
        faceton::WorkProgress::Report(1, 4);
        QCOMPARE(frame.Pane(0)->text(), QString("Bitte warten, die Hüllkurve wird erzeugt... 25 %"));
    }
    QCOMPARE(frame.Pane(0)->text(), QString("Bitte warten, die Hüllkurve wird erzeugt..."));
    faceton::WorkProgress::Report(1, 2);
    QCOMPARE(frame.Pane(0)->text(), QString("Bitte warten, die Hüllkurve wird erzeugt..."));
}

void AppTest::BarStateAndPlacementSurviveARestart()
{
    {
        // The frame reference belongs to this first run and is dead after the reset below, hence
        // the block; the second run fetches its own.
        StartApp();
        CMainFrame& frame = app_->Frame();
        QVERIFY(frame.FilterBar()->isVisible());
        frame.Action(Cmd::ToggleFilterBar)->trigger();
        QVERIFY(!frame.FilterBar()->isVisible());
        frame.Action(Cmd::ToggleStatusBar)->trigger();
        frame.addDockWidget(Qt::LeftDockWidgetArea, frame.MeterBar());
        frame.setGeometry(40, 50, 900, 640);
        frame.RefreshCommands();
        QVERIFY(!frame.Action(Cmd::ToggleFilterBar)->isChecked());
        // The state is saved on closing, so the window is closed before the program is destroyed.
        QVERIFY(frame.close());
        app_.reset();
    }
    const std::string placement = faceton::CSettingsStore(faceton::CSettingsStore::DefaultFile())
                                      .GetProfileString(settings::kWindowPos);
    WindowPlacement parsed;
    QVERIFY(ParseWindowPlacement(placement, parsed));
    // The placement stores edges, not sizes, so width and height are differences. The position
    // itself is left unchecked.
    QCOMPARE(parsed.right - parsed.left, 900);
    QCOMPARE(parsed.bottom - parsed.top, 640);

    StartApp();
    CMainFrame& frame = app_->Frame();
    QVERIFY(!frame.FilterBar()->isVisible());
    // The bars that were not touched must come back visible; restoring must not hide more than the
    // filter bar and the status bar.
    QVERIFY(frame.TransportBar()->isVisible());
    QVERIFY(frame.FileBar()->isVisible());
    QVERIFY(!frame.statusBar()->isVisible());
    QCOMPARE(frame.dockWidgetArea(frame.MeterBar()), Qt::LeftDockWidgetArea);
    QCOMPARE(frame.geometry().width(), 900);
    QCOMPARE(frame.geometry().height(), 640);
    frame.RefreshCommands();
    QVERIFY(!frame.Action(Cmd::ToggleFilterBar)->isChecked());
    QVERIFY(frame.Action(Cmd::ToggleTransportBar)->isChecked());
}

void AppTest::WindowPlacementNeedsTenNumbers()
{
    WindowPlacement placement;
    // The last four numbers are left, top, right and bottom. Formatting the parsed value must give
    // the same text again, so the first six numbers are kept as well.
    QVERIFY(ParseWindowPlacement("0,1,-1,-1,-1,-1,10,20,810,620", placement));
    QCOMPARE(placement.left, 10);
    QCOMPARE(placement.bottom, 620);
    QCOMPARE(FormatWindowPlacement(placement), std::string("0,1,-1,-1,-1,-1,10,20,810,620"));
    QVERIFY(!ParseWindowPlacement("0,1,-1,-1,-1,-1,10,20,810", placement));
    QVERIFY(!ParseWindowPlacement("", placement));
    // Eleven numbers are refused just like nine: the count must be exact, and extra numbers are
    // not ignored.
    QVERIFY(!ParseWindowPlacement("0,1,-1,-1,-1,-1,10,20,810,620,5", placement));

    // Nine numbers leave the default placement.
    {
        faceton::CSettingsStore store(faceton::CSettingsStore::DefaultFile());
        QVERIFY(store.WriteProfileString(settings::kWindowPos, "0,1,-1,-1,-1,-1,10,20,810"));
    }
    StartApp();
    // The size used when the stored text cannot be parsed; a broken entry does not stop the start.
    QCOMPARE(app_->Frame().size(), QSize(1000, 700));
}

void AppTest::FileFiltersBecomeNameFilters()
{
    // The input is a list of label and pattern pairs separated by bars and closed by a double bar.
    // "*.*" turns into "*", because as a Qt wildcard it would miss names without a dot.
    QCOMPARE(ConvertFileFilter("Wave File (*.wav)|*.wav|MP3 audio (*.mp3)|*.mp3|All files (*.*)|*.*||"),
        QStringList({"Wave File (*.wav)", "MP3 audio (*.mp3)", "All files (*)"}));
    // A label without a pattern in brackets gets one added, and the semicolon between patterns
    // becomes the space that Qt expects.
    QCOMPARE(ConvertFileFilter("Playlist|*.wls;*.txt||"), QStringList({"Playlist (*.wls *.txt)"}));
    QVERIFY(ConvertFileFilter("").isEmpty());
}

void AppTest::RealMessageBoxHasGermanButtonsAndItsDefault()
{
    // The real prompter instead of the scripted one, so an actual message box appears and has to
    // be answered from the timer.
    QtPrompter prompter;
    QStringList buttons;
    QString caption;
    QString defaultText;
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return;
        caption = box->windowTitle();
        for (QAbstractButton* button : box->buttons())
            buttons << button->text().remove('&');
        if (box->defaultButton())
            defaultText = box->defaultButton()->text().remove('&');
        // Cancel is clicked although No is the default, so the returned answer must come from the
        // click and cannot be the default passed through.
        box->button(QMessageBox::Cancel)->click();
    });
    const MsgAnswer answer = prompter.AskYesNoCancel(
        "Wirklich?", "", faceton::MsgIcon::Question, MsgAnswer::No);
    QCOMPARE(answer, MsgAnswer::Cancel);
    // The caption was passed as empty text, and the box shows the program's name in its place.
    QCOMPARE(caption, QString("Faceton"));
    QVERIFY2(buttons.contains("Ja") && buttons.contains("Nein") && buttons.contains("Abbrechen"),
        qPrintable(buttons.join(',')));
    QCOMPARE(defaultText, QString("Nein"));
}

void AppTest::MissingTemporaryFolderIsReportedAtStart()
{
    {
        faceton::CSettingsStore store(faceton::CSettingsStore::DefaultFile());
        // Replaces the valid folder stored by init with one that is not created.
        QVERIFY(store.WriteProfileString(settings::kTempPath, dir_->File("fehlt")));
    }
    const std::string path = MakeWave("start.wav");
    // Starts the program directly, since StartApp passes no file and this test needs one on the
    // start line.
    app_ = std::make_unique<CKavixApp>(AppOptions {false, prompter_.get()});
    app_->Start(path);
    // The file opens first, then the check speaks; start-up goes on.
    QCOMPARE(app_->Frame().Children().size(), size_t(1));
    QCOMPARE(prompter_->Texts().back(), std::string(kTempFolderMissing));
}

void AppTest::SplashClosesAtTheFirstKey()
{
    // The first option turns the splash window on; StartApp leaves it off.
    app_ = std::make_unique<CKavixApp>(AppOptions {true, prompter_.get()});
    app_->Start("");
    auto splashes = [] {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && (widget->windowFlags() & Qt::SplashScreen) == Qt::SplashScreen)
                ++count;
        return count;
    };
    QCOMPARE(splashes(), 1);
    // Shift alone triggers no command, so nothing but the splash window reacts. The key goes to
    // the main frame, which shows that the splash need not have the focus.
    QTest::keyClick(&app_->Frame(), Qt::Key_Shift);
    QCOMPARE(splashes(), 0);
}

// Saves pictures of the main window, its menus and the dialogs beside the test program. They are
// not compared with anything; the test fails if a picture cannot be written.
void AppTest::Screenshot()
{
    StartApp();
    CChildFrame* child = Open(MakeWave("Aufnahme.wav", 44100));
    QVERIFY(child);
    app_->Frame().resize(1100, 720);
    QCoreApplication::processEvents();
    const QString file = QString::fromStdString(
        (std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "app-mainframe.png").string());
    QVERIFY(app_->Frame().grab().save(file));
    app_->Frame().RefreshCommands();
    for (QAction* action : app_->Frame().menuBar()->actions()) {
        QMenu* menu = action->menu();
        // Menus hidden for the current state and entries without a menu are passed over; the
        // refresh before the loop settles which are visible.
        if (!menu || !action->isVisible())
            continue;
        menu->popup(QPoint(0, 0));
        QCoreApplication::processEvents();
        const QString name = "menu-" + action->text().remove('&');
        // Works on a copy, as replace changes the string in place and the original name serves as
        // the pattern for the pictures that follow.
        QVERIFY(menu->grab().save(QString(file).replace("mainframe", name)));
        menu->hide();
    }
    // The dialogs, each grabbed once laid out.
    MixLevelDlg mix;
    CSettingsDlg settingsDialog(app_->GetServices());
    SilenceDlg silence(faceton::SilenceSettings {});
    GainScalingDlg gain(0.0);
    AboutDlg about(temp_);
    FileInfoDlg info(faceton::FileInformation(child->Document().SourcePath(), *prompter_));
    // Holds plain pointers to the dialogs above, which live on the stack until the end of the
    // test.
    const std::pair<QWidget*, const char*> dialogs[] = {{&mix, "mix"}, {&settingsDialog, "settings"},
        {&silence, "silence"}, {&gain, "gain"}, {&about, "about"}, {&info, "fileinfo"}};
    for (const auto& [dialog, name] : dialogs) {
        // The dialogs are not shown, so they are given their size here before being grabbed.
        dialog->adjustSize();
        QVERIFY(dialog->grab().save(QString(file).replace("mainframe", name)));
    }
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Installing does not hand over ownership, so the translator is a local that lives until the
    // tests are done. The test for the message box depends on it: if the German Qt texts cannot be
    // loaded, the tests still run, but its buttons do not have the expected captions.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::German), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);
    AppTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "AppTest.moc"
