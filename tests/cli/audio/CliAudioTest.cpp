// faceton-cli devices, play, record and filter --preview, against the Null back end and against
// the ALSA test devices (the played sound lands in a file, the recorded one comes from a file).

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <sstream>

#include "support/CliRun.h"
#include "support/TempDir.h"
#include "support/TestSignals.h"

namespace faceton::test {
namespace {

// Ties the tests to a back end through environment variables: Alsa gives byte-exact access to what
// was played or recorded, Null gives a device that is there without any set-up. The constructor
// writes the ALSA configuration and the recording input before a test body runs, and the device
// files of the runs land in the same temporary folder, so the tests share nothing with each other.
class CliAudio : public ::testing::Test {
protected:
    CliAudio()
    {
        // Both test devices are file plugins over a null slave, so no sound card is needed. The
        // playback device copies what it is given to the file named by TEST_AUDIO_OUT, and the
        // capture device hands out the bytes of TEST_AUDIO_IN. The names come from the environment
        // of the run, so one configuration serves runs with different files. The asym device joins
        // the two under the name default.
        WriteFileBytes(dir.File("asound.conf"),
            "pcm.test_out { type file  slave.pcm { type null }  format \"raw\"\n"
            "  file { @func getenv vars [ TEST_AUDIO_OUT ] default \"/dev/null\" } }\n"
            "pcm.test_in  { type file  slave.pcm { type null }  format \"raw\"  file \"/dev/null\"\n"
            "  infile { @func getenv vars [ TEST_AUDIO_IN ] default \"/dev/zero\" } }\n"
            "pcm.!default { type asym  playback.pcm \"test_out\"  capture.pcm \"test_in\" }\n");
        // One second of 16-bit stereo at 44100 Hz is 44100 * 4 = 176400 bytes, so this is four
        // seconds of input, more than the longest recording below takes. The fixed seed makes the
        // bytes the same in each test run.
        std::string input(4 * 176400, '\0');
        std::mt19937 random(11);
        for (char& c : input)
            c = static_cast<char>(random());
        WriteFileBytes(dir.File("in.raw"), input);
    }

    // Runs the program with the environment env (assignments) in front.
    CliResult Run(const std::string& env, const std::string& arguments)
    {
        return RunCli(dir, arguments, dir.Path(), env);
    }
    // On the ALSA test devices; the device's output goes to out.raw.
    CliResult Alsa(const std::string& arguments, const std::string& out = "out.raw")
    {
        return Run("ALSA_CONFIG_PATH=" + ShellQuote(dir.File("asound.conf")) + " TEST_AUDIO_OUT="
                + ShellQuote(dir.File(out)) + " TEST_AUDIO_IN=" + ShellQuote(dir.File("in.raw")),
            arguments);
    }
    CliResult Null(const std::string& arguments, bool realTime = false)
    {
        // The plain null device takes as long as the sound lasts, which a test of elapsed time or
        // of repeated positions needs; the fast one is for tests that look only at results.
        return Run(std::string("FACETON_AUDIO=") + (realTime ? "null" : "null-fast"), arguments);
    }
    // The number of the ALSA device named "default" in the listing of devices.
    std::string DefaultDevice(const char* direction)
    {
        // The listing comes from a program run of its own. Where the call stands inside another
        // command's arguments, that run is over before the command starts, so it can't disturb the
        // device file the command writes.
        const std::string listing = Alsa("devices").out;
        const std::string tail = " default\n";
        for (size_t at = listing.find(direction); at != std::string::npos; at = listing.find(direction, at + 1)) {
            const size_t end = listing.find('\n', at);
            const std::string line = listing.substr(at, end - at + 1);
            // The number is what remains between direction and tail. For "out 3 default\n" that is
            // 14 - 4 - 9 = 1 character, "3"; direction therefore has to bring its trailing blank
            // along.
            if (line.size() > tail.size() && line.ends_with(tail))
                return line.substr(std::string(direction).size(), line.size() - std::string(direction).size() - tail.size());
        }
        // This marks the test as failed but lets it go on, since a fatal assertion can't be used
        // in a function that returns a value; the "0" only gives the caller something to put in
        // its command.
        ADD_FAILURE() << "no default device in " << listing;
        return "0";
    }
    std::string Wave(const std::string& name, int channels, size_t frames)
    {
        const std::string path = dir.File(name);
        // Noise has no repeating stretch, so when ExpectHeard finds these bytes in a device file,
        // they are there once and in the right order.
        EXPECT_EQ(WriteWaveValues(path, PcmFormat(channels, 44100, 16), Noise(frames, channels, 3000000, 3)), WaveOk);
        return path;
    }
    static std::string DataOf(const std::string& path)
    {
        const std::string bytes = ReadFileBytes(path);
        // The sample data starts behind 44 bytes: 12 of RIFF header, 24 of format chunk and 8 of
        // data chunk header. Whatever follows the samples, such as a pad byte, is returned too.
        return bytes.size() >= 44 ? bytes.substr(44) : std::string();
    }
    // The device file holds expected and nothing but silence around it.
    static void ExpectHeard(const std::string& device, const std::string& expected)
    {
        const size_t at = device.find(expected);
        // On a miss, the message looks up the first and the last 1000 bytes separately. Both found
        // points to a gap in the middle, one missing to a cut at that end. The assertion leaves
        // only this function, not the calling test.
        ASSERT_NE(at, std::string::npos) << "sound of " << expected.size() << " bytes not found among " << device.size()
                                         << " bytes; its start at " << device.find(expected.substr(0, 1000))
                                         << ", its end at " << device.find(expected.substr(expected.size() - 1000));
        EXPECT_TRUE(device.substr(0, at).find_first_not_of('\0') == std::string::npos);
        EXPECT_TRUE(device.substr(at + expected.size()).find_first_not_of('\0') == std::string::npos);
    }

