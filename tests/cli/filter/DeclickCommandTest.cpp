/*
 * Runs the declick filter through faceton-cli on files built in a temporary folder and judges it
 * by what it writes. The first test makes the same tones once whole and once with clicks, measures
 * how much closer the repair comes to the whole ones, then reuses that input for the bypass and
 * residue runs. The second checks the help text and that unsuitable options end with status 2.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>

#include "support/CliRun.h"
#include "support/TempDir.h"
#include "support/WaveBuilder.h"
#include "support/WaveReadBack.h"

namespace faceton::test {

namespace {

class CliDeclick : public ::testing::Test {
protected:
    CliResult Cli(const std::string& arguments) { return RunCli(dir, arguments, dir.Path()); }

    // Joins the data bytes low byte first: FF FF gives 65535, which the cast turns into -1. An
    // unreadable file yields an empty vector, so callers must assert the size before indexing.
    static std::vector<int16_t> Samples(const std::string& path)
    {
        const auto wave = ReadWaveFile(path);
        std::vector<int16_t> values;
        if (wave)
            for (size_t i = 0; i + 1 < wave->data.size(); i += 2)
                values.push_back(static_cast<int16_t>(wave->data[i] | wave->data[i + 1] << 8));
        return values;
    }

    TempDir dir;
};

} // namespace

TEST_F(CliDeclick, RepairsClicksAndReportsThem)
{
    // Two seconds of stereo tones with a click of 1 to 30 samples every 4000 frames, left only.
    std::vector<int32_t> clean, clicky;
    for (int i = 0; i < 88200; ++i) {
        const double t = i / 44100.0;
        const auto l
            = static_cast<int16_t>(6000 * std::sin(2 * M_PI * 220 * t) + 3000 * std::sin(2 * M_PI * 330 * t));
        const auto r = static_cast<int16_t>(5000 * std::sin(2 * M_PI * 147 * t));
        clean.insert(clean.end(), {l, r});
        // A click starts at frame 2000 of its 4000-frame block and lasts one frame more than the
        // block's number. 88200 frames hold 22 clicks, of 1 to 22 frames; block 22 ends at phase
        // -1801, before a click could begin.
        const int phase = i % 4000 - 2000;
        const bool click = phase >= 0 && phase <= (i / 4000) % 30;
        clicky.insert(clicky.end(), {click ? static_cast<int16_t>(l / 2 + 15000) : l, r});
    }
    const WaveLayout layout {2, 16, 44100};
    WriteWave(dir.File("in.wav"), layout, ValueBytes(layout, clicky));

    const CliResult run
        = Cli("filter declick " + dir.File("in.wav") + " -o " + dir.File("out.wav") + " --json");
    ASSERT_EQ(run.status, 0) << run.out;
    std::smatch m;
    // m keeps iterators into run.out, so run has to outlive the reads of m[1].
    ASSERT_TRUE(std::regex_search(run.out, m, std::regex(R"("clicks": (\d+))"))) << run.out;
    EXPECT_GE(std::stol(m[1]), 20);
    EXPECT_LE(std::stol(m[1]), 30);
    const std::vector<int16_t> out = Samples(dir.File("out.wav"));
    ASSERT_EQ(out.size(), clicky.size());
    double before = 0, after = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        // The right channel adds nothing to before, but a change the filter makes there counts in
        // after.
        before += std::pow(clicky[i] - clean[i], 2);
        after += std::pow(out[i] - clean[i], 2);
    }
    EXPECT_LT(after, before / 100);

    // Bypass writes the input; the residue is what the repair took away.
    ASSERT_EQ(
        Cli("filter declick " + dir.File("in.wav") + " -o " + dir.File("same.wav") + " --bypass").status, 0);
    EXPECT_EQ(DataBytesOf(dir.File("same.wav")), DataBytesOf(dir.File("in.wav")));
    ASSERT_EQ(
        Cli("filter declick " + dir.File("in.wav") + " -o " + dir.File("res.wav") + " --keep-residue").status,
        0);
    const std::vector<int16_t> residue = Samples(dir.File("res.wav"));
    ASSERT_EQ(residue.size(), clicky.size());
    for (size_t i = 0; i < residue.size(); ++i)
        ASSERT_LE(std::abs(residue[i] - (clicky[i] - out[i])), 1) << i;
}

TEST_F(CliDeclick, HelpAndParameterChecks)
{
    const CliResult help = Cli("filter --help");
    EXPECT_EQ(help.status, 0);
    for (const char* line : {"  declick\n", "order (P1) = 32  [8 .. 64]", "threshold (P2) = 100  [30 .. 300]",
             "length (P3) = 20  [1 .. 100]", "block (P4) = 20  [5 .. 100]"})
        EXPECT_NE(help.out.find(line), std::string::npos) << line;

    const WaveLayout layout {1, 16, 44100};
    WriteWave(dir.File("in.wav"), layout, ValueBytes(layout, std::vector<int32_t>(1000, 5)));
    // 65 and 29 lie just outside the ranges in the help; depth is not among the parameters checked
    // there.
    for (const char* wrong : {"--set order=65", "--set threshold=29", "--set block=0", "--set depth=3",
             "--mode 1", "--gains 1,1,1,1,1,1,1,1,1,1,1", "--noise 0:100"})
        EXPECT_EQ(Cli("filter declick " + dir.File("in.wav") + " " + wrong).status, 2) << wrong;
}

} // namespace faceton::test
