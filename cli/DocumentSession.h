#pragma once
// One document of the command line: a wave file as the source of a document whose source panel
// is active. There are no further windows, no playback and no playlists here; the clipboard file
// and the undo store live as long as the session.

#include <string>

#include "core/doc/CKavixDoc.h"
#include "core/doc/ClipboardFile.h"
#include "core/doc/DocumentHost.h"

namespace faceton::cli {

class HeadlessHost : public DocumentHost {
public:
    bool OpenDocumentFile(const std::string&) override { return true; }
    void CloseDocument(CKavixDoc&) override { }
    bool StopIfBusy() override { return false; }
    std::optional<MakeDestinationChoice> AskMakeDestination(const FileDialogRequest&) override { return {}; }
    void OpenPlaylist(const std::vector<std::string>&) override { }
    void ViewsChanged(CKavixDoc&) override { }
    void StartPlayCursorTimer(CKavixDoc&) override { }
};

class DocumentSession {
public:
    DocumentSession(Services& services, const std::string& path);
    // Shows the file: 0, or the wave error code of its header (reported). An envelope made anew
    // on the way shows its share when it is the command's own work, else the time alone.
    [[nodiscard]] int Open(bool envelopeIsTheWork = false);
    CKavixDoc& Document() { return document_; }
    CWaveDisplay& Panel() { return document_.View().ActivePanel(); }
    // Sets the active panel's selection (each end kept within the data).
    void Select(uint32_t start, uint32_t end);

private:
    HeadlessHost host_;
    ClipboardFile clipboard_; // outlives the document, which empties it
    CKavixDoc document_;
};

// Parses a decimal number in plain notation (digits, an optional sign and point) that fills the
// whole text.
bool ParseNumber(const std::string& text, double& value);
bool ParsePosition(const std::string& text, uint32_t& value);

// A file name or label for one line of plain output: control characters (a newline in a name
// would split it into two lines) and the backslash are written as C escapes.
std::string PrintableText(const std::string& text);

} // namespace faceton::cli
