/*
 * Runs the marker commands against WAV files built in code and checks marker positions, selection
 * and view. MarkerTest shows 400000 bytes of stereo in a 1000-pixel panel, so at full view a pixel
 * is 400 bytes, and the expected numbers rest on that. The commands follow the active panel,
 * except silence marking, which goes to the source panel. MarkSilenceTest hands a real filter to
 * the command through a RunContext and reads the result back from the peak file as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "core/audio/TransportState.h"
#include "core/doc/MarkerCommands.h"
#include "core/filters/CMarkSilenceFilter.h"
#include "core/filters/FilterRun.h"
#include "core/filters/RunState.h"
#include "core/wave/PeakFile.h"
#include "support/DocFixture.h"

namespace faceton::test {

namespace {

const WaveLayout kStereo16 {2, 16, 44100};

class MarkerTest : public DocFixture {
protected:
    MarkerTest()
    {
        path = MakeStaircase("song.wav", kStereo16, 200000); // 400000 bytes
        doc = OpenDocument(path);
        Panel().SetRect({0, 0, 1000, 100});
        Panel().Reload(0, 0);
    }

    CWaveDisplay& Panel() { return doc->View().ActivePanel(); }

    // Lists the markers in index order. The tests add them out of order yet expect ascending
    // lists, so a comparison also checks that the panel keeps them sorted.
    std::vector<uint32_t> Positions()
    {
        std::vector<uint32_t> positions;
        for (int i = 0; i < Panel().MarkerCount(); ++i)
            positions.push_back(Panel().MarkerPosition(i));
        return positions;
    }

    std::string path;
    std::unique_ptr<CKavixDoc> doc;
};

// A position p becomes p / 2352 * 2352 in integers: 5000 gives 4704 and 2351 gives 0. Markers that
// land on the same block both stay, hence the two zeros.
TEST_F(MarkerTest, QuantisingMovesMarkersDownToWholeCdBlocks)
{
    for (uint32_t p : {5000u, 2352u, 0u, 2351u})
        Panel().AddMarker(p);
    QuantiseMarkers(*doc);
    EXPECT_EQ(Positions(), (std::vector<uint32_t> {0, 0, 2352, 4704}));

    settings.WriteProfileInt(settings::kCDBlockSize, 1000);
    Panel().AddMarker(2999);
    QuantiseMarkers(*doc);
    EXPECT_EQ(Positions(), (std::vector<uint32_t> {0, 0, 2000, 2000, 4000}));

    // An odd block size still gives whole frames.
    settings.WriteProfileInt(settings::kCDBlockSize, 999);
    // 2 * 999 is 1998, which splits a 4-byte frame, so the marker goes down to 1996; 4 * 999 is
    // 3996 and already whole.
    QuantiseMarkers(*doc);
    for (const uint32_t position : Positions())
        EXPECT_EQ(position % static_cast<uint32_t>(Panel().BlockAlign()), 0u) << position;
    EXPECT_EQ(Positions(), (std::vector<uint32_t> {0, 0, 1996, 1996, 3996}));
}

TEST_F(MarkerTest, VisitingGoesRoundAndCentresTheView)
{
    VisitMarker(*doc, true); // no markers: nothing happens
    EXPECT_EQ(Panel().SelectedMarker(), -1);

    for (uint32_t p : {1000u, 200000u, 399000u})
        Panel().AddMarker(p);
    Panel().Reload(100000, 140000); // span 40000
    struct Step {
        bool forward;
        int selected;
        std::pair<uint32_t, uint32_t> view;
    };
    // The 40000-byte span survives a visit: a marker at 200000 gets 20000 bytes on either side,
    // while 1000 and 399000 would put the view outside the file, so it is shifted to start at 0 or
    // to end at 400000 instead.
    const Step steps[] = {
        {true, 0, {0, 40000}}, // near the start
        {true, 1, {180000, 220000}}, // centred
        {true, 2, {360000, 400000}}, // near the end
        {true, 0, {0, 40000}}, // the last selected: N goes to the first
        {false, 2, {360000, 400000}}, // and Shift+N back to the last
    };
    for (const Step& s : steps) {
        VisitMarker(*doc, s.forward);
        EXPECT_EQ(Panel().SelectedMarker(), s.selected);
        EXPECT_EQ(std::make_pair(Panel().GetViewStart(), Panel().GetViewEnd()), s.view) << s.selected;
    }
}

TEST_F(MarkerTest, AMarkerAtThePlayPositionLiesTheReactionTimeBefore)
{
    struct Case {
        int32_t reactionMs;
        std::optional<uint32_t> play;
        uint32_t cursorX; // 0: no click
        uint32_t expected;
    };
    // At 176400 bytes per second, 100 ms come to 17640 bytes. The reaction time counts only while
    // playing; the cursor and the selection start are used unchanged.
    const Case cases[] = {
        {100, 100000, 0, 100000 - 17640}, {0, 100000, 0, 100000},
        {100, 1000, 0, 0}, // not before the start of the file
        {100, std::nullopt, 500, 200000}, // not playing: at the cursor
        {100, std::nullopt, 0, 4000}, // no cursor: at the selection start
    };
    Panel().SetSelStart(4000);
    for (const Case& c : cases) {
        Panel().DeleteMarker(-1);
        services.app.reactionTime = c.reactionMs;
        // The last case follows a click at x 500. With that cursor left in place the marker would
        // land at 200000, not at the selection start.
        if (c.cursorX != 0)
            Panel().ClickAt(static_cast<int>(c.cursorX));
        else
            Panel().ZoomOut(false, 4); // clears the cursor
        AddMarkerAtPlayPosition(*doc, c.play);
        ASSERT_EQ(Panel().MarkerCount(), 1);
        EXPECT_EQ(Panel().MarkerPosition(0), c.expected) << c.reactionMs;
    }
}

TEST_F(MarkerTest, ARightClickDeletesEveryDrawnMarkerWithinFivePixels)
{
    Panel().Reload(0, 400000); // 400 bytes per pixel
    for (uint32_t p : {200000u, 201200u, 201600u, 198000u, 500u})
        Panel().AddMarker(p);
    // x = 500 for 200000; 503 for 201200 (3 px); 504 for 201600 (4 px); 495 for 198000 (5 px).
    EXPECT_EQ(DeleteMarkersNear(*doc, 500), 3);
    // The limit is exclusive: 198000 is drawn at x 495, exactly 5 pixels away, and stays.
    EXPECT_EQ(Positions(), (std::vector<uint32_t> {500, 198000}));

    // Were the hidden marker treated as lying at the left edge, a click at x 0 would delete it.
    Panel().Reload(100000, 300000); // the marker at 500 is not drawn
    EXPECT_EQ(DeleteMarkersNear(*doc, 0), 0);
}

TEST_F(MarkerTest, EmptyPanelsIgnoreMarkerCommands)
{
    doc->View().SetActive(PanelId::Destination);
    AddMarkerAtPlayPosition(*doc, 100);
    QuantiseMarkers(*doc);
    VisitMarker(*doc, true);
    EXPECT_EQ(DeleteMarkersNear(*doc, 10), 0);
    EXPECT_EQ(doc->View().ActivePanel().MarkerCount(), 0);
}

// Silence marking through a real filter run: one loud second, one silent second, one loud second.
class MarkSilenceTest : public DocFixture {
protected:
    MarkSilenceTest()
    {
        std::vector<int32_t> values;
        for (int second = 0; second < 3; ++second)
            for (int i = 0; i < 44100; ++i)
                values.push_back(second == 1 ? 0 : static_cast<int32_t>(20000 * std::sin(i * 0.0712)));
        path = MakeWave(
            "speech.wav", WaveLayout {1, 16, 44100}, ValueBytes(WaveLayout {1, 16, 44100}, values));
        doc = OpenDocument(path);
    }

    std::string path;
    std::unique_ptr<CKavixDoc> doc;
    RunState state;
    // Declared before context, which is built from it. A test sets Playing after that, so the
    // context has to see this member and not a copy.
    TransportState transport = TransportState::Stopped;
    // The silence-marking filter itself, whether or not the factory lists it yet.
    RunContext context {services, state, transport, nullptr, nullptr,
        [](int32_t, const FilterEnvironment& env, Prompter&) -> std::unique_ptr<CAudioFilter> {
            return std::make_unique<CMarkSilenceFilter>(env);
        }};
};

TEST_F(MarkSilenceTest, MarksTheSilenceOnTheSourcePanelWhicheverPanelIsActive)
{
    CWaveDisplay& source = doc->View().Panel(PanelId::Source);
    source.AddMarker(10);
    doc->View().SetActive(PanelId::Destination);
    // The marker at 10 triggers the question, and Yes removes it before the run, so just the new
    // marker is left.
    prompter.answers = {MsgAnswer::Yes};
    ASSERT_EQ(MarkSilence(*doc, context, -40, 3), 1);
    EXPECT_EQ(prompter.messages[0].text,
        "Diese Datei enthält bereits Marker. Wollen Sie alle existierenden Marker "
        "entfernen, bevor Sie fortfahren?");
    ASSERT_EQ(source.MarkerCount(), 1);
    // Within the silent second, three quarters of the way through the quiet stretch or later.
    EXPECT_GT(source.MarkerPosition(0), 88200u + 44100u);
    EXPECT_LT(source.MarkerPosition(0), 2 * 88200u);
    EXPECT_EQ(context.markers, nullptr);
    EXPECT_EQ(settings.GetProfileInt(settings::kMarkSilenceThresh), -40);
    EXPECT_EQ(settings.GetProfileInt(settings::kMarkSilenceLength), 3);

    PeakMarkerTable table;
    PeakFileReader reader;
    ASSERT_EQ(reader.Open(PeakFileName(path), table, nullptr), PeakOpenResult::Ok);
    EXPECT_EQ(table.count, 1);
}

// During playback the command sets the cancel flag and returns 0 without asking anything or adding
// a marker.
TEST_F(MarkSilenceTest, WhilePlayingItOnlyCancels)
{
    transport = TransportState::Playing;
    EXPECT_EQ(MarkSilence(*doc, context, -40, 5), 0);
    EXPECT_TRUE(state.flags.cancel);
    EXPECT_EQ(doc->View().Panel(PanelId::Source).MarkerCount(), 0);
    EXPECT_TRUE(prompter.messages.empty());
}

} // namespace

} // namespace faceton::test
