// The recording engine on the Null back end, whose input delivers the data of a wave file.

#include "AudioFixture.h"

#include "core/audio/AudioMessages.h"
#include "support/FileFaults.h"
#include "support/TestSignals.h"

namespace faceton::test {
namespace {

// Records takes from an input that delivers a known wave file and compares the resulting file with
// that source. A take follows a fixed order: start the engine, set the shared transport state to
// Recording, set a data limit, pump until the position reaches it, then stop. While the state is
// RecordPaused the input only moves the peaks. The remaining tests make the device, the format or
// the file fail and check the message, the closed engine and a file whose header still matches its
// data.
constexpr uint32_t kSecond16 = 176400; // one second of 44.1 kHz stereo 16-bit

class RecordTest : public AudioFixture {
protected:
    // Three seconds of input, more than the two seconds of the longest limited take, so those
    // takes do not run out of data. The options take effect when a test builds its audio service,
    // so a test changes them before that.
    RecordTest()
    {
        input = MakeStaircaseWave("input.wav", 2, 3 * 44100);
        options.realTime = false;
        options.inputFile = input;
    }

    // Records bytes of data into path (appending unless create) and stops.
    void Record(RecordEngine& engine, const std::string& path, bool create, uint32_t bytes)
    {
        // On failure this ASSERT leaves only the helper, and the calling test continues with its
        // own checks.
        ASSERT_EQ(engine.StartRecording(path, PcmFormat(2, 44100, 16), create), 0);
        transport = TransportState::Recording;
        // The position after opening already includes the data of an existing file, so bytes is
        // what this take adds.
        const uint32_t limit = engine.RecordPosition() + bytes;
        engine.SetDataLimit(limit);
        // Also ends when the engine closes by itself, so a failed take is reported at once and not
        // after the full timeout.
        ASSERT_TRUE(PumpUntil([&] { return engine.RecordPosition() >= limit || !engine.IsOpen(); }));
        engine.StopRecording();
        transport = TransportState::Stopped;
        EXPECT_FALSE(engine.IsOpen());
    }