    TempDir dir;
};

TEST_F(CliAudio, DevicesListsOutputsAndInputsWithTheirNumbers)
{
    const CliResult o = Null("devices");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "out 0 Null-Ausgabe 1\nin 0 Null-Eingang 1\n");
    const CliResult alsa = Alsa("devices");
    EXPECT_EQ(alsa.status, 0);
    // DefaultDevice made its own listing, so this also requires that a device keeps its number
    // from one run to the next.
    EXPECT_NE(alsa.out.find("out " + DefaultDevice("out ") + " default\n"), std::string::npos);
    EXPECT_EQ(alsa.err, "") << "the sound system's probes stay quiet";
}

TEST_F(CliAudio, PlayedFileArrivesByteForByteWithPositionsAndLevels)
{
    const std::string path = Wave("a.wav", 2, 3 * 44100);
    const CliResult o = Alsa("play " + ShellQuote(path) + " --device " + DefaultDevice("out "));
    ASSERT_EQ(o.status, 0) << o.err;
    ExpectHeard(ReadFileBytes(dir.File("out.raw")), DataOf(path));
    EXPECT_NE(o.err.find("L ["), std::string::npos);
}

TEST_F(CliAudio, PlayOfARangeAndLoopsPlaysThatRangeThatOften)
{
    const std::string path = Wave("a.wav", 2, 44100);
    CliResult o = Alsa("play " + ShellQuote(path) + " --range 4002:40000 --device " + DefaultDevice("out "));
    ASSERT_EQ(o.status, 0) << o.err;
    // Offsets count bytes of sample data, and 4002 lies inside a 4-byte stereo frame. Playing
    // starts at that frame's first byte, 4000, which makes the range 40000 - 4000 = 36000 bytes
    // long.
    ExpectHeard(ReadFileBytes(dir.File("out.raw")), DataOf(path).substr(4000, 36000));

    // In real time (0.2 s a pass) the printed play position starts over with every pass.
    const auto started = std::chrono::steady_clock::now();
    o = Null("play " + ShellQuote(path) + " --range 4002:40000 --loop 3", true);
    ASSERT_EQ(o.status, 0) << o.err;
    // A pass is 36000 / 176400 = 0.204 s, so three take about 0.61 s; a loop that stopped after
    // two would end too early for this bound.
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 0.6);
    // The printed play position starts over with every pass.
    std::istringstream lines(o.err);
    uint32_t previous = 0;
    int restarts = 0;
    for (std::string line; std::getline(lines, line);) {
        // A line that doesn't begin with a number makes stoul throw, which fails the test, so
        // nothing but position lines may reach the error stream here.
        const uint32_t position = static_cast<uint32_t>(std::stoul(line));
        EXPECT_GE(position, 4000u);
        EXPECT_LE(position, 40000u);
        // Counts one for each step backwards. As previous starts at 0, the first line can't count,
        // and three passes give two restarts.
        restarts += position < previous;
        previous = position;
    }
    EXPECT_EQ(restarts, 2) << o.err;
}

