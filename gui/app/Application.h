#pragma once
// The application object: builds the services and the process-wide records, runs the start-up in
// its order, owns the main window and carries the commands that need no document.

#include <memory>
#include <string>

#include <QPointer>

#include "core/audio/AudioDevice.h"
#include "core/audio/PlayEngine.h"
#include "core/audio/RecordEngine.h"
#include "core/doc/ClipboardFile.h"
#include "core/doc/DocumentHost.h"
#include "core/filters/FilterRun.h"
#include "core/filters/RunState.h"
#include "core/platform/NotificationQueue.h"
#include "core/platform/Services.h"
#include "gui/app/QtMessagePump.h"
#include "gui/app/QtPrompter.h"
#include "gui/app/Transport.h"

class CMainFrame;
class CRecordDlg;

struct AppOptions {
    bool splash = true;                    // the splash picture at start-up
    faceton::Prompter* prompter = nullptr; // none: message boxes and file dialogs
};

class CKavixApp : public faceton::DocumentHost {
public:
    explicit CKavixApp(AppOptions options = {});
    ~CKavixApp() override;
    CKavixApp(const CKavixApp&) = delete;
    CKavixApp& operator=(const CKavixApp&) = delete;

    // Start-up after the settings were read: the main window with its bars and placement, the
    // file named on the command line (empty: none), the check of the temporary folder, the time
    // display when it was open at the last exit.
    void Start(const std::string& commandLinePath);

    faceton::Services& GetServices() { return services_; }
    CMainFrame& Frame() { return *frame_; }
    CTransport& Transport() { return transport_; }
    faceton::ClipboardFile& Clipboard() { return clipboard_; }
    faceton::RunState& Run() { return runState_; }
    faceton::PlayEngine& Engine() { return engine_; }
    faceton::AudioService& Audio() { return *audio_; }
    // What a filter run reaches: services, run record, transport state, the player of previews.
    faceton::RunContext& Runs() { return runContext_; }
    QtMessagePump& Pump() { return pump_; }

    // Application commands.
    void OnOpenSource();
    void OnDeleteFiles();
    void OnSettings();
    void OnAbout();
    void OnAudioDevices();
    // "&Aufnahme": opens the record dialog unless it is open.
    void OnRecord();
    // The open record dialog, or none: while it exists the transport's commands go to it.
    CRecordDlg* RecordDialog() const;
    faceton::RecordEngine& Recorder() { return recorder_; }
    void OnTipOfDay();
    // The tip of the day at the end of start-up; arguments: the command line.
    void OfferTip(const std::vector<std::string>& arguments);
    // Opens the help page at context 2 (general) or 7 ("&Aufnahme restaurieren").
    void OnHelp(int context);

    // DocumentHost
    bool OpenDocumentFile(const std::string& path) override;
    void CloseDocument(faceton::CKavixDoc& doc) override;
    bool StopIfBusy() override;
    std::optional<faceton::MakeDestinationChoice> AskMakeDestination(
        const faceton::FileDialogRequest& request) override;
    void OpenPlaylist(const std::vector<std::string>& files) override;
    void ViewsChanged(faceton::CKavixDoc& doc) override;
    void StartPlayCursorTimer(faceton::CKavixDoc& doc) override;

private:
    QtPrompter qtPrompter_;
    QtMessagePump pump_;
    faceton::SystemClock clock_;
    faceton::CSettingsStore settings_;
    faceton::CPrivateProfile presets_;
    faceton::Services services_;
    faceton::ClipboardFile clipboard_;
    faceton::RunState runState_;
    faceton::TransportState transportState_ = faceton::TransportState::Stopped;
    // The sound card's notifications reach the user-interface thread through the pump.
    faceton::NotificationQueue notifications_;
    std::unique_ptr<faceton::AudioService> audio_;
    faceton::PlayEngine engine_;
    faceton::RecordEngine recorder_;
    QPointer<CRecordDlg> recordDlg_;
    CTransport transport_;
    faceton::RunContext runContext_;
    AppOptions options_;
    std::unique_ptr<CMainFrame> frame_;
};

// The help page shipped with the program, with the anchor of a help context.
QString HelpPageUrl(int context);

// The message of a temporary folder that does not exist, shown at start-up.
inline constexpr const char* kTempFolderMissing
    = "Faceton ist nicht richtig konfiguriert. Das Laufwerk und der Pfad für temporäre Dateien existiert nicht.\n"
      ": Gehen Sie in den Dialog Einstellungen und korrigieren Sie dies.";
