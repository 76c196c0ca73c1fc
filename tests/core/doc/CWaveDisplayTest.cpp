/*
 * Exercises one wave panel without a window: opening a file, choosing between wave and peak file
 * for the display buffer, zooming, scrolling, selecting, placing the caret and keeping markers.
 * Positions are byte offsets into the sample data, and the panel's rectangle turns them into
 * pixels and back. A test opens a staircase file, whose values equal their index, sets a view with
 * Reload and then compares ranges worked out by hand. Markers also live in the peak file on disk,
 * so their tests read that file back or open it in a second panel.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/doc/CWaveDisplay.h"
#include "core/wave/PeakFile.h"
#include "support/DocFixture.h"

namespace faceton::test {

namespace {

// Byte rates used below: 44100 * 4 = 176400 a second for stereo and 88200 for mono.
const WaveLayout kStereo16 {2, 16, 44100};
const WaveLayout kMono16 {1, 16, 44100};

// Panel 1000 pixels wide from x = 100, 200 high from y = 50.
const PanelRect kRect {100, 50, 1100, 250};

class PanelTest : public DocFixture {
protected:
    // The rectangle is set before a file is opened, since pixel mapping and band zooms are
    // measured against it.
    PanelTest() { panel.SetRect(kRect); }

    // Opens a staircase file of values values and checks that it opened.
    void OpenStaircase(const WaveLayout& layout, size_t values, bool showWave = true)
    {
        path = MakeStaircase("wave.wav", layout, values);
        // ASSERT macros return from the function that holds them, so this helper has to return
        // void, and a failure here does not by itself end the calling test.
        ASSERT_EQ(panel.Open(path, showWave), 0);
    }

    // The view as one pair, so that a failed comparison shows both ends at once.
    std::pair<uint32_t, uint32_t> View() const { return {panel.GetViewStart(), panel.GetViewEnd()}; }

    // Writes the marker count field of the peak file directly.
    void PatchMarkerCount(int32_t count)
    {
        // Opening with both in and out keeps the existing content; out alone would truncate the
        // file and lose everything but the patched field.
        std::fstream file(PeakFileName(path), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(kPeakCountOffset);
        file.write(reinterpret_cast<const char*>(&count), 4);
    }

    // The panel works with the fixture's services, so a test can change a setting such as
    // dontUsePeakFile and see it take effect at the next Reload.
    CWaveDisplay panel {services};
    std::string path;
};

TEST_F(PanelTest, OpenShowsTheWholeFileAndBuildsAMissingPeakFile)
{
    OpenStaircase(kStereo16, 2000);
    // 2000 values of two bytes. View and selection both start out covering the whole file.
    EXPECT_EQ(panel.GetLength(), 4000u);
    EXPECT_EQ(View(), std::make_pair(0u, 4000u));
    EXPECT_EQ(panel.GetSelStart(), 0u);
    EXPECT_EQ(panel.GetSelEnd(), 4000u);
    EXPECT_EQ(panel.FormatLabel(), "Stereo, 44.1kHz");
    EXPECT_TRUE(std::filesystem::exists(PeakFileName(path)));

    const std::string mono = MakeStaircase("mono.wav", WaveLayout {1, 8, 22050}, 10);
    ASSERT_EQ(panel.Open(mono, true), 0);
    // 22050 Hz is 22.05 kHz, which the label rounds up to one decimal.
    EXPECT_EQ(panel.FormatLabel(), "Mono, 22.1kHz");
}

TEST_F(PanelTest, OpenOfAFileThatIsNoWaveReportsItsCode)
{
    const std::string text = dir.File("text.wav");
    std::ofstream(text) << "no wave at all";
    // The caller gets a nonzero code and the user gets one message, so the caller need not report
    // the failure again.
    EXPECT_EQ(panel.Open(text, true), 110);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].caption, "File Error");
}

// Each sample of a short view gets a slot of its own: the buffer is the samples themselves.
TEST_F(PanelTest, ShortViewsAreReadSampleBySampleIntoTheirSlots)
{
    for (const WaveLayout& layout : {kMono16, kStereo16}) {
        SCOPED_TRACE(layout.channels);
        OpenStaircase(layout, 1000);
        // The count is of values and not frames: 1000 stereo values are 500 frames but still fill
        // 1000 slots, with the channels interleaved.
        EXPECT_EQ(panel.PointCount(), 1000);
        EXPECT_FALSE(panel.BarMode());
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(panel.DisplayBuffer()[i], i) << i;
    }
}

// The minimum is 16 bytes for mono and 32 for stereo, and it may reach past the data: five mono
// values are 10 bytes, yet the view ends at 16. A zoom keeps its start and moves the end, so [100,
// 104] becomes [100, 116].
TEST_F(PanelTest, AViewNeverShowsFewerThanSixteenBytesPerChannel)
{
    struct Case {
        WaveLayout layout;
        size_t values;
        uint32_t selStart, selEnd; // zoomed into; equal: no zoom
        std::pair<uint32_t, uint32_t> view;
    };
    const Case cases[] = {
        {kMono16, 5, 0, 0, {0, 16}}, // a short file
        {kStereo16, 6, 0, 0, {0, 32}},
        {kMono16, 1000, 100, 104, {100, 116}}, // a zoom into a tiny selection
        {kStereo16, 1000, 400, 404, {400, 432}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        OpenStaircase(c.layout, c.values);
        if (c.selStart != c.selEnd) {
            panel.SetSelStart(c.selStart);
            panel.SetSelEnd(c.selEnd);
            panel.ZoomIn();
        }
        EXPECT_EQ(View(), c.view);
    }
}

// Below 100 samples per display value the wave file is read, from there on the peak file. The
// peak file's body is overwritten with a marker value so that the source of the buffer shows.
TEST_F(PanelTest, TheDisplayBufferComesFromThePeakFileFrom409600SamplesOn)
{
    // At 100 samples per display value, 409600 samples correspond to 4096 values. The extra 2000
    // let a view of that size end inside the file.
    OpenStaircase(kStereo16, 409600 + 2000);
    const std::string peak = PeakFileName(path);
    const auto size = std::filesystem::file_size(peak);
    {
        // Only the body is overwritten, so the header stays valid. The block closes the stream,
        // which gets the bytes to disk before the panel reads them.
        std::fstream file(peak, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(kPeakBodyOffset);
        const std::vector<int16_t> body((size - kPeakBodyOffset) / 2, 1234);
        file.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size() * 2));
    }

    panel.Reload(0, 409598 * 2); // 409,599 samples round down to whole frames
    EXPECT_EQ(panel.PointCount(), 4094);
    EXPECT_TRUE(panel.BarMode());
    // Slot 100 does not hold the marker value, so the buffer was filled from the wave.
    EXPECT_NE(panel.DisplayBuffer()[100], 1234);

    panel.Reload(0, 409600 * 2);
    // From the threshold on there are 2048 points, each standing for 200 samples, and all of them
    // carry the marker value.
    EXPECT_EQ(panel.PointCount(), 2048);
    EXPECT_TRUE(panel.BarMode());
    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ(panel.DisplayBuffer()[i], 1234) << i;

    // The same range goes back to the wave once peak files are switched off, which the point count
    // shows.
    services.app.dontUsePeakFile = 1;
    panel.Reload(0, 409600 * 2);
    EXPECT_EQ(panel.PointCount(), 4094);
}

// The file vanishes after a successful open. Reload then drops the requested range and falls back
// to [0, 1], the same range a closed panel has, and the selection follows it.
TEST_F(PanelTest, AWaveThatCannotBeReadAtReloadEmptiesTheViewAndSelection)
{
    OpenStaircase(kMono16, 1000);
    std::filesystem::remove(path);
    panel.Reload(100, 500);
    EXPECT_EQ(panel.FormatLabel(), "Error reading file");
    EXPECT_EQ(View(), std::make_pair(0u, 1u));
    EXPECT_EQ(panel.GetSelStart(), 0u);
    EXPECT_EQ(panel.GetSelEnd(), 1u);
}

TEST_F(PanelTest, WithoutTheWaveShownTheFileIsNotReadAgain)
{
    OpenStaircase(kMono16, 1000, false);
    EXPECT_EQ(View(), std::make_pair(0u, 2000u));
    // The staircase holds 10 at this index, so a zero shows that the samples were not loaded,
    // although length and view are known.
    EXPECT_EQ(panel.DisplayBuffer()[10], 0);
}

TEST_F(PanelTest, ZoomOutsRestoreTheViewsBeforeTheFourthToFirstZoomIn)
{
    OpenStaircase(kMono16, 500000);
    // The file has 1000000 bytes. Each round below cuts 2000 bytes from both ends, so the views
    // run from [400000, 440000] over [402000, 438000] and so on to [410000, 430000].
    panel.Reload(400000, 440000);
    std::vector<std::pair<uint32_t, uint32_t>> before;
    for (int i = 0; i < 5; ++i) {
        before.push_back(View());
        panel.ZoomSliderInput(SliderCode::ThumbPosition, 2 + i); // each view has its own zoom
        panel.SetSelStart(panel.GetViewStart() + 2000);
        panel.SetSelEnd(panel.GetViewEnd() - 2000);
        panel.ZoomIn();
        EXPECT_EQ(panel.GetSelStart(), panel.GetViewStart());
        EXPECT_EQ(panel.GetSelEnd(), panel.GetViewEnd());
    }
    // The history holds four views. The fifth zoom-in still narrows the view but stores nothing,
    // so the first step back goes from [410000, 430000] to before[3], [406000, 434000].
    EXPECT_EQ(panel.ZoomDepth(), 4);
    for (int i = 3; i >= 0; --i) {
        panel.ZoomOut(false, 4);
        EXPECT_EQ(View(), before[i]) << i;
        // The vertical zoom is stored with the view: the slider was set to 2 + i before that
        // zoom-in.
        EXPECT_EQ(panel.VZoom(), 2 + i);
    }
    // The history is used up: four times wider around the centre of [400000, 440000].
    panel.ZoomOut(false, 4);
    // The centre is 420000 and the new width 4 * 40000 = 160000, giving 340000 to 500000. Without
    // a stored view the vertical zoom goes back to 1.
    EXPECT_EQ(View(), std::make_pair(340000u, 500000u));
    EXPECT_EQ(panel.VZoom(), 1);
}

// Clamping cuts off the part outside the file and does not shift the view. [1000, 41000] has its
// centre at 21000 and would become [-59000, 101000], so it ends as [0, 101000].
TEST_F(PanelTest, ZoomOutWithoutHistoryWidensFourTimesClampedToTheFile)
{
    struct Case {
        uint32_t start, end;
        std::pair<uint32_t, uint32_t> widened;
    };
    const Case cases[] = {
        {400000, 440000, {340000, 500000}},
        {1000, 41000, {0, 101000}},
        {960000, 1000000, {900000, 1000000}},
    };
    OpenStaircase(kMono16, 500000);
    for (const Case& c : cases) {
        panel.Reload(c.start, c.end);
        panel.ZoomOut(false, 4);
        EXPECT_EQ(View(), c.widened) << c.start;
    }
    panel.SetSelStart(1000);
    panel.SetSelEnd(2000);
    panel.ZoomIn();
    // The flag asks for the whole file at once and also drops the view stored by the zoom-in
    // above.
    panel.ZoomOut(true, -1);
    EXPECT_EQ(View(), std::make_pair(0u, 1000000u));
    EXPECT_EQ(panel.ZoomDepth(), 0);
}

// A line step is a tenth of the span and a page step the whole span. Near an end the view is
// shifted back, not shortened: a page right from [99000, 99800] would end at 100600 and becomes
// [99200, 100000].
TEST_F(PanelTest, ScrollingKeepsTheSpanAndStopsAtTheEnds)
{
    struct Case {
        ScrollCode code;
        int position;
        uint32_t start, end;
        std::pair<uint32_t, uint32_t> after;
    };
    const Case cases[] = {
        {ScrollCode::LineRight, 0, 1000, 2000, {1100, 2100}},
        {ScrollCode::LineLeft, 0, 1000, 2000, {900, 1900}},
        {ScrollCode::PageRight, 0, 1000, 2000, {2000, 3000}},
        {ScrollCode::PageRight, 0, 99000, 99800, {99200, 100000}},
        {ScrollCode::LineRight, 0, 99200, 100000, {99200, 100000}},
        {ScrollCode::PageLeft, 0, 500, 1500, {0, 1000}},
        {ScrollCode::ThumbPosition, 5000, 1000, 2000, {50000, 51000}},
        {ScrollCode::ThumbPosition, 10000, 1000, 2000, {99000, 100000}},
        {ScrollCode::ThumbTrack, 5000, 1000, 2000, {1000, 2000}},
        {ScrollCode::EndScroll, 0, 1000, 2000, {1000, 2000}},
    };
    OpenStaircase(kMono16, 50000);
    for (const Case& c : cases) {
        panel.Reload(c.start, c.end);
        panel.ScrollTo(c.code, c.position);
        EXPECT_EQ(View(), c.after) << static_cast<int>(c.code) << " from " << c.start;
    }
    panel.Reload(25000, 50000);
    // Page and thumb use the same scale of 10000: a span of 25000 out of 100000 bytes is 2500, and
    // so is a start at 25000.
    EXPECT_EQ(panel.ScrollPage(), 2500);
    EXPECT_EQ(panel.ScrollThumb(), 2500);
}

TEST_F(PanelTest, SlidersStepAndStopAtTheirLimits)
{
    OpenStaircase(kMono16, 1000);
    for (int i = 0; i < 40; ++i)
        panel.OffsetSliderInput(SliderCode::LineUp, 0);
    // Moving up makes the offset smaller, and it stops at this limit however often the step is
    // repeated.
    EXPECT_EQ(panel.VOffset(), -32000);
    panel.OffsetSliderInput(SliderCode::PageDown, 0);
    EXPECT_EQ(panel.VOffset(), -31000);
    panel.OffsetSliderInput(SliderCode::ThumbTrack, 7000);
    EXPECT_EQ(panel.VOffset(), 7000);
    panel.OffsetSliderInput(SliderCode::Top, 0);
    // Top is not handled, so the value set by dragging stays.
    EXPECT_EQ(panel.VOffset(), 7000);

    // The zoom never drops below 1. Line steps stop at 10, while a thumb position can go beyond
    // that, as 75 shows.
    panel.ZoomSliderInput(SliderCode::LineUp, 0);
    EXPECT_EQ(panel.VZoom(), 1);
    for (int i = 0; i < 20; ++i)
        panel.ZoomSliderInput(SliderCode::LineDown, 0);
    EXPECT_EQ(panel.VZoom(), 10);
    panel.ZoomSliderInput(SliderCode::ThumbPosition, 75);
    EXPECT_EQ(panel.VZoom(), 75);
    panel.ZoomSliderInput(SliderCode::PageDown, 0);
    EXPECT_EQ(panel.VZoom(), 75);
    panel.ZoomSliderInput(SliderCode::ThumbPosition, 500);
    // A thumb position of 500 is ignored and not cut to a limit, so the former value stays.
    EXPECT_EQ(panel.VZoom(), 75);
}

TEST_F(PanelTest, PixelsAndPositionsMapLinearlyAndClampAtTheEdges)
{
    OpenStaircase(kMono16, 10000);
    // 10000 bytes over 1000 pixels make 10 bytes a pixel: x = 600 is 500 pixels into the panel, so
    // 1000 + 500 * 10 = 6000.
    panel.Reload(1000, 11000);
    EXPECT_EQ(panel.XToPos(100), 1000u);
    EXPECT_EQ(panel.XToPos(600), 6000u);
    EXPECT_EQ(panel.XToPos(1100), 11000u);
    EXPECT_EQ(panel.XToPos(50), 1000u);
    EXPECT_EQ(panel.XToPos(5000), 11000u);
    EXPECT_EQ(panel.PosToX(6000), 600);
    EXPECT_EQ(panel.PosToX(500), 100);
    EXPECT_EQ(panel.PosToX(20000), 1100);

    panel.SetRect({100, 0, 100, 10}); // no width: no division by it
    EXPECT_EQ(panel.XToPos(100), 1000u);
}

TEST_F(PanelTest, AZoomBandScalesVerticallyAndShowsWhatLayUnderIt)
{
    OpenStaircase(kMono16, 10000);
    panel.Reload(0, 10000);
    // At 10 bytes a pixel, x from 300 to 600 covers bytes 2000 to 5000. The height ratio 200 / 50
    // gives zoom 4, and the centres 125 and 150 give the offset -25.
    panel.BandZoom({300, 100, 600, 150}); // 50 of 200 pixels high, its centre 25 above the panel's
    EXPECT_EQ(View(), std::make_pair(2000u, 5000u));
    EXPECT_EQ(panel.VZoom(), 4);
    EXPECT_EQ(panel.VOffset(), -25);
    EXPECT_EQ(panel.ZoomDepth(), 1);

    // The view is now 3000 bytes wide, 3 a pixel, so x = 600 gives 2000 + 500 * 3 = 3500 and x =
    // 850 gives 4250.
    panel.BandSelect({600, 50, 850, 250});
    EXPECT_EQ(panel.GetSelStart(), 3500u);
    EXPECT_EQ(panel.GetSelEnd(), 4250u);
}

TEST_F(PanelTest, AClickSetsTheCursorAndTheCaret)
{
    OpenStaircase(kMono16, 10000);
    EXPECT_EQ(panel.CaretText(), "--:--:--:--");
    panel.ClickAt(600);
    // The view spans 20000 bytes, 20 a pixel, and the click lies 500 pixels in.
    EXPECT_EQ(panel.CursorPos(), 10000u);
    EXPECT_EQ(panel.CaretPos(), 10000);
    EXPECT_EQ(panel.CaretX(), 600);
    EXPECT_EQ(panel.CaretText(), panel.FormatPosition(10000));
    // Zooming out sets the cursor back to the start of the data.
    panel.ZoomOut(false, 4);
    EXPECT_EQ(panel.CursorPos(), 0u);
    // A negative position takes the caret away, and its text returns to the dashes shown before
    // the first click.
    panel.PlaceCaret(-1);
    EXPECT_EQ(panel.CaretText(), "--:--:--:--");
}

TEST_F(PanelTest, PositionsReadAsHoursMinutesSecondsAndTenThousandths)
{
    struct Case {
        WaveLayout layout;
        uint32_t position;
        const char* text;
    };
    const Case cases[] = {
        {kStereo16, 0, "00:00:00.0000"}, {kStereo16, 176400 * 83 + 44100, "00:01:23.2500"},
        {kStereo16, 52920, "00:00:00.3000"}, // 0.3 s, which floating point would make .2999
        {WaveLayout {1, 8, 8000}, 8000 * 90001, "01:00:01.0000"}, // 25 hours and a second: hours wrap at 24
    };
    for (const Case& c : cases) {
        OpenStaircase(c.layout, 100);
        // The file holds only 100 values, so most of these positions lie far past its end: the
        // text depends on the format alone and is not clamped to the data.
        EXPECT_EQ(panel.FormatPosition(c.position), c.text);
    }
    // 200000 values are 400000 bytes. The file has to reach past 352800, or the selection end
    // would be clamped and the times would be wrong.
    OpenStaircase(kStereo16, 200000); // a little over two seconds
    panel.SetSelStart(176400);
    panel.SetSelEnd(352800);
    const SelectionTimeTexts texts = panel.SelectionTexts();
    EXPECT_EQ(texts.start, "00:00:01.0000");
    EXPECT_EQ(texts.stop, "00:00:02.0000");
    EXPECT_EQ(texts.span, "00:00:01.0000");
    EXPECT_DOUBLE_EQ(panel.SelectionSeconds(), 1.0);
    EXPECT_EQ(panel.BytesForMilliseconds(100), 17640);
}

TEST_F(PanelTest, SelectionSettersStayWithinTheData)
{
    OpenStaircase(kMono16, 100);
    panel.SetSelStart(1000);
    panel.SetSelEnd(50);
    // 100 values end at byte 200, so 1000 is cut to that. The setters do not put the ends in
    // order: the start may lie behind the end.
    EXPECT_EQ(panel.GetSelStart(), 200u);
    EXPECT_EQ(panel.GetSelEnd(), 50u);
}

TEST_F(PanelTest, MarkersStaySortedKeepTheirLabelsAndStopAtAHundred)
{
    OpenStaircase(kMono16, 1000);
    panel.AddMarker(300);
    panel.AddMarker(100);
    panel.AddMarker(200);
    ASSERT_EQ(panel.MarkerCount(), 3);
    EXPECT_EQ(panel.MarkerPosition(0), 100u);
    // A label is the number of markers present when it was added: 300 became "0", 100 became "1"
    // and 200 became "2". Sorting by position then gives "1", "2", "0".
    EXPECT_EQ(panel.MarkerLabel(0), "1");
    EXPECT_EQ(panel.MarkerLabel(1), "2");
    EXPECT_EQ(panel.MarkerLabel(2), "0");

    // Labels are never renumbered: deleting the first of "1", "2", "0" leaves "2", "0", and the next
    // marker is named after the count.
    EXPECT_TRUE(panel.DeleteMarker(0));
    EXPECT_EQ(panel.MarkerLabel(0), "2");
    EXPECT_EQ(panel.MarkerLabel(1), "0");
    panel.AddMarker(900);
    EXPECT_EQ(panel.MarkerLabel(2), "2");
    // An index outside the table is harmless: deleting returns false and asking for a position
    // returns 0.
    EXPECT_FALSE(panel.DeleteMarker(3));
    EXPECT_EQ(panel.MarkerPosition(7), 0u);

    // The marker moves from 200 past the one at 900, so it changes its index from 0 to 2 and takes
    // its label along.
    panel.MoveMarker(0, 950);
    EXPECT_EQ(panel.MarkerPosition(2), 950u);
    EXPECT_EQ(panel.MarkerLabel(2), "2");

    // The index -1 removes all markers, which leaves room for exactly 100 of the 101 additions;
    // the last one, at 100, is dropped.
    panel.DeleteMarker(-1);
    for (uint32_t i = 0; i < 101; ++i)
        panel.AddMarker(i);
    EXPECT_EQ(panel.MarkerCount(), 100);
    EXPECT_EQ(panel.MarkerPosition(99), 99u);
}

TEST_F(PanelTest, MarkersLabelledAfterDeletingTheFirstOfThree)
{
    OpenStaircase(kMono16, 1000);
    for (uint32_t p : {100u, 200u, 300u})
        panel.AddMarker(p);
    panel.DeleteMarker(0);
    EXPECT_EQ(panel.MarkerLabel(0), "1");
    EXPECT_EQ(panel.MarkerLabel(1), "2");
    panel.AddMarker(400);
    // Two markers remained, so the new one is named "2" like its neighbour. Labels can repeat, and
    // only the index identifies a marker.
    EXPECT_EQ(panel.MarkerLabel(2), "2");
}

TEST_F(PanelTest, MarkersAreKeptInThePeakFileAndReadWhenTheFileIsOpened)
{
    OpenStaircase(kMono16, 1000); // short: the display reads the wave, not the peak file
    panel.AddMarker(500);
    panel.AddMarker(20);

    // A second panel shares no marker state with the first, so what it shows must have come from
    // the peak file.
    CWaveDisplay other(services);
    ASSERT_EQ(other.Open(path, true), 0);
    ASSERT_EQ(other.MarkerCount(), 2);
    EXPECT_EQ(other.MarkerPosition(0), 20u);
    EXPECT_EQ(other.MarkerLabel(0), "1");

    // A wave changed since its peak file was written: the rebuild keeps the file's markers.
    std::filesystem::last_write_time(
        path, std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
    CWaveDisplay third(services);
    ASSERT_EQ(third.Open(path, true), 0);
    EXPECT_EQ(third.MarkerCount(), 2);
    // Reading the file directly shows that the rebuild wrote the markers back, and that they are
    // not merely held in the panel.
    PeakMarkerTable table;
    PeakFileReader reader;
    ASSERT_EQ(reader.Open(PeakFileName(path), table, nullptr), PeakOpenResult::Ok);
    EXPECT_EQ(table.count, 2);

    // Deletion reaches the file at once, without closing the panel.
    panel.DeleteMarker(-1);
    ASSERT_EQ(reader.Open(PeakFileName(path), table, nullptr), PeakOpenResult::Ok);
    EXPECT_EQ(table.count, 0);
}

// The markers of the file shown before must not be written into the next file's peak file.
TEST_F(PanelTest, OpeningAnotherFileDoesNotCarryMarkersOver)
{
    OpenStaircase(kMono16, 1000);
    panel.AddMarker(500);
    const std::string second = MakeStaircase("second.wav", kMono16, 1000);
    ASSERT_EQ(panel.Open(second, true), 0);
    EXPECT_EQ(panel.MarkerCount(), 0);
    // An empty marker list in the panel is not enough: opening the second file also writes its
    // peak file, and that is checked here.
    PeakMarkerTable table;
    PeakFileReader reader;
    ASSERT_EQ(reader.Open(PeakFileName(second), table, nullptr), PeakOpenResult::Ok);
    EXPECT_EQ(table.count, 0);
}

TEST_F(PanelTest, AMarkerCountOf150FromADamagedPeakFileGivesNoMarkers)
{
    OpenStaircase(kMono16, 1000);
    panel.AddMarker(100);
    // Patched after AddMarker, because adding a marker writes the count itself. 150 lies above the
    // limit of 100 markers.
    PatchMarkerCount(150);
    ASSERT_EQ(panel.Open(path, true), 0);
    EXPECT_EQ(panel.MarkerCount(), 0);
    panel.AddMarker(300);
    EXPECT_EQ(panel.MarkerCount(), 1);
    // The label "0" shows that the count really restarted at zero and was not just reported so.
    EXPECT_EQ(panel.MarkerLabel(0), "0");
}

TEST_F(PanelTest, SelectingBetweenMarkers)
{
    OpenStaircase(kMono16, 1000);
    // Without markers there is nothing to select between, and the call says so.
    EXPECT_FALSE(panel.SelectBetweenMarkers(500));
    panel.AddMarker(400);
    panel.AddMarker(1200);
    struct Case {
        uint32_t position, selStart, selEnd;
    };
    // The file's start and end act as outer bounds. A position exactly on a marker belongs to the
    // stretch before it: 400 selects [0, 400], while 401 selects [400, 1200].
    for (const Case& c :
        {Case {100, 0, 400}, Case {400, 0, 400}, Case {401, 400, 1200}, Case {1500, 1200, 2000}}) {
        ASSERT_TRUE(panel.SelectBetweenMarkers(c.position));
        EXPECT_EQ(panel.GetSelStart(), c.selStart) << c.position;
        EXPECT_EQ(panel.GetSelEnd(), c.selEnd) << c.position;
    }
    ASSERT_TRUE(panel.ZoomToMarkers(500));
    EXPECT_EQ(View(), std::make_pair(400u, 1200u));
}

TEST_F(PanelTest, ARebuildRecordsTheLargestMagnitude)
{
    std::vector<int32_t> values(1000, 10);
    // The largest magnitude is negative, so a search for the greatest signed value would find 10
    // instead.
    values[600] = -20000;
    path = MakeWave("peak.wav", kMono16, ValueBytes(kMono16, values));
    ASSERT_EQ(panel.Open(path, true), 0);
    ASSERT_EQ(panel.RebuildPeakFile(0, 0), 0);
    // The peak is reported as a positive number at 256 times the 16-bit value.
    EXPECT_EQ(panel.PeakValue(), 20000 * 256);

    services.app.dontUsePeakFile = 1;
    std::filesystem::remove(PeakFileName(path));
    // With peak files switched off a rebuild still reports success but writes nothing, so the
    // deleted file stays away.
    EXPECT_EQ(panel.RebuildPeakFile(0, 0), 0);
    EXPECT_FALSE(std::filesystem::exists(PeakFileName(path)));
}

TEST_F(PanelTest, CloseEmptiesThePanel)
{
    OpenStaircase(kStereo16, 1000);
    panel.AddMarker(10);
    panel.ZoomSliderInput(SliderCode::ThumbPosition, 5);
    panel.Close();
    EXPECT_TRUE(panel.IsEmpty());
    // An empty panel has length 1 and view [0, 1], so its span is never zero.
    EXPECT_EQ(panel.GetLength(), 1u);
    EXPECT_EQ(View(), std::make_pair(0u, 1u));
    EXPECT_EQ(panel.MarkerCount(), 0);
    EXPECT_EQ(panel.VZoom(), 1);
    EXPECT_EQ(panel.Channels(), 1);
    // Reload on an empty panel changes nothing, whatever range is asked for.
    panel.Reload(0, 100);
    EXPECT_EQ(View(), std::make_pair(0u, 1u));
}

} // namespace

} // namespace faceton::test
