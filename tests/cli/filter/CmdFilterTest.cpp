#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>

#include "support/TempDir.h"
#include "support/frameworkWaveBytes.h"
#include "support/storageWaves.h"

namespace faceton::test {

namespace {

const WaveSpec k16 {};
const char* const kNames[] = {"impulse", "continuous", "harmonic", "dynamic", "lowpass", "highpass",
    "bandpass", "notch", "eq", "reverb", "speed", "mark-silence", "convert"};
// Filters whose bypass writes the input unchanged, bit for bit.
const char* const kBypassExact[] = {"lowpass", "highpass", "bandpass", "dynamic", "eq"};

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

class CliFilter : public ::testing::Test {
protected:
    Outcome Cli(const std::string& arguments)
    {
        Outcome o;
        const std::string errFile = dir.File("stderr.txt");
        o.out = RunCapture("FACETON_CONFIG_DIR=" + ShellQuote(dir.Path().string()) + " " + FACETON_CLI_PATH
                + " " + arguments + " 2>" + ShellQuote(errFile),
            &o.status);
        const auto err = ReadBytes(errFile);
        o.err.assign(err.begin(), err.end());
        return o;
    }

    std::string Wave(const std::string& name, uint16_t channels, const std::vector<uint8_t>& data)
    {
        WriteWave(dir.File(name), WaveSpec {channels, 16, 44100}, data);
        return dir.File(name);
    }

    // Names the help lists as not available yet.
    std::vector<std::string> Unavailable()
    {
        std::vector<std::string> names;
        const std::string help = Cli("filter --help").out;
        for (const char* name : kNames)
            if (help.find(std::string("  ") + name + "  (not available)") != std::string::npos)
                names.push_back(name);
        return names;
    }

    // The first filter with an exact bypass that this build offers; empty when none.
    std::string BypassFilter()
    {
        const auto missing = Unavailable();
        for (const char* name : kBypassExact)
            if (std::find(missing.begin(), missing.end(), name) == missing.end())
                return name;
        return {};
    }

    TempDir dir;
};

#define REQUIRE_BYPASS_FILTER(name)                                                                          \
    const std::string name = BypassFilter();                                                                 \
    if (name.empty())                                                                                        \
        GTEST_SKIP() << "no filter with an exact bypass is available in this build yet";

} // namespace

TEST_F(CliFilter, HelpListsEveryFilter)
{
    const Outcome o = Cli("filter --help");
    EXPECT_EQ(o.status, 0);
    for (const char* name : kNames)
        EXPECT_NE(o.out.find(std::string("  ") + name), std::string::npos) << name;
}

TEST_F(CliFilter, MalformedCommandLinesAreUsageErrors)
{
    const std::string source = Wave("song.wav", 2, Staircase(k16, 100));
    for (const std::string& args : std::vector<std::string> {"", "lowpass", "nosuch " + source,
             "lowpass " + source + " --range 5:", "lowpass " + source + " --range 9000:100",
             "lowpass " + source + " --frobnicate", "lowpass " + source + " --mode abc",
             "lowpass " + source + " --gains 1,2", "lowpass " + source + " --gains 1,1,1,1,1,1,1,1,1,1,1",
             "lowpass " + source + " -o", "lowpass " + source + " extra", "continuous " + source}) {
        const Outcome o = Cli("filter " + args);
        EXPECT_EQ(o.status, 2) << args;
        EXPECT_FALSE(o.err.empty()) << args;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("song1.wav")));
}

TEST_F(CliFilter, FiltersNotBuiltYetAnswerNotAvailable)
{
    const std::string source = Wave("song.wav", 2, Staircase(k16, 100));
    for (const auto& name : Unavailable()) {
        const Outcome o = Cli("filter " + name + " " + source);
        EXPECT_EQ(o.status, 6) << name;
        EXPECT_NE(o.err.find("not available"), std::string::npos) << name;
        EXPECT_FALSE(std::filesystem::exists(dir.File("song1.wav"))) << name;
    }
}

TEST_F(CliFilter, WritesBesideTheSourceUnderTheNextNumberedName)
{
    REQUIRE_BYPASS_FILTER(name);
    const auto data = Staircase(k16, 10000);
    const std::string source = Wave("song.wav", 2, data);

    const Outcome o = Cli("filter " + name + " " + source + " --bypass");

    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, dir.File("song1.wav") + "\n");
    const auto written = ReadWaveFile(dir.File("song1.wav"));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->data, data);
}

