#pragma once
// Drives a filter object over a wave file the way a filter run does: the source is written to
// disk, read back block by block with ReadBlock (with the filter's look-back and look-ahead), each
// block goes through ProcessBlock into a destination wave file, and that file is read back.
// Also the test signals and level measurements the filter tests share.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/filters/CAudioFilter.h"
#include "core/filters/FilterParamSpec.h"
#include "core/wave/CWaveFile.h"
#include "support/TempDir.h"

namespace faceton::test {

WaveFormat PcmFormat(int channels, uint32_t samplesPerSec, int bitsPerSample);

// Writes values (interleaved) as a new wave file; a failure fails the test.
void WriteWave(const std::string& path, const WaveFormat& format, const std::vector<int32_t>& values);
// Every value of a wave file on the 24-bit scale; a failure fails the test.
std::vector<int32_t> ReadWave(const std::string& path);

struct DriveOptions {
    // Block sizes in frames, taken in turn, the last one repeating. Empty: blocks of
    // kBlockValues values, as the run reads them.
    std::vector<int> blockFrames;
    // Byte range of the source's data; end 0 runs to the end of the data.
    uint32_t start = 0;
    uint32_t end = 0;
    // false: the destination object gets the format and no file (filters that write nothing).
    bool writeDestination = true;
    // Called before each block with its 0-based index, e.g. to move a control during the run.
    std::function<void(int block, CAudioFilter& filter)> beforeBlock;
};

struct DriveResult {
    std::vector<int32_t> output;  // what the destination file holds afterwards
    int blocks = 0;               // blocks processed
    bool refused = false;         // a ProcessBlock returned 0
};

// Runs the filter, its parameters and bypass already set, over sourcePath into destPath:
// Prepare, ProcessBlock for every block, Finish.
DriveResult DriveFilter(CAudioFilter& filter, const std::string& sourcePath, const std::string& destPath,
                        const DriveOptions& options = {});

// Writes values as a source file in dir, drives the filter over it and returns its output.
std::vector<int32_t> FilterValues(CAudioFilter& filter, const TempDir& dir, const WaveFormat& format,
                                  const std::vector<int32_t>& values, const DriveOptions& options = {});

// frames of a sine of amplitude (24-bit scale) and frequency (Hz) in every channel.
std::vector<int32_t> Sine(int frames, int channels, double frequency, double rate, double amplitude);
// frames of uniform white noise in +-amplitude, reproducible from seed.
std::vector<int32_t> Noise(int frames, int channels, int32_t amplitude, uint32_t seed);
// Root mean square of one channel over the frames [from, to).
double Rms(const std::vector<int32_t>& values, int channels, int channel, int from, int to);

// Block sizes (in frames) a filter's output must not depend on: the whole signal in one block,
// the run's blocks, and a mix of odd sizes down to single frames.
std::vector<std::vector<int>> Blockings(int frames);

// Checks a parameter table for what every reader of it relies on: defaults inside their ranges,
// no parameter, name or preset position twice.
void ExpectConsistentParamTable(FilterParamTable table);

}  // namespace faceton::test
