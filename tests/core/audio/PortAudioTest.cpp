// The real sound path: PortAudio's ALSA host API against user-space test devices, whose output
// lands in a file and whose input comes from one. No sound card is needed.

#include "AudioFixture.h"

#include <cstdlib>
#include <random>

#include "core/audio/PortAudioService.h"
#include "support/TestSignals.h"

namespace faceton::test {
namespace {

// The devices' configuration, written once per process before the library starts: ALSA reads
// it when PortAudio initialises. The files behind the devices are named per test.
class AlsaTestDevices {
public:
    // A function-local static is built on the first call and only once, so the configuration is in
    // place for the rest of the process however many tests run.
    static AlsaTestDevices& Get()
    {
        static AlsaTestDevices devices;
        return devices;
    }
    // Has to be called before the device is opened, since the configuration takes both file names
    // from the environment. The 1 makes setenv replace the names left by the previous test.
    void UseFiles(const std::string& out, const std::string& in)
    {
        setenv("TEST_AUDIO_OUT", out.c_str(), 1);
        setenv("TEST_AUDIO_IN", in.c_str(), 1);
    }

private:
    AlsaTestDevices()
    {
        // Playback goes to a null device through a file plugin that keeps a raw copy, and capture
        // takes its data from a file in the same way. The asym entry joins the two as the default
        // device, the one the fixture looks for by name.
        const std::string config = dir_.File("asound.conf");
        WriteFileBytes(config,
            "pcm.test_out { type file  slave.pcm { type null }  format \"raw\"\n"
            "  file { @func getenv vars [ TEST_AUDIO_OUT ] default \"/dev/null\" } }\n"
            "pcm.test_in  { type file  slave.pcm { type null }  format \"raw\"  file \"/dev/null\"\n"
            "  infile { @func getenv vars [ TEST_AUDIO_IN ] default \"/dev/zero\" } }\n"
            "pcm.!default { type asym  playback.pcm \"test_out\"  capture.pcm \"test_in\" }\n");
        // The input file must exist when the library probes the devices.
        const std::string in = dir_.File("probe.raw");
        WriteFileBytes(in, std::string(1 << 16, '\0'));
        // ALSA reads this file in place of the system's configuration, so the test does not depend
        // on the machine's sound setup.
        setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
        UseFiles(dir_.File("probe-out.raw"), in);
    }

    // Lives as long as the static object, so the configuration file stays until the process ends.
    TempDir dir_;
};

class PortAudioTest : public AudioFixture {
protected:
    // The constructor runs before SetUp, so the environment is ready before the audio service is
    // created there.
    PortAudioTest() { AlsaTestDevices::Get(); }

    void SetUp() override
    {
        audio = std::make_unique<CPortAudioService>(queue);
        // The engines take their device numbers from these settings. The position of the default
        // entry in the list is not fixed, so it is looked up by name for each direction.
        services.app.devOut = static_cast<int32_t>(FindDevice(true));
        services.app.devIn = static_cast<int32_t>(FindDevice(false));
        out = dir.File("out.raw");
        in = dir.File("in.raw");
    }

    uint32_t FindDevice(bool output)
    {
        const uint32_t count = output ? audio->OutputCount() : audio->InputCount();
        for (uint32_t i = 0; i < count; ++i)
            if ((output ? audio->OutputName(i) : audio->InputName(i)) == "default")
                return i;
        // A fatal assertion is not allowed in a function that returns a value, so the failure is
        // recorded and 0 lets the test run on.
        ADD_FAILURE() << "no default device";
        return 0;
    }

    // out holds expected exactly once, with nothing but silence before and after it.
    static void ExpectPlayed(const std::string& device, const std::string& expected)
    {
        // Searching is needed because the device may write silence before the sound begins. Only
        // the size is printed on failure, as the content is binary.
        const size_t at = device.find(expected);
        ASSERT_NE(at, std::string::npos) << "played bytes not found among " << device.size();
        EXPECT_TRUE(device.substr(0, at).find_first_not_of('\0') == std::string::npos)
            << "nothing but silence before the sound";
        EXPECT_TRUE(device.substr(at + expected.size()).find_first_not_of('\0') == std::string::npos)
            << "nothing but silence after the sound";
    }

