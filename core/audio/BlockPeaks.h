#pragma once
// The peaks of one device buffer, for the level meters.

#include <cstdint>

#include "core/wave/CWaveFile.h"

namespace faceton {

// Full scale of the level meters: this from start-up, and kRecordFullScale once a recording
// format has been built.
constexpr int32_t kStartFullScale = 8388352;
constexpr int32_t kRecordFullScale = 8388607;

struct BlockPeaks {
    int32_t left = 0;
    int32_t right = 0; // stays 0 for mono
};

// The largest sample magnitudes, on the 24-bit scale, among count bytes of format (left and right
// for stereo; every sample counts for the left peak of mono). Only this buffer counts.
BlockPeaks ComputeBlockPeaks(const WaveFormat& format, const uint8_t* bytes, uint32_t count);

// Receives the levels of every finished output buffer: the transport bar's meter.
class LevelSink {
public:
    virtual ~LevelSink() = default;
    virtual void ShowLevels(int32_t leftPeak, int32_t rightPeak, uint32_t sampleRate) = 0;
};

} // namespace faceton
