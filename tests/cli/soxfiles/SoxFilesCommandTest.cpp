// Wave files as sox writes them (more than 16 bits with the extensible header) go through the
// command line as any other: opened, filtered, edited in place, and sox reads the results back
// bit for bit. The files are made by sox at test time.

#include <gtest/gtest.h>

#include <filesystem>

#include "support/CliRun.h"
#include "support/TempDir.h"
#include "support/WaveBuilder.h"

namespace faceton::test {

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 22050; // half a second at 44.1 kHz

struct SoxLayout {
    int bits;
    int channels;
};
void PrintTo(const SoxLayout& c, std::ostream* os)
{
    *os << c.bits << " bits, " << c.channels << " ch";
}

class SoxFilesCommand : public ::testing::TestWithParam<SoxLayout> {
protected:
    void SetUp() override
    {
        if (RunCommand("sox --version >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "sox is not installed (scripts/install-deps.sh installs it)";
        fs::create_directory(temp);
        WriteTempFolderSetting(config, temp);
    }

    // Returns the exit status; out receives what it printed, stdout before stderr.
    int Cli(const std::string& arguments, std::string* out = nullptr)
    {
        const CliResult r = RunCli(dir, "--yes " + arguments, config);
        if (out)
            *out = r.out + r.err;
        return r.status;
    }

    // A tone in the layout, written by sox. 32-bit files are made from 24-bit ones, so
    // that their values lie on the 24-bit scale the program computes on.
    std::string MakeWithSox(const SoxLayout& layout, const std::string& name)
    {
        const std::string path = dir.File(name);
        const int bits = std::min(layout.bits, 24);
        const std::string made = layout.bits == 32 ? dir.File("made24.wav") : path;
        const std::string synth = "sox -D -n -r 44100 -c " + std::to_string(layout.channels) + " -b "
            + std::to_string(bits) + " " + ShellQuote(made) + " synth 0.5"
            + " sine 440 gain -3 2>/dev/null";
        EXPECT_EQ(RunCommand(synth), 0) << synth;
        if (layout.bits == 32) {
            EXPECT_EQ(RunCommand("sox -D " + ShellQuote(made) + " -b 32 " + ShellQuote(path) + " 2>/dev/null"), 0);
        }
        return path;
    }

    // The sample bytes of a file as sox reads them.
    std::vector<uint8_t> SoxData(const std::string& path)
    {
        const std::string raw = dir.File("read.raw");
        fs::remove(raw);
        const std::string command = "sox " + ShellQuote(path) + " -t raw " + ShellQuote(raw) + " 2>/dev/null";
        EXPECT_EQ(RunCommand(command), 0) << command;
        return ReadBytes(raw);
    }

    TempDir dir;
    fs::path temp = dir.Path() / "tmp";
    fs::path config = dir.Path() / "cfg";
};

TEST_P(SoxFilesCommand, OpenFilterAndEditInPlace)
{
    const SoxLayout layout = GetParam();
    const std::string source = MakeWithSox(layout, "source.wav");
    const std::vector<uint8_t> data = SoxData(source);
    const size_t frame = static_cast<size_t>(layout.channels * layout.bits / 8);
    ASSERT_EQ(data.size(), kFrames * frame);

    std::string out;
    ASSERT_EQ(Cli("info " + ShellQuote(source), &out), 0) << out;
    EXPECT_NE(out.find("bits=" + std::to_string(layout.bits)), std::string::npos) << out;
    EXPECT_NE(out.find("data_bytes=" + std::to_string(data.size())), std::string::npos) << out;

    // Filtered with the filter bypassed: the destination holds the source's values.
    const std::string filtered = dir.File("filtered.wav");
    ASSERT_EQ(Cli("filter lowpass " + ShellQuote(source) + " -o " + ShellQuote(filtered) + " --bypass", &out), 0)
        << out;
    EXPECT_EQ(SoxData(filtered), data);

    // Edited in place: the header sox wrote stays, with the new size.
    const size_t a = 1000 * frame, b = 3000 * frame, c = 5000 * frame, d = 9000 * frame;
    ASSERT_EQ(Cli("edit " + ShellQuote(source) + " copy " + std::to_string(a) + ":" + std::to_string(b) + " cut "
                  + std::to_string(c) + ":" + std::to_string(d) + " insert " + std::to_string(a),
                  &out),
        0)
        << out;
    const std::vector<uint8_t> expected
        = Join({Slice(data, 0, a), Slice(data, a, b), Slice(data, a, c), Slice(data, d, data.size())});
    EXPECT_EQ(SoxData(source), expected);
    EXPECT_TRUE(fs::is_empty(temp));
}

INSTANTIATE_TEST_SUITE_P(Layouts, SoxFilesCommand,
    ::testing::Values(SoxLayout {8, 1}, SoxLayout {8, 2}, SoxLayout {16, 1}, SoxLayout {16, 2}, SoxLayout {24, 1},
        SoxLayout {24, 2}, SoxLayout {32, 1}, SoxLayout {32, 2}),
    [](const auto& info) {
        return std::to_string(info.param.bits) + "bit_" + std::to_string(info.param.channels) + "ch";
    });

// Extensible headers that describe anything but plain PCM in one or two channels keep the
// message of an unsupported format.
TEST_F(SoxFilesCommand, OtherExtensibleFilesAreStillRefused)
{
    for (const char* options : {"-c 3 -b 24", "-e floating-point -b 32"}) {
        const std::string path = dir.File("other.wav");
        ASSERT_EQ(RunCommand("sox -D -n -r 44100 " + std::string(options) + " " + ShellQuote(path)
                      + " synth 0.1 sine 440 2>/dev/null"),
            0);
        std::string out;
        EXPECT_EQ(Cli("info " + ShellQuote(path), &out), 110) << options;
        EXPECT_NE(out.find("nicht unterstütztes Format"), std::string::npos) << out;
    }
}

} // namespace

} // namespace faceton::test