    std::string input;
    NullAudioOptions options;
};

TEST_F(RecordTest, ATakeHoldsTheInputByteForByteAndAnAppendedTakeFollowsIt)
{
    CNullAudioService audio(queue, options);
    RecordEngine engine(services, audio, transport);
    const std::string take = dir.File("take.wav");
    Record(engine, take, true, kSecond16);
    const std::string source = DataOf(input);
    EXPECT_TRUE(DataOf(take) == source.substr(0, kSecond16));

    Record(engine, take, false, kSecond16 / 2);
    // Each opening of the input starts its file over.
    EXPECT_TRUE(DataOf(take) == source.substr(0, kSecond16) + source.substr(0, kSecond16 / 2));
    WaveInfo info;
    ASSERT_EQ(CWaveFile::GetWaveInfo(take, info, nullptr), WaveOk);
    // 176400 + 88200 = 264600: the header must count both takes, not only the last.
    EXPECT_EQ(info.dataBytes, kSecond16 + kSecond16 / 2);
    EXPECT_TRUE(prompter.messages.empty());
}

// Reads the file while the engine still has it open, so the header has to be brought up to date
// during the take and not just at the stop.
TEST_F(RecordTest, TheFileCountsTheTakeWhileItIsRecorded)
{
    CNullAudioService audio(queue, options);
    RecordEngine engine(services, audio, transport);
    const std::string take = dir.File("take.wav");
    ASSERT_EQ(engine.StartRecording(take, PcmFormat(2, 44100, 16), true), 0);
    transport = TransportState::Recording;
    engine.SetDataLimit(2 * kSecond16);
    ASSERT_TRUE(PumpUntil([&] { return engine.RecordPosition() >= 2 * kSecond16; }));
    // Still open: what a crash would leave behind.
    WaveInfo info;
    ASSERT_EQ(CWaveFile::GetWaveInfo(take, info, nullptr), WaveOk);
    // Only more than one of the two seconds is asked for, because the header on disk may lag
    // behind the engine's position.
    EXPECT_GT(info.dataBytes, kSecond16);
    // A plain PCM wave header is 44 bytes long, so this shows that the size in the header and the
    // length of the file agree even in mid-take.
    EXPECT_EQ(ReadFileBytes(take).size(), 44u + info.dataBytes);
    engine.StopRecording();
}

TEST_F(RecordTest, MonitoringMovesThePeaksAndWritesNothing)
{
    // In real time: as fast as it can go, the device could run through the whole input, and on
    // into silence, within one round of notifications on a slow (sanitized or loaded) machine.
    options.realTime = true;
    CNullAudioService audio(queue, options);
    RecordEngine engine(services, audio, transport);
    const std::string take = dir.File("take.wav");
    ASSERT_EQ(engine.StartRecording(take, PcmFormat(2, 44100, 16), true), 0);
    // In this state input blocks are measured but not stored. The peaks therefore rise while the
    // position stays 0 and the file has no data.
    transport = TransportState::RecordPaused;
    ASSERT_TRUE(PumpUntil([&] { return engine.Peaks().left > 0; }));
    engine.StopRecording();
    EXPECT_EQ(engine.RecordPosition(), 0u);
    EXPECT_TRUE(DataOf(take).empty());
}

// GetRecordPosition counts milliseconds, whereas RecordPosition counts data bytes. It is 0 before
// the start and again after the stop.
TEST_F(RecordTest, TheRecordPositionCountsMillisecondsInRealTime)
{
    options.realTime = true;
    CNullAudioService audio(queue, options);
    RecordEngine engine(services, audio, transport);
    EXPECT_EQ(engine.GetRecordPosition(), 0u);
    ASSERT_EQ(engine.StartRecording(dir.File("take.wav"), PcmFormat(2, 44100, 16), true), 0);
    transport = TransportState::Recording;
    // Pumps for 200 ms. The bounds of 150 and 400 are wide because input arrives in blocks and a
    // busy machine may wake the test late.
    PumpUntil([] { return false; }, 200);
    const uint32_t ms = engine.GetRecordPosition();
    EXPECT_GE(ms, 150u);
    EXPECT_LE(ms, 400u);
    engine.StopRecording();
    EXPECT_EQ(engine.GetRecordPosition(), 0u);
}

// An error the device gives when it is opened, and the message the user should see for it.
struct RefusalCase {
    int error;
    const char* text; // nullptr: the device's own text
};

class RecordFormatTest : public RecordTest, public ::testing::WithParamInterface<RefusalCase> { };

// The chosen format is tried on the device, and a refusal returns 1. The full scale is set even
// then. The second call passes false for reporting, which a caller can use to probe a format
// without a message.
TEST_P(RecordFormatTest, ARefusedFormatShowsItsMessage)
{
    options.openError = GetParam().error;
    CNullAudioService audio(queue, options);
    RecordEngine engine(services, audio, transport);
    WaveFormat format;
    int32_t fullScale = kStartFullScale;
    EXPECT_EQ(engine.BuildRecordFormat(RecordChoices {}, format, true, fullScale), 1);
    EXPECT_EQ(fullScale, kRecordFullScale);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, GetParam().text ? GetParam().text : AudioErrorText(GetParam().error));
    EXPECT_EQ(engine.BuildRecordFormat(RecordChoices {}, format, false, fullScale), 1);
    EXPECT_EQ(prompter.messages.size(), 1u) << "without reporting nothing is shown";
}

// The error number becomes part of the test's name, and names must be unique, so each code can
// appear in one row only.
INSTANTIATE_TEST_SUITE_P(Errors, RecordFormatTest,
    ::testing::Values(RefusalCase {AudioErrBadDeviceId, msg::kInputBadId},
        RefusalCase {AudioErrAllocated, msg::kInputInUse}, RefusalCase {AudioErrNoDriver, msg::kInputNoDriver},
        RefusalCase {AudioErrBadFormat, msg::kInputBadFormat}, RefusalCase {AudioErrNoMemory, nullptr}),
    [](const auto& info) { return "Error" + std::to_string(info.param.error); });

// The first two choices are list positions. In {1, 3, 48000, 8} they give mono and 11025 Hz, and
// the 48000 is ignored. In {0, 0, 48000, 16} the rate position 0 takes the 48000, and two channels
// of 2 bytes give a block of 4 and 192000 bytes per second.
TEST_F(RecordTest, FormatsAreBuiltFromTheChoices)
{
    CNullAudioService audio(queue, options);
    RecordEngine engine(services, audio, transport);
    int32_t fullScale = kStartFullScale;
    WaveFormat format;
    ASSERT_EQ(engine.BuildRecordFormat({1, 3, 48000, 8}, format, true, fullScale), 0);
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(format.samplesPerSec, 11025u);
    EXPECT_EQ(format.blockAlign, 1);
    EXPECT_EQ(format.avgBytesPerSec, 11025u);
    ASSERT_EQ(engine.BuildRecordFormat({0, 0, 48000, 16}, format, true, fullScale), 0);
    EXPECT_EQ(format.samplesPerSec, 48000u);
    EXPECT_EQ(format.blockAlign, 4);
    EXPECT_EQ(format.avgBytesPerSec, 192000u);
    EXPECT_EQ(fullScale, kRecordFullScale);
}

TEST_F(RecordTest, NoInputDeviceIsRefusedWith33023)
{
    options.inputs = 1;
    CNullAudioService audio(queue, options);
    RecordEngine engine(services, audio, transport);
    EXPECT_TRUE(engine.CheckInputDevice());
    // With one input the only valid number is 0. Both 1 and -1 must be refused, so the check needs
    // a lower bound as well as an upper one.
    services.app.devIn = 1; // one past the last device
    EXPECT_FALSE(engine.CheckInputDevice());
    services.app.devIn = -1; // a list without a selection
    EXPECT_FALSE(engine.CheckInputDevice());
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[0].text, msg::kNoInputDevice);
}

