#pragma once
// Drives a filter object the way the processing run does, over real wave files: the source is
// read block by block with ReadBlock and the filter's look-back and look-ahead, the output goes
// through PutSample into a destination file.

#include <cstdint>
#include <string>
#include <vector>

#include "core/wave/CWaveFile.h"
#include "support/TempDir.h"

namespace faceton {
class CAudioFilter;
}

namespace faceton::test {

struct EffectsDriveOptions {
    int blockValues = kBlockValues; // values per source block: the run's 4096, or any other size
    uint32_t rangeStart = 0; // byte range of the source data; end 0 = to the end
    uint32_t rangeEnd = 0;
    int outputChannels = 0; // destination channels; 0 = as the source
    bool keepDestination = false; // sync: write into the existing destination from rangeStart on
};

WaveFormat MakeFormat(int channels, uint32_t sampleRate, int bitsPerSample = 16);
// Writes interleaved values on the 24-bit scale as a new wave file; returns a wave error code.
int WriteWaveValues(const std::string& path, const WaveFormat& format, const std::vector<int32_t>& values);
// All values of a wave file on the 24-bit scale (empty when it cannot be read).
std::vector<int32_t> ReadWaveValues(const std::string& path, WaveFormat* format = nullptr);

// Prepare, ProcessBlock for every block, Finish, then the destination is finished and closed.
// Returns an empty text on success, else what went wrong.
std::string DriveFilter(CAudioFilter& filter, const std::string& sourcePath,
    const std::string& destinationPath, const EffectsDriveOptions& options = {});

// Writes input as "source.wav" in dir, drives the filter into "destination.wav" and returns the
// destination's values. A failed drive fails the calling test and returns what was written.
std::vector<int32_t> FilterValues(CAudioFilter& filter, const WaveFormat& format,
    const std::vector<int32_t>& input, const TempDir& dir, const EffectsDriveOptions& options = {});

} // namespace faceton::test
