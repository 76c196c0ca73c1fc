// faceton-cli import-mp3, run as a separate process.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/wave/CWaveFile.h"
#include "support/CliRun.h"
#include "support/TempDir.h"

namespace faceton::test {
namespace {

// Ten silent MPEG-1 Layer I frames (stereo, 44.1 kHz, 128 kbit/s: 136 bytes each).
std::string SilentLayerOne()
{
    std::string frame(136, '\0');
    frame[0] = static_cast<char>(0xFF);
    frame[1] = static_cast<char>(0xFF);
    frame[2] = static_cast<char>(0x40);
    std::string stream;
    for (int i = 0; i < 10; ++i)
        stream += frame;
    return stream;
}

TEST(ImportMp3Command, PrintsTheNameOfTheWaveFile)
{
    TempDir dir;
    const std::string mp3 = dir.File("Song.MP3");
    WriteFileBytes(mp3, SilentLayerOne());
    // The obvious destination is already taken, so the command has to choose Song1.wav and leave
    // this file as it is.
    WriteFileBytes(dir.File("Song.wav"), "someone's wave");

    CliResult r = RunCli(dir, "import-mp3 " + ShellQuote(mp3));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, dir.File("Song1.wav") + "\n");
    EXPECT_EQ(r.err, "");
    WaveInfo info;
    ASSERT_EQ(CWaveFile::GetWaveInfo(dir.File("Song1.wav"), info, nullptr), WaveOk);
    EXPECT_EQ(info.dataBytes, 10u * 384 * 4);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplesPerSec, 44100u);
    EXPECT_EQ(info.bitsPerSample, 16);
    EXPECT_EQ(ReadFileBytes(dir.File("Song.wav")), "someone's wave");
}

TEST(ImportMp3Command, FailuresAreReported)
{
    TempDir dir;
    const std::string text = dir.File("notes.mp3");
    WriteFileBytes(text, "Keine MP3-Datei, nur Text.\n");
    const std::string failed = "Faceton: FEHLER:  MP3 Datei in eine Wavedatei konvertieren.\n";
    // A file that is no MP3 and a file that does not exist end in the same message and status 1.
    for (const std::string& file : {text, dir.File("missing.mp3")}) {
        SCOPED_TRACE(file);
        const CliResult r = RunCli(dir, "import-mp3 " + ShellQuote(file));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, failed);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("notes.wav")));
    // The command takes exactly one file; none or two is bad usage, with status 2 instead of 1.
    EXPECT_EQ(RunCli(dir, "import-mp3").status, 2);
    EXPECT_EQ(RunCli(dir, "import-mp3 a.mp3 b.mp3").status, 2);
}

} // namespace
} // namespace faceton::test
