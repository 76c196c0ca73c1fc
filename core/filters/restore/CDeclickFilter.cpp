#include "core/filters/restore/CDeclickFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/dsp/Pi.h"
#include "core/dsp/SampleScale.h"
#include "core/wave/CWaveFile.h"

namespace faceton {

namespace {

constexpr FilterParamRow kParams[] = {
    {kDeclickOrder, "order", 32, 8, CDeclickFilter::kMaxOrder, 0},
    {kDeclickThreshold, "threshold", 100, 30, 300, 1},
    {kDeclickLength, "length", 20, 1, CDeclickFilter::kMaxLengthTenthsMs, 2},
    {kDeclickBlock, "block", 20, 5, CDeclickFilter::kMaxBlockMs, 3},
};

// The median of |e| of Gaussian noise is 0.6745 of its deviation.
constexpr double kMedianToDeviation = 1 / 0.6745;
// Below about one step of a 16-bit file the typical error says nothing about the music: digital
// silence would make every dither step a click.
constexpr double kDeviationFloor = 256;
constexpr int kRefinePasses = 3;
// A tail only lengthens a repair already decided on: it needs less evidence than a click.
constexpr double kTailThreshold = 0.7;

// Rates outside this range only come from damaged headers; they must not size the buffers.
double SizingRate(double rate)
{
    return std::clamp(rate, 1000.0, 768000.0);
}

int Samples(double seconds, double rate)
{
    return static_cast<int>(std::lround(seconds * rate));
}

// The block length in samples: at least long enough for a stable fit of the highest order.
int HopFor(int blockMs, double rate)
{
    return std::max(Samples(blockMs * 0.001, rate), 4 * CDeclickFilter::kMaxOrder);
}

int32_t ToSample(double value)
{
    return static_cast<int32_t>(std::clamp<double>(std::nearbyint(value), kSampleMin, kSampleMax));
}

} // namespace

CDeclickFilter::CDeclickFilter(const FilterEnvironment& env)
    : CAudioFilter(env, kTypeId, "Declick", "Declick")
{
    ApplyDefaults(params_, kParams);
}

FilterParamTable CDeclickFilter::Params()
{
    return kParams;
}

int CDeclickFilter::SavePreset(const std::string& name)
{
    FilterParams values {};
    for (const FilterParamRow& p : kParams)
        values[p.presetOrder] = params_[p.index];
    return WritePresetValues(name, values);
}

int CDeclickFilter::LoadPreset(const std::string& name)
{
    FilterParams values {};
    if (ReadPreset(name, values) != 0)
        return 1;
    TakePresetValues(kParams, values);
    return 0;
}

int CDeclickFilter::Prepare(CWaveFile& source, CWaveFile&)
{
    channels_ = source.Format().channels == 2 ? 2 : 1;
    rate_ = SizingRate(source.Format().samplesPerSec);
    clicks_ = 0;
    Derive();
    const int maxHop = HopFor(kMaxBlockMs, rate_);
    const int maxLength = std::max(1, Samples(kMaxLengthTenthsMs * 0.0001, rate_));
    const int reach = maxLength + d_.grow + d_.bridge; // detection beyond the block's end
    back_ = std::max(maxHop / 2, d_.bridge + 1 + kMaxOrder);
    ahead_ = std::max(maxHop / 2, reach + d_.grow + kMaxOrder);
    capacity_ = back_ + maxHop + ahead_;
    const int scan = d_.bridge + 1 + maxHop + reach;
    try {
        for (Channel& ch : channel_) {
            ch.x.assign(static_cast<size_t>(capacity_), 0.0);
            ch.raw.assign(static_cast<size_t>(capacity_), 0);
        }
        window_.assign(static_cast<size_t>(2 * maxHop), 0.0);
        windowed_.assign(window_.size(), 0.0);
        forward_.assign(static_cast<size_t>(scan), 0.0);
        backward_.assign(static_cast<size_t>(scan), 0.0);
        magnitude_.assign(static_cast<size_t>(scan), 0.0);
        thresholds_.assign(static_cast<size_t>(scan), 0.0);
        typical_.assign(static_cast<size_t>(scan), 0.0);
        trial_.assign(static_cast<size_t>(maxLength), 0.0);
        spread_.assign(static_cast<size_t>(maxLength), 0.0);
        flags_.assign(static_cast<size_t>(scan), 0);
        for (std::vector<Run>* runs : {&runs_, &firstRuns_, &merged_}) {
            runs->clear();
            runs->reserve(static_cast<size_t>(scan));
        }
        coefficients_.assign(kMaxOrder + 1, 0.0);
        autocorr_.assign(kMaxOrder + 1, 0.0);
        levinson_.assign(kMaxOrder + 1, 0.0);
        // Two neighbouring clicks merged into one stretch may together be twice as long.
        interpolation_ = ArInterpolationWork(2 * (maxLength + 2 * d_.grow) + d_.bridge, kMaxOrder);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    fill_ = back_;
    blockStart_ = 0;
    Derive();
    paramsChanged_ = 0;
    return 1;
}

void CDeclickFilter::Derive()
{
    const FilterParams& p = params_;
    Derived d;
    d.order = std::clamp(p[kDeclickOrder], 2, kMaxOrder);
    d.threshold = std::clamp(p[kDeclickThreshold], 10, 1000) * 0.1;
    d.maxLength = std::max(1, Samples(std::clamp(p[kDeclickLength], 1, kMaxLengthTenthsMs) * 0.0001, rate_));
    d.hop = HopFor(std::clamp(p[kDeclickBlock], 1, kMaxBlockMs), rate_);
    d.grow = std::max(1, Samples(0.00002, rate_));
    d.bridge = std::max(2, Samples(0.0002, rate_));
    d.gap = d.maxLength / 2;
    d.span = std::max(Samples(0.005, rate_), 3 * d.maxLength);
    d_ = d;
    // A Hann window over the block and half a block to either side.
    const int n = 2 * d_.hop;
    for (int i = 0; i < n && i < static_cast<int>(window_.size()); ++i)
        window_[i] = 0.5 - 0.5 * std::cos(2 * kPi * (i + 0.5) / n);
}

void CDeclickFilter::FitModel(const Channel& ch)
{
    const int n = 2 * d_.hop;
    const double* x = ch.x.data() + back_ - d_.hop / 2;
    for (int i = 0; i < n; ++i)
        windowed_[i] = x[i] * window_[i];
    const int p = d_.order;
    std::span<double> r(autocorr_.data(), static_cast<size_t>(p + 1));
    Autocorrelation(std::span<const double>(windowed_.data(), static_cast<size_t>(n)), r);
    // A little white noise keeps the fit well conditioned on pure tones and near silence.
    r[0] *= 1 + 1e-9;
    LevinsonDurbin(r, std::span<double>(coefficients_.data(), static_cast<size_t>(p + 1)), levinson_);
}

void CDeclickFilter::SetThresholds(int begin, int end, int count)
{
    // The typical error is the median of a short stretch, so that one click (shorter than a
    // third of it) cannot raise it; each sample takes the largest of its own stretch and both
    // neighbours, so that the first loud samples after a quiet passage are not taken for a click.
    const int p = d_.order;
    const int s0 = back_ - d_.bridge - 1;
    const int span = d_.span;
    const int stretches = (count + span - 1) / span;
    for (int j = 0; j < stretches; ++j) {
        int n = 0;
        for (int i = j * span; i < std::min(count, (j + 1) * span); ++i) {
            const int at = s0 + i;
            if (at - p >= begin && at < end)
                magnitude_[n++] = std::fabs(forward_[i]);
            else if (at >= begin && at + p < end)
                magnitude_[n++] = std::fabs(backward_[i]);
        }
        double typical = 0;
        if (n > 0) {
            auto middle = magnitude_.begin() + n / 2;
            std::nth_element(magnitude_.begin(), middle, magnitude_.begin() + n);
            typical = *middle * kMedianToDeviation;
        }
        typical_[j] = std::max(typical, kDeviationFloor);
    }
    for (int i = 0; i < count; ++i) {
        const int j = i / span;
        double typical = typical_[j];
        if (j > 0)
            typical = std::max(typical, typical_[j - 1]);
        if (j + 1 < stretches)
            typical = std::max(typical, typical_[j + 1]);
        thresholds_[i] = d_.threshold * typical;
    }
}

void CDeclickFilter::Detect(const Channel& ch, int begin, int end, bool refine, bool refit)
{
    if (refit) {
        FitModel(ch);
        spreadValid_ = false;
    }
    const int p = d_.order;
    const int s0 = back_ - d_.bridge - 1;
    const int count = ScanLength();
    PredictionErrors(ch.x.data() + s0, count,
        std::span<const double>(coefficients_.data(), static_cast<size_t>(p + 1)), forward_.data(),
        backward_.data());
    SetThresholds(begin, end, count);
    for (int i = 0; i < count; ++i) {
        const int at = s0 + i;
        uint8_t flag = 0;
        if (at - p >= begin && at < end && std::fabs(forward_[i]) > thresholds_[i])
            flag |= 1;
        if (at >= begin && at + p < end && std::fabs(backward_[i]) > thresholds_[i])
            flag |= 2;
        flags_[i] = flag;
    }
    FindClicks(ch.x.data(), begin, end, count, refine);
}

void CDeclickFilter::Interpolate(Channel& ch)
{
    const std::span<const double> c(coefficients_.data(), static_cast<size_t>(d_.order + 1));
    for (Run& run : runs_)
        if (!InterpolateAr(ch.x.data() + run.first, run.last - run.first + 1, c, interpolation_))
            run.last = run.first - 1; // left as it was
}

void CDeclickFilter::RepairBlock(Channel& ch, int begin, int end)
{
    firstRuns_.clear();
    Detect(ch, begin, end, false, true);
    if (runs_.empty())
        return;
    // Large clicks pull the model towards themselves. Fitted once more with them repaired, the
    // model finds the smaller clicks they hid and rebuilds all of them better. The gentle rest
    // of a click shows once its steep part is repaired: look again until nothing grows.
    for (int pass = 0; pass < kRefinePasses; ++pass) {
        Interpolate(ch);
        firstRuns_.assign(runs_.begin(), runs_.end());
        Detect(ch, begin, end, true, pass == 0);
        MergeRuns();
        if (SameRuns())
            break;
    }
    Interpolate(ch);
    for (const Run& run : runs_)
        clicks_ += run.last >= run.first;
}

void CDeclickFilter::MergeRuns()
{
    merged_.clear();
    auto a = firstRuns_.begin(), b = runs_.begin();
    while (a != firstRuns_.end() || b != runs_.end()) {
        const bool takeA = b == runs_.end() || (a != firstRuns_.end() && a->first <= b->first);
        const Run next = takeA ? *a++ : *b++;
        if (next.last < next.first)
            continue;
        if (!merged_.empty() && next.first <= merged_.back().last + 1)
            merged_.back().last = std::max(merged_.back().last, next.last);
        else
            merged_.push_back(next);
    }
    runs_.swap(merged_);
}

bool CDeclickFilter::SameRuns() const
{
    return std::equal(runs_.begin(), runs_.end(), firstRuns_.begin(), firstRuns_.end(),
        [](const Run& a, const Run& b) { return a.first == b.first && a.last == b.last; });
}

int CDeclickFilter::ScanLength() const
{
    return d_.bridge + 1 + d_.hop + d_.maxLength + d_.grow + d_.bridge;
}

void CDeclickFilter::FindClicks(const double* x, int begin, int end, int count, bool refine)
{
    runs_.clear();
    const int s0 = back_ - d_.bridge - 1;
    // Groups of flagged samples no more than bridge apart, each trimmed to where the click is:
    // it starts where the error from the past first jumps and ends where the error from the
    // future last does; the rest of a group is the model's ringing.
    Run chain {-1, -1};
    bool chainOpen = false, chainCrowded = false;
    int i = 0;
    while (i < count) {
        if (!flags_[i]) {
            ++i;
            continue;
        }
        const int groupStart = i;
        int lastFlagged = i, firstForward = -1, lastBackward = -1;
        for (; i < count && i - lastFlagged <= d_.bridge; ++i) {
            if (!flags_[i])
                continue;
            lastFlagged = i;
            if ((flags_[i] & 1) && firstForward < 0)
                firstForward = i;
            if (flags_[i] & 2)
                lastBackward = i;
        }
        if (i >= count && lastFlagged + d_.bridge >= count - 1) {
            chainCrowded = chainCrowded || (chain.last >= 0 && s0 + groupStart - chain.last <= d_.gap);
            break; // runs on past what this block can see
        }
        const bool owned = s0 + groupStart >= back_ && s0 + groupStart < back_ + d_.hop;
        // A click shows in both directions; a group seen in one only is the model ringing
        // before or after one, or, right beside a stretch already repaired, the smooth rest of a
        // click that decays (or builds up) too gently for the other direction to see.
        if (refine && owned && NextToRepair(s0 + groupStart, s0 + lastFlagged)) {
            AddRun({s0 + groupStart, s0 + lastFlagged}, begin, end);
            continue;
        }
        if (firstForward < 0 || lastBackward < 0)
            continue;
        int first = std::min(firstForward, lastBackward);
        int last = std::max(firstForward, lastBackward);
        // The two edges of a long click are groups of their own; together they are one click
        // as long as that is no longer than the longest click. Once the clicks found first are
        // repaired, what is left is short.
        if (!refine && chainOpen && s0 + last - chain.first + 1 <= d_.maxLength) {
            chain.last = std::max(chain.last, s0 + last);
            continue;
        }
        // Clicks are isolated events; one click after another with hardly a gap is the
        // music itself (a drum onset, a rasping tone), which the model cannot follow.
        const bool crowded = chain.last >= 0 && s0 + first - chain.last <= d_.gap;
        if (chainOpen && !crowded && !chainCrowded)
            AddRun(ExtendTail(x, chain, end), begin, end);
        chainCrowded = crowded;
        chain = {s0 + first, s0 + last};
        chainOpen = owned;
        if (s0 + groupStart >= back_ + d_.hop)
            break; // the next block's
    }
    if (chainOpen && !chainCrowded)
        AddRun(ExtendTail(x, chain, end), begin, end);
}

CDeclickFilter::Run CDeclickFilter::ExtendTail(const double* x, Run run, int end)
{
    // A click that dies away gently has a tail the model takes for music. Continued from the
    // clean samples before the click, the model would have to stray further from the
    // recording than its own uncertainty there allows for as long as the tail lasts.
    if (!spreadValid_)
        SetSpread();
    const int p = d_.order;
    const double* c = coefficients_.data();
    const double limit = kTailThreshold * thresholds_[run.first - (back_ - d_.bridge - 1)];
    const int last = std::min(run.first + d_.maxLength - 1, end - p - 1);
    double* guess = trial_.data(); // guess[i] continues the model at run.first + i
    int quiet = 0;
    for (int t = run.first; t <= last && quiet <= d_.bridge; ++t) {
        double predicted = 0;
        for (int k = 1; k <= p; ++k) {
            const int from = t - k;
            predicted -= c[k] * (from >= run.first ? guess[from - run.first] : x[from]);
        }
        guess[t - run.first] = predicted;
        if (t <= run.last)
            continue;
        if (std::fabs(x[t] - predicted) > limit * spread_[t - run.first]) {
            run.last = t;
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return run;
}

void CDeclickFilter::SetSpread()
{
    // spread_[m]: deviation of a continuation m samples on, in units of the prediction error:
    // the root of the summed squares of the model's impulse response so far.
    const int p = d_.order;
    const double* c = coefficients_.data();
    double* h = trial_.data();
    double sum = 0;
    for (int m = 0; m < d_.maxLength; ++m) {
        double v = m == 0 ? 1 : 0;
        for (int k = 1; k <= std::min(p, m); ++k)
            v -= c[k] * h[m - k];
        h[m] = v;
        sum += v * v;
        spread_[m] = std::sqrt(sum);
    }
    spreadValid_ = true;
}

bool CDeclickFilter::NextToRepair(int first, int last) const
{
    for (const Run& run : firstRuns_)
        if (first <= run.last + 1 + d_.bridge && last + 1 + d_.bridge >= run.first)
            return true;
    return false;
}

void CDeclickFilter::AddRun(Run run, int begin, int end)
{
    const int p = d_.order;
    if (run.last - run.first + 1 > d_.maxLength)
        return; // longer than any click: program the model cannot follow
    run.first = std::max(run.first - d_.grow, back_);
    run.last += d_.grow;
    if (run.first - p < begin || run.last + p >= end)
        return;
    if (!runs_.empty() && run.first <= runs_.back().last + 1) {
        runs_.back().last = std::max(runs_.back().last, run.last);
        return;
    }
    runs_.push_back(run);
}

bool CDeclickFilter::WriteBlock(CWaveFile& destination, int count)
{
    for (int i = back_; i < back_ + count; ++i) {
        for (int c = 0; c < channels_; ++c) {
            const int32_t in = channel_[c].raw[i];
            int32_t out = in;
            if (!bypass_) {
                out = ToSample(channel_[c].x[i]);
                if (keepResidue_)
                    out = in - out;
            }
            if (!destination.PutSample(out))
                return false;
        }
    }
    return true;
}

void CDeclickFilter::ShiftBuffers()
{
    // What lies past fill_ is written before it is read again (Finish clears it).
    const int n = d_.hop;
    const auto kept = static_cast<size_t>(std::max(fill_ - n, 0));
    for (int c = 0; c < channels_; ++c) {
        Channel& ch = channel_[c];
        std::memmove(ch.x.data(), ch.x.data() + n, kept * sizeof(double));
        std::memmove(ch.raw.data(), ch.raw.data() + n, kept * sizeof(int32_t));
    }
    fill_ = std::max(fill_ - n, 0);
    blockStart_ += n;
}

int CDeclickFilter::ProcessBlock(CWaveFile& source, CWaveFile& destination)
{
    if (paramsChanged_) {
        paramsChanged_ = 0;
        Derive();
    }
    const int32_t* in = source.BlockBegin();
    const int64_t frames = (source.BlockEnd() - in) / channels_;
    int64_t done = 0;
    while (done < frames) {
        const int take = static_cast<int>(std::min<int64_t>(frames - done, capacity_ - fill_));
        for (int c = 0; c < channels_; ++c) {
            Channel& ch = channel_[c];
            const int32_t* from = in + done * channels_ + c;
            for (int i = 0; i < take; ++i) {
                ch.raw[fill_ + i] = from[i * channels_];
                ch.x[fill_ + i] = from[i * channels_];
            }
        }
        fill_ += take;
        done += take;
        while (fill_ >= back_ + d_.hop + ahead_) {
            const int begin = static_cast<int>(std::max<int64_t>(0, back_ - blockStart_));
            if (!bypass_)
                for (int c = 0; c < channels_; ++c)
                    RepairBlock(channel_[c], begin, fill_);
            if (!WriteBlock(destination, d_.hop))
                return 0;
            ShiftBuffers();
        }
    }
    if (env_.status)
        env_.status->clicks = clicks_;
    return 1;
}

int CDeclickFilter::Finish(CWaveFile&, CWaveFile& destination)
{
    // Past the end there is nothing; the repairs keep their context inside the data.
    while (fill_ > back_) {
        const int end = fill_;
        for (int c = 0; c < channels_; ++c) {
            std::fill(channel_[c].x.begin() + end, channel_[c].x.end(), 0.0);
            std::fill(channel_[c].raw.begin() + end, channel_[c].raw.end(), 0);
        }
        const int begin = static_cast<int>(std::max<int64_t>(0, back_ - blockStart_));
        if (!bypass_)
            for (int c = 0; c < channels_; ++c)
                RepairBlock(channel_[c], begin, end);
        if (!WriteBlock(destination, std::min(d_.hop, end - back_)))
            return 0;
        ShiftBuffers();
    }
    if (env_.status)
        env_.status->clicks = clicks_;
    return 1;
}

} // namespace faceton
