#pragma once
// What a document needs of the application around it: new document windows, the state of
// playback and filter runs, and the dialogs that go beyond a plain question.

#include <optional>
#include <string>
#include <vector>

namespace faceton {

class CKavixDoc;
struct FileDialogRequest;

// The answer of the save dialog of "Ziel zur Quelle machen" with its check box.
struct MakeDestinationChoice {
    std::string path;
    bool deleteOriginal = false; // "Original Quelldatei löschen"
};

class DocumentHost {
public:
    virtual ~DocumentHost() = default;

    // Opens path as the source of a new document window, or activates the window that already
    // shows it. False when no window shows it afterwards.
    virtual bool OpenDocumentFile(const std::string& path) = 0;
    // Closes the window of doc without asking again.
    virtual void CloseDocument(CKavixDoc& doc) = 0;
    // When a filter run is active or a file plays (Playing, PlayPaused, RecordPlaying): stops the
    // playback, sets the run's cancel flag and returns true.
    virtual bool StopIfBusy() = 0;
    // The save dialog with the check box "Original Quelldatei löschen"; nothing on Cancel.
    virtual std::optional<MakeDestinationChoice> AskMakeDestination(const FileDialogRequest& request) = 0;
    // Opens the playlist editor with files as a new list.
    virtual void OpenPlaylist(const std::vector<std::string>& files) = 0;
    // The document changed what its view shows; the front end redraws.
    virtual void ViewsChanged(CKavixDoc& doc) = 0;
    // Starts the view's play-cursor timer after playback began.
    virtual void StartPlayCursorTimer(CKavixDoc& doc) = 0;
};

} // namespace faceton