TEST_F(CliFilter, JsonReportsTheRun)
{
    REQUIRE_BYPASS_FILTER(name);
    const std::string source = Wave("song.wav", 2, Staircase(k16, 10000));

    const Outcome o = Cli("filter " + name + " " + source + " -o " + dir.File("out.wav")
        + " --bypass --range 4000:12000 --json");

    EXPECT_EQ(o.status, 0) << o.err;
    for (const char* field : {"\"result\": 0", "\"clip\": false", "\"clicks\": 0",
             "\"source_data_bytes\": 20000", "\"dest_data_bytes\": 8000", "\"type\": "})
        EXPECT_NE(o.out.find(field), std::string::npos) << field << " in " << o.out;
    EXPECT_EQ(ReadWaveFile(dir.File("out.wav"))->data, Slice(Staircase(k16, 10000), 4000, 12000));
}

TEST_F(CliFilter, ExitCodeIsTheResultOfTheRun)
{
    REQUIRE_BYPASS_FILTER(name);
    const std::string source = Wave("song.wav", 2, Staircase(k16, 1000));
    const std::string mono = Wave("mono.wav", 1, Staircase(k16, 1000));
    const std::string other = Wave("other.wav", 2, Staircase(k16, 10, 7000));
    const auto otherBefore = ReadBytes(other);
    struct Case {
        std::string args;
        int status;
    };
    for (const Case& c : {Case {dir.File("missing.wav"), 9}, Case {source + " -o " + source, 10},
             Case {source + " --sync -o " + mono, 10}, Case {mono + " --mode 3", 5},
             Case {source + " --mode 1", 4}, Case {source + " --range 900000:0", 2},
             Case {"--no " + source + " -o " + other, 0}}) {
        const Outcome o = Cli("filter " + name + " " + c.args);
        EXPECT_EQ(o.status, c.status) << c.args << "\n" << o.err;
    }
    EXPECT_EQ(ReadBytes(other), otherBefore); // the overwrite question was answered No
}

TEST_F(CliFilter, SyncWritesTheRangeInPlace)
{
    REQUIRE_BYPASS_FILTER(name);
    const auto data = Staircase(k16, 4000);
    const std::string source = Wave("song.wav", 2, data);
    const std::string dest = Wave("dest.wav", 2, Staircase(k16, 4000, 20000));
    auto expected = ReadBytes(dest);
    std::copy(data.begin() + 2000, data.begin() + 6000, expected.begin() + 44 + 2000);

    const Outcome o
        = Cli("filter " + name + " " + source + " -o " + dest + " --sync --bypass --range 2000:6000");

    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(ReadBytes(dest), expected);
}

TEST_F(CliFilter, FasterSpeedInSyncModeEndsTheDestinationWhereItsOutputEnds)
{
    const auto data = Staircase(k16, 40000); // 80000 bytes of stereo
    const std::string source = Wave("song.wav", 2, data);
    const std::string dest = Wave("dest.wav", 2, data);

    const Outcome o = Cli("filter speed " + source + " -o " + dest
        + " --sync --range 20000:60000 --set start=5000,target=5000");

    EXPECT_EQ(o.status, 0) << o.err;
    const auto written = ReadWaveFile(dest);
    ASSERT_TRUE(written);
    // 20000 bytes kept, 40000 played 1.5 times as fast, then the rest of the source: no stale
    // samples of the old destination after it.
    EXPECT_NEAR(static_cast<double>(written->data.size()), 20000 + 40000 / 1.5 + 20000, 16);
    EXPECT_EQ(Slice(written->data, written->data.size() - 20000, written->data.size()),
        Slice(data, 60000, 80000));
}

