#pragma once
// What the benchmark programs share: source wave files in the temporary folder, made once and
// removed at the end, a filter run over a whole file as the processing run makes it, its
// x-real-time counters and the peak memory.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "core/filters/CAudioFilter.h"
#include "core/platform/Prompter.h"
#include "core/wave/CWaveFile.h"

namespace faceton::bench {

constexpr uint32_t kRate = 44100;
// The length of the benchmark sources: ten minutes.
constexpr double kSourceSeconds = 600;

// 44.1 kHz stereo 16 bit.
WaveFormat CdStereo();

// A file in the temporary folder, its name made unique by the process id; removed with the object.
class TempFile {
public:
    explicit TempFile(const std::string& name);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// The left and right value (24-bit scale) of a frame, asked for frame by frame from the first on.
using FrameMaker = std::function<std::pair<int32_t, int32_t>(int64_t frame)>;

// A 44.1 kHz stereo 16-bit source of seconds, written with PutSample.
class SourceWave : public TempFile {
public:
    SourceWave(const std::string& name, double seconds, const FrameMaker& frame);
    // False when the file could not be written.
    bool Ok() const { return ok_; }
    // Ok(); else the benchmark of state ends with an error.
    bool ReadyFor(benchmark::State& state) const;

private:
    bool ok_ = false;
};

// A 44.1 kHz stereo 16-bit wave of dataBytes whose sample i holds i (wrapping at 16 bits), written
// in large portions through the storage layer: quick even for very large files. False on a failure.
bool WriteStaircaseWave(const std::string& path, uint32_t dataBytes);

// Shows every message on stderr and answers it with its default; chooses no files and no texts.
class SilentPrompter : public Prompter {
public:
    MsgAnswer Message(const MessageRequest& request) override;
    std::vector<std::string> AskOpenFileNames(const FileDialogRequest&) override { return {}; }
    std::optional<std::string> AskSaveFileName(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<std::string> AskText(const TextRequest&) override { return std::nullopt; }
};

// One pass over the whole source into a new destination, as a run makes it: Prepare,
// ProcessBlock for every block, Finish, the destination finished. Without a filter the blocks,
// read with context values of history and look-ahead, are copied value by value. False when a
// file, Prepare or a block failed.
bool RunOverFile(
    CAudioFilter* filter, const std::string& sourcePath, const std::string& destinationPath, int context = 0);

// Runs runOnce for every iteration and reports how many times faster than real time the
// audioSeconds went: by processor time (what the work costs) and by wall time (what a user waits;
// the machine is shared). A failed run ends the benchmark with an error.
void MeasureRealTime(benchmark::State& state, double audioSeconds, const std::function<bool()>& runOnce);

// Peak resident memory of the process since the last reset, in MiB.
double PeakResidentMiB();
void ResetPeakResident();

} // namespace faceton::bench
