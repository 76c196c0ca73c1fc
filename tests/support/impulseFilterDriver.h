#pragma once
// Drives a filter object the way a run does, without the run: the input is written to a wave
// file, read back block by block with the filter's look-back and look-ahead, filtered through
// Prepare / ProcessBlock / Finish into a destination wave file, and that file is read back.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/filters/CAudioFilter.h"
#include "core/wave/CWaveFile.h"
#include "support/TempDir.h"

namespace faceton::test {

struct DriveOptions {
    // Block capacity of the source wave object in values (a run always uses 4096).
    int blockValues = kBlockValues;
    // Depth of both files; 24 keeps every value of the 24-bit scale exact.
    int bitsPerSample = 24;
    // Called before every block after the first, with the number of the block about to come:
    // the place where a dialog would push new parameters or the bypass flag.
    std::function<void(CAudioFilter&, int block)> betweenBlocks;
};

struct DriveResult {
    int prepared = 0; // what Prepare returned
    bool completed = false; // every ProcessBlock went on
    int blocks = 0;
    std::vector<int32_t> output; // the destination's values, interleaved
};

// Runs filter (parameters, bypass and keep residue already set) over input (interleaved values
// on the 24-bit scale) in files inside dir.
DriveResult DriveFilter(CAudioFilter& filter, const std::vector<int32_t>& input, int channels,
    uint32_t sampleRate, const TempDir& dir, const DriveOptions& options = {});

// Writes values as a new PCM wave file; false when it cannot be written.
bool WriteWave(const std::string& path, const std::vector<int32_t>& values, int channels, uint32_t sampleRate,
    int bitsPerSample = 24);
// Reads all values of a wave file on the 24-bit scale; empty when it cannot be read.
std::vector<int32_t> ReadWave(const std::string& path, WaveFormat* format = nullptr);

} // namespace faceton::test
