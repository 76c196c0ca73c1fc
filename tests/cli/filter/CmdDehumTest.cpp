// The hum filter from the command line: listed with its parameters, a real run over a 16-bit
// stereo file, residue and bypass, and values outside its ranges refused.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "support/CliRun.h"
#include "support/TempDir.h"
#include "support/TestSignals.h"

namespace faceton::test {
namespace {

constexpr uint32_t kRate = 44100;

class CliDehum : public ::testing::Test {
protected:
    int Cli(const std::string& arguments, std::string* out = nullptr)
    {
        const CliResult r = RunCli(dir, arguments, dir.Path());
        if (out)
            *out = r.out;
        return r.status;
    }

    TempDir dir;
};

TEST_F(CliDehum, HelpListsTheFilterWithItsParameters)
{
    std::string help;
    ASSERT_EQ(Cli("filter --help", &help), 0);
    // The heading is matched with a line break on both sides, so the word inside another line does
    // not count. The parameter lines are then searched from that point on, which keeps an equal
    // line of an earlier filter from passing.
    const size_t at = help.find("\n  dehum\n");
    ASSERT_NE(at, std::string::npos) << help;
    for (const char* line : {"freq (P1) = 5000  [1000 .. 50000]", "harmonics (P2) = 20  [1 .. 40]",
             "bandwidth (P3) = 10  [2 .. 50]", "tracking (P4) = 1  [0 .. 1]"})
        EXPECT_NE(help.find(line, at), std::string::npos) << line;
}

TEST_F(CliDehum, RemovesHumFromAStereoFileAndWritesTheResidueOnRequest)
{
    // Three seconds of a tone over 50.05 Hz hum with harmonics, 16 bit.
    const size_t frames = 3 * kRate;
    const std::vector<double> hum
        = MainsHum(frames, 2, kRate, {.from = 50.05, .to = 50.05, .highest = 5, .amplitude = 1500});
    std::vector<int32_t> tone(2 * frames), input(2 * frames);
    for (size_t i = 0; i < frames; ++i)
        for (int ch = 0; ch < 2; ++ch) {
            const double music = 6000 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / kRate);
            // Sixteen-bit values are held 256 times larger, so 6000 becomes 1536000 and the low
            // eight bits stay zero. That is why the bypass run further down can be compared for
            // exact equality.
            tone[2 * i + ch] = static_cast<int32_t>(std::lround(music)) * 256;
            input[2 * i + ch] = static_cast<int32_t>(std::lround(music + hum[2 * i + ch])) * 256;
        }
    const std::string source = dir.File("hum.wav");
    ASSERT_EQ(WriteWaveValues(source, PcmFormat(2, kRate, 16), input), 0);

    ASSERT_EQ(Cli("filter dehum " + source + " -o " + dir.File("clean.wav")), 0);
    ASSERT_EQ(Cli("filter dehum " + source + " --keep-residue -o " + dir.File("residue.wav")), 0);
    ASSERT_EQ(Cli("filter dehum " + source + " --bypass -o " + dir.File("bypass.wav")), 0);

    const std::vector<int32_t> clean = ReadWaveValues(dir.File("clean.wav"));
    const std::vector<int32_t> residue = ReadWaveValues(dir.File("residue.wav"));
    ASSERT_EQ(clean.size(), input.size());
    ASSERT_EQ(residue.size(), input.size());
    EXPECT_EQ(ReadWaveValues(dir.File("bypass.wav")), input);
    // Three squared sums over all samples: the hum that was added, what still differs from the
    // clean tone after filtering, and how far clean plus residue is from the input.
    double humEnergy = 0, leftEnergy = 0, apart = 0;
    for (size_t i = 0; i < input.size(); ++i) {
        humEnergy += std::pow(double(input[i] - tone[i]), 2);
        leftEnergy += std::pow(double(clean[i] - tone[i]), 2);
        apart += std::pow(double(clean[i] + residue[i] - input[i]), 2);
    }
    // Both errors are measured against the added hum. At -25 dB less than about 1/316 of its
    // energy may remain, so a filter that damages the tone fails here just as one that leaves hum
    // behind.
    EXPECT_LT(10 * std::log10(leftEnergy / humEnergy), -25);
    EXPECT_LT(10 * std::log10(apart / humEnergy), -25);
}

TEST_F(CliDehum, ValuesOutsideTheRangesAreUsageErrors)
{
    const std::string source = dir.File("song.wav");
    ASSERT_EQ(WriteWaveValues(source, PcmFormat(1, kRate, 16), Staircase(1000, 0)), 0);
    // Each value lies one step outside the range the help prints: 41 over 40, 999 under 1000, 1
    // under 2 and 2 over 1.
    for (const char* set : {"harmonics=41", "freq=999", "bandwidth=1", "tracking=2"}) {
        EXPECT_EQ(
            Cli("--yes filter dehum " + source + " --set " + std::string(set) + " -o " + dir.File("out.wav")),
            2)
            << set;
        // The refusal has to come before the destination is created, so not even an empty file may
        // be there.
        EXPECT_FALSE(std::filesystem::exists(dir.File("out.wav"))) << set;
    }
}

} // namespace
} // namespace faceton::test
