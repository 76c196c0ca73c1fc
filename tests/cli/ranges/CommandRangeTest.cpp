// Ranges and positions on the command line: "S:E" with E = 0 reaches to the end of the data, both
// ends are lowered to whole frames, and what does not fit the file is refused with exit code 2
// before anything is written, by every command that takes one.

#include <gtest/gtest.h>

#include <filesystem>

#include "support/CliRun.h"
#include "support/TempDir.h"
#include "support/WaveBuilder.h"
#include "support/WaveReadBack.h"

namespace faceton::test {

namespace {

namespace fs = std::filesystem;

// One frame is 2 channels of 2 bytes, so 4 bytes; offsets on the command line count data bytes,
// and a multiple of 4 is a frame boundary.
const WaveLayout kStereo16 {2, 16, 44100};
constexpr size_t kValues = 2000; // 4000 data bytes

class CommandRanges : public ::testing::Test {
protected:
    CommandRanges()
    {
        // The program's temporary files are sent into a folder of the test's own, so that a test
        // can check that a refused command left none there.
        fs::create_directory(temp);
        WriteTempFolderSetting(config, temp);
        WriteWave(file, kStereo16, Staircase(kStereo16, kValues));
        // original is the whole file with its header, for checks that nothing at all was touched;
        // data is the sample bytes alone, from which expected results are cut.
        original = ReadBytes(file);
        data = DataBytesOf(file);
    }

    int Cli(const std::string& arguments, std::string* err = nullptr)
    {
        const CliResult r = RunCli(dir, "--yes " + arguments, config);
        if (err)
            *err = r.err;
        return r.status;
    }

