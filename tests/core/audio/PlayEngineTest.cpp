// The playback engine's state machine on a scripted device (plays only when the test says) and on
// the Null back end (threads and clock as in real use).

#include "AudioFixture.h"

#include <algorithm>

#include "core/audio/AudioMessages.h"
#include "support/TestSignals.h"

namespace faceton::test {
namespace {

// Drives a playback engine through file ranges, pausing, looping, failures and block streaming,
// and checks the transport state, the device calls and the exact bytes heard. In the scripted
// tests the device first plays queued buffers, then the pump is drained, and only then does the
// engine refill slots or close the device. The stream tests push samples through a wave object
// that hands full blocks to the engine as its sink. The last group runs on a back end with its own
// threads, so those tests pump until a condition holds. The engine and the transport functions
// work on one shared transport variable.
constexpr uint32_t kChunk16 = 8192; // 4096 values of 16 bits

// Compares through a bool and reports only the first differing offset, because EXPECT_EQ on
// strings would print hundreds of kilobytes of binary data. The size check must come first:
// std::mismatch walks the second range as far as the first one goes and would run past the end of
// a shorter expected. The ASSERT leaves only this helper, so the calling test goes on.
void ExpectSameBytes(const std::string& actual, const std::string& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    EXPECT_TRUE(actual == expected) << "the bytes differ at " << std::mismatch(actual.begin(), actual.end(), expected.begin()).first - actual.begin();
}

// Fixture for the scripted device. Device() is valid only while audio.lastAlive is true, since the
// engine gives the device up when play ends. Drain() delivers the notifications that Play() left
// waiting, so a test decides exactly when the engine learns that a buffer is done.
class ScriptedPlayTest : public AudioFixture {
protected:
    ScriptedPlayTest() { engine.SetLevelSink(&meter); }
    ScriptedOutput& Device() { return *audio.last; }
    void Drain() { pump.DispatchPending(); }

