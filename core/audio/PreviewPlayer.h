#pragma once
// The playback engine as a filter preview uses it: a stream opened for the run's format and
// length, fed block by block through PlaySink::QueuePlayBlock, stopped at the end of the run.

#include <cstdint>

#include "core/wave/CWaveFile.h"

namespace faceton {

// What the player shares with the processing run: the run's cancel flag (set to stop it), whether
// a run is active, and where its range starts. The run record hands this part of itself over.
struct PlayerRunLink {
    RunFlags& flags;
    const bool& busy;
    const uint32_t& rangeStart;
};

// Told the length of a preview's output where a filter changes it (speed change), so that the
// stream's positions follow what is played.
class StreamLengthSink {
public:
    virtual ~StreamLengthSink() = default;
    // Bytes in the destination's format.
    virtual void SetStreamLength(uint32_t bytes) = 0;
};

class PreviewPlayer : public PlaySink, public StreamLengthSink {
public:
    // Opens the output paused for length bytes of format and sets the transport state to
    // Playing. Returns 0 on success; the engine has reported any failure itself.
    [[nodiscard]] virtual int OpenPlayStream(const WaveFormat& format, uint32_t length) = 0;
    // Resets and closes the output, state Stopped; harmless when nothing plays.
    virtual void StopPlayback() = 0;
    // A player that does not follow positions may ignore the length.
    void SetStreamLength(uint32_t) override { }
};

} // namespace faceton
