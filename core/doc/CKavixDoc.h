#pragma once
// A document window's data: the source file, the destination file that filter runs write, the
// sync mode, the undo store and the view with its two panels; and the file commands around the
// pair (open, close, save, make the destination the source) with the save prompt on closing.

#include <cstdint>
#include <string>

#include "core/doc/CImpluse.h"
#include "core/filters/RunDocument.h"
#include "core/platform/Prompter.h"
#include "core/wave/UndoStore.h"

namespace faceton {

class ClipboardFile;
class DocumentHost;
struct Services;

// Filter of every wave file dialog.
inline constexpr const char* kWaveFileFilter = "Wave File (*.wav)|*.wav|All files (*.*)|*.*||";

class CKavixDoc : public RunDocument {
public:
    // The clipboard file and the host outlive the document.
    CKavixDoc(Services& services, ClipboardFile& clipboard, DocumentHost& host, std::string sourcePath);
    // Deletes the undo copies and empties the clipboard.
    ~CKavixDoc() override;
    CKavixDoc(const CKavixDoc&) = delete;
    CKavixDoc& operator=(const CKavixDoc&) = delete;

    std::string SourcePath() const override { return sourcePath_; }
    std::string DestinationPath() const override { return destinationPath_; }
    void SetDestinationPath(const std::string& path) override { destinationPath_ = path; }
    bool DestinationIsTemp() const override { return destinationIsTemp_; }
    void SetDestinationIsTemp(bool isTemp) override { destinationIsTemp_ = isTemp; }
    bool Modified() const { return modified_; }
    void SetModified(bool modified) override { modified_ = modified; }
    bool SyncMode() const override { return syncMode_; }
    // Toggles the sync mode and stores it for the next document.
    void ToggleSyncMode();
    bool Loop() const { return loop_; }
    void SetLoop(bool loop) { loop_ = loop; }

    // The source panel's selection and format, as a filter run reads them.
    uint32_t SelectionStart() const override;
    uint32_t SelectionEnd() const override;
    int SourceChannels() const override;
    void ActivateDestinationPanel() override;
    void StartPlayCursorTimer() override;
    // After a run that wrote the destination: its envelope for [start, end) (end 0: to the end).
    void RebuildPeakFile(uint32_t start, uint32_t end) override;
    // The destination changed: the view follows it.
    void UpdateAllViews() override;
    // The destination cannot be read: the document has none any more.
    void DropDestination();

    CImpluse& View() { return view_; }
    const CImpluse& View() const { return view_; }
    // The file of the active panel: the source or the destination.
    const std::string& ActivePath() const;
    bool SourcePanelActive() const { return view_.Active() == PanelId::Source; }
    UndoStore& Undo() { return undo_; }
    const UndoStore& Undo() const { return undo_; }
    ClipboardFile& Clipboard() { return clipboard_; }
    DocumentHost& Host() { return host_; }
    Services& GetServices() { return services_; }
    // The folder of temporary wave files.
    const std::string& TempPath() const;

    // "&Ziel öffnen...": 1 when a destination was chosen.
    [[nodiscard]] int OpenDestination();
    // "Ziel schließe&n": 1 when the destination was closed.
    [[nodiscard]] int CloseDestination();
    // "Ziel speichern &als...": 1 when the destination was saved.
    [[nodiscard]] int SaveDestinationAs();
    // "Ziel zur Quelle &machen...": 1 when the destination was opened as a new source.
    [[nodiscard]] int MakeDestinationTheSource();
    // Whether the document may close; asks to save a temporary destination with pending results.
    [[nodiscard]] bool Closing();

    // Copy or move a wave file with its peak file; the destination's flags follow. True on success.
    [[nodiscard]] bool CopyWaveWithPeak(const std::string& from, const std::string& to);
    [[nodiscard]] bool MoveWaveWithPeak(const std::string& from, const std::string& to);

private:
    std::string ProposedName() const;
    FileDialogRequest SaveDialog(const std::string& proposal) const;
    void RememberLastPath(const std::string& path);
    void ShowSourceOnly();

    Services& services_;
    ClipboardFile& clipboard_;
    DocumentHost& host_;
    std::string sourcePath_;
    std::string destinationPath_;
    bool destinationIsTemp_ = false;
    bool modified_ = false;
    bool syncMode_;
    bool loop_ = false;
    UndoStore undo_;
    CImpluse view_;
};

} // namespace faceton