    // Declared before the engine, which is built with it; members are destroyed in reverse order,
    // so the engine goes first and can still reach its audio service.
    ScriptedAudio audio {queue};
    PlayEngine engine {services, audio, transport, run};
};

// The file holds 60 * 2048 + 100 stereo frames of 4 bytes, which is 60 chunks of 8192 bytes and a
// rest of 400. The one pause and one restart show that the buffers are queued on a paused device,
// so the sound begins with the whole queue in place.
TEST_F(ScriptedPlayTest, FilePlayQueuesAllBuffersPausedThenRefillsEachPlayedOneUntilTheEnd)
{
    const std::string path = MakeStaircaseWave("a.wav", 2, 60 * 2048 + 100);
    TransportContext t = Transport(engine, audio);
    TransportStart(t, {path, 0, 60 * kChunk16 + 400});
    ASSERT_EQ(transport, TransportState::Playing);
    EXPECT_EQ(Device().writes, kPlayBuffers);
    EXPECT_EQ(Device().pauses, 1);
    EXPECT_EQ(Device().restarts, 1);

    // One played buffer leads to exactly one refill and one meter call, and both happen in
    // Drain(), not in Play().
    Device().Play(1);
    Drain();
    EXPECT_EQ(Device().writes, kPlayBuffers + 1);
    EXPECT_EQ(meter.calls.size(), 1u);
    EXPECT_EQ(meter.lastRate, 44100u);

    // lastAlive is tested before Device() is touched because the previous Drain() may have closed
    // the device. Seven buffers at a time lets several done notices pile up before the engine sees
    // them.
    while (audio.lastAlive && !Device().queued.empty()) {
        Device().Play(7);
        Drain();
    }
    EXPECT_FALSE(audio.lastAlive);
    EXPECT_FALSE(engine.IsOpen());
    EXPECT_TRUE(engine.Finished());
    EXPECT_EQ(transport, TransportState::Stopped);
    EXPECT_EQ(meter.calls.size(), 61u); // 60 full chunks and the 400-byte rest
    EXPECT_TRUE(prompter.messages.empty());
}

// The range runs from byte 4004 to byte 520000, so 515996 bytes must be heard: 62 chunks of 8192
// and a rest of 8092. Neither end lies on a chunk boundary counted from the start of the data, so
// a wrong offset or a wrongly sized last chunk would show.
TEST_F(ScriptedPlayTest, EveryByteOfTheRangeIsPlayedOnceInOrder)
{
    const std::string path = MakeStaircaseWave("a.wav", 2, 70 * 2048);
    const std::string data = DataOf(path);
    ASSERT_EQ(engine.PlayFileRange(path, 4 * 1001, 4 * 130000), 0);
    std::string played;
    while (audio.lastAlive) {
        ScriptedOutput& d = Device();
        d.Play(5);
        // Copied before Drain(), because handling the last notice closes the device and its record
        // of played bytes goes with it. The final copy therefore holds the complete output.
        played = d.played;
        Drain();
    }
    ExpectSameBytes(played, data.substr(4 * 1001, 4 * (130000 - 1001)));
}

// Calls the handler directly with notices that must not free a slot: a header that only claims
// slot 3, a slot number out of range, a header still in the queue, and a second notice for a
// header already handled. Freeing a slot on any of them would overwrite data the device has yet to
// play.
TEST_F(ScriptedPlayTest, ANotificationForASlotThatIsNotQueuedIsIgnored)
{
    const std::string path = MakeStaircaseWave("a.wav", 2, 60 * 2048);
    ASSERT_EQ(engine.PlayFileRange(path, 0, 0), 0);
    ScriptedOutput& d = Device();
    AudioBuffer foreign;
    foreign.user = 3;
    foreign.flags = kAudioBufferDone;
    d.handler.OnOutputDone(d, foreign); // a header that is not slot 3's
    AudioBuffer outOfRange;
    outOfRange.user = 51;
    outOfRange.flags = kAudioBufferDone;
    d.handler.OnOutputDone(d, outOfRange);
    // The pointer is kept because the same header is used again below, after its slot has been
    // played and refilled.
    AudioBuffer* queuedHeader = d.queued.front();
    d.handler.OnOutputDone(d, *queuedHeader); // still queued: no done flag
    EXPECT_EQ(d.writes, kPlayBuffers);
    EXPECT_TRUE(meter.calls.empty());

    // The genuine notice in between proves that the engine still works after the bogus ones, and
    // it puts the kept header back into the queue for the last check.
    d.Play(1);
    Drain();
    EXPECT_EQ(d.writes, kPlayBuffers + 1);
    d.handler.OnOutputDone(d, *queuedHeader); // its slot is queued again with new data: now it is done
    EXPECT_EQ(meter.calls.size(), 1u) << "a repeated notification must not free a refilled slot";
}

// TransportStart acts as a toggle here: from Stopped it plays, from Playing it pauses, from
// PlayPaused it resumes. The cursor timer must keep running during a pause and end only with the
// stop. TransportStop takes loop by reference and clears it, or the next refresh would start the
// selection again.
TEST_F(ScriptedPlayTest, StartPausesAndResumesStopEndsFromPause)
{
    const std::string path = MakeStaircaseWave("a.wav", 1, 40000);
    TransportContext t = Transport(engine, audio);
    const PlayRequest request {path, 0, 80000};
    TransportStart(t, request);
    ASSERT_EQ(transport, TransportState::Playing);
    TransportStart(t, request);
    EXPECT_EQ(transport, TransportState::PlayPaused);
    EXPECT_TRUE(Device().paused);
    EXPECT_TRUE(PlayCursorTimerRuns(transport));
    TransportStart(t, request);
    EXPECT_EQ(transport, TransportState::Playing);
    EXPECT_FALSE(Device().paused);
    TransportPause(t);
    EXPECT_EQ(transport, TransportState::PlayPaused);
    bool loop = true;
    TransportStop(t, loop);
    EXPECT_FALSE(loop);
    EXPECT_EQ(transport, TransportState::Stopped);
    EXPECT_FALSE(engine.IsOpen());
    EXPECT_FALSE(audio.lastAlive);
    EXPECT_FALSE(PlayCursorTimerRuns(transport));
}

// The engine does not loop a file by itself. Each pass ends in Stopped, and the next UpdateStart
// sees that the loop is on and starts the request again, so the number of opened devices equals
// the number of passes. The selection of 10000 bytes fits in two buffers, 8192 and 1808.
TEST_F(ScriptedPlayTest, LoopReplaysTheSelectionUntilSwitchedOff)
{
    const std::string path = MakeStaircaseWave("a.wav", 1, 5000);
    TransportContext t = Transport(engine, audio);
    const PlayRequest request {path, 0, 10000};
    bool loop = false;
    TransportLoop(t, loop, request);
    ASSERT_TRUE(loop);
    for (int pass = 1; pass <= 3; ++pass) {
        ASSERT_EQ(transport, TransportState::Playing) << pass;
        EXPECT_EQ(audio.opens, pass);
        // Asking for ten buffers is more than a pass has, so one round is enough to play it out.
        while (audio.lastAlive) {
            Device().Play(10);
            Drain();
        }
        EXPECT_EQ(transport, TransportState::Stopped);
        // Restarts the selection as a side effect, which is why the next round of the for loop
        // finds the transport Playing again.
        EXPECT_TRUE(UpdateStart(t, loop, request).checked);
    }
    // The last refresh started the fourth pass; switching the loop off stops it.
    EXPECT_EQ(audio.opens, 4);
    TransportLoop(t, loop, request);
    EXPECT_FALSE(loop);
    EXPECT_EQ(transport, TransportState::Stopped);
    EXPECT_FALSE(UpdateStart(t, loop, request).checked);
    EXPECT_EQ(audio.opens, 4);
}

// The failed start must switch the loop off. If it stayed on, every refresh would try the missing
// file again and raise another message.
TEST_F(ScriptedPlayTest, ALoopWhoseStartFailsEndsAfterOneMessage)
{
    TransportContext t = Transport(engine, audio);
    const PlayRequest request {dir.File("missing.wav"), 0, 100};
    bool loop = false;
    TransportLoop(t, loop, request);
    EXPECT_FALSE(UpdateStart(t, loop, request).checked);
    EXPECT_FALSE(loop);
    // A further refresh with the loop already off; it must not add a third message.
    UpdateStart(t, loop, request);
    EXPECT_EQ(prompter.messages.size(), 2u) << "the loop's start and the first refresh, then no more";
}

// One requested range and what should be heard of it, in data bytes. The two played fields count
// only when plays is true.
struct RangeCase {
    const char* name;
    uint32_t start, end;
    bool plays;
    uint32_t playedStart, playedEnd; // data bytes that must be heard
};

class PlayRangeTest : public ScriptedPlayTest, public ::testing::WithParamInterface<RangeCase> { };

// Frames are 4 bytes here, so both ends round down to a multiple of 4: 1003 becomes 1000 and 2001
// becomes 2000. An end beyond the 40000 data bytes is cut to 40000.
TEST_P(PlayRangeTest, PlaysExactlyTheAlignedRange)
{
    const RangeCase& c = GetParam();
    const std::string path = MakeStaircaseWave("a.wav", 2, 10000); // 40000 data bytes
    const std::string data = DataOf(path);
    TransportContext t = Transport(engine, audio);
    // An end of 0 selects the call that takes only a start, which plays on to the end of the data.
    if (c.end == 0)
        PlayFromHere(t, path, c.start);
    else
        TransportStart(t, {path, c.start, c.end});
    // A range without any data is not an error: nothing is opened and no message appears, unlike a
    // missing file or device.
    if (!c.plays) {
        EXPECT_EQ(transport, TransportState::Stopped);
        EXPECT_FALSE(engine.IsOpen());
        EXPECT_FALSE(audio.lastAlive);
        EXPECT_TRUE(prompter.messages.empty());
        return;
    }
    ASSERT_EQ(transport, TransportState::Playing);
    // Read before any buffer is played, so it shows that the position starts at the aligned start
    // of the range and not at 0 or at the requested byte.
    EXPECT_EQ(engine.GetPlayPosition(), c.playedStart);
    std::string played;
    while (audio.lastAlive) {
        Device().Play(3);
        played = Device().played;
        Drain();
    }
    ExpectSameBytes(played, data.substr(c.playedStart, c.playedEnd - c.playedStart));
}

// The last argument turns each row's name into the test's suffix. GoogleTest needs these to be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Ranges, PlayRangeTest,
    ::testing::Values(RangeCase {"StartEqualsEnd", 400, 400, false, 0, 0},
        RangeCase {"StartAfterEnd", 800, 400, false, 0, 0},
        RangeCase {"EndZeroPlaysToTheEnd", 1000, 0, true, 1000, 40000},
        RangeCase {"EndBeyondTheDataIsCut", 1000, 90000, true, 1000, 40000},
        RangeCase {"UnalignedStartRoundsDown", 1003, 2001, true, 1000, 2000},
        RangeCase {"StartAtTheEndPlaysNothing", 40000, 0, false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Both refusals come before the device is opened, as opens stays 0. The messages pile up in the
// prompter, so the second refusal is found at index 1.
TEST_F(ScriptedPlayTest, NoFileAndNoDeviceAreRefusedWithTheirMessages)
{
    TransportContext t = Transport(engine, audio);
    TransportStart(t, {"", 0, 100});
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, msg::kNoFileToPlay);
    EXPECT_EQ(prompter.messages[0].caption, "Faceton");

    audio.outputs = 0;
    TransportStart(t, {MakeStaircaseWave("a.wav", 1, 1000), 0, 2000});
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[1].text, msg::kNoOutputDevice);
    EXPECT_EQ(transport, TransportState::Stopped);
    EXPECT_EQ(audio.opens, 0);
}

// Covers both ways in, a file through the transport and a stream opened directly. Each failed open
// reports once, leaves the transport Stopped and keeps no device; Failed() tells this end apart
// from a normal one.
TEST_F(ScriptedPlayTest, ADeviceThatFailsToOpenShowsItsTextAndNothingStaysOpen)
{
    audio.openError = AudioErrAllocated;
    TransportContext t = Transport(engine, audio);
    TransportStart(t, {MakeStaircaseWave("a.wav", 2, 1000), 0, 4000});
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].caption, "Wave open device");
    EXPECT_EQ(prompter.messages[0].text, AudioErrorText(AudioErrAllocated));
    EXPECT_EQ(transport, TransportState::Stopped);
    EXPECT_FALSE(engine.IsOpen());
    EXPECT_TRUE(engine.Failed());

