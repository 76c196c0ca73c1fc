/*
 * Adds reverberation by mixing each frame with early reflections and a late tail. The reflections
 * are five taps read back from the source's own history; the tail comes from a network of all-pass
 * delay lines with optional low-pass damping. Prepare allocates and clears the lines, and SetUp,
 * run by the first block and after a parameter change, derives lengths, gains and filter
 * coefficients. The lines and filters carry their state from block to block, so frames must pass
 * through once and in order. The source block is modified on the way.
 */
#include "core/filters/effects/CReverbFilter.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/dsp/Pi.h"
#include "core/filters/BlockValues.h"
#include "core/wave/CWaveFile.h"

namespace faceton {

namespace {

constexpr FilterParamRow kParams[] = {
    {kReverbMix, "mix", 50, 0, 100, 0},
    {kReverbDecay, "decay", 55, 1, 99, 1},
    {kReverbRoom, "room", 0, 0, 3, 2},
    {kReverbReflections, "reflections", 0, 0, 2, 3},
    {kReverbEarly, "early", 50, 1, 100, 4},
};

constexpr int32_t kMaxFirstSection = 8191;
constexpr double kDecayStep = 0.93;

// The early taps reach back a tenth of a second, never beyond the run's history room.
int32_t LookBackFor(uint32_t sampleRate)
{
    return std::clamp<int32_t>(static_cast<int32_t>(sampleRate * 0.1), 1, kRunHistoryValues);
}

// Each line holds 0.21 s; the longest delay in use (C1 <= 8191, E1 within the look-back) never
// needs more than the history room, which also bounds the allocation for absurd sample rates.
size_t LineSizeFor(uint32_t sampleRate)
{
    return static_cast<size_t>(std::clamp<double>(std::floor(0.21 * sampleRate), 1, kRunHistoryValues));
}

// The first two are delays in seconds, for the first all-pass section and the longest early tap;
// ratio shortens each following length.
struct RoomShape {
    double first, early, ratio;
};

RoomShape ShapeOf(int32_t roomSize)
{
    switch (roomSize) {
    case 0:
        return {0.025, 0.021, 0.8};
    case 1:
        return {0.05, 0.03, 0.8};
    case 2:
        return {0.081, 0.045, 0.8};
    default:
        return {0.2, 0.046, 0.7};
    }
}

// Each length follows from the one before by the room's ratio, again taken down to a prime.
template<size_t N> void FillChain(std::array<int32_t, N>& chain, int32_t first, double ratio)
{
    // The floor of 1 matters twice: AllPass::Run takes an index modulo the length, and an early
    // tap must reach behind the current frame.
    chain[0] = std::max(1, first);
    for (size_t i = 1; i < N; ++i)
        chain[i] = std::max(1, CReverbFilter::LargestPrimeAtMost(static_cast<int32_t>(chain[i - 1] * ratio)));
}

} // namespace

CReverbFilter::CReverbFilter(const FilterEnvironment& env)
    : CAudioFilter(env, kTypeId, "ReverbSet", "Reverb")
{
}

FilterParamTable CReverbFilter::Params()
{
    return kParams;
}

// Tries n and then each smaller number by trial division. The root of the starting n serves as the
// limit throughout, which is enough for the smaller candidates too: 1102 gives limit 33 and ends
// at 1097. Values of 1 or less come back unchanged.
int32_t CReverbFilter::LargestPrimeAtMost(int32_t n)
{
    if (n <= 1)
        return n;
    const auto limit = static_cast<int32_t>(std::sqrt(static_cast<double>(n)));
    if (limit < 2)
        return n;
    for (int32_t m = n; m >= 2; --m) {
        bool prime = true;
        for (int32_t d = 2; d <= limit && prime; ++d)
            prime = m % d != 0;
        if (prime)
            return m;
    }
    return n;
}

ReverbLengths CReverbFilter::ComputeLengths(uint32_t sampleRate, int32_t roomSize)
{
    const RoomShape shape = ShapeOf(roomSize);
    const auto d1 = static_cast<int32_t>(shape.first * sampleRate);
    const auto d2 = std::min(static_cast<int32_t>(shape.early * sampleRate), LookBackFor(sampleRate));
    ReverbLengths lengths;
    // The cap is itself prime, so lengths stay prime when it applies: room 3 at 44100 Hz asks for
    // 8820 and gets 8191. Room 0 starts at 1102 and gives 1097, 877, 701, 557 and so on.
    FillChain(lengths.sections, std::min(LargestPrimeAtMost(d1), kMaxFirstSection), shape.ratio);
    FillChain(lengths.early, LargestPrimeAtMost(d2), shape.ratio);
    return lengths;
}

int32_t CReverbFilter::GetLookBack()
{
    return LookBackFor(sampleRate_);
}

int CReverbFilter::LoadPreset(const std::string& name)
{
    FilterParams values {};
    if (ReadPreset(name, values) != 0)
        return 1;
    TakePresetValues(kParams, values);
    return 0;
}

// First-order low-pass by the bilinear transform, with gain 1 at 0 Hz. The state w1 is left alone,
// so a parameter change does not restart the filter.
void CReverbFilter::LowPass::Design(double cutoff, double sampleRate)
{
    const double c = 1 / std::tan(cutoff * kPi / sampleRate);
    const double d = c + 1;
    a0 = a1 = 1 / d;
    b1 = (1 - c) / d;
}

double CReverbFilter::LowPass::Run(double in)
{
    const double w0 = in - b1 * w1;
    const double y = a0 * w0 + a1 * w1;
    w1 = w0;
    return y;
}

// The same gain feeds back and forward, which makes the section all-pass: with gain 0.55 an
// impulse of 1 comes out as -0.55 at once and 0.6975 after length calls. The gain must stay below
// 1 for the ringing to die away.
double CReverbFilter::AllPass::Run(double in, int32_t length, double gain)
{
    const double delayed = line[index];
    const double v = in + gain * delayed;
    line[index] = v;
    // A shorter length after a parameter change wraps an index that lies beyond it.
    index = (index + 1) % length;
    return delayed - gain * v;
}

int CReverbFilter::Prepare(CWaveFile& source, CWaveFile&)
{
    sampleRate_ = source.Format().samplesPerSec;
    channels_ = std::clamp<int>(source.Format().channels, 1, 2);
    try {
        // Clearing the lines keeps an earlier run's tail out of this one. If memory runs out,
        // ready_ stays false and ProcessBlock refuses to work.
        for (AllPass& ap : lines_) {
            ap.line.assign(LineSizeFor(sampleRate_), 0.0);
            ap.index = 0;
        }
    } catch (const std::bad_alloc&) {
        ready_ = false;
        return 0;
    }
    ready_ = true;
    early_ = input_ = tail_ = LowPass {};
    paramsChanged_ = 1;
    return 1;
}

void CReverbFilter::SetUp()
{
    paramsChanged_ = 0;
    early_.Design(5000, sampleRate_);
    input_.Design(5000, sampleRate_);
    tail_.Design(2500, sampleRate_);
    lengths_ = ComputeLengths(sampleRate_, params_[kReverbRoom]);
    wet_ = params_[kReverbMix] * 0.01;
    dry_ = 1 - wet_;
    // Each later section gets 0.93 of the gain before it: a decay of 55 gives 0.55, 0.5115 and so
    // on down the array.
    for (size_t i = 0; i < decay_.size(); ++i)
        decay_[i] = params_[kReverbDecay] * 0.01 * std::pow(kDecayStep, static_cast<double>(i));
    for (size_t i = 0; i < level_.size(); ++i)
        level_[i]
            = params_[kReverbEarly] * 0.008333333333333333 * std::pow(kDecayStep, static_cast<double>(i));
}

double CReverbFilter::EarlyReflections(int32_t* frame)
{
    const auto& e = lengths_.early;
    // The damped value goes back into the source, so the longer taps of later frames hear it.
    int32_t& newest = frame[-e[4]];
    newest = TruncToSample(early_.Run(newest + 0.01));
    double r = 0;
    // The shortest tap is the loudest. For room 0 at 44100 Hz the delays 367, 461, 577, 733 and
    // 919 get levels falling from level_[0] to level_[4].
    for (int j = 4; j >= 0; --j)
        r += level_[4 - j] * (frame[-e[j]] + 0.01);
    return r;
}

double CReverbFilter::DampInput(double in)
{
    return params_[kReverbReflections] != 0 ? input_.Run(in) : in;
}
double CReverbFilter::DampTail(double in)
{
    return params_[kReverbReflections] > 1 ? tail_.Run(in) : in;
}

double CReverbFilter::MonoWet(double x)
{
    const auto& c = lengths_.sections;
    const double in = DampInput(x);
    const double s = lines_[0].Run(in, c[0], decay_[0]) + lines_[1].Run(in, c[1], decay_[1])
        + lines_[2].Run(in, c[2], decay_[2]);
    const double t = DampTail(lines_[3].Run(s, c[3], decay_[3]));
    return lines_[6].Run(lines_[5].Run(lines_[4].Run(t, c[4], decay_[4]), c[5], decay_[5]), c[6], decay_[6]);
}

void CReverbFilter::StereoWet(double xL, double xR, double& left, double& right)
{
    const auto& c = lengths_.sections;
    const double in = DampInput((xL + xR) * 0.5);
    const double s = (lines_[0].Run(in, c[0], decay_[0]) + lines_[1].Run(in, c[1], decay_[1])) * 0.5;
    const double t = DampTail(lines_[3].Run(s, c[3], decay_[3]));
    right = lines_[6].Run(lines_[4].Run(t, c[4], decay_[4]), c[6], decay_[6]);
    // The last left section borrows the longest early tap as its length and level_[4] as its gain,
    // so the early parameter also alters the left tail.
    left = lines_[7].Run(lines_[5].Run(t, c[5], decay_[5]), lengths_.early[0], level_[4]);
}

int CReverbFilter::ProcessBlock(CWaveFile& source, CWaveFile& destination)
{
    if (!ready_)
        return 0;
    if (paramsChanged_)
        SetUp();
    int32_t* frame = source.BlockBegin();
    int32_t* end = source.BlockEnd();
    for (; frame < end; frame += channels_) {
        // Call this exactly once per frame, bypassed or not, because it rewrites a source value
        // and advances a filter.
        const double r = EarlyReflections(frame);
        if (channels_ == 1) {
            const double x = frame[0] + 0.01;
            const double out = (MonoWet(x) + r) * wet_ + x * dry_;
            // Bypass replaces only the value written; lines and filters keep running, so switching
            // back finds the tail up to date.
            if (destination.PutSample(bypass_ ? frame[0] : TruncToSample(out)) == 0)
                return 0;
            continue;
        }
        const double xL = frame[0] + 0.01;
        const double xR = frame[1] + 0.01;
        double left = 0, right = 0;
        StereoWet(xL, xR, left, right);
        const int32_t outL = bypass_ ? frame[0] : TruncToSample((left + r) * wet_ + xL * dry_);
        const int32_t outR = bypass_ ? frame[1] : TruncToSample((right + r) * wet_ + xR * dry_);
        if (destination.PutSample(outL) == 0 || destination.PutSample(outR) == 0)
            return 0;
    }
    return 1;
}

// What still rings in the lines is not written, so the destination gets as many frames as the
// source supplied.
int CReverbFilter::Finish(CWaveFile&, CWaveFile&)
{
    return 1;
}

} // namespace faceton
