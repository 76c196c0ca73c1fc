#pragma once
// A real run on real files in a temporary folder, with a small filter whose behaviour each test
// scripts, a document and a player that record what the run asked of them.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/audio/PreviewPlayer.h"
#include "core/filters/FilterRun.h"
#include "core/filters/RunDocument.h"
#include "core/platform/Services.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"
#include "support/WaveBuilder.h"
#include "support/WaveReadBack.h"

namespace faceton::test {

// 16-bit samples: a staircase of values first, first + 1, ... whatever the channels.
inline const WaveLayout k16 {};
inline std::vector<uint8_t> Staircase16(size_t values, int first = 0)
{
    return Staircase(k16, values, first);
}

// What the test filter does and what it saw.
struct FilterScript {
    int failAtBlock = -1; // ProcessBlock refuses this block (0-based)
    int cancelAtBlock = -1; // sets the run's cancel flag after writing half of this block
    bool throwInPrepare = false;
    int prepareResult = 1; // what Prepare answers
    const char* prepareFailure = nullptr; // the reason a failing Prepare names
    std::string folder; // when set, Prepare lists it into folderAtPrepare
    std::vector<std::string> folderAtPrepare;
    int32_t lookBack = 0;
    int32_t lookAhead = 0;
    int extraValuesInFinish = 0; // zeros written by Finish (a filter that changes the length)
    bool writes = true; // false: a filter that writes nothing (silence marking)
    RunState* state = nullptr;

    std::vector<std::string> calls;
    int blocks = 0;
    FilterParams params {};
    int32_t bypass = -1;
    int32_t keepResidue = -1;
    int channels = 0;
    uint32_t samplesPerSec = 0;
};

// Writes each input value times P1 percent (P1 = 0: unchanged); bypass copies, keep residue writes
// zeros. Counts one click per block and reports one marker at the end.
class ScriptedFilter : public CAudioFilter {
public:
    ScriptedFilter(const FilterEnvironment& env, FilterScript& script);
    ~ScriptedFilter() override;

    int32_t GetLookAhead() override;
    int32_t GetLookBack() override;
    int SetParams(const FilterParams& values) override;
    int Prepare(CWaveFile& source, CWaveFile& destination) override;
    int ProcessBlock(CWaveFile& source, CWaveFile& destination) override;
    int Finish(CWaveFile& source, CWaveFile& destination) override;

private:
    FilterScript& script_;
    uint32_t valuesSeen_ = 0;
};

class TestDocument : public RunDocument {
public:
    std::string SourcePath() const override { return source; }
    uint32_t SelectionStart() const override { return selectionStart; }
    uint32_t SelectionEnd() const override { return selectionEnd; }
    int SourceChannels() const override { return sourceChannels; }
    std::string DestinationPath() const override { return destination; }
    void SetDestinationPath(const std::string& path) override { destination = path; }
    bool DestinationIsTemp() const override { return destinationIsTemp; }
    void SetDestinationIsTemp(bool isTemp) override { destinationIsTemp = isTemp; }
    bool SyncMode() const override { return sync; }
    void SetModified(bool value) override { modified = value; }
    void ActivateDestinationPanel() override { calls.push_back("ActivateDestinationPanel"); }
    void StartPlayCursorTimer() override { calls.push_back("StartPlayCursorTimer"); }
    void RebuildPeakFile(uint32_t start, uint32_t end) override
    {
        calls.push_back("RebuildPeakFile " + std::to_string(start) + " " + std::to_string(end));
    }
    void UpdateAllViews() override { calls.push_back("UpdateAllViews"); }

    std::string source;
    uint32_t selectionStart = 0;
    uint32_t selectionEnd = 0;
    int sourceChannels = 2;
    std::string destination;
    bool destinationIsTemp = false;
    bool sync = false;
    bool modified = false;
    std::vector<std::string> calls;
};

class TestPump : public HeadlessPump {
public:
    void DispatchPending() override
    {
        ++dispatches;
        if (onDispatch)
            onDispatch(dispatches);
    }
    int dispatches = 0;
    std::function<void(int dispatch)> onDispatch;
};

// Collects what a preview plays.
class TestPlayer : public PreviewPlayer {
public:
    TestPlayer(TransportState& transport, RunState& state)
        : transport_(transport)
        , state_(state)
    {
    }
    int OpenPlayStream(const WaveFormat& format, uint32_t length) override;
    int QueuePlayBlock(CWaveFile& wave, bool final) override;
    void StopPlayback() override;

    int openResult = 0;
    int refuseBlock = -1; // QueuePlayBlock answers 0 for this block (0-based)
    int cancelAtBlock = -1; // the user cancels while this block waits
    WaveFormat format;
    uint32_t length = 0;
    std::vector<int32_t> played;
    std::vector<size_t> blockSizes;
    bool finalSeen = false;
    int stops = 0;

private:
    TransportState& transport_;
    RunState& state_;
};

// Members are public so that tables of cases can set a fixture up.
class RunFixture : public ::testing::Test {
public:
    RunFixture();

    // A file of 16-bit values in the folder; returns its path.
    std::string MakeWave(const std::string& name, uint16_t channels, const std::vector<uint8_t>& data);
    // Runs the document's selection through the scripted filter.
    int Run(int32_t typeId = 19, bool preview = false, int32_t channelMode = -1,
        FilterRequester* requester = nullptr);
    std::string Messages() const;

    TempDir dir;
    ScriptedPrompter prompter;
    TestPump pump;
    ManualClock clock;
    CSettingsStore settings;
    CPrivateProfile presets;
    Services services;
    RunState state;
    TransportState transport = TransportState::Stopped;
    FilterScript script;
    RunContext ctx;
    TestDocument doc;
    FilterParams params {};
};

} // namespace faceton::test
