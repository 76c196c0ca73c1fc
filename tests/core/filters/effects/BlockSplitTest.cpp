/*
 * Runs each effect filter over the same noisy source with four block sizes and requires identical
 * output, so state carried from block to block has to survive cuts at odd places. A table of
 * factories supplies a freshly configured filter for every run, and the first run's output is the
 * reference for the other three. A second test pins how filter results in floating point become
 * integer samples.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "core/filters/BlockValues.h"
#include "core/filters/effects/CFileConversionFilter.h"
#include "core/filters/effects/CReverbFilter.h"
#include "core/filters/effects/CSpeedFilter.h"
#include "core/filters/eq/CGraphicEqFilter.h"
#include "support/FilterDriver.h"

namespace faceton::test {
namespace {

struct FilterCase {
    const char* name;
    // The channel count matters only to the file conversion, whose kind must fit the source; the
    // other factories ignore it.
    std::unique_ptr<CAudioFilter> (*make)(int channels);
    bool stereoOutput; // writes stereo whatever the source
};

std::unique_ptr<CAudioFilter> MakeEq(int)
{
    auto eq = std::make_unique<CGraphicEqFilter>();
    eq->SetParams({0, 20, 50, 80, 100, 10, 90, 30, 70, 0, 60});
    return eq;
}

std::unique_ptr<CAudioFilter> MakeReverb(int)
{
    auto reverb = std::make_unique<CReverbFilter>();
    reverb->SetParams({60, 80, 3, 2, 90});
    return reverb;
}

std::unique_ptr<CAudioFilter> MakeSpeedCurve(int)
{
    // Changes count hundredths of a percent, so the curve's control values are 0.7, 1.9, 0.5 and
    // 1.8 times normal speed, which makes it both speed up and slow down within the range.
    auto speed = std::make_unique<CSpeedFilter>();
    speed->SetParams({-3000, 8000, 1, 250, 9000, 750, -5000});
    return speed;
}

std::unique_ptr<CAudioFilter> MakeSpeedRamp(int)
{
    auto speed = std::make_unique<CSpeedFilter>();
    speed->SetParams({-5000, 10000, 0});
    return speed;
}

std::unique_ptr<CAudioFilter> MakeConversion(int channels)
{
    auto conversion = std::make_unique<CFileConversionFilter>();
    // The stereo offset of 1700 is 17 ms, about 749 frames at 44100 Hz. That is longer than a
    // 733-frame block, so the delayed channel has to reach back past the whole previous block.
    const int32_t kind = channels == 2 ? 8 : 1; // sum and difference, mono to stereo
    conversion->SetParams({-35, 20, channels == 2 ? 1700 : -1300, kind, 1, 0});
    conversion->SetChannelMode(kind);
    return conversion;
}

// The output must not depend on where the source is cut into blocks: the run's 4096 values,
// the whole range at once, or odd numbers of frames.
TEST(EffectsBlockSplit, OutputIsTheSameForEveryBlockSize)
{
    const FilterCase filters[] = {
        {"graphic equalizer", MakeEq, false},
        {"reverb", MakeReverb, false},
        {"speed curve", MakeSpeedCurve, false},
        {"speed ramp", MakeSpeedRamp, false},
        {"file conversion", MakeConversion, true},
    };
    // With 733 frames per block the 11000 frames make 15 full blocks and a last one of only 5
    // frames.
    const int frames = 11000;
    for (const FilterCase& f : filters) {
        for (int channels : {1, 2}) {
            // Noise and tone peak at 3000000 each, so their sum stays within the 24-bit scale.
            std::vector<int32_t> in = Noise(frames, channels, 3000000);
            const auto tone = Sine(frames, channels, 440, 44100, 3000000);
            for (size_t i = 0; i < in.size(); ++i)
                in[i] += tone[i];
            const auto format = PcmFormat(channels, 44100, 24);
            const int outputChannels = f.stereoOutput ? 2 : channels;

            std::vector<int32_t> reference;
            for (int blockFrames : {kBlockValues / channels, frames, 733, 1999}) {
                TempDir dir;
                auto filter = f.make(channels);
                DriveOptions options;
                // Blocks are given in values, not frames; multiplying by the channels keeps every
                // cut on a frame boundary.
                options.blockValues = {blockFrames * channels};
                options.outputChannels = outputChannels;
                const auto out = FilterValues(*filter, format, in, dir, options);
                if (reference.empty()) {
                    reference = out;
                    // An empty output would leave the reference empty and every later run would
                    // land here again, comparing nothing. A third is a low enough bound for the
                    // speed filters, which shorten the source at most by half.
                    ASSERT_GT(reference.size(), in.size() / 3) << f.name;
                    continue;
                }
                EXPECT_EQ(out, reference)
                    << f.name << ", " << channels << " channels, blocks of " << blockFrames << " frames";
            }
        }
    }
}

// Overloads stop one step outside the 24-bit range, at 8388608 and -8388609, so they can still be
// told from full scale. A plain cast of 1e300, infinity or NaN to int32_t would be undefined
// behaviour.
TEST(EffectsSampleConversion, TruncatesTowardZeroAndKeepsOverloadsClippable)
{
    struct Case {
        double in;
        int32_t out;
    };
    const Case cases[] = {
        {0.99, 0},
        {-0.99, 0},
        {-255.99, -255},
        {8388607.5, 8388607},
        {8388608.0, 8388608},
        {1e300, 8388608},
        {-8388608.9, -8388608},
        {-1e300, -8388609},
        {std::numeric_limits<double>::infinity(), 8388608},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TruncToSample(c.in), c.out) << c.in;
}

} // namespace
} // namespace faceton::test
