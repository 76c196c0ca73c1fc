#pragma once
// Drives a filter object the way a run does, without the run: the source wave file is read block
// by block with ReadBlock and the filter's look-back and look-ahead, each block goes through
// ProcessBlock into a destination wave file by PutSample, and that file is read back.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/filters/CAudioFilter.h"
#include "core/filters/FilterParamTable.h"
#include "core/wave/CWaveFile.h"
#include "support/TempDir.h"
#include "support/TestSignals.h"

namespace faceton::test {

struct DriveOptions {
    // Block sizes in values, taken in turn, the last one repeating; empty: the run's 4096. One
    // size is the source's block capacity. A pattern of sizes makes the capacity its largest and
    // cuts the shorter blocks by ending the range early, so that IsLastBlock() holds for every
    // block: only for filters that do not ask it.
    std::vector<int> blockValues;
    // Byte range of the source's data; end 0 runs to the end of the data.
    uint32_t start = 0;
    uint32_t end = 0;
    // Channels of the destination; 0: as the source.
    int outputChannels = 0;
    // Writes into the existing destination from start on, as a run into a sync document does,
    // instead of creating it.
    bool keepDestination = false;
    // false: the destination object gets the format and no file, for filters that write nothing;
    // it refuses every value put into it.
    bool writeDestination = true;
    // Called before each block with its number (0 first): where a dialog pushes new parameters
    // or the bypass flag during the run.
    std::function<void(int block, CAudioFilter& filter)> beforeBlock;
};

struct DriveResult {
    int prepared = 0; // what Prepare returned
    int blocks = 0; // blocks handed to ProcessBlock
    bool refused = false; // a ProcessBlock returned 0 and stopped the run
    std::string error; // empty when the run went through, else what went wrong
    std::vector<int32_t> output; // the destination's values afterwards, interleaved
};

// Runs the filter, its parameters and flags already set, over sourcePath into destinationPath:
// Prepare, ProcessBlock for every block, Finish (not after a refused block), the destination
// finished.
DriveResult DriveFilter(CAudioFilter& filter, const std::string& sourcePath,
    const std::string& destinationPath, const DriveOptions& options = {});

// Writes input as "source.wav" in dir and drives the filter into "destination.wav".
DriveResult DriveValues(CAudioFilter& filter, const WaveFormat& format, const std::vector<int32_t>& input,
    const TempDir& dir, const DriveOptions& options = {});

// DriveValues' output; a run that does not go through fails the calling test.
std::vector<int32_t> FilterValues(CAudioFilter& filter, const WaveFormat& format,
    const std::vector<int32_t>& input, const TempDir& dir, const DriveOptions& options = {});

// Block patterns (in values) a filter's output must not depend on: the whole signal in one block,
// the run's blocks, and a mix of odd sizes down to single frames.
std::vector<std::vector<int>> Blockings(int frames, int channels);

// Checks a parameter table for what every reader of it relies on: defaults inside their ranges,
// no parameter, name or preset position twice.
void ExpectConsistentParamTable(FilterParamTable table);

} // namespace faceton::test