TEST_F(CliAudio, PlayRefusalsAndFailures)
{
    const std::string path = Wave("a.wav", 1, 1000);
    EXPECT_EQ(Null("play " + ShellQuote(path) + " --range 100:50").status, 2);
    EXPECT_EQ(Null("play " + ShellQuote(dir.File("missing.wav"))).status, 108);
    // The null back end lists only device 0, so 7 names none.
    const CliResult noDevice = Null("play " + ShellQuote(path) + " --device 7");
    EXPECT_EQ(noDevice.status, 3);
    EXPECT_NE(noDevice.err.find("Wave open device"), std::string::npos) << noDevice.err;
}

TEST_F(CliAudio, CtrlCStopsPlayCleanly)
{
    const std::string path = Wave("long.wav", 2, 20 * 44100);
    const auto started = std::chrono::steady_clock::now();
    int status = -1;
    // The shell is needed for the process number in $!. It starts background commands with SIGINT
    // ignored, so the program must install its own handler to stop at all. The progress is thrown
    // away, which leaves the echoed exit status as the only expected output.
    const std::string out = RunCapture("FACETON_AUDIO=null FACETON_CONFIG_DIR=" + ShellQuote(dir.Path().string()) + " "
            + FACETON_CLI_PATH + " play " + ShellQuote(path) + " 2>/dev/null & p=$!; sleep 0.5; kill -INT $p; wait $p; echo $?",
        &status);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(out, "1\n");
    // Playing the whole file would take 20 seconds.
    EXPECT_LT(seconds, 5.0);
}

TEST_F(CliAudio, CtrlCEndsALoopingPreview)
{
    const std::string source = Wave("src.wav", 2, 44100);
    // The source lasts one second, so the signal after 1.5 seconds is meant to arrive when a
    // preview without a loop would already be over.
    const std::string out = RunCapture("FACETON_AUDIO=null FACETON_CONFIG_DIR=" + ShellQuote(dir.Path().string()) + " "
        + FACETON_CLI_PATH + " filter lowpass " + ShellQuote(source)
        + " --preview 2>/dev/null & p=$!; sleep 1.5; kill -INT $p; wait $p; echo $?");
    EXPECT_EQ(out, "1\n") << "the looping preview runs until stopped, then ends as declined";
}

TEST_F(CliAudio, RecordTakesTheInputAndAppendAddsASecondTake)
{
    const std::string take = dir.File("take.wav");
    const std::string device = " --device " + DefaultDevice("in ");
    CliResult o = Alsa("record " + ShellQuote(take) + " --seconds 1" + device);
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string input = ReadFileBytes(dir.File("in.raw"));
    EXPECT_TRUE(DataOf(take) == input.substr(0, 176400));
    o = Alsa("record " + ShellQuote(take) + " --seconds 0.5 --append" + device);
    ASSERT_EQ(o.status, 0) << o.err;
    // Each run opens the input file anew, so the second take begins with the input's first byte
    // again and adds half a second, 88200 bytes.
    EXPECT_TRUE(DataOf(take) == input.substr(0, 176400) + input.substr(0, 88200));

    // One byte a frame at 11025 Hz makes 11025 bytes a second. The test device delivers its file's
    // bytes unconverted in this format too.
    o = Alsa("record " + ShellQuote(dir.File("mono.wav")) + " --seconds 1 --mono --bits 8 --rate 11025" + device);
    ASSERT_EQ(o.status, 0) << o.err;
    // An odd data size is followed by the chunk's pad byte.
    EXPECT_TRUE(DataOf(dir.File("mono.wav")) == input.substr(0, 11025) + '\0');
}