// Three starts fail at different steps: creating the file, matching the format of an existing one,
// and opening the device. Each adds one message and leaves the engine closed, and the existing
// take keeps its 4000 bytes.
TEST_F(RecordTest, StartFailuresLeaveNothingOpen)
{
    CNullAudioService audio(queue, options);
    RecordEngine engine(services, audio, transport);
    EXPECT_EQ(engine.StartRecording(dir.File("no/such/folder/take.wav"), PcmFormat(2, 44100, 16), true), 1);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, msg::kRecordCannotWrite);
    EXPECT_FALSE(engine.IsOpen());

    // Appending needs the same format.
    const std::string take = dir.File("take.wav");
    Record(engine, take, true, 4000);
    EXPECT_NE(engine.StartRecording(take, PcmFormat(1, 22050, 8), false), 0);
    EXPECT_EQ(prompter.messages.size(), 2u);
    EXPECT_FALSE(engine.IsOpen());
    EXPECT_EQ(DataOf(take).size(), 4000u);

    // The service already exists, so the error is set through its own options and not through the
    // fixture's.
    audio.Options().openError = AudioErrAllocated;
    EXPECT_EQ(engine.StartRecording(take, PcmFormat(2, 44100, 16), false), AudioErrAllocated);
    ASSERT_EQ(prompter.messages.size(), 3u);
    EXPECT_EQ(prompter.messages[2].caption, "Wave open device");
    EXPECT_FALSE(engine.IsOpen());
    EXPECT_EQ(DataOf(take).size(), 4000u);
}

TEST_F(RecordTest, AFailedWriteEndsTheTakeWithAMessageAndAValidFile)
{
    CNullAudioService audio(queue, options);
    RecordEngine engine(services, audio, transport);
    const std::string take = dir.File("take.wav");
    {
        // Writing fails once the file would pass 100044 bytes, the header and 100000 of data. The
        // block limits this to the recording, so the checks below run without it.
        FileSizeLimit full(44 + 100000);
        ASSERT_EQ(engine.StartRecording(take, PcmFormat(2, 44100, 16), true), 0);
        transport = TransportState::Recording;
        // No data limit is set, so the take can end here only through the failed write, and the
        // engine has to close itself.
        ASSERT_TRUE(PumpUntil([&] { return !engine.IsOpen(); }));
    }
    EXPECT_TRUE(engine.TakeEndedByFailure());
    EXPECT_EQ(transport, TransportState::Stopped);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, msg::kRecordCannotWrite);

    const std::string bytes = ReadFileBytes(take);
    WaveInfo info;
    ASSERT_EQ(CWaveFile::GetWaveInfo(take, info, nullptr), WaveOk);
    // The position may count only what reached the file. If it included the failed block, the
    // header would promise data that is not there.
    EXPECT_EQ(info.dataBytes, engine.RecordPosition());
    EXPECT_EQ(bytes.size(), 44u + info.dataBytes) << "header and file agree";
    EXPECT_GT(info.dataBytes, 0u);
    EXPECT_LE(info.dataBytes, 100000u);
    EXPECT_TRUE(DataOf(take) == DataOf(input).substr(0, info.dataBytes));
    engine.StopRecording(); // harmless afterwards
}

} // namespace
} // namespace faceton::test
