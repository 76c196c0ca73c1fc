#include "gui/app/Application.h"

#include <filesystem>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "core/doc/CKavixDoc.h"
#include "core/tools/ConvertMp3.h"
#include "core/wave/PeakFile.h"
#include "gui/app/ChildFrame.h"
#include "gui/app/MainFrame.h"
#include "gui/view/LevelMeter.h"
#include "gui/view/WaveView.h"
#include "gui/dialogs/AboutDlg.h"
#include "gui/dialogs/CMakeDestDlg.h"
#include "gui/dialogs/CSettingsDlg.h"
#include "gui/dialogs/DeviceDlg.h"
#include "gui/dialogs/PlaylistDlg.h"
#include "gui/dialogs/RecordDlg.h"
#include "gui/dialogs/TipDlg.h"

namespace settings = faceton::settings;

namespace {

constexpr const char* kDeleteFilter = "Wave File (*.wav)|*.wav|All files (*.*)|*.*||";
constexpr const char* kHelpPage = "faceton-hilfe.html";

std::string DeleteQuestion(const std::vector<std::string>& files)
{
    if (files.size() == 1)
        return "Sind Sie sicher, daß die Datei gelöscht werden soll?" + files.front();
    std::string text = "Sind Sie sicher, daß die folgenden Dateien gelöscht werden sollen:\n ";
    for (const std::string& file : files)
        text += file + ", ";
    return text;
}

} // namespace

QString HelpPageUrl(int context)
{
    // Beside the program when installed or built; the source tree's copy otherwise.
    QString page = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help/") + kHelpPage);
    if (!QFileInfo::exists(page))
        page = QStringLiteral(FACETON_HELP_DIR "/") + kHelpPage;
    QUrl url = QUrl::fromLocalFile(page);
    url.setFragment(QStringLiteral("kontext-%1").arg(context));
    return url.toString();
}

CKavixApp::CKavixApp(AppOptions options)
    : settings_(faceton::CSettingsStore::DefaultFile())
    , presets_(faceton::CSettingsStore::DefaultFolder() / settings::kPresetsFileName)
    , services_ {options.prompter ? *options.prompter : qtPrompter_, pump_, clock_, settings_, presets_,
          faceton::ReadAppSettings(settings_, faceton::ProgramFolder())}
    , audio_(faceton::CreateAudioService(notifications_))
    , engine_(services_, *audio_, transportState_, runState_)
    , recorder_(services_, *audio_, transportState_)
    , transport_({engine_, *audio_, transportState_, runState_, services_.prompter})
    , runContext_ {services_, runState_, transportState_, &engine_, nullptr, {}}
    , options_(options)
{
    frame_ = std::make_unique<CMainFrame>(*this);
    qtPrompter_.SetParent(frame_.get());
    pump_.SetStatusSink([this](const std::string& text) { frame_->ShowStatusText(text); });
    pump_.SetNotifications(&notifications_);
    engine_.SetLevelSink(frame_->Meter());
}

CKavixApp::~CKavixApp()
{
    delete recordDlg_.data();
    engine_.SetLevelSink(nullptr);
    engine_.StopPlayback();
    pump_.SetNotifications(nullptr);
    pump_.SetStatusSink({});
    frame_.reset();
}

void CKavixApp::Start(const std::string& commandLinePath)
{
    frame_->RestorePlacement();
    frame_->show();
    if (options_.splash)
        frame_->ShowSplash();
    if (!commandLinePath.empty()) {
        const std::string absolute = std::filesystem::absolute(commandLinePath).lexically_normal().string();
        (void)OpenDocumentFile(absolute);
    }
    std::error_code error;
    if (!std::filesystem::is_directory(services_.app.tempPath, error))
        services_.prompter.ShowMessage(kTempFolderMissing, "", faceton::MsgIcon::Warning);
    if (settings_.GetProfileInt(settings::kDispWindowLastState) != 0)
        frame_->OpenTimeDisplay();
}

void CKavixApp::OfferTip(const std::vector<std::string>& arguments) { OfferTipAtStart(services_, arguments, frame_.get()); }

void CKavixApp::OnOpenSource()
{
    faceton::GoToLastFolder(settings_);
    faceton::FileDialogRequest request;
    request.defaultExtension = "wav";
    request.filter = faceton::kOpenSourceFilter;
    request.mustExist = true;
    const std::vector<std::string> chosen = services_.prompter.AskOpenFileNames(request);
    if (chosen.empty())
        return;
    std::string path = chosen.front();
    if (faceton::IsMp3Path(path)) {
        std::optional<std::string> wave = faceton::ConvertMp3ForOpening(path, services_);
        if (!wave)
            return;
        path = *wave;
    }
    if (OpenDocumentFile(path))
        settings_.WriteProfileString(settings::kLastPath, path);
}