TEST_F(CliFilter, ParametersAreCheckedAgainstTheFiltersTable)
{
    REQUIRE_BYPASS_FILTER(name);
    const std::string source = Wave("song.wav", 2, Staircase(k16, 1000));
    std::smatch first;
    const std::string help = Cli("filter --help").out;
    const std::string section = help.substr(help.find("  " + name + "\n"));
    ASSERT_TRUE(std::regex_search(
        section, first, std::regex(R"(\n      (\S+) \(P(\d+)\) = (-?\d+)  \[(-?\d+) \.\. (-?\d+)\])")));
    const std::string param = first[1];
    const std::string number = first[2];
    const long max = std::stol(first[5]);

    EXPECT_EQ(Cli("filter " + name + " " + source + " --set " + param + "=" + first[3].str() + " -o "
                  + dir.File("a.wav"))
                  .status,
        0);
    EXPECT_EQ(Cli("filter " + name + " " + source + " --set P" + number + "=" + first[3].str() + " -o "
                  + dir.File("b.wav"))
                  .status,
        0);
    EXPECT_EQ(
        Cli("filter " + name + " " + source + " --set " + param + "=" + std::to_string(max + 1)).status, 2);
    EXPECT_EQ(Cli("filter " + name + " " + source + " --set nosuch=1").status, 2);
    EXPECT_EQ(Cli("filter " + name + " " + source + " --preset Missing").status, 1);
}

TEST_F(CliFilter, ContinuousNoiseTakesItsProfileFromAPresetOrACapturedRange)
{
    // A second of steady noise: its own profile must lower it.
    std::vector<int32_t> noise(2 * 44100);
    uint32_t seed = 7;
    for (auto& v : noise) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<int32_t>(seed >> 22) - 512;
    }
    const std::string source = Wave("noise.wav", 2, ValueBytes(k16, noise));
    ASSERT_EQ(Cli("noise-profile " + source + " --save hiss").status, 0);
    auto energy = [](const std::vector<uint8_t>& bytes) {
        double sum = 0;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const double v = static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8);
            sum += v * v;
        }
        return sum;
    };

    for (const std::string profile : {"--preset hiss", "--noise 0:88200"}) {
        const Outcome o = Cli("filter continuous " + source + " " + profile + " -o " + dir.File("clean.wav"));

        EXPECT_EQ(o.status, 0) << profile << ": " << o.err;
        const auto written = ReadWaveFile(dir.File("clean.wav"));
        ASSERT_TRUE(written) << profile;
        ASSERT_EQ(written->data.size(), noise.size() * 2) << profile;
        EXPECT_LT(energy(written->data), energy(ValueBytes(k16, noise)) / 2) << profile;
    }
    // A noise range outside the data, or --noise for another filter, is refused before anything runs.
    EXPECT_EQ(Cli("filter continuous " + source + " --noise 200000:300000").status, 2);
    EXPECT_EQ(Cli("filter lowpass " + source + " --noise 0:88200").status, 2);
}

TEST_F(CliFilter, JsonCarriesTheClicksAndMarkersTheFiltersReport)
{
    // A tone with a spike every 5000 frames, and a tone with 1.5 s of digital silence inside.
    std::vector<int32_t> clicks;
    for (int i = 0; i < 44100; ++i) {
        const auto v = static_cast<int16_t>(i % 5000 == 100 ? 30000 : 3000 * std::sin(i * 0.0627));
        clicks.insert(clicks.end(), {v, v});
    }
    std::vector<int32_t> gap(4 * 44100);
    for (size_t i = 0; i < gap.size(); ++i)
        gap[i] = i > 66150 && i < 132300 ? 0 : static_cast<int16_t>(8000 * std::sin(i * 0.0627));
    const std::string clicky = Wave("clicks.wav", 2, ValueBytes(k16, clicks));
    const std::string quiet = Wave("gap.wav", 1, ValueBytes(k16, gap));

    const Outcome impulse = Cli("filter impulse " + clicky + " -o " + dir.File("out.wav") + " --json");
    const Outcome silence = Cli("filter mark-silence " + quiet + " --set length=10 --json");

    std::smatch m;
    ASSERT_TRUE(std::regex_search(impulse.out, m, std::regex(R"("clicks": (\d+))"))) << impulse.out;
    EXPECT_GT(std::stol(m[1]), 0);
    ASSERT_TRUE(std::regex_search(silence.out, m, std::regex(R"("markers": \[(\d+)\])"))) << silence.out;
    EXPECT_GT(std::stol(m[1]), 66150 * 2);
    EXPECT_LT(std::stol(m[1]), 132300 * 2);
    EXPECT_EQ(silence.status, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.File("gap1.wav")));
}

} // namespace faceton::test