    EXPECT_NE(engine.OpenPlayStream(PcmFormat(2, 44100, 16), 1000), 0);
    EXPECT_EQ(transport, TransportState::Stopped);
    EXPECT_EQ(prompter.messages.size(), 2u);
}

// The opens count of 0 shows the order of the start: the file is read before a device is asked
// for, so a bad file never occupies the sound device.
TEST_F(ScriptedPlayTest, AFileThatCannotBeReadShowsTheFileError)
{
    TransportContext t = Transport(engine, audio);
    TransportStart(t, {dir.File("missing.wav"), 0, 100});
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].caption, "File Error");
    EXPECT_EQ(transport, TransportState::Stopped);
    EXPECT_EQ(audio.opens, 0);
}

// Most of the 800000 bytes are still unplayed when the loss is reported, so the stop cannot be
// mistaken for the natural end.
TEST_F(ScriptedPlayTest, ADeviceThatDisappearsEndsPlayWithAMessage)
{
    TransportContext t = Transport(engine, audio);
    TransportStart(t, {MakeStaircaseWave("a.wav", 2, 200000), 0, 800000});
    ASSERT_EQ(transport, TransportState::Playing);
    Device().Play(3);
    Drain();
    ScriptedOutput& d = Device();
    // The handler is called directly, so no Drain() is needed. The engine lets go of the device
    // within this call, and d must not be used after it.
    d.handler.OnDeviceLost();
    EXPECT_EQ(transport, TransportState::Stopped);
    EXPECT_FALSE(engine.IsOpen());
    EXPECT_FALSE(audio.lastAlive);
    EXPECT_TRUE(engine.Failed());
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, msg::kOutputLost);
}