void CKavixApp::OnDeleteFiles()
{
    faceton::GoToLastFolder(settings_);
    faceton::FileDialogRequest request;
    request.title = "Datei löschen";
    request.defaultExtension = "wav";
    request.filter = kDeleteFilter;
    request.mustExist = true;
    request.multiSelect = true;
    request.okText = "Löschen";
    const std::vector<std::string> chosen = services_.prompter.AskOpenFileNames(request);
    if (chosen.empty())
        return;
    if (services_.prompter.AskYesNo(DeleteQuestion(chosen), "Datei löschen", faceton::MsgIcon::Question,
            faceton::MsgAnswer::No)
        != faceton::MsgAnswer::Yes)
        return;
    faceton::WaitCursorScope wait(pump_);
    for (const std::string& file : chosen) {
        // A file shown in a window stays: deleting it under the window would lose its view.
        if (frame_->ChildOf(file))
            continue;
        (void)faceton::RemoveWaveWithPeak(file);
    }
    const std::string last
        = chosen.size() == 1 ? chosen.front() : std::filesystem::path(chosen.front()).parent_path().string() + "/";
    settings_.WriteProfileString(settings::kLastPath, last);
}

void CKavixApp::OnSettings()
{
    CSettingsDlg dialog(services_, frame_.get());
    if (dialog.exec() == QDialog::Accepted)
        frame_->SettingsChanged();
}

void CKavixApp::OnAbout()
{
    AboutDlg dialog(services_.app.tempPath, frame_.get());
    dialog.exec();
}

void CKavixApp::OnAudioDevices()
{
    CDeviceDlg dialog(*audio_, services_, frame_.get());
    dialog.exec();
}

void CKavixApp::OnRecord()
{
    if (recordDlg_) {
        recordDlg_->raise();
        recordDlg_->activateWindow();
        return;
    }
    RecordDlgContext context {services_, *audio_, recorder_, transportState_,
        [this](const std::string& path) { return OpenDocumentFile(path); }, [this] { transport_.StopPlayback(); },
        [this] { transport_.Pause(); }, [this](int32_t fullScale) { frame_->Meter()->SetFullScale(fullScale); }};
    recordDlg_ = new CRecordDlg(std::move(context), frame_.get());
    QObject::connect(recordDlg_, &QDialog::finished, recordDlg_, &QObject::deleteLater);
    // Queued: while the signal runs the dialog is still half there and counts as open.
    QObject::connect(
        recordDlg_, &QObject::destroyed, frame_.get(), [this] { frame_->RefreshCommands(); }, Qt::QueuedConnection);
    recordDlg_->show();
}

void CKavixApp::OnTipOfDay()
{
    CTipDlg dialog(services_, frame_.get());
    dialog.exec();
}

void CKavixApp::OnHelp(int context)
{
    if (!QDesktopServices::openUrl(QUrl(HelpPageUrl(context))))
        services_.prompter.ShowMessage("Die Hilfe kann nicht angezeigt werden.", "", faceton::MsgIcon::Warning);
}

bool CKavixApp::OpenDocumentFile(const std::string& path) { return frame_->OpenDocumentFile(path); }

void CKavixApp::CloseDocument(faceton::CKavixDoc& doc)
{
    for (CChildFrame* child : frame_->Children())
        if (&child->Document() == &doc) {
            // The document's own command is still running: close once it has returned.
            QMetaObject::invokeMethod(child, &CChildFrame::CloseWithoutAsking, Qt::QueuedConnection);
            return;
        }
}

bool CKavixApp::StopIfBusy() { return transport_.StopIfBusy(); }

std::optional<faceton::MakeDestinationChoice> CKavixApp::AskMakeDestination(const faceton::FileDialogRequest& request)
{
    return RunMakeDestDlg(request, frame_.get());
}

void CKavixApp::OpenPlaylist(const std::vector<std::string>& files)
{
    RunPlaylistEditor(services_, engine_, transportState_, files, frame_.get());
}

void CKavixApp::ViewsChanged(faceton::CKavixDoc& doc)
{
    for (CChildFrame* child : frame_->Children())
        if (&child->Document() == &doc)
            child->ViewChanged();
}

void CKavixApp::StartPlayCursorTimer(faceton::CKavixDoc& doc)
{
    for (CChildFrame* child : frame_->Children())
        if (&child->Document() == &doc)
            child->View().StartPlayCursorTimer();
}

CRecordDlg* CKavixApp::RecordDialog() const { return recordDlg_.data(); }
