#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/filters/CMarkSilenceFilter.h"
#include "support/FilterDriver.h"
#include "support/TempDir.h"

namespace faceton::test {
namespace {

class RecordedMarkers : public MarkerSink {
public:
    void AddMarker(uint32_t position) override { positions.push_back(position); }
    std::vector<uint32_t> positions;
};

enum class Level { Loud, Quiet, Silent };

struct Segment {
    Level level;
    double seconds;
};

// A 1 kHz tone at -6 dB (loud) or -60 dB (quiet), or digital silence, segment by segment.
std::vector<int32_t> Build(const std::vector<Segment>& segments, int channels, double rate)
{
    std::vector<int32_t> v;
    for (const Segment& s : segments) {
        const int frames = static_cast<int>(s.seconds * rate);
        const double amplitude = s.level == Level::Loud ? 4'194'304.0
            : s.level == Level::Quiet                   ? 8388.0
                                                        : 0.0;
        const auto part = Sine(frames, channels, 1000.0, rate, amplitude);
        v.insert(v.end(), part.begin(), part.end());
    }
    return v;
}

struct Marked {
    std::vector<uint32_t> markers;
    int32_t count = 0;
};

Marked MarkSilence(const WaveFormat& format, const std::vector<int32_t>& values, int32_t thresholdDb,
    int32_t tenthsOfSeconds, const DriveOptions& base = {})
{
    TempDir dir;
    RecordedMarkers sink;
    FilterEnvironment env;
    env.markers = &sink;
    CMarkSilenceFilter filter(env);
    filter.SetParams({thresholdDb, tenthsOfSeconds});
    EXPECT_EQ(WriteWaveValues(dir.File("source.wav"), format, values), WaveOk);
    DriveOptions options = base;
    options.writeDestination = false;
    const DriveResult r = DriveFilter(filter, dir.File("source.wav"), "", options);
    EXPECT_EQ(r.error, "");
    return {sink.positions, filter.MarkerCount()};
}

// Where a silence is marked: a quarter of its measured length before it ends. It is measured from
// when the envelope has fallen below the threshold (about 0.34 s after a -6 dB tone stops, for
// -40 dB) to when the tone is back (a few ms).
double ExpectedSeconds(double gapStart, double gapEnd, double fallTime)
{
    return gapEnd - (gapEnd - gapStart - fallTime) / 4.0;
}

TEST(MarkSilenceFilter, MarksSilencesLongerThanTheInterval)
{
    // Silences of 0.5, 2, 1.2 and 4 s between loud stretches.
    const std::vector<Segment> layout
        = {{Level::Loud, 1}, {Level::Silent, 0.5}, {Level::Loud, 1}, {Level::Silent, 2}, {Level::Loud, 1},
            {Level::Silent, 1.2}, {Level::Loud, 1}, {Level::Silent, 4}, {Level::Loud, 1}};
    struct Gap {
        double start, end;
    };
    const Gap gaps[] = {{1, 1.5}, {2.5, 4.5}, {5.5, 6.7}, {7.7, 11.7}};
    struct Case {
        int32_t tenths;
        std::vector<int> marked; // indexes into gaps
    };
    const Case cases[] = {{1, {0, 1, 2, 3}}, {10, {1, 3}}, {30, {3}}, {40, {}}};
    for (const WaveFormat& format :
        {PcmFormat(1, 44100, 16), PcmFormat(2, 44100, 16), PcmFormat(2, 48000, 24), PcmFormat(1, 8000, 8)}) {
        const double rate = format.samplesPerSec;
        const auto values = Build(layout, format.channels, rate);
        for (const Case& c : cases) {
            const Marked run = MarkSilence(format, values, -40, c.tenths);
            ASSERT_EQ(run.markers.size(), c.marked.size()) << c.tenths << " at " << rate << " Hz";
            EXPECT_EQ(run.count, static_cast<int32_t>(c.marked.size()));
            for (size_t i = 0; i < c.marked.size(); ++i) {
                const Gap& g = gaps[c.marked[i]];
                const double at = run.markers[i] / static_cast<double>(format.blockAlign) / rate;
                EXPECT_NEAR(at, ExpectedSeconds(g.start, g.end, 0.34), 0.01)
                    << c.tenths << " at " << rate << " Hz";
            }
        }
    }
}

TEST(MarkSilenceFilter, ThresholdDecidesWhatIsQuiet)
{
    // 2 s at -60 dB, then 2 s of digital silence.
    const std::vector<Segment> layout
        = {{Level::Loud, 1}, {Level::Quiet, 2}, {Level::Loud, 1}, {Level::Silent, 2}, {Level::Loud, 1}};
    const WaveFormat format = PcmFormat(1, 44100, 16);
    const auto values = Build(layout, 1, 44100);
    const auto seconds = [&](uint32_t position) { return position / 2 / 44100.0; };

    const Marked loose = MarkSilence(format, values, -40, 10);
    ASSERT_EQ(loose.markers.size(), 2u);
    EXPECT_NEAR(seconds(loose.markers[0]), ExpectedSeconds(1, 3, 0.34), 0.01);
    EXPECT_NEAR(seconds(loose.markers[1]), ExpectedSeconds(4, 6, 0.34), 0.01);

    // At -100 dB only digital silence counts, and the envelope takes longer to fall below it.
    const Marked strict = MarkSilence(format, values, -100, 5);
    ASSERT_EQ(strict.markers.size(), 1u);
    EXPECT_NEAR(seconds(strict.markers[0]), ExpectedSeconds(4, 6, 1.03), 0.01);

    // At 0 dB even the loud tone counts as quiet: the one silence never ends, and a silence still
    // open at the end of the range gets no marker.
    EXPECT_TRUE(MarkSilence(format, values, 0, 10).markers.empty());
}

TEST(MarkSilenceFilter, ReportsDataOffsetsOfTheRange)
{
    // A range that starts inside the file gives the same markers (as offsets into the whole data)
    // as the whole file; a silence still open at the range's end gets none.
    const std::vector<Segment> layout
        = {{Level::Loud, 1}, {Level::Silent, 2}, {Level::Loud, 1}, {Level::Silent, 3}, {Level::Loud, 1}};
    const WaveFormat format = PcmFormat(2, 44100, 16);
    const auto values = Build(layout, 2, 44100);
    const Marked whole = MarkSilence(format, values, -40, 10);
    ASSERT_EQ(whole.markers.size(), 2u);

    DriveOptions later;
    later.start = 22050 * 4; // 0.5 s
    const Marked fromHalf = MarkSilence(format, values, -40, 10, later);
    ASSERT_EQ(fromHalf.markers.size(), 2u);
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(fromHalf.markers[i], whole.markers[i], 4 * 44); // within 1 ms

    DriveOptions cut;
    cut.end = 44100 * 4 * 5; // inside the second silence
    const Marked open = MarkSilence(format, values, -40, 10, cut);
    ASSERT_EQ(open.markers.size(), 1u);
    EXPECT_EQ(open.markers[0], whole.markers[0]);
}

TEST(MarkSilenceFilter, SilenceAtTheEdgesOfTheFile)
{
    const WaveFormat format = PcmFormat(1, 44100, 16);
    // Pending at the end: no marker.
    const auto trailing = Build({{Level::Loud, 1}, {Level::Silent, 3}}, 1, 44100);
    EXPECT_TRUE(MarkSilence(format, trailing, -40, 10).markers.empty());
    // From the very start: measured from the second frame, as byte 0 stands for "none".
    const Marked leading
        = MarkSilence(format, Build({{Level::Silent, 2}, {Level::Loud, 1}}, 1, 44100), -40, 10);
    ASSERT_EQ(leading.markers.size(), 1u);
    EXPECT_NEAR(leading.markers[0] / 2 / 44100.0, ExpectedSeconds(0, 2, 0), 0.01);
}

TEST(MarkSilenceFilter, WorksWithoutAMarkerSinkAndWritesNothing)
{
    TempDir dir;
    const WaveFormat format = PcmFormat(1, 44100, 16);
    const auto values = Build({{Level::Loud, 1}, {Level::Silent, 2}, {Level::Loud, 1}}, 1, 44100);
    ASSERT_EQ(WriteWaveValues(dir.File("source.wav"), format, values), WaveOk);
    CMarkSilenceFilter filter({});
    filter.SetParams({-40, 10});
    const DriveResult r = DriveFilter(filter, dir.File("source.wav"), dir.File("unused.wav"));
    EXPECT_EQ(filter.MarkerCount(), 1);
    EXPECT_TRUE(r.output.empty());
}

TEST(MarkSilenceFilter, MatchesTheFactoryTable)
{
    CMarkSilenceFilter filter({});
    EXPECT_EQ(filter.TypeId(), 0);
    EXPECT_EQ(filter.GetSectionBase(), "None");
    EXPECT_EQ(filter.GetDisplayName(), "MarkSilence");
    EXPECT_EQ(filter.GetLookBack(), 0);
    EXPECT_EQ(filter.GetLookAhead(), 0);
    ExpectConsistentParamTable(CMarkSilenceFilter::Params());
}

} // namespace
} // namespace faceton::test
