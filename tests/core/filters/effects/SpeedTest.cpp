#include <gtest/gtest.h>

#include <cmath>

#include "core/filters/effects/CSpeedFilter.h"
#include "core/platform/MessagePump.h"
#include "support/FilterDriver.h"

namespace faceton::test {
namespace {

FilterParams Speed(int32_t start, int32_t target, int32_t shape = 0, int32_t change2 = 0, int32_t change3 = 0)
{
    return FilterParams {start, target, shape, 250, change2, 750, change3};
}

std::vector<int32_t> Resample(const FilterParams& p, const WaveFormat& format, const std::vector<int32_t>& in,
    const TempDir& dir, const DriveOptions& options = {})
{
    CSpeedFilter speed;
    speed.SetParams(p);
    speed.SetRunInfo({options.start, options.end});
    return FilterValues(speed, format, in, dir, options);
}

// Every value of the staircase doubled into both channels of a stereo frame.
std::vector<int32_t> StereoStaircase(int frames)
{
    std::vector<int32_t> values;
    for (int32_t v : Staircase(frames, 1000))
        values.insert(values.end(), {v, -v});
    return values;
}

TEST(SpeedProcess, NoChangeWritesEachFrameOnceAfterTheValueBeforeTheRange)
{
    for (int channels : {1, 2}) {
        TempDir dir;
        const int frames = 5000;
        const auto in = channels == 1 ? Staircase(frames, 1000) : StereoStaircase(frames);
        const auto out = Resample(Speed(0, 0), PcmFormat(channels, 44100, 24), in, dir);
        ASSERT_EQ(out.size(), in.size() + channels) << channels;
        // Before the first block the history holds silence.
        for (int c = 0; c < channels; ++c)
            EXPECT_EQ(out[c], 0);
        EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin() + channels)) << channels;
    }
}

TEST(SpeedProcess, ConstantChangesScaleTheLength)
{
    // +100 %: one output for every other input frame; -50 %: two outputs per input interval.
    // Each run also writes the value before the range first.
    struct Case {
        int32_t change;
        double lengthFactor;
    };
    const int frames = 10000;
    for (const Case& c : {Case {10000, 0.5}, Case {-5000, 2.0}, Case {-10000, 2.0}, Case {-99999, 2.0}}) {
        TempDir dir;
        const auto out
            = Resample(Speed(c.change, c.change), PcmFormat(1, 44100, 24), Staircase(frames, 1000), dir);
        EXPECT_NEAR(static_cast<double>(out.size()), frames * c.lengthFactor + 1, 1.0) << c.change;
    }
}

TEST(SpeedProcess, HalfSpeedInterpolatesHalfway)
{
    TempDir dir;
    const auto in = Staircase(400, 1000);
    const auto out = Resample(Speed(-5000, -5000), PcmFormat(1, 44100, 24), in, dir);
    ASSERT_GE(out.size(), 700u);
    // Outputs fall on every input value and halfway between two (staircase: +0.5, truncated).
    for (size_t k = 1; k < 300; ++k) {
        EXPECT_EQ(out[2 * k], in[k - 1]) << k;
        EXPECT_EQ(out[2 * k + 1], in[k - 1]) << k; // in[k-1] + 0.5 truncated
    }
}

TEST(SpeedProcess, RampAndCurveFollowTheirSpeedProfile)
{
    // Output length = sum over the range of 1 / speed: a ramp from 1 to 2 gives ln 2, the curve
    // through 1, 1, 1, 2 (speed 1 + t^3) gives 0.8356; the same at every depth.
    struct Case {
        FilterParams p;
        double factor;
    };
    const Case cases[] = {
        {Speed(0, 10000), std::log(2.0)},
        {Speed(0, 10000, 1, 0, 0), 0.835649},
        {Speed(10000, 10000, 1, 10000, 10000), 0.5},
    };
    const int frames = 20000;
    for (const Case& c : cases) {
        for (int bits : {16, 24}) {
            for (int channels : {1, 2}) {
                TempDir dir;
                const auto in = Noise(frames, channels, 1000000);
                const auto out = Resample(c.p, PcmFormat(channels, 44100, bits), in, dir);
                const double outFrames = static_cast<double>(out.size()) / channels;
                EXPECT_NEAR(outFrames / frames, c.factor, 0.001)
                    << "P1 " << c.p[0] << " P2 " << c.p[1] << " shape " << c.p[2] << ", " << bits << " bits, "
                    << channels << " channels";
            }
        }
    }
}

TEST(SpeedProcess, RampSpeedsUpSteadily)
{
    // With a ramp to double speed the staircase is read ever faster: the steps between outputs
    // grow from 1 to 2.
    TempDir dir;
    const int frames = 20000;
    const auto out = Resample(Speed(0, 10000), PcmFormat(1, 44100, 24), Staircase(frames, 1000), dir);
    ASSERT_GT(out.size(), 1000u);
    const auto step = [&](size_t at) { return (out[at + 500] - out[at]) / 500.0; };
    EXPECT_NEAR(step(1), 1.0, 0.02);
    EXPECT_NEAR(step(out.size() - 501), 2.0, 0.03);
    double previous = 0;
    for (size_t at = 1; at + 500 < out.size(); at += 1000) {
        EXPECT_GT(step(at), previous) << at;
        previous = step(at);
    }
}