TEST_F(CliAudio, RecordRefusals)
{
    EXPECT_EQ(Null("record " + ShellQuote(dir.File("t.wav"))).status, 2);
    EXPECT_EQ(Null("record " + ShellQuote(dir.File("t.wav")) + " --seconds 1 --bits 12").status, 2);
    const CliResult o = Null("record " + ShellQuote(dir.File("t.wav")) + " --seconds 1 --device 3");
    EXPECT_EQ(o.status, 3);
    EXPECT_NE(o.err.find("Konnte kein Audiogerät zum Aufnehmen finden."), std::string::npos) << o.err;
    const CliResult folder = Null("record " + ShellQuote(dir.File("no/folder/t.wav")) + " --seconds 1");
    EXPECT_EQ(folder.status, 3);
    EXPECT_NE(folder.err.find("FEHLER: Kann nicht in spezifizierte Wavedatei schreiben."), std::string::npos);
}

// A filter with the settings that both its file run and its previews get; empty settings leave the
// defaults.
struct PreviewCase {
    const char* filter;
    const char* settings;
};

class CliPreview : public CliAudio, public ::testing::WithParamInterface<PreviewCase> { };

TEST_P(CliPreview, APreviewPlaysTheBytesAFileRunWrites)
{
    // These 88977 frames are no multiple of 4096, so the sound doesn't end on a block boundary.
    const std::string source = Wave("src.wav", 2, 2 * 44100 + 777);
    const std::string written = dir.File("written.wav");
    const std::string args = std::string(GetParam().filter) + " " + ShellQuote(source) + " " + GetParam().settings;
    const CliResult file = Null("filter " + args + " -o " + ShellQuote(written));
    if (file.status == 6)
        GTEST_SKIP() << GetParam().filter << " is not available in this build";
    ASSERT_EQ(file.status, 0) << file.err;
    const std::string device = " --device " + DefaultDevice("out ");
    CliResult o = Alsa("filter " + args + " --preview --loop-preview 1" + device, "once.raw");
    ASSERT_EQ(o.status, 0) << o.err;
    ExpectHeard(ReadFileBytes(dir.File("once.raw")), DataOf(written));

    // The filter runs on through the loop with what it holds from the pass before, and the end of
    // a pass looks ahead into the start of the next: the first pass sounds like the file up to
    // its last block, and all three play to their end.
    o = Alsa("filter " + args + " --preview --loop-preview 3" + device, "thrice.raw");
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string pass = DataOf(written);
    const std::string thrice = ReadFileBytes(dir.File("thrice.raw"));
    // No silence is allowed for here, unlike in ExpectHeard: the file must be exactly three passes
    // long.
    EXPECT_EQ(thrice.size(), 3 * pass.size());
    // Leaves out 4096 frames of 4 bytes, 16384 bytes, at the end of the first pass.
    const size_t exact = pass.size() - 4 * 4096;
    EXPECT_TRUE(thrice.substr(0, exact) == pass.substr(0, exact));
}

// The filter's name becomes the end of the test's name, so it must be unique in this list and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Filters, CliPreview,
    ::testing::Values(PreviewCase {"lowpass", ""}, PreviewCase {"impulse", ""}, PreviewCase {"speed", "--set P1=2500,P2=2500"}),
    [](const auto& info) { return std::string(info.param.filter); });

TEST_F(CliAudio, APreviewWithoutADeviceFailsWithItsMessage)
{
    const std::string source = Wave("src.wav", 2, 44100);
    const CliResult o = Null("filter lowpass " + ShellQuote(source) + " --preview --device 5");
    EXPECT_EQ(o.status, 3);
    EXPECT_NE(o.err.find("Wave open device"), std::string::npos) << o.err;
}

} // namespace
} // namespace faceton::test
