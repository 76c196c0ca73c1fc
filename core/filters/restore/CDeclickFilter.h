#pragma once
// Repairs clicks and crackle with a short-term autoregressive model of the music. Block by block
// (half-overlapping analysis windows) the model is fitted to the signal; a click is what the model
// cannot predict, looking forwards or backwards, by more than a multiple of the typical (median)
// prediction error of the few milliseconds around it, so that loud passages raise the threshold
// with them. Each detected stretch, with the gentle tail of a click that dies away, is rebuilt by
// least-squares interpolation under the model from the samples on both sides; a second look with
// the model fitted to the repaired block finds what the large clicks hid. Everything else passes
// bit for bit. The output lags the input by a block and the context
// the repairs need; Finish writes the rest.

#include <array>
#include <cstdint>
#include <vector>

#include "core/dsp/ArModel.h"
#include "core/filters/CAudioFilter.h"
#include "core/filters/FilterParamTable.h"

namespace faceton {

// The parameters P1 ... P11 by their place in the filter's parameter array.
enum DeclickParam : int {
    kDeclickOrder = 0,
    kDeclickThreshold = 1,
    kDeclickLength = 2,
    kDeclickBlock = 3,
};

class CDeclickFilter : public CAudioFilter {
public:
    static constexpr int32_t kTypeId = 30;
    static constexpr int kMaxOrder = 64;
    static constexpr int kMaxBlockMs = 100;
    static constexpr int kMaxLengthTenthsMs = 100;

    explicit CDeclickFilter(const FilterEnvironment& env = {});

    // P1 model order, P2 threshold in tenths of the typical prediction error, P3 longest click in
    // tenths of a millisecond (longer stretches are program, not clicks, and stay), P4 block
    // length in milliseconds.
    static FilterParamTable Params();

    int SavePreset(const std::string& name) override;
    int LoadPreset(const std::string& name) override;
    // Returns 0 when the buffers cannot be had.
    int Prepare(CWaveFile& source, CWaveFile& destination) override;
    // Blocks must hold whole frames. Reports the click count to the status after every block.
    int ProcessBlock(CWaveFile& source, CWaveFile& destination) override;
    // Repairs and writes what is still held, so that the output is as long as the input.
    int Finish(CWaveFile& source, CWaveFile& destination) override;

private:
    struct Derived {
        int order = 32;
        double threshold = 6;
        int maxLength = 88; // samples
        int hop = 882; // block length in samples
        int grow = 1; // samples added to either side of a detection
        int bridge = 8; // detections closer than this are one group
        int gap = 44; // two clicks closer than this are the music's own
        int span = 264; // stretch over which the typical prediction error is taken
    };
    struct Run {
        int first, last; // buffer indices, inclusive
    };
    struct Channel {
        std::vector<double> x; // samples, repaired in place
        std::vector<int32_t> raw; // the same as read, for bypass and residue
    };

    void Derive();
    // Repairs the block starting at buffer index back_ of one channel. Data are valid from
    // buffer index begin to end (exclusive).
    void RepairBlock(Channel& ch, int begin, int end);
    void FitModel(const Channel& ch);
    // Finds the clicks of the block into runs_, the model fitted anew when refit is set;
    // refine: another look once the clicks in firstRuns_ are repaired.
    void Detect(const Channel& ch, int begin, int end, bool refine, bool refit);
    // Rebuilds the runs_ under the model; a run that cannot be rebuilt is marked empty.
    void Interpolate(Channel& ch);
    // runs_ becomes the union of firstRuns_ and runs_.
    void MergeRuns();
    bool SameRuns() const;
    // Samples scanned for clicks: from bridge + 1 before the block to as far after it as a
    // click starting in it can reach.
    int ScanLength() const;
    // thresholds_ for the count samples of the scan from the prediction errors.
    void SetThresholds(int begin, int end, int count);
    // Adds a click (scan indices made buffer indices) to runs_ once grown, unless it is too long
    // or lacks the context of a repair.
    void AddRun(Run run, int begin, int end);
    // Turns the flags of the scan (count samples from bridge + 1 before the block) into the
    // stretches to repair, in runs_.
    void FindClicks(const double* x, int begin, int end, int count, bool refine);
    // The run lengthened over the gentle tail of a click that follows it (up to the longest
    // click), judged by how far the model continued from before the run strays from x.
    Run ExtendTail(const double* x, Run run, int end);
    // spread_ for the model fitted last; wanted only where a click was found.
    void SetSpread();
    // Whether first ... last lies just before or after one of firstRuns_.
    bool NextToRepair(int first, int last) const;
    bool WriteBlock(CWaveFile& destination, int count);
    void ShiftBuffers();

    int channels_ = 1;
    double rate_ = 44100;
    Derived d_;
    // Buffer geometry fixed for the run: history before the block and look-ahead after it, in
    // samples, wide enough for the largest block, click and order, so that parameters may change
    // while the run goes on.
    int back_ = 0, ahead_ = 0, capacity_ = 0;
    int fill_ = 0; // valid samples in every channel's buffer
    int64_t blockStart_ = 0; // stream position of buffer index back_
    std::array<Channel, 2> channel_;
    int64_t clicks_ = 0;
    bool spreadValid_ = false;

    std::vector<double> window_, windowed_, forward_, backward_, magnitude_, thresholds_, typical_, trial_,
        spread_;
    std::vector<double> coefficients_, autocorr_, levinson_;
    std::vector<uint8_t> flags_;
    std::vector<Run> runs_, firstRuns_, merged_;
    ArInterpolationWork interpolation_;
};

} // namespace faceton
