#pragma once
// Drives a filter over real wave files the way a run does, without the run: the source is
// written with CWaveFile, read back block by block with ReadBlock (with the filter's look-back
// and look-ahead), filtered with Prepare / ProcessBlock / Finish, and the destination written
// with PutSample.

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/filters/CAudioFilter.h"
#include "core/wave/CWaveFile.h"

namespace faceton::test {

// A 24-bit format keeps every value of the 24-bit scale exact.
WaveFormat NumericsFormat(int channels, uint32_t samplesPerSec = 44100, int bitsPerSample = 24);

// Writes interleaved values as a new wave file; false on failure.
bool WriteWaveValues(const std::string& path, const WaveFormat& format, std::span<const int32_t> values);
// Every value of the file's data; empty when it cannot be read.
std::vector<int32_t> ReadWaveValues(const std::string& path);

struct FilterDrive {
    int blockValues = kBlockValues; // the most values one block holds
    // Called before each block with its number (0 first), e.g. to change parameters mid-run.
    std::function<void(int block)> beforeBlock;
};

// Runs the filter over the whole source into a newly created destination of the source's
// format. False when a file could not be opened or ProcessBlock stopped the run.
bool DriveFilter(CAudioFilter& filter, const std::string& sourcePath, const std::string& destinationPath,
    const FilterDrive& drive = {});

// Writes input to dir/in.wav, drives the filter into dir/out.wav and returns what it wrote.
std::vector<int32_t> FilterValues(CAudioFilter& filter, const WaveFormat& format,
    std::span<const int32_t> input, const std::string& dir, const FilterDrive& drive = {});

} // namespace faceton::test