// ---- stream mode ----------------------------------------------------------------------------

class StreamTest : public ScriptedPlayTest {
protected:
    // Fills the wave object's block with count values of value and queues it.
    int Queue(int count, int32_t value, bool final = false)
    {
        // The results of PutSample are not looked at, and without final the return value is always
        // 1. A test that needs to see a refused sample has to call PutSample itself. With final,
        // the partly filled block is handed over and the engine's answer is returned.
        for (int i = 0; i < count; ++i)
            wave.PutSample(value);
        return final ? engine.QueuePlayBlock(wave, true) : 1;
    }

    // Connects the wave object to the engine: with Play as its output, full blocks go to the sink
    // instead of a file. It also gets the run's own flags, so a cancel set anywhere in the run is
    // seen here too.
    void SetUp() override
    {
        wave.SetFormat(PcmFormat(2, 44100, 16));
        wave.SetOutput(WaveOutput::Play);
        wave.SetPlaySink(&engine);
        wave.AttachRunFlags(&run.flags);
    }

    // Belongs to the derived fixture, so it is destroyed before the engine it points to as its
    // sink.
    CWaveFile wave;
};

// With preRollBuffs at 7 the device is released by the sixth block. A block leaves only when the
// value after it arrives, so 5 * 4096 + 1 = 20481 values make five writes, and 4096 more reach
// 24577 = 6 * 4096 + 1 and make the sixth.
TEST_F(StreamTest, OutputStartsWhenPreRollMinusOneBlocksWait)
{
    services.app.preRollBuffs = 7;
    ASSERT_EQ(engine.OpenPlayStream(PcmFormat(2, 44100, 16), 100 * kChunk16), 0);
    EXPECT_EQ(transport, TransportState::Playing);
    EXPECT_TRUE(Device().paused);
    // The block handed over on the 4097th value; the sixth one releases the device.
    Queue(5 * 4096 + 1, 1000);
    EXPECT_EQ(Device().writes, 5);
    EXPECT_EQ(Device().restarts, 0);
    Queue(4096, 1000);
    EXPECT_EQ(Device().writes, 6);
    EXPECT_EQ(Device().restarts, 1);
    EXPECT_FALSE(Device().paused);
}

