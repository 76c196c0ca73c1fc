/*
 * Runs filters over small wave files in a temporary folder and checks what reaches the disk, the
 * messages, the recorded calls and the shared state. RunFixture supplies the document, a scripted
 * filter, prompter and pump; a test fills these, calls Run, or ExecuteRun to go past the document,
 * and compares. The order under test is: settle the questions and checks, prepare the filter, open
 * the destination, process blocks with a dispatch before each, finish, release the filter. A
 * normal run that fails leaves the old destination as it was, while sync mode writes into the
 * existing file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "RunFixture.h"
#include "core/filters/CRunStatus.h"
#include "core/filters/FilterMessages.h"
#include "support/FileFaults.h"

namespace faceton::test {

namespace {

constexpr const char* kCaption = "Faceton";

// Stands for the dialog that asked for the run. It writes into the same call list as the scripted
// filter, so a test can check the order between the two sides.
class RecordingRequester : public FilterRequester {
public:
    explicit RecordingRequester(FilterScript& script)
        : script_(script)
    {
    }
    void SetFilter(CAudioFilter* filter) override
    {
        script_.calls.push_back(filter ? "SetFilter" : "SetFilter(none)");
        // A borrowed pointer; the run hands over null before the filter is destroyed.
        current = filter;
    }
    void OnNoiseSampleDone() override
    {
        // Records whether a filter was still set when the dialog heard of the finished noise
        // sample.
        script_.calls.push_back(current ? "NoiseSampleDone" : "NoiseSampleDone without filter");
    }
    CAudioFilter* current = nullptr;

private:
    FilterScript& script_;
};

class Markers : public MarkerSink {
public:
    void AddMarker(uint32_t position) override { positions.push_back(position); }
    std::vector<uint32_t> positions;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// A complete run through the document.

TEST_F(RunFixture, WritesTheSelectionIntoANewTemporaryDestination)
{
    // 20000 values are 40000 bytes. The selection is given in bytes, so 4000 to 24000 takes 20000
    // of them, or 5000 stereo frames of four bytes.
    const auto data = Staircase16(20000);
    doc.source = MakeWave("source.wav", 2, data);
    doc.selectionStart = 4000;
    doc.selectionEnd = 24000;
    // The values at index 1 and 10 stand out from the zeros, so a shifted or shortened parameter
    // list would show.
    params = {0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 11};
    state.bypass = 0;
    state.keepResidue = 0;

    EXPECT_EQ(Run(), 1);

    EXPECT_EQ(std::filesystem::path(doc.destination).parent_path(), dir.Path());
    EXPECT_TRUE(doc.destinationIsTemp);
    EXPECT_TRUE(doc.modified);
    const auto written = ReadWaveFile(doc.destination);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->channels, 2);
    EXPECT_EQ(written->samplesPerSec, 44100u);
    EXPECT_EQ(written->data, Slice(data, 4000, 24000));
    EXPECT_EQ(script.params, params);
    // The pair after RebuildPeakFile is the refreshed byte range; an end of 0 means up to the end
    // of the file.
    EXPECT_EQ(doc.calls,
        (std::vector<std::string> {
            "ActivateDestinationPanel", "StartPlayCursorTimer", "RebuildPeakFile 0 0", "UpdateAllViews"}));
    EXPECT_EQ(pump.lastStatus, "Bitte warten, die Hüllkurve wird erzeugt...");
    EXPECT_EQ(pump.waitDepth, 0);
    EXPECT_TRUE(prompter.messages.empty()) << Messages();
    EXPECT_FALSE(state.busy);
    EXPECT_EQ(state.runningFilter, nullptr);
    EXPECT_EQ(state.statusDialog, nullptr);
}

TEST_F(RunFixture, KeepsAnExistingDestinationName)
{
    doc.source = MakeWave("source.wav", 2, Staircase16(1000));
    // A name the user has set is used as it stands and is not marked as temporary, unlike the
    // empty name in the test above.
    doc.destination = dir.File("mine.wav");

    EXPECT_EQ(Run(), 1);

    EXPECT_EQ(doc.destination, dir.File("mine.wav"));
    EXPECT_FALSE(doc.destinationIsTemp);
    EXPECT_TRUE(ReadWaveFile(doc.destination));
}

TEST_F(RunFixture, FilterSeesTheFixedCallingOrderAndTheLiveFlags)
{
    doc.source = MakeWave("source.wav", 2, Staircase16(3 * 4096));
    state.bypass = 1;
    state.keepResidue = 1;
    script.lookBack = 5;
    script.lookAhead = 9;
    RecordingRequester requester(script);
    // Starts true and is combined with and, so a single dispatch that sees another pointer is
    // remembered to the end.
    bool runningDuringBlocks = true;
    pump.onDispatch
        = [&](int) { runningDuringBlocks = runningDuringBlocks && state.runningFilter == requester.current; };

    EXPECT_EQ(Run(19, false, -1, &requester), 1);

    // Three blocks of 4096 values give three ProcessBlock calls. SetFilter(none) has to come
    // before the destructor, recorded as ~, or the requester would keep a pointer to a destroyed
    // filter.
    EXPECT_EQ(script.calls,
        (std::vector<std::string> {"SetFilter", "SetParams", "Prepare", "GetLookBack", "GetLookAhead",
            "ProcessBlock", "ProcessBlock", "ProcessBlock", "Finish", "SetFilter(none)", "~"}));
    EXPECT_EQ(script.bypass, 1);
    EXPECT_EQ(script.keepResidue, 1);
    EXPECT_TRUE(runningDuringBlocks);
    EXPECT_EQ(state.runningFilter, nullptr);
    EXPECT_EQ(requester.current, nullptr);
}

TEST_F(RunFixture, StatusIsOpenOnlyWhileTheRunGoesOn)
{
    doc.source = MakeWave("source.wav", 2, Staircase16(5 * 4096));
    // 40000 bytes are 10000 stereo frames, the figure the status shows as its sample count, and
    // 20000 values, which make four blocks of 4096 and one of 3616.
    doc.selectionEnd = 40000;
    std::vector<int> percents;
    pump.onDispatch = [&](int) {
        ASSERT_NE(state.statusDialog, nullptr);
        EXPECT_EQ(state.statusDialog->SampleCount(), 10000u);
        state.statusDialog->Tick();
        // Percentages are cut off, not rounded: after two blocks 8192 of 20000 values are 40.96
        // and show as 40, after four 16384 show as 81.
        percents.push_back(state.statusDialog->Percent());
    };

    EXPECT_EQ(Run(), 1);

    EXPECT_EQ(state.statusDialog, nullptr);
    // One dispatch before each of the five blocks and one that finds the range done.
    EXPECT_EQ(percents, (std::vector<int> {0, 20, 40, 61, 81, 100}));
}

// ---------------------------------------------------------------------------------------------
// Results and messages.

struct FailureCase {
    const char* name;
    // Runs after the default stereo source is in place, so a case changes just what it needs and
    // an empty setup means the default run.
    std::function<void(RunFixture&)> setup;
    int32_t channelMode;
    int result;
    const char* message;
    MsgIcon icon;
};

class RunFailure : public RunFixture, public ::testing::WithParamInterface<FailureCase> { };

TEST_P(RunFailure, EndsWithItsResultAndMessage)
{
    const FailureCase& c = GetParam();
    doc.source = MakeWave("source.wav", 2, Staircase16(3 * 4096));
    c.setup(*this);
    const auto sourceBefore = ReadBytes(doc.source);

    EXPECT_EQ(Run(19, false, c.channelMode), c.result);

    // For these cases a single message is expected; the unknown type further down is tested apart
    // because it shows two.
    ASSERT_EQ(prompter.messages.size(), 1u) << Messages();
    EXPECT_EQ(prompter.messages[0].text, c.message);
    EXPECT_EQ(prompter.messages[0].caption, kCaption);
    EXPECT_EQ(prompter.messages[0].icon, c.icon);
    EXPECT_EQ(prompter.messages[0].buttons, MsgButtons::Ok);
    EXPECT_FALSE(state.busy);
    EXPECT_EQ(state.runningFilter, nullptr);
    EXPECT_EQ(state.statusDialog, nullptr);
    // A failed run leaves the envelope and the views alone.
    EXPECT_EQ(std::count(doc.calls.begin(), doc.calls.end(), "UpdateAllViews"), 0);
    if (std::filesystem::exists(doc.source)) {
        EXPECT_EQ(ReadBytes(doc.source), sourceBefore);
    }
}

// The texts are compared character by character, including blanks at the end, so a change in the
// program's messages has to be made here as well.
const char* const kCannotRead = "FEHLER: Kann die Wavedatei nicht lesen. Bitte prüfen Sie, ob der Dateiname "
                                "korrekt ist und daß die Datei "
                                "nicht durch ein anderes Programm bereits genutzt wird.";
const char* const kNeedsMono = "Die Quelldatei ist eine Stereodatei. Für die selektierte Konvertierung ist "
                               "ein Mono Eingang erforderlich.";
const char* const kNeedsStereo = "Die Quelldatei ist eine Monodatei. Für die selektierte Konvertierung ist "
                                 "ein Stereo Eingang erforderlich.";
const char* const kPosition = "FEHLER: Kann die spezifizierte Position in der Wavedatei nicht finden. Die "
                              "Datei ist eventuell beschädigt.";
const char* const kIncompatible
    = "Die Zieldatai ist inkompatibel zu dieser Filtereinstellung. Dies kann an einer unterschiedlichen "
      "Anzahl von "
      "Spuren liegen. Bitte schließen Sie die Zieldatei und versuchen Sie es erneut.";
const char* const kNoMemory = "FEHLER: Konnte keinen Speicher für die internen Arrays zuordnen. Bitte "
                              "schließen Sie alle anderen Programme "
                              "und versuchen Sie es nochmal. ";
const char* const kCannotWrite
    = "FEHLER: Kann nicht in spezifizierte Wavedatei schreiben. Stellen Sie sicher, daß genug freier "
      "Festplattenplatz vorhanden ist. ";

// Result codes group the causes: 2 position, 4 and 5 channels, 6 no filter or no memory, 8
// writing, 9 source, 10 destination. A start of 3 * 4096 * 2 bytes is exactly the length of the
// data, so starting at the end already counts as past it. Mode -1 leaves the choice to the run.
INSTANTIATE_TEST_SUITE_P(Results, RunFailure,
    ::testing::Values(
        FailureCase {"MissingSource", [](RunFixture& f) { f.doc.source = f.dir.File("none.wav"); }, -1, 9,
            kCannotRead, MsgIcon::Warning},
        FailureCase {"StereoSourceMonoMode", [](RunFixture&) {}, 1, 4, kNeedsMono, MsgIcon::Warning},
        FailureCase {"ModeAboveNineCountsAsMono", [](RunFixture&) {}, 12, 4, kNeedsMono, MsgIcon::Warning},
        FailureCase {"MonoSourceStereoMode",
            [](RunFixture& f) { f.doc.source = f.MakeWave("mono.wav", 1, Staircase16(100)); }, 3, 5,
            kNeedsStereo, MsgIcon::Warning},
        FailureCase {"RangeStartPastTheData", [](RunFixture& f) { f.doc.selectionStart = 3 * 4096 * 2; }, -1,
            2, kPosition, MsgIcon::Warning},
        FailureCase {"EmptySource", [](RunFixture& f) { f.doc.source = f.MakeWave("empty.wav", 2, {}); }, -1,
            2, kPosition, MsgIcon::Warning},
        FailureCase {"SyncDestinationWithOtherChannels",
            [](RunFixture& f) {
                // The default source has two channels; a sync run writes into the existing mono
                // file, so the layouts have to agree.
                f.doc.sync = true;
                f.doc.destination = f.MakeWave("dest.wav", 1, Staircase16(100));
            },
            -1, 10, kIncompatible, MsgIcon::Warning},
        FailureCase {"DestinationIsTheSource", [](RunFixture& f) { f.doc.destination = f.doc.source; }, -1,
            10, msg::kDestinationIsSource, MsgIcon::Warning},
        FailureCase {"DestinationIsTheSourceInSync",
            [](RunFixture& f) {
                f.doc.sync = true;
                // The same file under another spelling: comparing the two path strings would miss
                // it and the run would write into its own source.
                f.doc.destination = f.dir.File("./source.wav");
            },
            -1, 10, msg::kDestinationIsSource, MsgIcon::Warning},
        FailureCase {"NoFilterObject",
            [](RunFixture& f) {
                // A factory that returns null shows nothing itself, so the run reports the
                // failure, with the memory message.
                f.ctx.createFilter = [](int32_t, const FilterEnvironment&, Prompter&) {
                    return std::unique_ptr<CAudioFilter>();
                };
            },
            -1, 6, kNoMemory, MsgIcon::Error},
        FailureCase {"OutOfMemoryInPrepare", [](RunFixture& f) { f.script.throwInPrepare = true; }, -1, 6,
            kNoMemory, MsgIcon::Error},
        FailureCase {"PrepareFailsForMemory", [](RunFixture& f) { f.script.prepareResult = 0; }, -1, 6,
            kNoMemory, MsgIcon::Error},
        FailureCase {"PrepareFailsForAReasonOfItsOwn",
            [](RunFixture& f) {
                f.script.prepareResult = 0;
                // A filter that gives its own reason has that text shown, as a warning; without it
                // the memory text appears as an error. The result is 6 in both cases.
                f.script.prepareFailure = "Kein Profil";
            },
            -1, 6, "Kein Profil", MsgIcon::Warning},
        FailureCase {"FilterRefusesABlock", [](RunFixture& f) { f.script.failAtBlock = 1; }, -1, 8,
            kCannotWrite, MsgIcon::Warning}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunFixture, UnknownTypeShowsBothMessagesOfTheFactoryAndTheRun)
{
    doc.source = MakeWave("source.wav", 2, Staircase16(100));
    ctx.createFilter = nullptr; // the real factory

    // The factory complains first about the unknown id, then the run reports the null it got back.
    EXPECT_EQ(Run(99), 6);

    EXPECT_EQ(prompter.Texts(),
        (std::vector<std::string> {"FEHLER: Kein Filter selektiert. Bitte nochmals ausführen.", kNoMemory}));
}

// A failed run must not cost the user the destination it was to replace, nor leave a partial
// file or its own temporary file behind.
TEST_F(RunFixture, ARefusedBlockLeavesTheOldDestinationAndNoPartialFile)
{
    doc.source = MakeWave("source.wav", 2, Staircase16(4 * 4096));
    doc.destination = MakeWave("dest.wav", 2, Staircase16(300, 9000));
    const auto before = ReadBytes(doc.destination);
    prompter.answers = {MsgAnswer::Yes};
    script.failAtBlock = 2;

    EXPECT_EQ(Run(), 8);

    EXPECT_EQ(ReadBytes(doc.destination), before);
    // The folder listing is checked as well as the bytes, since a temporary file left behind would
    // otherwise go unnoticed.
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string> {"dest.wav", "source.wav"}));

    doc.destination = dir.File("new.wav");
    // Sets the block counter back, so the second run is refused at the same block as the first.
    script.blocks = 0;
    EXPECT_EQ(Run(), 8);
    EXPECT_FALSE(std::filesystem::exists(doc.destination));
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string> {"dest.wav", "source.wav"}));
}

TEST_F(RunFixture, AFullDiskKeepsTheOldDestination)
{
    doc.source = MakeWave("source.wav", 2, Staircase16(200000));
    doc.destination = MakeWave("dest.wav", 2, Staircase16(300, 9000));
    const auto before = ReadBytes(doc.destination);
    prompter.answers = {MsgAnswer::Yes};
    int result = 0;
    {
        // The limit holds for this scope and is lifted before the checks. 400000 bytes of output
        // run into it after about a quarter.
        FileSizeLimit full(100000);
        result = Run();
    }
    EXPECT_EQ(result, 8);
    EXPECT_EQ(prompter.Texts(),
        (std::vector<std::string> {
            "The destination file alreadys exists, do you want to overwrite " + doc.destination,
            kCannotWrite}));
    EXPECT_EQ(ReadBytes(doc.destination), before);
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string> {"dest.wav", "source.wav"}));
}

TEST_F(RunFixture, AFullDiskInSyncModeKeepsAValidFileWithWhatWasWritten)
{
    const auto data = Staircase16(200000);
    doc.source = MakeWave("source.wav", 2, data);
    doc.destination = MakeWave("dest.wav", 2, Staircase16(20000, 9000));
    doc.sync = true;
    int result = 0;
    {
        FileSizeLimit full(100000);
        result = Run();
    }
    EXPECT_EQ(result, 8);
    const auto written = ReadWaveFile(doc.destination);
    ASSERT_TRUE(written);
    // Sync mode writes in place, so the old content cannot be kept. The file held 40000 data bytes
    // and cannot grow past 100000 bytes, and its header has to agree with a length between these
    // two.
    EXPECT_GE(written->data.size(), 40000u);
    EXPECT_LE(written->data.size(), 100000u);
    // Since the run starts at byte 0 and got past the old end, whatever length is left holds
    // source data without a remnant of the old values.
    EXPECT_EQ(written->data, Slice(data, 0, written->data.size()));
}

// Every refusal after the overwrite question has been answered Yes leaves the destination as it
// was: it is opened only once everything else is settled.
struct LateRefusal {
    const char* name;
    std::function<void(RunFixture&)> setup;
    int32_t channelMode;
    int result;
};

class RefusalAfterYes : public RunFixture, public ::testing::WithParamInterface<LateRefusal> { };

TEST_P(RefusalAfterYes, LeavesTheDestinationUntouched)
{
    const LateRefusal& c = GetParam();
    doc.source = MakeWave("source.wav", 2, Staircase16(3 * 4096));
    doc.destination = MakeWave("dest.wav", 2, Staircase16(300, 9000));
    const auto before = ReadBytes(doc.destination);
    prompter.answers = {MsgAnswer::Yes};
    script.folder = dir.Path().string();
    c.setup(*this);

    EXPECT_EQ(Run(19, false, c.channelMode), c.result) << Messages();

    EXPECT_EQ(ReadBytes(doc.destination), before);
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string> {"dest.wav", "source.wav"}));
}

INSTANTIATE_TEST_SUITE_P(Run, RefusalAfterYes,
    ::testing::Values(LateRefusal {"Channels", [](RunFixture&) {}, 1, 4},
        LateRefusal {
            "RangeStartPastTheData", [](RunFixture& f) { f.doc.selectionStart = 3 * 4096 * 2; }, -1, 2},
        LateRefusal {"FilterNotMade",
            [](RunFixture& f) {
                f.ctx.createFilter = [](int32_t, const FilterEnvironment&, Prompter&) {
                    return std::unique_ptr<CAudioFilter>();
                };
            },
            -1, 6},
        LateRefusal {"PrepareFails", [](RunFixture& f) { f.script.prepareResult = 0; }, -1, 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunFixture, TheFilterIsPreparedBeforeTheDestinationExists)
{
    doc.source = MakeWave("source.wav", 2, Staircase16(100));
    doc.destination = dir.File("dest.wav");
    // Has the scripted filter list this folder when Prepare is called.
    script.folder = dir.Path().string();

    EXPECT_EQ(Run(), 1);

    // At that moment the source is the sole entry: neither the destination nor a temporary file
    // has been made, so a failing Prepare has nothing to clean up.
    EXPECT_EQ(script.folderAtPrepare, std::vector<std::string> {"source.wav"});
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string> {"dest.wav", "source.wav"}));
}

TEST_F(RunFixture, ADestinationThatIsALinkHasItsTargetReplaced)
{
    const auto data = Staircase16(1000);
    doc.source = MakeWave("source.wav", 2, data);
    const std::string target = MakeWave("target.wav", 2, Staircase16(50, 9000));
    doc.destination = dir.File("link.wav");
    std::filesystem::create_symlink(target, doc.destination);
    prompter.answers = {MsgAnswer::Yes};

    EXPECT_EQ(Run(), 1);

    // Putting the finished file in place of the link itself would leave target.wav with its old
    // data and turn the link into a plain file.
    EXPECT_TRUE(std::filesystem::is_symlink(doc.destination));
    EXPECT_EQ(ReadWaveFile(target)->data, data);
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string> {"link.wav", "source.wav", "target.wav"}));
}

// The continuous noise filter without a noise profile: its own message, no destination.
TEST_F(RunFixture, ContinuousNoiseWithoutAProfileSaysSoAndWritesNothing)
{
    doc.source = MakeWave("source.wav", 2, Staircase16(3 * 4096));
    doc.destination = dir.File("dest.wav");
    ctx.createFilter = nullptr; // the real factory

    // The result is the same 6 as for other filters that cannot be prepared, but the message names
    // the missing profile and the memory text does not follow it.
    EXPECT_EQ(Run(8), 6);

    EXPECT_EQ(prompter.Texts(),
        std::vector<std::string> {
            "Noch kein Noise Sample gespeichert. Bitte vor Benutzung dieses Filters ein "
            "Noise Sample anlegen."});
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string> {"source.wav"});
    EXPECT_FALSE(state.busy);
    EXPECT_EQ(state.runningFilter, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Destinations that cannot be written: each with its own message, nothing written.

class DestinationFailure;

struct DestinationCase {
    const char* name;
    std::function<std::string(DestinationFailure&)> setup; // returns the expected message
    int result;
    const char* caption;
    int32_t channelMode = -1;
};

class DestinationFailure : public RunFixture, public ::testing::WithParamInterface<DestinationCase> {
public:
    // Makes path unwritable until the test ends; returns message, or nothing when it cannot.
    std::string Locked(const std::string& path, const std::string& message)
    {
        lock = std::make_unique<UnwritableFile>(path);
        // An empty string tells the test to skip, since the refusal it expects could not happen.
        return lock->Active() ? message : std::string();
    }
    // A member of the derived class is destroyed before those of RunFixture, so the lock is
    // released before dir goes away.
    std::unique_ptr<UnwritableFile> lock;
};

TEST_P(DestinationFailure, ShowsItsOwnMessage)
{
    const DestinationCase& c = GetParam();
    doc.source = MakeWave("source.wav", 2, Staircase16(3 * 4096));
    const std::string expected = c.setup(*this);
    if (expected.empty())
        GTEST_SKIP() << "the file system cannot make this case";
    const auto entries = FolderEntries(dir.Path());

    EXPECT_EQ(Run(19, false, c.channelMode), c.result);

    ASSERT_EQ(prompter.messages.size(), 1u) << Messages();
    EXPECT_EQ(prompter.messages[0].text, expected);
    EXPECT_EQ(prompter.messages[0].caption, c.caption);
    EXPECT_EQ(FolderEntries(dir.Path()), entries);
    // Either the filter was never made, or it was made and its destructor was the last call.
    EXPECT_TRUE(script.calls.empty() || script.calls.back() == "~");
    EXPECT_FALSE(state.busy);
}

std::string WithPath(const char* text, const std::string& path)
{
    return FormatPercent1(text, path);
}

INSTANTIATE_TEST_SUITE_P(Run, DestinationFailure,
    ::testing::Values(DestinationCase {"FolderMissing",
                          [](DestinationFailure& f) {
                              f.doc.destination = f.dir.File("missing/dest.wav");
                              return WithPath("FEHLER: Der Ordner für die Zieldatei %1 existiert nicht.",
                                  f.doc.destination);
                          },
                          10, "Faceton"},
        DestinationCase {"IsAFolder",
            [](DestinationFailure& f) {
                f.doc.destination = f.dir.File("folder.wav");
                std::filesystem::create_directory(f.doc.destination);
                // This answer is a spare: the test expects a single message, the refusal, so a
                // folder has to be turned down without the overwrite question.
                f.prompter.answers = {MsgAnswer::Yes};
                return WithPath("FEHLER: Das Ziel %1 ist ein Ordner und keine Datei. Bitte wählen Sie einen "
                                "Dateinamen.",
                    f.doc.destination);
            },
            10, "Faceton"},
        DestinationCase {"IsAPipe",
            [](DestinationFailure& f) {
                // Opening a pipe for writing normally waits until something reads from it. The run
                // must recognise the pipe before that, or the test would hang.
                f.doc.destination = f.dir.File("pipe.wav");
                ::mkfifo(f.doc.destination.c_str(), 0644);
                f.prompter.answers = {MsgAnswer::Yes};
                return WithPath(
                    "FEHLER: Die Zieldatei %1 kann nicht angelegt oder geöffnet werden.", f.doc.destination);
            },
            10, "Faceton"},
        DestinationCase {"FolderReadOnly",
            [](DestinationFailure& f) {
                std::filesystem::create_directory(f.dir.File("locked"));
                f.doc.destination = f.dir.File("locked/dest.wav");
                return f.Locked(f.dir.File("locked"),
                    WithPath(
                        "FEHLER: Keine Berechtigung, die Zieldatei %1 zu schreiben. Bitte prüfen Sie die "
                        "Rechte der Datei und ihres Ordners.",
                        f.doc.destination));
            },
            10, "Faceton"},
        DestinationCase {"SyncDestinationReadOnly",
            [](DestinationFailure& f) {
                f.doc.sync = true;
                f.doc.destination = f.MakeWave("dest.wav", 2, Staircase16(100));
                return f.Locked(f.doc.destination,
                    WithPath(
                        "FEHLER: Keine Berechtigung, die Zieldatei %1 zu schreiben. Bitte prüfen Sie die "
                        "Rechte der Datei und ihres Ordners.",
                        f.doc.destination));
            },
            10, "Faceton"},
        DestinationCase {"SyncDestinationNoWaveFile",
            [](DestinationFailure& f) {
                f.doc.sync = true;
                f.doc.destination = f.dir.File("dest.wav");
                // 100 bytes without a wave header. This refusal shows another caption than the
                // rest.
                WriteBytes(f.doc.destination, std::vector<uint8_t>(100, 'x'));
                return std::string("FEHLER: Diese Wavedatei enthält ein nicht unterstütztes Format.");
            },
            10, "File Error"},
        DestinationCase {"LargerThanAWaveFileCanBe",
            [](DestinationFailure& f) {
                // A mono source of 2.5 GB (sparse) converted to stereo would need 5 GB.
                const std::string big = f.dir.File("big.wav");
                // The header announces 2500000000 data bytes, and resize_file gives the file that
                // length without writing them, so header and file agree. Mode 1 doubles the mono
                // data to 5000000000 bytes, above what a 32-bit size can hold.
                WriteBytes(big, WaveHeader(WaveLayout {1, 16, 44100}, 2500000000u));
                std::filesystem::resize_file(big, 44 + 2500000000ull);
                f.doc.source = big;
                f.doc.sourceChannels = 1;
                f.doc.destination = f.dir.File("dest.wav");
                return WithPath(
                    "FEHLER: Die Zieldatei %1 würde größer als 4 GB, mehr Daten kann eine Wavedatei "
                    "nicht aufnehmen. Bitte filtern Sie einen kleineren Bereich.",
                    f.doc.destination);
            },
            8, "Faceton", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Questions and refusals before anything is written.

TEST_F(RunFixture, AsksBeforeOverwritingAnExistingDestination)
{
    const auto data = Staircase16(1000);
    doc.source = MakeWave("source.wav", 2, data);
    doc.destination = MakeWave("dest.wav", 2, Staircase16(50, 9000));
    const auto before = ReadBytes(doc.destination);

    // The same document is used twice, so the second run meets the file that the refused one left
    // alone.
    prompter.answers = {MsgAnswer::No};
    Run();
    ASSERT_EQ(prompter.messages.size(), 1u);
    const MessageRequest& asked = prompter.messages[0];
    EXPECT_EQ(
        asked.text, "The destination file alreadys exists, do you want to overwrite " + doc.destination);
    EXPECT_EQ(asked.caption, "File exists");
    EXPECT_EQ(asked.buttons, MsgButtons::YesNo);
    EXPECT_EQ(asked.icon, MsgIcon::Question);
    EXPECT_EQ(ReadBytes(doc.destination), before);
    EXPECT_TRUE(script.calls.empty());

    prompter.answers = {MsgAnswer::Yes};
    Run();
    ASSERT_TRUE(ReadWaveFile(doc.destination));
    EXPECT_EQ(ReadWaveFile(doc.destination)->data, data);
}

TEST_F(RunFixture, ARequestDuringARunOnlyCancelsIt)
{
    doc.source = MakeWave("source.wav", 2, Staircase16(100));
    state.busy = true;
    // A marker value: a new run would store its own range start, a mere cancel leaves the 12.
    state.rangeStart = 12;

    // The result is 1 although nothing was written, so it does not prove that a file exists.
    EXPECT_EQ(Run(), 1);

    EXPECT_TRUE(state.flags.cancel);
    EXPECT_EQ(state.rangeStart, 12u);
    EXPECT_TRUE(doc.destination.empty());
    EXPECT_FALSE(doc.modified);
    EXPECT_TRUE(script.calls.empty());
}

TEST_F(RunFixture, PressingFilterWhilePlayingStopsThePlayerFirst)
{
    doc.source = MakeWave("source.wav", 2, Staircase16(100));
    TestPlayer player(transport, state);
    ctx.player = &player;
    transport = TransportState::Playing;

    // The first press stops the player, sets the cancel flag and returns 0. The second finds the
    // transport stopped, clears the flag and does the run.
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(state.flags.cancel);
    EXPECT_EQ(player.stops, 1);
    EXPECT_TRUE(script.calls.empty());
    EXPECT_TRUE(doc.destination.empty());

    EXPECT_EQ(Run(), 1);
    EXPECT_FALSE(state.flags.cancel);
    EXPECT_TRUE(ReadWaveFile(doc.destination));
}

TEST_F(RunFixture, ExecuteRunRefusesWhilePlayPausedOrBusy)
{
    const std::string source = MakeWave("source.wav", 2, Staircase16(100));

    transport = TransportState::PlayPaused;
    // Called directly, past the document, with a paused player: the refusal returns 1 and leaves
    // busy unset.
    EXPECT_EQ(ExecuteRun(ctx, source, dir.File("dest.wav"), false, 19, nullptr), 1);
    EXPECT_FALSE(state.busy);

    // A run in progress is cancelled; the figures it shows stay its own.
    transport = TransportState::Stopped;
    state.busy = true;
    // Type 15 and the set clip flag differ from what the request for type 19 would store, so both
    // show whether the running filter's state was touched.
    state.typeId = 15;
    state.flags.clip = true;
    EXPECT_EQ(ExecuteRun(ctx, source, dir.File("dest.wav"), false, 19, nullptr), 1);
    EXPECT_TRUE(state.flags.cancel);
    EXPECT_TRUE(state.flags.clip);
    EXPECT_EQ(state.typeId, 15);

    EXPECT_FALSE(std::filesystem::exists(dir.File("dest.wav")));
    EXPECT_TRUE(script.calls.empty());
}

TEST_F(RunFixture, NoFreeTemporaryNameMeansNoRun)
{
    doc.source = MakeWave("source.wav", 2, Staircase16(100));
    // Uses up the names kxtmp0.wav to kxtmp999.wav with empty files; a taken name counts even when
    // the file has no content.
    for (int n = 0; n <= 999; ++n)
        std::ofstream(dir.File("kxtmp" + std::to_string(n) + ".wav"));

    EXPECT_EQ(Run(), 0);

    EXPECT_TRUE(doc.destination.empty());
    EXPECT_FALSE(doc.modified);
    EXPECT_TRUE(script.calls.empty());
    EXPECT_EQ(prompter.Texts(), std::vector<std::string> {"Cannot generate a new temporary filename."});
}

// ---------------------------------------------------------------------------------------------
// Channel modes and the output format.

struct ChannelCase {
    int sourceChannels;
    // The mode asked for, followed by the mode the run keeps in the state: -1 is replaced by 3 for
    // a stereo source, and for a mono one both -1 and -7 become 0.
    int32_t mode;
    int32_t storedMode;
    int outputChannels;
};

class ChannelModes : public RunFixture, public ::testing::WithParamInterface<ChannelCase> { };

TEST_P(ChannelModes, ChooseTheOutputChannels)
{
    const ChannelCase& c = GetParam();
    doc.source = MakeWave("source.wav", static_cast<uint16_t>(c.sourceChannels), Staircase16(800));
    doc.sourceChannels = c.sourceChannels;

    EXPECT_EQ(Run(19, false, c.mode), 1) << Messages();

    EXPECT_EQ(state.channelMode, c.storedMode);
    const auto written = ReadWaveFile(doc.destination);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->channels, c.outputChannels);
    EXPECT_EQ(written->bitsPerSample, 16);
}

// Modes 2 and 4 make one channel from two, mode 1 makes two from one, and modes 3, 8 and 9 keep
// two.
INSTANTIATE_TEST_SUITE_P(Run, ChannelModes,
    ::testing::Values(ChannelCase {2, -1, 3, 2}, ChannelCase {1, -1, 0, 1}, ChannelCase {1, 1, 1, 2},
        ChannelCase {1, -7, 0, 1}, ChannelCase {2, 2, 2, 1}, ChannelCase {2, 4, 4, 1},
        ChannelCase {2, 8, 8, 2}, ChannelCase {2, 9, 9, 2}));

// ---------------------------------------------------------------------------------------------
// The range.

struct RangeCase {
    // Requested bytes, then the bytes expected in the output. The two differ where the run rounds,
    // clips or reads 0 as the end.
    uint32_t start;
    uint32_t end;
    size_t expectBegin;
    size_t expectEnd;
};

class Ranges : public RunFixture, public ::testing::WithParamInterface<RangeCase> { };

TEST_P(Ranges, SelectTheBytesThatAreFiltered)
{
    const RangeCase& c = GetParam();
    const auto data = Staircase16(4000); // 8000 bytes, stereo frames of 4
    doc.source = MakeWave("source.wav", 2, data);
    doc.selectionStart = c.start;
    doc.selectionEnd = c.end;

    EXPECT_EQ(Run(), 1);

    const auto written = ReadWaveFile(doc.destination);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->data, Slice(data, c.expectBegin, c.expectEnd));
}

// Both ends are rounded down to frames of four bytes: 1001 becomes 1000 and 5003 becomes 5000. A
// reversed range is no error; the run returns 1 and leaves a valid file without data.
INSTANTIATE_TEST_SUITE_P(Run, Ranges,
    ::testing::Values(RangeCase {2000, 0, 2000, 8000}, // end 0: to the end
        RangeCase {1001, 5003, 1000, 5000}, // whole frames
        RangeCase {0, 99999, 0, 8000}, // end past the data
        RangeCase {5000, 3000, 5000, 5000})); // reversed: nothing

// ---------------------------------------------------------------------------------------------
// Sync mode.

class SyncRun : public RunFixture {
protected:
    void SetUp() override
    {
        // Sync mode filters into an existing destination at the position the range has in the
        // source. Source and destination are mono, so a 16-bit frame is one value of two bytes.
        doc.sync = true;
        doc.source = MakeWave("source.wav", 1, source);
        doc.sourceChannels = 1;
    }
    void MakeDestination(size_t values)
    {
        // Starts at 20000 while the source stays below 4000, so old and new data can be told apart
        // in the result.
        doc.destination = MakeWave("dest.wav", 1, Staircase16(values, 20000));
    }

    std::vector<uint8_t> source = Staircase16(4000); // mono, 8000 bytes
};

TEST_F(SyncRun, ADestinationTooShortToAskEndsSilentlyUnchanged)
{
    // One value is too little for the append question and the run ends without a word; with 100
    // values, in the next test, the user is asked.
    MakeDestination(1); // 2 bytes
    doc.selectionStart = 1000;
    const auto before = ReadBytes(doc.destination);

    Run();

    EXPECT_TRUE(prompter.messages.empty()) << Messages();
    EXPECT_EQ(ReadBytes(doc.destination), before);
    EXPECT_TRUE(script.calls.empty());
}

TEST_F(SyncRun, AShortDestinationAsksWhetherToAppend)
{
    MakeDestination(100); // 200 bytes
    const auto before = ReadBytes(doc.destination);
    const auto old = ReadWaveFile(doc.destination)->data;
    doc.selectionStart = 1000;
    doc.selectionEnd = 3000;

    prompter.answers = {MsgAnswer::No};
    Run();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text,
        "Die Zieldatei ist nicht lang genug, um dieses Filter im Sync Modus zu betreiben. Wollen Sie den "
        "gefilterten Bereich an das Ende der Datei anhängen?");
    EXPECT_EQ(prompter.messages[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(ReadBytes(doc.destination), before);

    prompter.answers = {MsgAnswer::Yes};
    doc.calls.clear();
    Run();
    const auto written = ReadWaveFile(doc.destination);
    ASSERT_TRUE(written);
    auto expected = old;
    const auto appended = Slice(source, 1000, 3000);
    // The filtered bytes follow directly on the old 200, not at byte 1000: no gap is filled, and
    // the file ends at 2200 data bytes. That is why the envelope is rebuilt from 200.
    expected.insert(expected.end(), appended.begin(), appended.end());
    EXPECT_EQ(written->data, expected);
    EXPECT_NE(std::find(doc.calls.begin(), doc.calls.end(), "RebuildPeakFile 200 0"), doc.calls.end());
}

TEST_F(SyncRun, ARangeInsideOverwritesExactlyThoseBytes)
{
    MakeDestination(4000);
    const auto before = ReadBytes(doc.destination);
    doc.selectionStart = 1000;
    doc.selectionEnd = 3000;

    EXPECT_EQ(Run(), 1);

    const auto after = ReadBytes(doc.destination);
    ASSERT_EQ(after.size(), before.size());
    auto expected = before;
    // 44 bytes of header come before the data. Comparing the whole file also shows that header and
    // length stay as they were.
    std::copy(source.begin() + 1000, source.begin() + 3000, expected.begin() + 44 + 1000);
    EXPECT_EQ(after, expected);
    EXPECT_NE(std::find(doc.calls.begin(), doc.calls.end(), "RebuildPeakFile 1000 3000"), doc.calls.end());
}

TEST_F(SyncRun, ARangePastTheEndExtendsTheDestination)
{
    MakeDestination(1000); // 2000 bytes
    const auto old = ReadWaveFile(doc.destination)->data;
    doc.selectionStart = 1000;
    doc.selectionEnd = 5000;

    EXPECT_EQ(Run(), 1);

    const auto written = ReadWaveFile(doc.destination);
    ASSERT_TRUE(written);
    // Bytes up to 1000 stay, 1000 to 2000 are overwritten and 2000 to 5000 are new. Because the
    // file grew, the envelope is refreshed to its end instead of up to byte 5000.
    auto expected = Slice(old, 0, 1000);
    const auto filtered = Slice(source, 1000, 5000);
    expected.insert(expected.end(), filtered.begin(), filtered.end());
    EXPECT_EQ(written->data, expected);
    EXPECT_NE(std::find(doc.calls.begin(), doc.calls.end(), "RebuildPeakFile 1000 0"), doc.calls.end());
}

TEST_F(SyncRun, ASelectionEndingAtZeroExtendsToTheSourceEnd)
{
    MakeDestination(1000);
    doc.selectionStart = 1000;
    doc.selectionEnd = 0;

    EXPECT_EQ(Run(), 1);

    const auto written = ReadWaveFile(doc.destination);
    ASSERT_TRUE(written);
    ASSERT_EQ(written->data.size(), source.size());
    // The old file ended at 2000; an end of 0 stands for the end of the source at 8000, not the
    // end of the destination.
    EXPECT_EQ(Slice(written->data, 1000, 8000), Slice(source, 1000, 8000));
}

TEST_F(SyncRun, OutputBeyondTheOldEndIsCountedInTheLength)
{
    MakeDestination(4000);
    doc.selectionStart = 6000;
    doc.selectionEnd = 8000;
    // The 500 values written in Finish are 1000 bytes beyond the range, so the data ends at 8000 +
    // 1000 = 9000 and the header has to say so.
    script.extraValuesInFinish = 500;

    EXPECT_EQ(Run(), 1);

    const auto written = ReadWaveFile(doc.destination);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->data.size(), 9000u);
}

TEST_F(SyncRun, SpeedChangeRefreshesToTheEndOfTheFile)
{
    MakeDestination(4000);
    doc.selectionStart = 1000;
    doc.selectionEnd = 3000;

    EXPECT_EQ(Run(kSpeedChangeType), 1);

    // A speed change gives an output whose length differs from that of the range, so the end of
    // the selection says nothing about where the changed data stops.
    EXPECT_NE(std::find(doc.calls.begin(), doc.calls.end(), "RebuildPeakFile 1000 0"), doc.calls.end());
}

// A destination of another sample width: positions are whole frames, never the source's bytes.
class SyncRunOtherWidth : public SyncRun {
protected:
    // The 24-bit bytes of the source's 16-bit values [from, to).
    std::vector<uint8_t> Widened(size_t from, size_t to) const
    {
        std::vector<uint8_t> bytes;
        // A 16-bit value moves up by eight bits, and the low byte comes first: 300, stored as 2C
        // 01, becomes 00 2C 01.
        for (size_t i = from; i < to; ++i)
            bytes.insert(bytes.end(), {0, source[2 * i], source[2 * i + 1]});
        return bytes;
    }
    void MakeDestination24(size_t values)
    {
        doc.destination = dir.File("dest24.wav");
        WriteWave(doc.destination, k24, Staircase(k24, values, 20000));
    }
    const WaveLayout k24 {1, 24, 44100};
};

TEST_F(SyncRunOtherWidth, ARangeInsideOverwritesTheSameFrames)
{
    MakeDestination24(4000); // 12000 bytes
    const auto before = ReadBytes(doc.destination);
    doc.selectionStart = 1000; // frames 500 ... 1500
    doc.selectionEnd = 3000;

    EXPECT_EQ(Run(), 1);

    auto expected = before;
    const auto filtered = Widened(500, 1500);
    // Frame 500 starts at byte 1000 in the source but at 500 * 3 = 1500 in the 24-bit data, and
    // frame 1500 ends the range at 4500.
    std::copy(filtered.begin(), filtered.end(), expected.begin() + 44 + 1500);
    EXPECT_EQ(ReadBytes(doc.destination), expected);
    EXPECT_NE(std::find(doc.calls.begin(), doc.calls.end(), "RebuildPeakFile 1500 4500"), doc.calls.end());
}

TEST_F(SyncRunOtherWidth, ADestinationShorterInFramesIsAppendedTo)
{
    MakeDestination24(400); // 1200 bytes, yet only 400 frames: frame 500 lies beyond it
    const auto old = ReadWaveFile(doc.destination)->data;
    doc.selectionStart = 1000;
    doc.selectionEnd = 3000;
    prompter.answers = {MsgAnswer::Yes};

    EXPECT_EQ(Run(), 1);

    // A comparison in bytes would find 1000 inside the 1200 and ask nothing, so the question
    // itself proves that frames are counted.
    ASSERT_EQ(prompter.messages.size(), 1u);
    auto expected = old;
    const auto appended = Widened(500, 1500);
    expected.insert(expected.end(), appended.begin(), appended.end());
    EXPECT_EQ(ReadWaveFile(doc.destination)->data, expected);
}

// Nothing written because the user said No, or because a sync destination is too short to append
// to: declined, which is neither success nor failure.
TEST_F(SyncRun, DeclinedRunsSayDeclined)
{
    MakeDestination(1); // too short to ask
    doc.selectionStart = 1000;
    EXPECT_EQ(Run(), RunDeclined);

    MakeDestination(100);
    prompter.answers = {MsgAnswer::No};
    EXPECT_EQ(Run(), RunDeclined);

    // With sync off the existing file leads to the overwrite question, the third way to decline.
    doc.sync = false;
    prompter.answers = {MsgAnswer::No};
    doc.calls.clear();
    EXPECT_EQ(Run(), RunDeclined);
    EXPECT_TRUE(script.calls.empty());
    EXPECT_EQ(std::count(doc.calls.begin(), doc.calls.end(), "UpdateAllViews"), 0);
}

// A wave file cannot hold more than 4 GiB of data. Sparse files stand in for the big ones: a
// source of 4294967294 data bytes and a sync destination just short of the limit, so that the
// appended range runs past it. Where the output's length follows from the range the run is
// refused before it writes; the speed change (a length of its own) is stopped by the writer.
// Either way the message names the limit, not a full disk.
TEST_F(SyncRun, AppendingPastTheSizeLimitSaysSo)
{
    const uint32_t sourceBytes = 4294967294u;
    const uint32_t destinationBytes = 4294767240u;
    doc.source = dir.File("big.wav");
    WriteBytes(doc.source, WaveHeader(WaveLayout {1, 16, 44100}, sourceBytes));
    // Added in 64 bits, because 44 + 4294967294 would wrap to 42 in 32 bits.
    std::filesystem::resize_file(doc.source, 44 + uint64_t {sourceBytes});
    doc.destination = dir.File("dest.wav");
    WriteBytes(doc.destination, WaveHeader(WaveLayout {1, 16, 44100}, destinationBytes));
    std::filesystem::resize_file(doc.destination, 44 + uint64_t {destinationBytes});
    // The range starts at 4294767294, 54 bytes beyond the end of the destination, so the append
    // question comes first.
    doc.selectionStart = sourceBytes - 200000;
    const std::string tooLarge
        = FormatPercent1("FEHLER: Die Zieldatei %1 würde größer als 4 GB, mehr Daten kann eine "
                         "Wavedatei nicht aufnehmen. Bitte filtern Sie einen kleineren Bereich.",
            doc.destination);

    prompter.answers = {MsgAnswer::Yes};
    EXPECT_EQ(Run(), 8);
    EXPECT_TRUE(script.calls.empty());
    EXPECT_EQ(std::filesystem::file_size(doc.destination), 44 + uint64_t {destinationBytes});

    prompter.answers = {MsgAnswer::Yes};
    EXPECT_EQ(Run(kSpeedChangeType), 8);
    EXPECT_EQ(prompter.Texts().back(), tooLarge);
    // The texts of both runs are collected: 0 and 2 are the questions, 1 and 3 the refusals.
    EXPECT_EQ(prompter.Texts()[1], tooLarge);
    const auto size = std::filesystem::file_size(doc.destination);
    // The speed change has already written part of its output when the limit stops it, so the file
    // has grown, but not beyond the limit.
    EXPECT_GT(size, 44 + uint64_t {destinationBytes});
    EXPECT_LE(size, 44 + uint64_t {kMaxWaveDataBytes});
}

TEST_F(SyncRun, AMissingDestinationIsCreated)
{
    doc.destination = dir.File("new.wav");
    doc.selectionStart = 0;
    doc.selectionEnd = 0;

    EXPECT_EQ(Run(), 1);

    const auto written = ReadWaveFile(doc.destination);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->data, source);
}

// ---------------------------------------------------------------------------------------------
// Cancel.

struct CancelCase {
    const char* name;
    int pumpCancelsAt; // dispatch number, or 0
    int filterCancelsAt; // block, or -1
    size_t valuesKept;
};

class Cancel : public RunFixture, public ::testing::WithParamInterface<CancelCase> { };

TEST_P(Cancel, LeavesAValidFileWithWhatWasWritten)
{
    const CancelCase& c = GetParam();
    const auto data = Staircase16(6 * 4096);
    doc.source = MakeWave("source.wav", 2, data);
    script.cancelAtBlock = c.filterCancelsAt;
    pump.onDispatch = [&](int n) {
        // Dispatches count from 1, so 0 means that the pump does not cancel.
        if (n == c.pumpCancelsAt)
            state.flags.cancel = true;
    };

    // A cancelled run counts as done: it returns 1, shows no message and still calls Finish.
    EXPECT_EQ(Run(), 1);

    const auto written = ReadWaveFile(doc.destination);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->data, Slice(data, 0, c.valuesKept * 2));
    EXPECT_NE(std::find(script.calls.begin(), script.calls.end(), "Finish"), script.calls.end());
    EXPECT_TRUE(prompter.messages.empty()) << Messages();
}

// One dispatch comes before each block, so cancelling at the third keeps two blocks of 4096
// values. In the other case block 1, the second, stops halfway: 4096 + 2048.
INSTANTIATE_TEST_SUITE_P(Run, Cancel,
    ::testing::Values(
        CancelCase {"FromTheStatusButton", 3, -1, 2 * 4096}, CancelCase {"DuringABlock", 0, 1, 4096 + 2048}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunFixture, ClipFlagIsSetByLoudOutputAndClearedByTheNextRun)
{
    doc.source = MakeWave("source.wav", 2, ValueBytes(k16, {30000, -30000, 100, 200}));
    // This parameter makes the scripted filter put out ten times the input, so 100 becomes 1000
    // while 30000 runs into the 16-bit limit and is held at 32767.
    params[0] = 1000;
    Run();
    EXPECT_TRUE(state.flags.clip);
    EXPECT_EQ(ReadWaveFile(doc.destination)->data, ValueBytes(k16, {32767, -32768, 1000, 2000}));

    params[0] = 0;
    // The first run left its file under the name now in the document, so the second one asks
    // before it overwrites.
    prompter.answers = {MsgAnswer::Yes};
    Run();
    EXPECT_FALSE(state.flags.clip);
}

// ---------------------------------------------------------------------------------------------
// Runs without a destination file.

TEST_F(RunFixture, SilenceMarkingWritesNoDestination)
{
    doc.source = MakeWave("source.wav", 2, Staircase16(5000));
    Markers markers;
    ctx.markers = &markers;
    script.writes = false;

    EXPECT_EQ(Run(kMarkSilenceType), 1);

    EXPECT_TRUE(doc.destination.empty());
    EXPECT_FALSE(doc.modified);
    // No peak file, panel or view call, because there is no output file to show; the cursor timer
    // is the one thing still started.
    EXPECT_EQ(doc.calls, std::vector<std::string> {"StartPlayCursorTimer"});
    EXPECT_EQ(markers.positions, std::vector<uint32_t> {5000});
    EXPECT_FALSE(std::filesystem::exists(dir.File("kxtmp0.wav")));
}

TEST_F(RunFixture, NoiseSampleTellsTheDialogWhileTheFilterStillExists)
{
    doc.source = MakeWave("source.wav", 2, Staircase16(100));
    RecordingRequester requester(script);
    script.writes = false;

    EXPECT_EQ(Run(kNoiseSampleType, false, -1, &requester), 1);

    // The dialog is told after Finish and before the filter is taken away, so it can still reach
    // the filter at that point.
    const std::vector<std::string> tail(script.calls.end() - 4, script.calls.end());
    EXPECT_EQ(tail, (std::vector<std::string> {"Finish", "NoiseSampleDone", "SetFilter(none)", "~"}));
    EXPECT_TRUE(doc.destination.empty());
}

// ---------------------------------------------------------------------------------------------
// Previews.

class Preview : public RunFixture {
protected:
    void SetUp() override
    {
        ctx.player = &player;
        services.app.loopPreview = 0;
        state.channelMode = 3; // what RunFilter stores for a stereo source
    }
    TestPlayer player {transport, state};
};

TEST_F(Preview, PlaysTheFilteredRangeAndWritesNoFile)
{
    const auto data = Staircase16(10000);
    doc.source = MakeWave("source.wav", 2, data);

    EXPECT_EQ(Run(19, true), 1);

    EXPECT_EQ(player.format.channels, 2);
    EXPECT_EQ(player.format.samplesPerSec, 44100u);
    EXPECT_EQ(player.length, 20000u);
    // The 10000 values come in whole blocks of 4096 and a rest of 1808; the length of 20000 above
    // is in bytes.
    EXPECT_EQ(player.blockSizes, (std::vector<size_t> {4096, 4096, 1808}));
    EXPECT_TRUE(player.finalSeen);
    ASSERT_EQ(player.played.size(), 10000u);
    // The player gets samples on the 24-bit scale, so a 16-bit value of 3 arrives as 768.
    for (size_t i = 0; i < player.played.size(); ++i)
        ASSERT_EQ(player.played[i], static_cast<int32_t>(i) << 8) << i;
    EXPECT_EQ(transport, TransportState::Stopped);
    EXPECT_TRUE(doc.destination.empty());
    EXPECT_FALSE(doc.modified);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1); // the source only
}

TEST_F(Preview, LoopsUntilTheUserCancels)
{
    doc.source = MakeWave("source.wav", 2, Staircase16(3000));
    services.app.loopPreview = 1;
    pump.onDispatch = [&](int n) {
        // 3000 values fit into one block, so by the eighth dispatch several passes have been
        // played and the loop has closed more than once.
        if (n == 8)
            state.flags.cancel = true;
    };

    EXPECT_EQ(Run(19, true), 1);

    ASSERT_GT(player.played.size(), 6000u);
    // Comparing with the value one pass earlier finds a gap or a repeat at the seam as well as
    // wrong data.
    for (size_t i = 3000; i < player.played.size(); ++i)
        ASSERT_EQ(player.played[i], player.played[i - 3000]) << i;
    EXPECT_FALSE(player.finalSeen);
    EXPECT_GE(player.stops, 1);
}

TEST_F(Preview, ARefusedPlayBlockEndsItWithoutAMessage)
{
    const std::string source = MakeWave("source.wav", 2, Staircase16(20000));
    player.refuseBlock = 1;

    // The same result 8 as for a failed write, but without its message, since here the player and
    // not a disk refused.
    EXPECT_EQ(ExecuteRun(ctx, source, "", true, 19, nullptr), 8);

    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(transport, TransportState::Stopped);
}

TEST_F(Preview, WithoutAPlayerNothingRuns)
{
    const std::string source = MakeWave("source.wav", 2, Staircase16(100));
    ctx.player = nullptr;

    // A missing player gives 0 and is found before the filter is made.
    EXPECT_EQ(ExecuteRun(ctx, source, "", true, 19, nullptr), 0);

    EXPECT_TRUE(script.calls.empty());
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_FALSE(state.busy);
}

TEST_F(Preview, AFailedOpenOfTheStreamEndsTheRun)
{
    const std::string source = MakeWave("source.wav", 2, Staircase16(100));
    // A result other than 0 stands for a stream that could not be opened; the filter is not
    // touched.
    player.openResult = 1;

    EXPECT_EQ(ExecuteRun(ctx, source, "", true, 19, nullptr), 0);

    EXPECT_TRUE(script.calls.empty());
}

} // namespace faceton::test