    // dir has to stay the first member: the paths below are initialised from it, in order of
    // declaration.
    TempDir dir;
    fs::path temp = dir.Path() / "tmp";
    fs::path config = dir.Path() / "cfg";
    std::string file = dir.File("take.wav");
    std::string quoted = ShellQuote(file);
    std::vector<uint8_t> original;
    std::vector<uint8_t> data;
};

TEST_F(CommandRanges, AnEndOfZeroMeansTheRestOfTheData)
{
    struct Case {
        const char* op;
        std::vector<uint8_t> expected;
    };
    const std::vector<int32_t> silence(kValues, 0);
    std::vector<int32_t> mutedTail(kValues);
    // Byte 2000 is value 1000 at 2 bytes each, so the values up to 999 keep their step and the
    // rest become 0.
    for (size_t i = 0; i < kValues; ++i)
        mutedTail[i] = i < 1000 ? static_cast<int32_t>(i) : 0;
    const Case cases[] = {
        {"cut 2000:0", Slice(data, 0, 2000)},
        {"mute 2000:0", ValueBytes(kStereo16, mutedTail)},
        {"cut 0:0", {}},
        {"copy 0:0 cut 0:0 insert 0", data}, // copy and cut agree on what 0:0 is
        {"cut 2001:0", Slice(data, 0, 2000)}, // the start is lowered to a whole frame
    };
    for (const Case& c : cases) {
        // The edits work in place, so each case has to start from the full data again.
        WriteWave(file, kStereo16, data);
        std::string err;
        EXPECT_EQ(Cli("edit " + quoted + " " + c.op, &err), 0) << c.op << ": " << err;
        EXPECT_EQ(DataBytesOf(file), c.expected) << c.op;
    }
}

TEST_F(CommandRanges, NormalizeScalesOnlyTheRestOfTheData)
{
    std::vector<int32_t> values(kValues, 1000);
    // -6.0206 dB is half of full scale, about 16384, and 16384 / 8191 gives the factor 2. A peak
    // taken from the range alone would be 1000 and the factor about 16.
    values[10] = 8191; // the peak lies before the range: the factor is 2 all the same
    WriteWave(file, kStereo16, ValueBytes(kStereo16, values));
    std::string err;
    ASSERT_EQ(Cli("normalize " + quoted + " --db -6.0206 --range 2000:0", &err), 0) << err;
    std::vector<int32_t> expected = values;
    for (size_t i = 1000; i < kValues; ++i)
        expected[i] = 2000;
    EXPECT_EQ(DataBytesOf(file), ValueBytes(kStereo16, expected));
}

TEST_F(CommandRanges, RangesThatDoNotFitAreBadUsageAndChangeNothing)
{
    // F and OUT stand for the quoted paths filled in below. In 0:3 the end is lowered to 0, which
    // leaves an empty range; it must not turn into 0:0, so the meaning of a zero end depends on
    // the number as typed. In "copy 0:400 insert 4004" the first step is valid, yet the call as a
    // whole has to fail.
    const char* calls[] = {
        "edit F cut 800:400",
        "edit F cut 0:99999999",
        "edit F cut 0:4004",
        "edit F cut 4004:0",
        "edit F cut 0:3", // no whole frame
        "edit F cut 400:400",
        "edit F copy 0:3",
        "edit F mute 0:5000",
        "edit F insert 99999999",
        "edit F copy 0:400 insert 4004",
        "edit F silence 1 4100",
        "edit F interpolate 300:100",
        "edit F scale 0:4100 1 1",
        "edit F paste-over 4000:4100",
        "normalize F --range 800:400",
        "normalize F --range 0:4100",
        "normalize F --range 0:2",
        "markers F add 4001",
        "filter lowpass F -o OUT --range 0:3",
        "filter lowpass F -o OUT --range 400:200",
        "filter lowpass F -o OUT --range 0:99999999",
    };
    const std::string out = dir.File("out.wav");
    for (std::string call : calls) {
        // The blank in front keeps the search to the placeholder as a word. Each call must contain
        // it, since replace throws when find returns npos.
        call.replace(call.find(" F"), 2, " " + quoted);
        if (const size_t at = call.find("OUT"); at != std::string::npos)
            call.replace(at, 3, ShellQuote(out));
        std::string err;
        EXPECT_EQ(Cli(call, &err), 2) << call;
        EXPECT_NE(err.find("Ungültig"), std::string::npos) << call << ": " << err;
        EXPECT_EQ(ReadBytes(file), original) << call;
        EXPECT_FALSE(fs::exists(out)) << call;
    }
    // Checked once after all the calls, so a temporary file left by any one of them shows here.
    EXPECT_TRUE(fs::is_empty(temp));
}

TEST_F(CommandRanges, AFilterRunsOverItsRangeOnly)
{
    const std::string out = dir.File("out.wav");
    std::string err;
    // 1202 is lowered to 1200, and 1200 - 400 leaves 800 bytes: the destination holds the filtered
    // range, not the whole file.
    ASSERT_EQ(Cli("filter lowpass " + quoted + " -o " + ShellQuote(out) + " --range 400:1202", &err), 0) << err;
    EXPECT_EQ(DataBytesOf(out).size(), 800u);
    // Without this the second size could come from a file left by the first run.
    fs::remove(out);
    ASSERT_EQ(Cli("filter lowpass " + quoted + " -o " + ShellQuote(out) + " --range 1000:0", &err), 0) << err;
    EXPECT_EQ(DataBytesOf(out).size(), 3000u);
}

TEST_F(CommandRanges, MarkersTakePositionsWithinTheDataAndIndicesFromZero)
{
    EXPECT_EQ(Cli("markers " + quoted + " add 4000"), 0); // the end of the data is a place
    EXPECT_EQ(Cli("markers " + quoted + " add 1001"), 0); // lowered to a whole frame
    // The list is sorted by position, while the second number follows the order of adding: 4000
    // was added first and shows 0. RunCli is called directly because Cli does not hand back
    // stdout.
    EXPECT_EQ(RunCli(dir, "markers " + quoted + " list", config).out, "1000 1\n4000 0\n");
    EXPECT_EQ(Cli("markers " + quoted + " delete -1"), 2);
    // With two markers the indices are 0 and 1, so 2 is well formed but names no marker and gives
    // 1, whereas -1 above is bad usage and gives 2.
    EXPECT_EQ(Cli("markers " + quoted + " delete 2"), 1);
    EXPECT_EQ(Cli("markers " + quoted + " delete all"), 0);
    EXPECT_EQ(RunCli(dir, "markers " + quoted + " list", config).out, "");
}

TEST_F(CommandRanges, NumbersAreTakenInPlainDecimalNotationOnly)
{
    // strtod would accept several of these, such as the hexadecimal, the infinite and the exponent
    // form. The single quotes below make the shell pass the blank and the empty text on as
    // arguments.
    for (const char* level : {"0x5", "inf", " 1", "1e0", "", "+-1"})
        EXPECT_EQ(Cli("normalize " + quoted + " --db '" + std::string(level) + "'"), 2) << level;
    EXPECT_EQ(ReadBytes(file), original);
}

} // namespace

} // namespace faceton::test