// A preview shorter than the pre-roll would never release the paused device by block count alone,
// so the final flush has to do it. The 8292 values give two full blocks and a rest of 100 values,
// or 200 bytes. When these have been played, the engine stops and sets the cancel flag, which ends
// the run as well.
TEST_F(StreamTest, AShortPreviewStartsAtTheFinalFlushAndEndsWhenPlayed)
{
    run.busy = true;
    services.app.loopPreview = 0;
    ASSERT_EQ(engine.OpenPlayStream(PcmFormat(2, 44100, 16), 3 * kChunk16), 0);
    Queue(4096 + 4096 + 100, 256);
    EXPECT_EQ(Device().restarts, 0);
    EXPECT_EQ(Queue(0, 0, true), 0);
    EXPECT_EQ(Device().restarts, 1);
    EXPECT_EQ(Device().writes, 3);
    EXPECT_EQ(transport, TransportState::Playing);
    Device().Play(3);
    // The played bytes are read before Drain(), which closes the device.
    ScriptedOutput& d = Device();
    EXPECT_EQ(d.played.size(), 2 * kChunk16 + 200);
    Drain();
    EXPECT_EQ(transport, TransportState::Stopped);
    EXPECT_TRUE(run.flags.cancel);
    EXPECT_FALSE(engine.IsOpen());
    EXPECT_EQ(meter.calls.size(), 3u);
    // Samples and meter peaks share one scale, on which a 16-bit step is 256. The value 256 is
    // therefore stored as 1 and measured as 256 again.
    EXPECT_EQ(meter.calls[0].left, 256);
}

