#pragma once
// Changes the speed (and with it pitch and length) of the range by linear interpolation, with a
// constant factor, a straight ramp from a start to a target change, or a cubic curve.

#include <cstdint>

#include "core/audio/PreviewPlayer.h"
#include "core/filters/CAudioFilter.h"
#include "core/filters/FilterParamTable.h"

namespace faceton {

class MessagePump;

// What the run tells the speed change before Prepare.
struct SpeedRunInfo {
    // Byte offsets of the range in the source data; an end of 0 or beyond the data means the
    // end of the source data.
    uint32_t rangeStart = 0;
    uint32_t rangeEnd = 0;
    // Sync mode: the destination follows the source, so Finish copies what lies after the range.
    bool sync = false;
    // Lets events run between the chunks of that copy; may be none.
    MessagePump* pump = nullptr;
    // A preview's playback stream, told the output length after every block; may be none.
    StreamLengthSink* stream = nullptr;
};

// The parameters P1 ... P11 by their place in the filter's parameter array.
enum SpeedParam : int {
    kSpeedStart = 0,
    kSpeedTarget = 1,
    kSpeedShape = 2,
    kSpeedX2 = 3,
    kSpeedChange2 = 4,
    kSpeedX3 = 5,
    kSpeedChange3 = 6,
    kSpeedCurveRange = 7,
};

class CSpeedFilter : public CAudioFilter {
public:
    static constexpr int32_t kTypeId = 21;
    explicit CSpeedFilter(const FilterEnvironment& env = {});

    // Changes in hundredths of a percent (10000 = +100 %, -5000 = -50 %): P1 start, P2 target,
    // P3 shape (0 ramp, else curve), P4/P6 x of the inner curve points (display only), P5/P7
    // their changes, P8 the vertical range of the dialog's curve box (dialog only).
    static FilterParamTable Params();

    void SetRunInfo(const SpeedRunInfo& info) { info_ = info; }

    int32_t GetLookBack() override { return 64; }
    int Prepare(CWaveFile& source, CWaveFile& destination) override;
    int ProcessBlock(CWaveFile& source, CWaveFile& destination) override;
    // In sync mode copies the source after the range to the destination.
    int Finish(CWaveFile& source, CWaveFile& destination) override;

private:
    // Seconds of input per output value for a change.
    double StepFor(int32_t change) const;
    // The step at the current progress through the range.
    double Step() const;

    SpeedRunInfo info_;
    uint32_t rangeEnd_ = 0;
    double sampleRate_ = 44100;
    int channels_ = 2;
    uint32_t frames_ = 0; // frames in the range
    bool curve_ = false;
    double phase_ = 0; // seconds of input still to cover before the next input frame
    uint32_t progress_ = 0; // +2 per input frame, 2 x frames at the end of the range
    uint64_t outputValues_ = 0; // values written, all channels
    double startStep_ = 0, slope_ = 0; // ramp
    double y0_ = 0, ay_ = 0, by_ = 0, cy_ = 0; // curve
    double tau_ = 0;
};

} // namespace faceton
