/*
 * Holds a document's source and destination paths and carries out the commands that open, save,
 * move and close the destination. Two flags steer them: only a destination that is both temporary
 * and modified leads to the question about saving. Commands set the paths first and then call
 * UpdateAllViews, because the view reads the destination path back from the document. A failed
 * copy or move leaves the paths as they were.
 */
#include "core/doc/CKavixDoc.h"

#include "core/doc/ClipboardFile.h"
#include "core/doc/DocumentHost.h"
#include "core/doc/WaveFileTransfer.h"
#include "core/platform/Services.h"
#include "core/wave/CWaveFile.h"
#include "core/wave/FileNames.h"
#include "core/wave/PeakFile.h"

namespace faceton {

// The view's constructor only stores the reference to this unfinished document; the source is
// opened later, by the view's OnInitialUpdate.
CKavixDoc::CKavixDoc(Services& services, ClipboardFile& clipboard, DocumentHost& host, std::string sourcePath)
    : services_(services)
    , clipboard_(clipboard)
    , host_(host)
    , sourcePath_(std::move(sourcePath))
    , syncMode_(services.settings.GetProfileInt(settings::kSyncMode) != 0)
    , undo_(services.settings.GetProfileInt(settings::kMaxUndoLevs))
    , view_(services, *this)
{
    // Undo copies and clipboards of a session that was killed are found and removed.
    SweepOrphanedTempFiles(services.app.tempPath);
}

CKavixDoc::~CKavixDoc()
{
    clipboard_.Clear();
}

void CKavixDoc::ToggleSyncMode()
{
    // The choice is saved at once, and the constructor reads the same setting for the next
    // document. The panels are not aligned here; that waits for the next zoom or view update.
    syncMode_ = !syncMode_;
    services_.settings.WriteProfileInt(settings::kSyncMode, syncMode_ ? 1 : 0);
}

uint32_t CKavixDoc::SelectionStart() const
{
    return view_.Panel(PanelId::Source).GetSelStart();
}

uint32_t CKavixDoc::SelectionEnd() const
{
    return view_.Panel(PanelId::Source).GetSelEnd();
}

int CKavixDoc::SourceChannels() const
{
    return view_.Panel(PanelId::Source).Channels();
}

void CKavixDoc::ActivateDestinationPanel()
{
    view_.SetActive(PanelId::Destination);
}

void CKavixDoc::StartPlayCursorTimer()
{
    host_.StartPlayCursorTimer(*this);
}

void CKavixDoc::RebuildPeakFile(uint32_t start, uint32_t end)
{
    // A panel still showing an earlier destination must not have its envelope rewritten from the
    // new file's range; the update that follows opens the new file and rebuilds it when stale.
    CWaveDisplay& panel = view_.Panel(PanelId::Destination);
    // The envelope is only a picture of the data: one that could not be rewritten is older than
    // its wave file and is made anew when the file is next shown.
    if (!panel.IsEmpty() && SamePath(panel.WavePath(), destinationPath_))
        static_cast<void>(panel.RebuildPeakFile(start, end));
}

// The view comes first, so the host hears of panels that already follow the new path. If the
// destination cannot be read, the view calls DropDestination, which runs this method again from
// within, and the host is then notified twice.
void CKavixDoc::UpdateAllViews()
{
    view_.OnUpdate();
    host_.ViewsChanged(*this);
}

void CKavixDoc::DropDestination()
{
    destinationPath_.clear();
    UpdateAllViews();
}

const std::string& CKavixDoc::ActivePath() const
{
    return SourcePanelActive() ? sourcePath_ : destinationPath_;
}

const std::string& CKavixDoc::TempPath() const
{
    return services_.app.tempPath;
}

std::string CKavixDoc::ProposedName() const
{
    return MakeNumberedName(sourcePath_, 1);
}

FileDialogRequest CKavixDoc::SaveDialog(const std::string& proposal) const
{
    FileDialogRequest request;
    request.defaultExtension = "wav";
    request.filter = kWaveFileFilter;
    request.initialName = proposal;
    request.overwritePrompt = true;
    return request;
}

void CKavixDoc::RememberLastPath(const std::string& path)
{
    services_.settings.WriteProfileString(settings::kLastPath, path);
}

void CKavixDoc::ShowSourceOnly()
{
    // OnUpdate closes the destination panel only when it finds the path empty, so this must
    // precede the update.
    destinationPath_.clear();
    destinationIsTemp_ = false;
    view_.SetActive(PanelId::Source);
    UpdateAllViews();
}

int CKavixDoc::OpenDestination()
{
    GoToLastFolder(services_.settings);
    FileDialogRequest request;
    request.defaultExtension = "wav";
    request.filter = kWaveFileFilter;
    request.mustExist = true;
    const std::vector<std::string> chosen = services_.prompter.AskOpenFileNames(request);
    if (chosen.empty())
        return 0;
    destinationPath_ = chosen.front();
    RememberLastPath(destinationPath_);
    destinationIsTemp_ = false;
    UpdateAllViews();
    return 1;
}

int CKavixDoc::CloseDestination()
{
    // Closing returns false when the user cancels, StopIfBusy reports true or the move fails; the
    // destination then stays open.
    if (modified_ && destinationIsTemp_ && !Closing())
        return 0;
    destinationPath_.clear();
    destinationIsTemp_ = false;
    modified_ = false;
    UpdateAllViews();
    return 1;
}

int CKavixDoc::SaveDestinationAs()
{
    if (destinationPath_.empty())
        return 0;
    const std::string proposal = ProposedName();
    GoToLastFolder(services_.settings);
    const std::optional<std::string> chosen = services_.prompter.AskSaveFileName(SaveDialog(proposal));
    if (!chosen)
        return 0;
    if (SamePath(*chosen, sourcePath_)) {
        services_.prompter.ShowMessage(
            "Zieldatei kann nicht den selben Namen wie die Quelldatei erhalten. Verwenden "
            "Sie statt dessen den Befehl \"Ziel zur Quelle machen\".",
            "", MsgIcon::Warning);
        return 0;
    }
    if (!CopyWaveWithPeak(destinationPath_, *chosen))
        return 0;
    destinationPath_ = *chosen;
    destinationIsTemp_ = false;
    modified_ = false;
    UpdateAllViews();
    return 1;
}

// A destination that is not temporary is opened where it lies, while a temporary one is first
// moved to a chosen name. A result of 0 does not always mean that nothing changed: when opening
// fails after the move, the file stays at its new place.
int CKavixDoc::MakeDestinationTheSource()
{
    if (destinationPath_.empty())
        return 0;
    if (!destinationIsTemp_) {
        if (!host_.OpenDocumentFile(destinationPath_))
            return 0;
        ShowSourceOnly();
        return 1;
    }
    const std::string proposal = ProposedName();
    GoToLastFolder(services_.settings);
    const std::optional<MakeDestinationChoice> choice = host_.AskMakeDestination(SaveDialog(proposal));
    if (!choice)
        return 0;
    // Moved over this window's own source: the source is the moved file now, and deleting "the
    // original" would delete the result.
    const bool ontoSource = SamePath(choice->path, sourcePath_);
    if (!MoveWaveWithPeak(destinationPath_, choice->path))
        return 0;
    RememberLastPath(choice->path);
    // The file now has a chosen name, so a call of Closing while the host closes this document
    // would ask no question.
    modified_ = false;
    if (ontoSource) {
        ShowSourceOnly();
        // The source path is the same as before but the file behind it is new, so the source panel
        // has to open it again.
        return view_.OnInitialUpdate() == WaveOk ? 1 : 0;
    }
    if (!host_.OpenDocumentFile(choice->path)) {
        // The result is kept where it was moved; this window goes on showing it as its destination.
        destinationPath_ = choice->path;
        destinationIsTemp_ = false;
        UpdateAllViews();
        return 0;
    }
    if (!choice->deleteOriginal) {
        ShowSourceOnly();
        return 1;
    }
    RemoveWaveWithPeak(sourcePath_);
    // This stays last, with no member used after it, since the host may destroy the document
    // during the call.
    host_.CloseDocument(*this);
    return 1;
}

bool CKavixDoc::Closing()
{
    if (host_.StopIfBusy())
        return false;
    if (!modified_ || !destinationIsTemp_)
        return true;
    const MsgAnswer answer = services_.prompter.AskYesNoCancel(
        FormatPercent1("Die aktuell bearbeitete Datei: %1 ist nicht gespeichert. Wollen Sie diese speichern?",
            destinationPath_),
        "Save File");
    if (answer == MsgAnswer::Cancel)
        return false;
    if (answer == MsgAnswer::No) {
        // The path goes on naming the removed file until the caller clears it, as CloseDestination
        // does, or the document goes away.
        RemoveWaveWithPeak(destinationPath_);
        modified_ = false;
        return true;
    }
    const std::optional<std::string> chosen
        = services_.prompter.AskSaveFileName(SaveDialog(destinationPath_));
    if (!chosen)
        return true;
    // The dialog proposes the current path. If that is accepted unchanged, nothing is moved and
    // the file merely stops counting as temporary and modified. A failed move returns false with
    // the flags untouched, so the unsaved result is still asked about next time.
    if (!MoveWaveWithPeak(destinationPath_, *chosen))
        return false;
    modified_ = false;
    RememberLastPath(*chosen);
    destinationPath_ = *chosen;
    destinationIsTemp_ = false;
    return true;
}

bool CKavixDoc::CopyWaveWithPeak(const std::string& from, const std::string& to)
{
    if (SamePath(from, to)) {
        destinationIsTemp_ = false;
        modified_ = false;
        return true;
    }
    if (!CopyWaveFileWithPeak(from, to, services_.prompter))
        return false;
    // The temporary original goes only after the copy has succeeded, so a failure leaves it in
    // place. The caller still has to set the new destination path.
    if (destinationIsTemp_) {
        RemoveWaveWithPeak(from);
        destinationIsTemp_ = false;
    }
    return true;
}

bool CKavixDoc::MoveWaveWithPeak(const std::string& from, const std::string& to)
{
    // In this case the flags are cleared here; after a real move they are left to the caller.
    if (SamePath(from, to)) {
        destinationIsTemp_ = false;
        modified_ = false;
        return true;
    }
    return MoveWaveFileWithPeak(from, to, services_.prompter);
}

} // namespace faceton