// While a run is busy, the position follows the data handed to the engine and not the sound. Three
// blocks after a range start of 40000 give 40000 + 24576 = 64576, and playing two of them changes
// nothing.
TEST_F(StreamTest, ThePositionDuringAPreviewIsTheQueuedPositionAfterTheRangeStart)
{
    run.busy = true;
    run.rangeStart = 40000;
    ASSERT_EQ(engine.OpenPlayStream(PcmFormat(2, 44100, 16), 50 * kChunk16), 0);
    EXPECT_EQ(engine.GetPlayPosition(), 40000u);
    Queue(3 * 4096 + 1, 1);
    EXPECT_EQ(engine.GetPlayPosition(), 40000u + 3 * kChunk16);
    Device().Play(2);
    Drain();
    EXPECT_EQ(engine.GetPlayPosition(), 40000u + 3 * kChunk16) << "ahead of what is heard";
}

// A pump whose waits let the scripted device play one buffer the first time, and bring the
// user's cancel the second time.
class StepPump : public MessagePump {
public:
    StepPump(HeadlessPump& inner, ScriptedAudio& audio, RunFlags& flags) : inner_(inner), audio_(audio), flags_(flags) { }
    void DispatchPending() override { inner_.DispatchPending(); }
    void WaitAndDispatch() override
    {
        // The first wait frees a slot and the second one cancels, so a test can see both ways out
        // of the engine's wait without real time passing.
        if (++waits == 1)
            audio_.last->Play(1);
        else
            flags_.cancel = true;
        // Delivers the done notice from Play(1). Without it the engine would not learn that a slot
        // is free and would go on to the cancel.
        inner_.DispatchPending();
    }
    void BeginWaitCursor() override { }
    void EndWaitCursor() override { }
    void ShowStatusText(const std::string&) override { }
    // Public so that a test can tell whether a block had to wait.
    int waits = 0;

private:
    // All three are references, so the pump, the audio service and the flags must outlive this
    // object.
    HeadlessPump& inner_;
    ScriptedAudio& audio_;
    RunFlags& flags_;
};

TEST_F(StreamTest, QueueWaitsForAFreeSlotAndACancelEndsTheWait)
{
    StepPump stepPump(pump, audio, run.flags);
    // The fixture's engine is tied to the ordinary pump, so this test builds a second engine on
    // services that contain the stepping one.
    Services stepServices {prompter, stepPump, clock, settings, presets, services.app};
    stepServices.app.preRollBuffs = 3;
    PlayEngine stepped(stepServices, audio, transport, run);
    ASSERT_EQ(stepped.OpenPlayStream(PcmFormat(2, 44100, 16), 100 * kChunk16), 0);
    wave.SetPlaySink(&stepped);
    // Stops at the first refused value and returns the last answer, so a cancel inside the engine
    // comes back as 0.
    const auto fill = [&](int count) {
        int accepted = 1;
        for (int i = 0; i < count && accepted; ++i)
            accepted = wave.PutSample(1);
        return accepted;
    };
    // 8193 values hand over two blocks. The next 4096 hand over the third, which needs the first
    // wait, and the 4096 after that reach the fourth, where the second wait brings the cancel.
    EXPECT_EQ(fill(2 * 4096 + 1), 1);
    EXPECT_EQ(Device().writes, 2);
    EXPECT_EQ(stepPump.waits, 0);
    // Three slots are in use: the third block waits until the device has played one.
    EXPECT_EQ(fill(4096), 1);
    EXPECT_EQ(stepPump.waits, 1);
    EXPECT_EQ(Device().writes, 3);
    EXPECT_EQ(fill(4096), 0) << "a cancel while waiting for a slot stops the run";
    // The cancelled block must not reach the device.
    EXPECT_EQ(Device().writes, 3);
    stepped.StopPlayback();
    EXPECT_EQ(transport, TransportState::Stopped);
    EXPECT_FALSE(audio.lastAlive);
}