TEST(SpeedRun, SyncModeContinuesWithTheSourceAfterTheRange)
{
    TempDir dir;
    const int frames = 9000;
    const auto in = StereoStaircase(frames);
    const auto format = PcmFormat(2, 44100, 24);
    const std::string source = dir.File("source.wav");
    const std::string destination = dir.File("destination.wav");
    ASSERT_EQ(WriteWaveValues(source, format, in), WaveOk);
    // The destination of a sync document: an earlier copy of the source, here negated.
    std::vector<int32_t> earlier(in.size());
    std::transform(in.begin(), in.end(), earlier.begin(), [](int32_t v) { return -v; });
    ASSERT_EQ(WriteWaveValues(destination, format, earlier), WaveOk);

    const uint32_t start = 1000 * 6, end = 6000 * 6;
    HeadlessPump pump;
    CSpeedFilter speed;
    speed.SetParams(Speed(0, 0));
    speed.SetRunInfo({start, end, true, &pump});
    DriveOptions options;
    options.start = start;
    options.end = end;
    options.keepDestination = true;
    ASSERT_EQ(DriveFilter(speed, source, destination, options).error, "");

    // Before the range: untouched; the range: one frame longer; after it: the source's rest.
    std::vector<int32_t> expected(earlier.begin(), earlier.begin() + 2000);
    expected.insert(expected.end(), {0, 0});
    expected.insert(expected.end(), in.begin() + 2000, in.begin() + 12000);
    expected.insert(expected.end(), in.begin() + 12000, in.end());
    EXPECT_EQ(ReadWaveValues(destination), expected);
}

TEST(SpeedRun, WithoutSyncNothingFollowsTheRange)
{
    TempDir dir;
    const auto in = Staircase(8000, 1000);
    DriveOptions options;
    options.start = 3 * 1000;
    options.end = 3 * 3000;
    const auto out = Resample(Speed(0, 0), PcmFormat(1, 44100, 24), in, dir, options);
    std::vector<int32_t> expected = {0};
    expected.insert(expected.end(), in.begin() + 1000, in.begin() + 3000);
    EXPECT_EQ(out, expected);
}

class LengthRecorder : public StreamLengthSink {
public:
    void SetStreamLength(uint32_t bytes) override { reports.push_back(bytes); }
    std::vector<uint32_t> reports;
};

TEST(SpeedRun, TellsTheStreamTheOutputLengthAfterEveryBlock)
{
    TempDir dir;
    const auto format = PcmFormat(2, 44100, 24);
    const std::string source = dir.File("source.wav");
    ASSERT_EQ(WriteWaveValues(source, format, Noise(5000, 2, 100000)), WaveOk);
    LengthRecorder stream;
    CSpeedFilter speed;
    speed.SetParams(Speed(10000, 10000));
    speed.SetRunInfo({0, 0, false, nullptr, &stream});
    ASSERT_EQ(DriveFilter(speed, source, dir.File("out.wav")).error, "");
    CWaveFile written;
    ASSERT_EQ(written.OpenRead(dir.File("out.wav")), WaveOk);
    // 10000 values in blocks of 4096: three blocks.
    ASSERT_EQ(stream.reports.size(), 3u);
    EXPECT_TRUE(std::is_sorted(stream.reports.begin(), stream.reports.end()));
    EXPECT_EQ(stream.reports.back(), written.DataBytes());
}

TEST(SpeedRun, LoopingPreviewStartsTheRampOverAtEveryPass)
{
    // The preview reads the range again and again; each pass must sound like the first.
    TempDir dir;
    const auto format = PcmFormat(1, 44100, 16);
    const std::string path = dir.File("source.wav");
    const int frames = 6000;
    std::vector<int32_t> in = Staircase(frames, 1);
    for (int32_t& v : in)
        v *= 256;
    ASSERT_EQ(WriteWaveValues(path, format, in), WaveOk);

    CWaveFile source, destination;
    ASSERT_EQ(source.OpenRead(path), WaveOk);
    destination.SetFormat(format);
    destination.SetOutput(WaveOutput::Play); // no sink: the buffer just starts over when full
    LengthRecorder stream;
    CSpeedFilter speed;
    speed.SetParams(Speed(0, 10000));
    speed.SetRunInfo({0, 0, false, nullptr, &stream});
    speed.Prepare(source, destination);
    ReadCursor cursor;
    cursor.end = source.DataBytes();
    cursor.loop = true;
    std::vector<uint32_t> passEnds;
    while (passEnds.size() < 3 && source.ReadBlock(speed.GetLookBack(), 0, cursor) == 0) {
        ASSERT_NE(speed.ProcessBlock(source, destination), 0);
        if (source.IsLastBlock())
            passEnds.push_back(stream.reports.back());
    }
    ASSERT_EQ(passEnds.size(), 3u);
    const double firstPass = passEnds[0];
    EXPECT_NEAR(firstPass / 2 / frames, std::log(2.0), 0.001);
    EXPECT_NEAR(passEnds[1] - passEnds[0], firstPass, 2 * 2);
    EXPECT_NEAR(passEnds[2] - passEnds[1], firstPass, 2 * 2);
}

} // namespace
} // namespace faceton::test