    std::unique_ptr<CPortAudioService> audio;
    std::string out;
    std::string in;
};

// One wave format to play; rate is in frames per second.
struct FormatCase {
    const char* name;
    int channels;
    uint32_t rate;
    int bits;
};

class PortAudioPlayTest : public PortAudioTest, public ::testing::WithParamInterface<FormatCase> { };

// Plays three seconds in each format through the real library and compares the file behind the
// output device with the wave data. The time limit is 30 seconds, which leaves plenty of room for
// a device that runs in real time.
TEST_P(PortAudioPlayTest, PlayedBytesArriveInTheDeviceByteForByte)
{
    const FormatCase& c = GetParam();
    const std::string path = dir.File("a.wav");
    // Noise: every byte differs from its neighbours, so any loss, repetition or shift shows.
    ASSERT_EQ(WriteWaveValues(path, PcmFormat(c.channels, c.rate, c.bits), Noise(3 * c.rate, c.channels, 4000000, 7)), WaveOk);
    WriteFileBytes(in, std::string(1024, '\0'));
    AlsaTestDevices::Get().UseFiles(out, in);
    PlayEngine engine(services, *audio, transport, run);
    TransportContext t = Transport(engine, *audio);
    // The sample size is rounded up to whole bytes. Stereo24 gives 3 * 48000 * 2 * 3 = 864000
    // bytes, Mono8 gives 3 * 22050 = 66150.
    const uint32_t bytes = 3 * c.rate * c.channels * ((c.bits + 7) / 8);
    TransportStart(t, {path, 0, bytes});
    ASSERT_EQ(transport, TransportState::Playing) << (prompter.messages.empty() ? "" : prompter.messages[0].text);
    ASSERT_TRUE(PumpUntil([&] { return transport == TransportState::Stopped; }, 30000));
    EXPECT_TRUE(engine.Finished());
    EXPECT_FALSE(engine.IsOpen());
    EXPECT_TRUE(prompter.messages.empty());
    // Read only after the engine has closed the device, when the output file is complete.
    ExpectPlayed(ReadFileBytes(out), DataOf(path));
}

INSTANTIATE_TEST_SUITE_P(Formats, PortAudioPlayTest,
    ::testing::Values(FormatCase {"Stereo16", 2, 44100, 16}, FormatCase {"Mono8", 1, 22050, 8},
        FormatCase {"Stereo24", 2, 48000, 24}),
    [](const auto& info) { return std::string(info.param.name); });

// The input is three seconds of random bytes from a fixed seed, so each run sees the same data and
// a shifted or repeated block cannot match by chance. One engine records a new file of one second,
// then adds half a second to it.
TEST_F(PortAudioTest, ARecordedTakeEqualsItsInputAndAnAppendedTakeFollows)
{
    std::string input(3 * 176400, '\0');
    std::mt19937 random(5);
    for (char& c : input)
        c = static_cast<char>(random());
    WriteFileBytes(in, input);
    AlsaTestDevices::Get().UseFiles(out, in);
    RecordEngine engine(services, *audio, transport);
    const std::string take = dir.File("take.wav");
    for (const auto& [create, bytes] : {std::pair {true, 176400u}, std::pair {false, 88200u}}) {
        ASSERT_EQ(engine.StartRecording(take, PcmFormat(2, 44100, 16), create), 0);
        // StartRecording opens the file and the device, but input is written only in the Recording
        // state, which the caller has to set.
        transport = TransportState::Recording;
        // Counted from the position after opening, so the appended take adds its own 88200 bytes
        // to the 176400 already there. The limit is set before the pump runs, so that no input
        // block can go past it.
        const uint32_t limit = engine.RecordPosition() + bytes;
        engine.SetDataLimit(limit);
        ASSERT_TRUE(PumpUntil([&] { return engine.RecordPosition() >= limit; }, 30000));
        engine.StopRecording();
        transport = TransportState::Stopped;
    }
    EXPECT_TRUE(prompter.messages.empty());
    // Every opening of the device reads its input file from the start.
    EXPECT_TRUE(DataOf(take) == input.substr(0, 176400) + input.substr(0, 88200));
}

TEST_F(PortAudioTest, TheTestDevicesAreListedAndABadNumberIsRefused)
{
    EXPECT_GE(audio->OutputCount(), 1u);
    EXPECT_GE(audio->InputCount(), 1u);
    std::unique_ptr<AudioOutput> device;
    AudioDeviceHandler handler;
    // Valid numbers end at OutputCount() - 1, so the count itself is the first bad one. The
    // refusal must leave the device pointer empty.
    EXPECT_EQ(audio->OpenOutput(audio->OutputCount(), PcmFormat(2, 44100, 16), handler, device), AudioErrBadDeviceId);
    EXPECT_EQ(device, nullptr);
}

} // namespace
} // namespace faceton::test
