/*
 * Runs the denoise filter as a separate process on a generated file and compares the samples it
 * writes with the source. The noise profile comes either from a range of the source itself or from
 * one stored by an earlier noise-profile run in the same folder. Level is judged apart for the
 * hiss and for the tone, refusals by exit status, and the residue by adding it back to the cleaned
 * signal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "support/CliRun.h"
#include "support/TempDir.h"
#include "support/WaveBuilder.h"
#include "support/WaveReadBack.h"

namespace faceton::test {

namespace {

// One second of hiss (16-bit stereo, 44.1 kHz), then a second of the same hiss with a 1 kHz
// tone in both channels.
class DenoiseCommand : public ::testing::Test {
protected:
    static constexpr size_t kRate = 44100;

    DenoiseCommand()
    {
        // The fixed seed makes each test start from the same hiss. Every channel draws its own
        // values, so left and right differ in noise but share the tone. Peaks near 8000 plus a
        // deviation of 300 stay far from the 16-bit limits.
        std::mt19937 rng(5);
        std::normal_distribution<double> hiss(0.0, 300.0);
        for (size_t i = 0; i < 2 * kRate; ++i) {
            const double tone
                = i >= kRate ? 8000.0 * std::sin(2.0 * std::numbers::pi * 1000.0 * i / kRate) : 0.0;
            for (int c = 0; c < 2; ++c)
                values_.push_back(static_cast<int32_t>(std::lround(hiss(rng) + tone)));
        }
        source_ = dir_.File("hiss.wav");
        WriteWave(source_, WaveLayout {2, 16, 44100}, ValueBytes(WaveLayout {}, values_));
    }

    int Cli(const std::string& arguments, std::string* err = nullptr)
    {
        const CliResult r = RunCli(dir_, arguments, dir_.Path());
        if (err)
            *err = r.err;
        return r.status;
    }

    // Energy of the written file's 16-bit values over the sample frames [from, to).
    double Energy(const std::vector<uint8_t>& data, size_t from, size_t to) const
    {
        double sum = 0.0;
        // A frame is 4 bytes, two channels of 16 bits, so frames 0 to 44100 are bytes 0 to 176399.
        // Data that ends early just shortens the sum.
        for (size_t i = 4 * from; i + 1 < data.size() && i < 4 * to; i += 2) {
            const double v = static_cast<int16_t>(data[i] | data[i + 1] << 8);
            sum += v * v;
        }
        return sum;
    }

    TempDir dir_;
    std::vector<int32_t> values_;
    std::string source_;
};

TEST_F(DenoiseCommand, RunsWithACapturedOrASavedProfile)
{
    // 176400 is 44100 frames of 4 bytes, the length of the part without a tone. The profile has to
    // be saved before the loop, whose second round loads it by name from the same folder.
    ASSERT_EQ(Cli("noise-profile " + source_ + " --range 0:176400 --save hiss --fft 1024"), 0);
    const auto original = ReadWaveFile(source_);
    ASSERT_TRUE(original);
    for (const std::string profile : {"--noise 0:176400", "--profile hiss"}) {
        const std::string destination = dir_.File("clean.wav");
        std::string err;
        ASSERT_EQ(
            Cli("--yes filter denoise " + source_ + " " + profile + " --set reduction=20 -o " + destination,
                &err),
            0)
            << profile << ": " << err;
        const auto written = ReadWaveFile(destination);
        ASSERT_TRUE(written) << profile;
        ASSERT_EQ(written->data.size(), original->data.size()) << profile;
        // The hiss alone drops by more than 12 dB; hiss and tone together stay within 1 dB.
        EXPECT_LT(Energy(written->data, 0, kRate), Energy(original->data, 0, kRate) / 16) << profile;
        // The first 4096 frames of the tone are left out, so its onset does not weigh in. The
        // tone's power, 8000 squared over 2, is about 356 times that of the hiss, so removing all
        // the hiss would shift this ratio by only some 0.01 dB; a larger drop means the tone
        // itself was damaged.
        const double kept = Energy(written->data, kRate + 4096, 2 * kRate)
            / Energy(original->data, kRate + 4096, 2 * kRate);
        EXPECT_NEAR(10.0 * std::log10(kept), 0.0, 1.0) << profile;
    }
}

TEST_F(DenoiseCommand, RefusesWithoutAProfileOrWithOneItCannotRead)
{
    std::string err;
    EXPECT_EQ(Cli("filter denoise " + source_, &err), 2);
    EXPECT_NE(err.find("--noise"), std::string::npos) << err;
    EXPECT_EQ(Cli("filter denoise " + source_ + " --profile missing -o " + dir_.File("out.wav")), 1);
    EXPECT_FALSE(std::filesystem::exists(dir_.File("out.wav")));
    // The source has 88200 frames, 352800 data bytes, so this range begins past its end.
    EXPECT_EQ(Cli("filter denoise " + source_ + " --noise 400000:500000"), 2);
    // Its own options for the other filters: a profile only where one is taken.
    EXPECT_EQ(Cli("filter dynamic " + source_ + " --profile hiss"), 2);
    // What the help lists: the name with every parameter.
    const std::string help = RunCapture(std::string(FACETON_CLI_PATH) + " filter --help");
    for (const char* line : {"  denoise\n", "reduction (P1)", "fft-index (P2)", "smoothing (P3)",
             "floor (P4)", "noise-offset (P5)"})
        EXPECT_NE(help.find(line), std::string::npos) << line;
}

TEST_F(DenoiseCommand, KeepResidueWritesWhatWasRemoved)
{
    const std::string clean = dir_.File("clean.wav"), residue = dir_.File("residue.wav");
    ASSERT_EQ(Cli("--yes filter denoise " + source_ + " --noise 0:176400 -o " + clean), 0);
    ASSERT_EQ(Cli("--yes filter denoise " + source_ + " --noise 0:176400 --keep-residue -o " + residue), 0);
    const auto a = ReadWaveFile(clean), b = ReadWaveFile(residue), original = ReadWaveFile(source_);
    ASSERT_TRUE(a && b && original);
    ASSERT_EQ(a->data.size(), original->data.size());
    ASSERT_EQ(b->data.size(), original->data.size());
    for (size_t i = 0; i + 1 < original->data.size(); i += 2) {
        auto value
            = [i](const std::vector<uint8_t>& d) { return static_cast<int16_t>(d[i] | d[i + 1] << 8); };
        // Both int16_t values are promoted to int, so the sum cannot wrap. The two outputs come
        // from separate runs, so this also needs the filter to repeat its result.
        ASSERT_NEAR(value(a->data) + value(b->data), value(original->data), 1) << i;
    }
}

} // namespace

} // namespace faceton::test
