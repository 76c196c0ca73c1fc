#pragma once
// A main window as the filter dialogs see it: real services in a per-test folder, the scripted
// prompter, a document over a real wave file, the run state, and a preview player that records
// what it is given instead of playing it.

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/audio/PreviewPlayer.h"
#include "core/doc/CKavixDoc.h"
#include "core/doc/ClipboardFile.h"
#include "core/filters/FilterRun.h"
#include "core/filters/RunState.h"
#include "core/platform/Services.h"
#include "gui/dialogs/filters/FilterDialogs.h"
#include "support/DocFixture.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"
#include "support/WaveBuilder.h"

class CFilterDlg;

// Records the blocks a preview hands over; onBlock runs while block `index` waits for the device,
// which is where a user's control change arrives during a real preview.
class RecordingPlayer : public faceton::PreviewPlayer {
public:
    RecordingPlayer(faceton::TransportState& transport, faceton::RunState& state)
        : transport_(transport)
        , state_(state)
    {
    }
    int OpenPlayStream(const faceton::WaveFormat& format, uint32_t length) override;
    int QueuePlayBlock(faceton::CWaveFile& wave, bool final) override;
    void StopPlayback() override;

    std::vector<std::vector<int32_t>> blocks;
    std::function<void(int index)> onBlock;
    int stops = 0;

private:
    faceton::TransportState& transport_;
    faceton::RunState& state_;
};

// The document fixture's folder, services and document host, outside a GoogleTest run.
class DialogFixture : public FilterDialogHost, public faceton::test::DocFixture {
public:
    DialogFixture();
    ~DialogFixture() override;
    void TestBody() override { }

    faceton::CKavixDoc* ActiveDocument() override { return document.get(); }
    faceton::RunContext& RunContextFor(faceton::CKavixDoc*) override { return context; }
    QWidget* DialogParent() override { return &mainWindow; }

    // A wave file in the test folder; returns its path.
    std::string MakeWave(
        const std::string& name, const faceton::test::WaveLayout& layout, const std::vector<int32_t>& values);
    // Noise with a loud stretch in the middle, a sine under it: something every filter changes.
    std::string MakeTestSignal(const std::string& name, int channels, size_t frames, uint32_t rate = 44100);
    // Opens one second of 16-bit stereo hiss over a slow sine, "hiss.wav", all of it fit for a
    // noise sample, as the document; returns its path.
    std::string OpenHiss();
    void OpenDocument(const std::string& path);
    // Opens the dialog of typeId through the window's entry point.
    CFilterDlg* Open(int typeId);
    // Answers the next preset-name question with name (or cancels it with an empty optional).
    void AnswerPresetName(const std::string& name);

    // Runs faceton-cli with arguments (quoted for the shell), its settings in configDir (empty: the
    // host's folder, sharing its presets); returns the exit status.
    int RunCommandLine(const std::string& arguments, const std::string& configDir = {}) const;
    // The data bytes `filter` with arguments (source and options) writes on the command line;
    // empty when the command fails.
    std::vector<uint8_t> CommandLineFilterBytes(
        const std::string& arguments, const std::string& configDir = {});

    // What ExecuteRun alone writes for the source's whole range with params.
    std::vector<uint8_t> ExecuteRunBytes(const std::string& sourcePath, int32_t typeId,
        const faceton::FilterParams& params, int32_t channelMode = -1);

    using DocFixture::clock;
    using DocFixture::dir;
    using DocFixture::presets;
    using DocFixture::prompter;
    using DocFixture::services;
    using DocFixture::settings;

    faceton::RunState state;
    faceton::TransportState transport = faceton::TransportState::Stopped;
    RecordingPlayer player;
    faceton::RunContext context;
    std::unique_ptr<faceton::CKavixDoc> document;
    QWidget mainWindow;
};

// Frames of the host's hiss file (OpenHiss).
inline constexpr int kHissFrames = 44100;

// What the noise-profile filters say when asked to run without a profile.
inline const std::string kNoNoiseSampleText
    = "Noch kein Noise Sample gespeichert. Bitte vor Benutzung dieses Filters ein Noise Sample anlegen.";

// Saves a screenshot of widget under name into the folder FACETON_SCREENSHOT_DIR names (if set).
void SaveScreenshot(QWidget& widget, const QString& name);
