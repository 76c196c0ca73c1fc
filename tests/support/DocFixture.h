#pragma once
// Document tests: real services in a per-test folder (settings, presets, a temporary directory),
// the scripted prompter, and a host that records what a document asks of the application.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/doc/CKavixDoc.h"
#include "core/doc/ClipboardFile.h"
#include "core/doc/DocumentHost.h"
#include "core/platform/Services.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"
#include "support/WaveBuilder.h"

namespace faceton::test {

class RecordingHost : public DocumentHost {
public:
    bool OpenDocumentFile(const std::string& path) override;
    void CloseDocument(CKavixDoc& doc) override { closed.push_back(&doc); }
    bool StopIfBusy() override;
    std::optional<MakeDestinationChoice> AskMakeDestination(const FileDialogRequest& request) override;
    void OpenPlaylist(const std::vector<std::string>& files) override { playlists.push_back(files); }
    void ViewsChanged(CKavixDoc&) override { ++viewsChanged; }
    void StartPlayCursorTimer(CKavixDoc&) override { ++timerStarts; }

    bool openSucceeds = true;
    bool busy = false;
    std::optional<MakeDestinationChoice> makeDestinationAnswer;

    std::vector<std::string> opened;
    std::vector<CKavixDoc*> closed;
    int stops = 0;
    std::vector<FileDialogRequest> makeDestinationRequests;
    std::vector<std::vector<std::string>> playlists;
    int viewsChanged = 0;
    int timerStarts = 0;
};

class DocFixture : public ::testing::Test {
protected:
    DocFixture();

    // A wave file in the test folder; returns its path.
    std::string MakeWave(const std::string& name, const WaveLayout& layout, const std::vector<uint8_t>& data);
    // A staircase wave of values values (value i = i).
    std::string MakeStaircase(const std::string& name, const WaveLayout& layout, size_t values);
    // A document with path as its source, shown in its view (the source panel active).
    std::unique_ptr<CKavixDoc> OpenDocument(const std::string& path);
    // Files in the temporary directory.
    std::vector<std::string> TempFiles() const;

    TempDir dir;
    std::string temp;
    ScriptedPrompter prompter;
    HeadlessPump pump;
    ManualClock clock;
    CSettingsStore settings;
    CPrivateProfile presets;
    Services services;
    ClipboardFile clipboard;
    RecordingHost host;
};

} // namespace faceton::test