// The preview is two chunks long but three are queued, so the position first stands at 24576, past
// the end at 16384. It goes back to 0 only when a done notice is handled, not while blocks are
// being queued, and the transport stays Playing throughout.
TEST_F(StreamTest, ALoopingPreviewStartsItsPositionOverAtTheRangeEnd)
{
    run.busy = true;
    services.app.loopPreview = 1;
    services.app.preRollBuffs = 4;
    ASSERT_EQ(engine.OpenPlayStream(PcmFormat(2, 44100, 16), 2 * kChunk16), 0);
    Queue(3 * 4096 + 1, 7);
    EXPECT_EQ(engine.GetPlayPosition(), 3 * kChunk16);
    Device().Play(1);
    Drain();
    EXPECT_EQ(engine.GetPlayPosition(), 0u);
    EXPECT_EQ(transport, TransportState::Playing);
}

// Two chunks are queued against a length of 100, so the position would stay at 16384 after the
// first buffer. Cutting the length to one chunk in mid-stream puts the queued position past the
// end, and the next done notice starts it over.
TEST_F(StreamTest, TheSpeedChangeSetsTheStreamLength)
{
    run.busy = true;
    services.app.loopPreview = 1;
    services.app.preRollBuffs = 3;
    ASSERT_EQ(engine.OpenPlayStream(PcmFormat(2, 44100, 16), 100 * kChunk16), 0);
    Queue(2 * 4096 + 1, 7);
    engine.SetStreamLength(kChunk16);
    Device().Play(1);
    Drain();
    EXPECT_EQ(engine.GetPlayPosition(), 0u) << "the shorter output's end starts the loop over";
}

// Peaks are absolute values on a 24-bit scale. Eight-bit samples are centred on 128, so 0 gives
// 128 * 65536; 16-bit ones are multiplied by 256, so -200 gives 51200 and -32768 gives 8388608,
// one more than the largest positive 24-bit value. Mono leaves the right peak at 0.
TEST(BlockPeaks, PeaksOfEachDepthOnTheCommonScale)
{
    const uint8_t mono8[] = {128, 0, 255, 130};
    BlockPeaks p = ComputeBlockPeaks(PcmFormat(1, 44100, 8), mono8, 4);
    EXPECT_EQ(p.left, 128 * 65536);
    EXPECT_EQ(p.right, 0);
    const int16_t stereo16[] = {100, -32768, -200, 3};
    p = ComputeBlockPeaks(PcmFormat(2, 44100, 16), reinterpret_cast<const uint8_t*>(stereo16), 8);
    EXPECT_EQ(p.left, 200 * 256);
    EXPECT_EQ(p.right, 8388608);
    // Little-endian triples: the left one is 0x800001, or -8388607, and the right one is 0x7FFFFF,
    // or 8388607. Both must give the same peak, which fails if the sign of the top byte is lost.
    const uint8_t stereo24[] = {0x01, 0x00, 0x80, 0xFF, 0xFF, 0x7F};
    p = ComputeBlockPeaks(PcmFormat(2, 44100, 24), stereo24, 6);
    EXPECT_EQ(p.left, 8388607);
    EXPECT_EQ(p.right, 8388607);
    // A format with zeros for its sizes must give a peak of 0, even though data is passed in.
    EXPECT_EQ(ComputeBlockPeaks(WaveFormat {1, 1, 44100, 0, 0, 0}, stereo24, 6).left, 0);
}

// ---- the Null back end: real threads and clock ----------------------------------------------

class NullPlayTest : public AudioFixture {
protected:
    // The service writes what it plays into captured through this pointer. The tests make the
    // service a local variable, so it is gone before the fixture's string is.
    NullAudioOptions Options(bool realTime)
    {
        NullAudioOptions o;
        o.realTime = realTime;
        o.capture = &captured;
        return o;
    }
    std::string captured;
};

