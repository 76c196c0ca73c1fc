// faceton-cli info, and the exit code every command gives for a file it cannot read, run as a
// separate process on files made for each test.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/wave/CWaveFile.h"
#include "support/CliRun.h"
#include "support/TempDir.h"
#include "support/WaveBuilder.h"

namespace faceton::test {
namespace {

class InfoCommand : public ::testing::Test {
protected:
    CliResult Run(const std::string& arguments) { return Cli("info " + arguments); }

    // Any command line of faceton-cli.
    CliResult Cli(const std::string& arguments) { return RunCli(dir_, arguments); }

    // A sine of the given length made by sox with the given output options.
    std::string Sox(const std::string& options, double seconds, const std::string& name)
    {
        const std::string path = dir_.File(name);
        const std::string command = "sox -n " + options + " " + ShellQuote(path) + " synth "
            + std::to_string(seconds) + " sine 440";
        EXPECT_EQ(RunCommand(command + " 2>/dev/null"), 0) << command;
        return path;
    }

    std::string Handmade(const std::string& bytes, const std::string& name)
    {
        const std::string path = dir_.File(name);
        WriteFileBytes(path, bytes);
        return path;
    }

    TempDir dir_;
};

std::string InfoLines(int channels, int rate, int bits, int blockAlign, uint32_t dataBytes, uint64_t lengthMs)
{
    return "channels=" + std::to_string(channels) + "\nrate=" + std::to_string(rate)
        + "\nbits=" + std::to_string(bits) + "\nblock_align=" + std::to_string(blockAlign)
        + "\ndata_bytes=" + std::to_string(dataBytes) + "\nlength_ms=" + std::to_string(lengthMs) + "\n";
}

TEST_F(InfoCommand, PrintsTheHeaderAndTheLength)
{
    const std::pair<std::string, std::string> cases[] = {
        {Sox("-r 44100 -c 2 -b 16 -t wav", 1, "s16.wav"), InfoLines(2, 44100, 16, 4, 176400, 1000)},
        {Sox("-r 8000 -c 1 -b 8 -t wav", 0.5, "m8.wav"), InfoLines(1, 8000, 8, 1, 4000, 500)},
        {Sox("-r 48000 -c 2 -b 24 -t wavpcm", 2, "s24.wav"), InfoLines(2, 48000, 24, 6, 576000, 2000)},
        {Sox("-r 22050 -c 1 -b 16 -t wav", 0.3, "m16.wav"), InfoLines(1, 22050, 16, 2, 13230, 300)},
        // Long enough that milliseconds times bytes no longer fit 32 bits.
        {Sox("-r 44100 -c 2 -b 16 -t wav", 30, "long.wav"), InfoLines(2, 44100, 16, 4, 5292000, 30000)},
        {Handmade(PcmWave(2, 44100, 16, ""), "empty.wav"), InfoLines(2, 44100, 16, 4, 0, 0)},
        // A data size past the end counts what the file holds.
        {Handmade(
             RiffWave({Chunk("fmt ", FmtPayload(1, 1, 1000, 16)), ChunkWithSize("data", 0xFFFFFFFF, "abcd")}),
             "lying.wav"),
            InfoLines(1, 1000, 16, 2, 4, 2)},
    };
    for (const auto& [file, expected] : cases) {
        SCOPED_TRACE(file);
        const CliResult r = Run(ShellQuote(file));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, expected);
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(InfoCommand, FailureShowsTheMessageAndExitsWithTheCode)
{
    const std::pair<std::string, int> cases[] = {
        {dir_.File("missing.wav"), WaveErrOpen},
        {dir_.Path().string(), WaveErrOpen},
        {Handmade("Dies ist keine Wavedatei.\n", "text.wav"), WaveErrFormat},
        {Sox("-r 8000 -c 1 -e floating-point -b 32 -t wav", 0.1, "float.wav"), WaveErrFormat},
        {Handmade(PcmWave(3, 8000, 16, "abcdef"), "three.wav"), WaveErrFormat},
        {Handmade(RiffWave({Chunk("fmt ", FmtPayload(1, 2, 8000, 16))}), "nodata.wav"), WaveErrFormat},
        {Handmade(PcmWave(1, 8000, 4, "ab"), "four.wav"), WaveErrDepth},
        {Handmade(PcmWave(2, 8000, 40, "abcdefghij"), "forty.wav"), WaveErrDepth},
        // Without a rate there is no time: filters would run on nothing.
        {Handmade(PcmWave(1, 0, 16, "abcd"), "rate0.wav"), WaveErrFormat},
    };
    for (const auto& [file, code] : cases) {
        SCOPED_TRACE(file);
        const CliResult r = Run(ShellQuote(file));
        EXPECT_EQ(r.status, code);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "File Error: " + CWaveFile::ErrorText(code) + "\n");
    }
}

// A script must not need to know which command met the file: every command that reads a wave
// file exits with the same code for it as info does, and leaves the file as it was.
TEST_F(InfoCommand, EveryCommandExitsWithTheWaveErrorCodeOfAFileItCannotRead)
{
    const std::pair<std::string, int> files[] = {
        {dir_.File("missing.wav"), WaveErrOpen},
        {Handmade("Dies ist keine Wavedatei.\n", "text.wav"), WaveErrFormat},
        {Handmade(PcmWave(1, 8000, 4, "ab"), "four.wav"), WaveErrDepth},
    };
    const char* commands[] = {"edit F cut 0:4", "normalize F", "peaks F", "markers F list", "markers F add 0",
        "markers F split", "noise-profile F --save X", "noise-profile F --save X --range 0:4"};
    for (const auto& [file, code] : files) {
        const std::string before = std::filesystem::exists(file) ? ReadFileBytes(file) : "";
        for (std::string command : commands) {
            command.replace(command.find('F'), 1, ShellQuote(file));
            SCOPED_TRACE(command);
            const CliResult r = Cli(command);
            EXPECT_EQ(r.status, code);
            EXPECT_NE(r.err.find(CWaveFile::ErrorText(code)), std::string::npos) << r.err;
            if (!before.empty()) {
                EXPECT_EQ(ReadFileBytes(file), before);
            }
        }
    }
}

TEST_F(InfoCommand, WrongArgumentsShowTheUsage)
{
    for (const std::string arguments : {"", "a.wav b.wav"}) {
        const CliResult r = Run(arguments);
        EXPECT_EQ(r.status, 2) << arguments;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Aufruf: faceton-cli info DATEI\n");
    }
}

TEST_F(InfoCommand, IsListedInTheHelp)
{
    int status = -1;
    const std::string help = RunCapture(ShellQuote(FACETON_CLI_PATH) + " --help", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(help.find("  info DATEI"), std::string::npos) << help;
}

} // namespace
} // namespace faceton::test
