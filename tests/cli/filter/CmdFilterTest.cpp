/*
 * Runs the filter command as a real program in a temporary folder and judges it from outside, by
 * exit status, printed text and the bytes of the files it leaves. Tests that need byte-exact
 * output do not fix a filter: the help text is read for filters marked as not available, the first
 * remaining one with an exact bypass is taken, and the test is skipped if there is none. Sources
 * are small 16-bit files at 44100 Hz, and ranges on the command line are byte offsets into their
 * audio data. Exit 2 stands for a refused command line and exit 1 for a declined question, among
 * others.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>

#include "support/CliRun.h"
#include "support/TempDir.h"
#include "support/WaveBuilder.h"
#include "support/WaveReadBack.h"

namespace faceton::test {

namespace {

// Used only to turn sample values into bytes. The channel count of a file comes from the call to
// Wave, so the same bytes serve for mono and stereo sources.
const WaveLayout k16 {};
// Both the help test and Unavailable go through this list, so a filter that is not named here is
// covered by neither.
const char* const kNames[] = {"impulse", "continuous", "harmonic", "dynamic", "lowpass", "highpass",
    "bandpass", "notch", "eq", "reverb", "speed", "mark-silence", "convert"};
// Filters whose bypass writes the input unchanged, bit for bit.
const char* const kBypassExact[] = {"lowpass", "highpass", "bandpass", "dynamic", "eq"};

class CliFilter : public ::testing::Test {
protected:
    CliResult Cli(const std::string& arguments) { return RunCli(dir, arguments, dir.Path()); }

    // Returns the full path, ready to be put on a command line. A call with 100 values in data
    // makes 200 bytes of audio, which is 50 frames in stereo.
    std::string Wave(const std::string& name, uint16_t channels, const std::vector<uint8_t>& data)
    {
        WriteWave(dir.File(name), WaveLayout {channels, 16, 44100}, data);
        return dir.File(name);
    }

    // Names the help lists as not available yet.
    std::vector<std::string> Unavailable()
    {
        // The answer is scraped from the help text and depends on its exact spacing: two spaces,
        // the name, two spaces, then the remark. If that layout changes, nothing matches and every
        // filter counts as available.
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
        // The order of kBypassExact decides: lowpass is taken if it is offered, otherwise
        // highpass, and so on. Each call starts the program once to read the help.
        const auto missing = Unavailable();
        for (const char* name : kBypassExact)
            if (std::find(missing.begin(), missing.end(), name) == missing.end())
                return name;
        return {};
    }

    // The test framework builds a new fixture for each test, so every test starts in its own
    // folder and song1.wav is still a free name.
    TempDir dir;
};

// Expands to a declaration and an if that returns from the enclosing function. It therefore has to
// stand as a full statement in the test body itself, not under an if without braces or in a helper
// that returns a value.
#define REQUIRE_BYPASS_FILTER(name)                                                                          \
    const std::string name = BypassFilter();                                                                 \
    if (name.empty())                                                                                        \
        GTEST_SKIP() << "no filter with an exact bypass is available in this build yet";

} // namespace

TEST_F(CliFilter, HelpListsEveryFilter)
{
    const CliResult o = Cli("filter --help");
    EXPECT_EQ(o.status, 0);
    // Only the indented name is looked for, so a filter listed as not available passes too.
    for (const char* name : kNames)
        EXPECT_NE(o.out.find(std::string("  ") + name), std::string::npos) << name;
}

TEST_F(CliFilter, MalformedCommandLinesAreUsageErrors)
{
    const std::string source = Wave("song.wav", 2, Staircase(k16, 100));
    // The cases cover a missing filter, a missing source, an unknown filter, an open range, a
    // range that ends before it starts, an unknown option, gain lists of 2 and of 11 values, an
    // option without its value and a surplus argument. The last one gives the noise filter neither
    // a preset nor a noise range.
    for (const std::string& args : std::vector<std::string> {"", "lowpass", "nosuch " + source,
             "lowpass " + source + " --range 5:", "lowpass " + source + " --range 9000:100",
             "lowpass " + source + " --frobnicate", "convert " + source + " --mode abc",
             "lowpass " + source + " --gains 1,2", "lowpass " + source + " --gains 1,1,1,1,1,1,1,1,1,1,1",
             "lowpass " + source + " -o", "lowpass " + source + " extra", "continuous " + source}) {
        const CliResult o = Cli("filter " + args);
        EXPECT_EQ(o.status, 2) << args;
        EXPECT_FALSE(o.err.empty()) << args;
    }
    // Without -o a run on song.wav would write song1.wav, so its absence shows that none of the
    // command lines got as far as writing.
    EXPECT_FALSE(std::filesystem::exists(dir.File("song1.wav")));
}

TEST_F(CliFilter, FiltersNotBuiltYetAnswerNotAvailable)
{
    const std::string source = Wave("song.wav", 2, Staircase(k16, 100));
    // When all filters are available the loop has no rounds and the test passes without a check.
    for (const auto& name : Unavailable()) {
        const CliResult o = Cli("filter " + name + " " + source);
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

    const CliResult o = Cli("filter " + name + " " + source + " --bypass");

    EXPECT_EQ(o.status, 0) << o.err;
    // Standard output holds the path of the new file and a line break, nothing else, so a script
    // can use it as it is.
    EXPECT_EQ(o.out, dir.File("song1.wav") + "\n");
    const auto written = ReadWaveFile(dir.File("song1.wav"));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->data, data);
}

TEST_F(CliFilter, JsonReportsTheRun)
{
    REQUIRE_BYPASS_FILTER(name);
    const std::string source = Wave("song.wav", 2, Staircase(k16, 10000));

    const CliResult o = Cli("filter " + name + " " + source + " -o " + dir.File("out.wav")
        + " --bypass --range 4000:12000 --json");

    EXPECT_EQ(o.status, 0) << o.err;
    // The 10000 source values take 20000 bytes, and the range 4000:12000 leaves 12000 - 4000 =
    // 8000 of them. For the type only the presence of the field is checked, not its value.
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
    // In order: a source that does not exist, the source as its own destination, a stereo range
    // synced into a mono file, one conversion each of a mono and a stereo source that is refused,
    // a range starting at byte 900000 of 2000, and an existing destination without --yes.
    for (const Case& c :
        {Case {name + " " + dir.File("missing.wav"), 9}, Case {name + " " + source + " -o " + source, 10},
            Case {name + " " + source + " --sync -o " + mono, 10}, Case {"convert " + mono + " --mode 3", 5},
            Case {"convert " + source + " --mode 1", 4}, Case {name + " " + source + " --range 900000:0", 2},
            Case {name + " " + source + " -o " + other, 1}}) {
        const CliResult o = Cli("filter " + c.args);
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
    // The audio data starts after a 44-byte header, so source bytes 2000 to 6000 land at file
    // offsets 2044 to 6044. The whole file is compared afterwards, so the header and the samples
    // on both sides of the range must stay untouched.
    std::copy(data.begin() + 2000, data.begin() + 6000, expected.begin() + 44 + 2000);

    const CliResult o
        = Cli("filter " + name + " " + source + " -o " + dest + " --sync --bypass --range 2000:6000");

    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(ReadBytes(dest), expected);
}

TEST_F(CliFilter, FasterSpeedInSyncModeEndsTheDestinationWhereItsOutputEnds)
{
    const auto data = Staircase(k16, 40000); // 80000 bytes of stereo
    const std::string source = Wave("song.wav", 2, data);
    const std::string dest = Wave("dest.wav", 2, data);

    // Start and target are equal, so the speed is the same over the whole range and the expected
    // length is a plain division.
    const CliResult o = Cli("filter speed " + source + " -o " + dest
        + " --sync --range 20000:60000 --set start=5000,target=5000");

    EXPECT_EQ(o.status, 0) << o.err;
    const auto written = ReadWaveFile(dest);
    ASSERT_TRUE(written);
    // 20000 bytes kept, 40000 played 1.5 times as fast, then the rest of the source: no stale
    // samples of the old destination after it.
    EXPECT_NEAR(static_cast<double>(written->data.size()), 20000 + 40000 / 1.5 + 20000, 16);
    // The middle part is 40000 / 1.5, about 26667 bytes, which makes some 66667 in total with four
    // stereo frames of tolerance. As the exact length is not fixed, the last 20000 bytes are found
    // by counting back from the real end.
    EXPECT_EQ(
        Slice(written->data, written->data.size() - 20000, written->data.size()), Slice(data, 60000, 80000));
}

TEST_F(CliFilter, ParametersAreCheckedAgainstTheFiltersTable)
{
    REQUIRE_BYPASS_FILTER(name);
    const std::string source = Wave("song.wav", 2, Staircase(k16, 1000));
    std::smatch first;
    const std::string help = Cli("filter --help").out;
    // Cutting the help at the filter's own heading makes the search below find its first parameter
    // and not one of an earlier filter. The match results point into this string, so it has to
    // outlive them and cannot be a temporary.
    const std::string section = help.substr(help.find("  " + name + "\n"));
    ASSERT_TRUE(std::regex_search(
        section, first, std::regex(R"(\n      (\S+) \(P(\d+)\) = (-?\d+)  \[(-?\d+) \.\. (-?\d+)\])")));
    const std::string param = first[1];
    const std::string number = first[2];
    const long max = std::stol(first[5]);

    // The printed default must be accepted, first under the parameter's name and then under its P
    // number. The two runs write to different files, so no overwrite question gets in the way.
    EXPECT_EQ(Cli("filter " + name + " " + source + " --set " + param + "=" + first[3].str() + " -o "
                  + dir.File("a.wav"))
                  .status,
        0);
    EXPECT_EQ(Cli("filter " + name + " " + source + " --set P" + number + "=" + first[3].str() + " -o "
                  + dir.File("b.wav"))
                  .status,
        0);
    // One above the printed maximum: a range that ends at 40 is tried with 41.
    EXPECT_EQ(
        Cli("filter " + name + " " + source + " --set " + param + "=" + std::to_string(max + 1)).status, 2);
    EXPECT_EQ(Cli("filter " + name + " " + source + " --set nosuch=1").status, 2);
    // An unknown preset ends with 1, unlike an unknown parameter, which is a usage error and ends
    // with 2.
    EXPECT_EQ(Cli("filter " + name + " " + source + " --preset Missing").status, 1);
}

TEST_F(CliFilter, ContinuousNoiseTakesItsProfileFromAPresetOrACapturedRange)
{
    // A second of steady noise: its own profile must lower it.
    std::vector<int32_t> noise(2 * 44100);
    // The fixed seed gives the same noise in every run. Unsigned overflow wraps by definition, and
    // the top ten bits, 0 to 1023, less 512 give values from -512 to 511.
    uint32_t seed = 7;
    for (auto& v : noise) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<int32_t>(seed >> 22) - 512;
    }
    const std::string source = Wave("noise.wav", 2, ValueBytes(k16, noise));
    // Has to run before the loop, because --preset hiss looks up the profile saved here.
    ASSERT_EQ(Cli("noise-profile " + source + " --save hiss").status, 0);
    auto energy = [](const std::vector<uint8_t>& bytes) {
        double sum = 0;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            // Samples are stored low byte first. The cast brings back the sign: the bytes 255 and
            // 255 join to 65535 and become -1.
            const double v = static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8);
            sum += v * v;
        }
        return sum;
    };

    // The range 0:88200 is the first half second, at four bytes per stereo frame. Both rounds
    // write clean.wav, so the second one needs --yes to replace it.
    for (const std::string profile : {"--preset hiss", "--noise 0:88200"}) {
        const CliResult o
            = Cli("--yes filter continuous " + source + " " + profile + " -o " + dir.File("clean.wav"));

        EXPECT_EQ(o.status, 0) << profile << ": " << o.err;
        const auto written = ReadWaveFile(dir.File("clean.wav"));
        ASSERT_TRUE(written) << profile;
        // The 88200 values make 176400 bytes, so the noise range refused below, which starts at
        // 200000, lies past the end.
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
    // Spikes fall on frames 100, 5100 and so on up to 40100, nine in all, the same in both
    // channels. The step of 0.0627 radians per frame is a tone of about 440 Hz.
    for (int i = 0; i < 44100; ++i) {
        const auto v = static_cast<int16_t>(i % 5000 == 100 ? 30000 : 3000 * std::sin(i * 0.0627));
        clicks.insert(clicks.end(), {v, v});
    }
    // Four seconds in mono, with zeros from 1.5 to 3 seconds, that is between samples 66150 and
    // 132300.
    std::vector<int32_t> gap(4 * 44100);
    for (size_t i = 0; i < gap.size(); ++i)
        gap[i] = i > 66150 && i < 132300 ? 0 : static_cast<int16_t>(8000 * std::sin(i * 0.0627));
    const std::string clicky = Wave("clicks.wav", 2, ValueBytes(k16, clicks));
    const std::string quiet = Wave("gap.wav", 1, ValueBytes(k16, gap));

    const CliResult impulse = Cli("filter impulse " + clicky + " -o " + dir.File("out.wav") + " --json");
    const CliResult silence = Cli("filter mark-silence " + quiet + " --set length=10 --json");

    std::smatch m;
    ASSERT_TRUE(std::regex_search(impulse.out, m, std::regex(R"("clicks": (\d+))"))) << impulse.out;
    EXPECT_GT(std::stol(m[1]), 0);
    ASSERT_TRUE(std::regex_search(silence.out, m, std::regex(R"("markers": \[(\d+)\])"))) << silence.out;
    // Markers are byte positions, hence the factor 2 for 16-bit mono: the marker must lie between
    // 132300 and 264600. The pattern allows one number in the brackets, so a second marker would
    // fail the test.
    EXPECT_GT(std::stol(m[1]), 66150 * 2);
    EXPECT_LT(std::stol(m[1]), 132300 * 2);
    EXPECT_EQ(silence.status, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.File("gap1.wav")));
}

// A question answered No wrote nothing: exit 1, no destination printed, the JSON says declined.
TEST_F(CliFilter, DeclinedRunsExitOneAndPrintNoDestination)
{
    REQUIRE_BYPASS_FILTER(name);
    const std::string source = Wave("song.wav", 2, Staircase(k16, 4000));
    const std::string other = Wave("other.wav", 2, Staircase(k16, 10, 7000));
    const std::string shortDest = Wave("short.wav", 2, Staircase(k16, 100, 7000));
    const auto otherBefore = ReadBytes(other);
    const auto shortBefore = ReadBytes(shortDest);

    const CliResult overwrite = Cli("--no filter " + name + " " + source + " -o " + other);
    const CliResult json = Cli("--no filter " + name + " " + source + " -o " + other + " --json");
    // The destination holds only 200 bytes, so a range from byte 4000 starts past its end and
    // leads to a different question from the one about overwriting.
    const CliResult append
        = Cli("--no filter " + name + " " + source + " -o " + shortDest + " --sync --range 4000:0");

    EXPECT_EQ(overwrite.status, 1);
    EXPECT_EQ(overwrite.out, "");
    EXPECT_NE(overwrite.err.find("Nichts geschrieben"), std::string::npos) << overwrite.err;
    EXPECT_EQ(json.status, 1);
    // The result in the JSON is not the exit status here: a declined run reports 3 but exits with
    // 1.
    EXPECT_NE(json.out.find("\"result\": 3"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"declined\": true"), std::string::npos) << json.out;
    EXPECT_EQ(append.status, 1) << append.err;
    EXPECT_NE(append.err.find("nicht lang genug"), std::string::npos) << append.err;
    EXPECT_EQ(ReadBytes(other), otherBefore);
    EXPECT_EQ(ReadBytes(shortDest), shortBefore);

    // The same command answered Yes goes through, so it was the answer alone that stopped it. It
    // replaces other.wav and so has to come after the comparisons above.
    const CliResult done = Cli("--yes filter " + name + " " + source + " -o " + other + " --json");
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_NE(done.out.find("\"declined\": false"), std::string::npos) << done.out;
}

// Options a filter cannot take are refused before anything is read or written.
TEST_F(CliFilter, OptionsAFilterCannotTakeAreUsageErrors)
{
    const std::string source = Wave("song.wav", 2, Staircase(k16, 1000));
    // A mode is given to filters other than convert, residue is asked of filters that have none,
    // and the kinds 7 and 12 do not exist. In the last case --mode 2 and kind=3 contradict each
    // other, while the next test shows that equal values are accepted together.
    for (const std::string& args :
        std::vector<std::string> {"lowpass " + source + " --mode 1", "impulse " + source + " --mode 3",
            "impulse " + source + " --keep-residue", "eq " + source + " --keep-residue",
            "convert " + source + " --mode 7", "convert " + source + " --mode 12",
            "convert " + source + " --set kind=7", "convert " + source + " --mode 2 --set kind=3"}) {
        const CliResult o = Cli("--yes filter " + args);
        EXPECT_EQ(o.status, 2) << args << "\n" << o.err;
        EXPECT_FALSE(o.err.empty()) << args;
        EXPECT_FALSE(std::filesystem::exists(dir.File("song1.wav"))) << args;
    }
}

// The conversion kind is the kind parameter, also without --mode: a stereo source mixed to mono.
TEST_F(CliFilter, ConvertTakesItsKindFromTheParameterOrTheMode)
{
    // The values alternate left and right, so the left channel is 1000, -2000. Averaging the
    // channels would give 2000 and 1000, which lets the check tell the two ways apart.
    const std::string source = Wave("song.wav", 2, ValueBytes(k16, {1000, 3000, -2000, 4000}));
    for (const char* kind : {"--set kind=4", "--mode 4", "--mode 4 --set kind=4"}) {
        const CliResult o
            = Cli("--yes filter convert " + source + " -o " + dir.File("mono.wav") + " " + kind);
        EXPECT_EQ(o.status, 0) << kind << ": " << o.err;
        const auto written = ReadWaveFile(dir.File("mono.wav"));
        ASSERT_TRUE(written) << kind;
        EXPECT_EQ(written->channels, 1) << kind;
        EXPECT_EQ(written->data, ValueBytes(k16, {1000, -2000})) << kind; // only L
    }
}

TEST_F(CliFilter, KeepResidueMakesTheHarmonicFilterWriteWhatItRemoves)
{
    std::vector<int32_t> hum;
    // A 50 Hz sine with a small sawtooth of seven samples on top. The sum stays below 8000 + 6 *
    // 300 = 9800 and so fits into 16 bits.
    for (int i = 0; i < 44100; ++i)
        hum.push_back(static_cast<int16_t>(8000 * std::sin(i * 2 * 3.14159265 * 50 / 44100) + (i % 7) * 300));
    const std::string source = Wave("hum.wav", 1, ValueBytes(k16, hum));

    const CliResult cleaned
        = Cli("filter harmonic " + source + " --set freq=5000 -o " + dir.File("clean.wav"));
    const CliResult residue
        = Cli("filter harmonic " + source + " --set freq=5000 --keep-residue -o " + dir.File("residue.wav"));

    ASSERT_EQ(cleaned.status, 0) << cleaned.err;
    ASSERT_EQ(residue.status, 0) << residue.err;
    EXPECT_NE(ReadWaveFile(dir.File("clean.wav"))->data, ReadWaveFile(dir.File("residue.wav"))->data);
}

// Preset values pass the same range check as --set: an extreme value is held to its range.
TEST_F(CliFilter, PresetValuesAreHeldToTheParameterRanges)
{
    const std::string source = Wave("song.wav", 2, ValueBytes(k16, std::vector<int32_t>(8000, 1000)));
    // The first two values and the last are the limits of a 32-bit integer. They must come out as
    // 100, 0 and 0, the values the second command sets by hand, while the eight between them are
    // left at their defaults there.
    WriteFileBytes(dir.Path() / "KavixmoPresets.INI",
        "[EqSet]\nLoud=2147483647,-2147483648,50,50,50,50,50,50,50,50,-2147483648\n");

    const CliResult preset = Cli("filter eq " + source + " --preset Loud -o " + dir.File("preset.wav"));
    const CliResult set
        = Cli("filter eq " + source + " --set band31=100,band62=0,master=0 -o " + dir.File("set.wav"));

    ASSERT_EQ(preset.status, 0) << preset.err;
    ASSERT_EQ(set.status, 0) << set.err;
    // An out-of-range preset value is limited with a notice and the run succeeds, whereas the same
    // value given with --set would be a usage error.
    EXPECT_NE(preset.err.find("begrenzt"), std::string::npos) << preset.err;
    EXPECT_EQ(ReadWaveFile(dir.File("preset.wav"))->data, ReadWaveFile(dir.File("set.wav"))->data);
}

// A noise preset whose curve is missing: the profile message, exit 6, and with --yes the existing
// destination is kept as it was.
TEST_F(CliFilter, ContinuousNoiseWithoutAReadableProfileKeepsTheDestination)
{
    const std::string source = Wave("song.wav", 2, Staircase(k16, 20000));
    const std::string dest = Wave("dest.wav", 2, Staircase(k16, 100, 7000));
    const auto before = ReadBytes(dest);
    // The preset itself exists with its numbers, so the name is found and the run fails only over
    // the missing noise curve.
    WriteFileBytes(dir.Path() / "KavixmoPresets.INI", "[HissfilterSet]\nBare=20,200,50,4,0,0,0,0,0,0,0\n");

    // With --yes the overwrite question cannot protect the file, so it survives only if the
    // profile is checked before the destination is touched.
    const CliResult o = Cli("--yes filter continuous " + source + " --preset Bare -o " + dest);

    EXPECT_EQ(o.status, 6) << o.err;
    EXPECT_NE(o.err.find("Noch kein Noise Sample gespeichert"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("Festplattenplatz"), std::string::npos) << o.err;
    EXPECT_EQ(ReadBytes(dest), before);
    // The complete folder is compared, in order with capitals first, so a leftover temporary file
    // would fail the test.
    EXPECT_EQ(FolderEntries(dir.Path()),
        (std::vector<std::string> {"KavixmoPresets.INI", "dest.wav", "song.wav", "stderr.txt"}));
}

} // namespace faceton::test