TEST_F(NullPlayTest, AFilePlaysCompletelyAndClosesEverything)
{
    CNullAudioService audio(queue, Options(false));
    PlayEngine engine(services, audio, transport, run);
    engine.SetLevelSink(&meter);
    const std::string path = MakeStaircaseWave("a.wav", 2, 300000);
    TransportContext t = Transport(engine, audio);
    TransportStart(t, {path, 4000, 1000000});
    ASSERT_EQ(transport, TransportState::Playing);
    ASSERT_TRUE(PumpUntil([&] { return transport == TransportState::Stopped; }));
    EXPECT_FALSE(engine.IsOpen());
    EXPECT_TRUE(engine.Finished());
    ExpectSameBytes(captured, DataOf(path).substr(4000, 1000000 - 4000));
    // Rounds up to count the partial last chunk: 996000 bytes are 121 full chunks and 4768 bytes,
    // so 122 calls.
    EXPECT_EQ(meter.calls.size(), (1000000 - 4000 + kChunk16 - 1) / kChunk16);
}

// The file lasts ten seconds, long enough that play cannot end during the test. 4 * 4410 bytes are
// a tenth of a second, so each wait for progress asks for a clear movement of the position.
TEST_F(NullPlayTest, PauseHoldsThePositionAndResumeGoesOn)
{
    CNullAudioService audio(queue, Options(true));
    PlayEngine engine(services, audio, transport, run);
    TransportContext t = Transport(engine, audio);
    const PlayRequest request {MakeStaircaseWave("a.wav", 2, 441000), 0, 4 * 441000};
    TransportStart(t, request);
    ASSERT_TRUE(PumpUntil([&] { return engine.GetPlayPosition() > 4 * 4410; }, 3000));
    TransportStart(t, request);
    ASSERT_EQ(transport, TransportState::PlayPaused);
    PumpUntil([] { return false; }, 60); // the fade ends within a few milliseconds
    const uint32_t held = engine.GetPlayPosition();
    // The condition is never true, so this only keeps the pump going for 150 ms. A device that had
    // not really paused would move the position in that time.
    PumpUntil([] { return false; }, 150);
    EXPECT_EQ(engine.GetPlayPosition(), held);
    TransportStart(t, request);
    ASSERT_EQ(transport, TransportState::Playing);
    EXPECT_TRUE(PumpUntil([&] { return engine.GetPlayPosition() > held + 4 * 4410; }, 3000));
    bool loop = false;
    TransportStop(t, loop);
    EXPECT_EQ(transport, TransportState::Stopped);
    EXPECT_FALSE(engine.IsOpen());
}

TEST_F(NullPlayTest, ADeviceLostMidPlayEndsWithOurMessageAndNothingOpen)
{
    NullAudioOptions o = Options(false);
    // 163840 bytes, well below the 800000 in the file, so the loss comes in the middle of play.
    // The end of 0xFFFFFFFF is cut to the end of the data.
    o.loseAfterBytes = 20 * kChunk16;
    CNullAudioService audio(queue, o);
    PlayEngine engine(services, audio, transport, run);
    TransportContext t = Transport(engine, audio);
    TransportStart(t, {MakeStaircaseWave("a.wav", 2, 200000), 0, 0xFFFFFFFF});
    ASSERT_EQ(transport, TransportState::Playing);
    ASSERT_TRUE(PumpUntil([&] { return transport == TransportState::Stopped; }));
    EXPECT_FALSE(engine.IsOpen());
    EXPECT_TRUE(engine.Failed());
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, msg::kOutputLost);
}

TEST_F(NullPlayTest, TheDeviceClosedNotificationReachesTheListener)
{
    CNullAudioService audio(queue, Options(false));
    PlayEngine engine(services, audio, transport, run);
    int closes = 0;
    engine.SetClosedListener([&] { ++closes; });
    ASSERT_EQ(engine.PlayFileRange(MakeStaircaseWave("a.wav", 1, 5000), 0, 0), 0);
    // PlayFileRange starts the engine without going through the transport functions, so the test
    // sets the state itself. The Stopped checked at the end must then come from the engine.
    transport = TransportState::Playing;
    ASSERT_TRUE(PumpUntil([&] { return closes == 1; }));
    EXPECT_EQ(transport, TransportState::Stopped);
}

} // namespace
} // namespace faceton::test
