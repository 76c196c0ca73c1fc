/*
 * Drives the edit, peaks, markers and normalize commands on one short stereo file and compares the
 * bytes left on disk with what the test works out itself. The fixture writes the file and keeps
 * two copies in memory: the whole file, to show that nothing changed, and its sample data, from
 * which expected results are put together by slicing. Ranges and positions are byte offsets into
 * the sample data, 4 bytes to a frame. Exit status 2 stands for a call that is malformed, 1 for an
 * operation that was understood but failed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "core/wave/CWaveFile.h"
#include "support/CliRun.h"
#include "support/TempDir.h"
#include "support/WaveBuilder.h"
#include "support/WaveReadBack.h"

namespace faceton::test {

namespace {

namespace fs = std::filesystem;

const WaveLayout kStereo16 {2, 16, 44100};

class CliEdit : public ::testing::Test {
protected:
    // The temporary folder is put inside dir and made known through the configuration, so a test
    // can see what an edit leaves behind there.
    CliEdit()
    {
        fs::create_directory(temp);
        WriteTempFolderSetting(config, temp);
        WriteWave(file, kStereo16, Staircase(kStereo16, 2000)); // 4000 bytes
        original = ReadBytes(file);
        data = DataBytesOf(file);
    }

    CliResult Cli(const std::string& arguments) { return RunCli(dir, arguments, config); }

    bool TempIsEmpty() const { return fs::is_empty(temp); }

    // Members are initialised in the order of their declaration. The paths below are built from
    // dir, and quoted from file, so this order must stay.
    TempDir dir;
    fs::path temp = dir.Path() / "tmp";
    fs::path config = dir.Path() / "cfg";
    std::string file = dir.File("take.wav");
    std::string quoted = ShellQuote(file);
    std::vector<uint8_t> original;
    std::vector<uint8_t> data;
};

TEST_F(CliEdit, EveryEditUndoneGivesTheFileBackByteForByte)
{
    // Ten of the operations change the file and ten undos follow; copy changes nothing and needs
    // none. The option --yes answers the questions that some of them ask.
    const CliResult o = Cli("--yes edit " + quoted
        + " copy 0:400 cut 100:200 insert 40 mute 0:16 paste-over 500:600 mix 0:400 -6 -6"
          " silence 0.001 end silence 0.002 start silence 0 12 interpolate 100:200 left"
          " scale 0:100 2 0.5 undo undo undo undo undo undo undo undo undo undo");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(ReadBytes(file), original);
    EXPECT_TRUE(TempIsEmpty());
}

TEST_F(CliEdit, OperationsRunInOrderOnOneClipboard)
{
    // The insert position counts in the file as the cut left it, so 1000 is the original offset
    // 1400. What goes in are the 100 copied bytes, so cut doesn't replace the clipboard's content.
    const CliResult o = Cli("edit " + quoted + " copy 0:100 cut 400:800 insert 1000");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(DataBytesOf(file),
        Join({Slice(data, 0, 400), Slice(data, 800, 1400), Slice(data, 0, 100), Slice(data, 1400, 4000)}));
    EXPECT_TRUE(TempIsEmpty());
}

TEST_F(CliEdit, AFailingOperationStopsWithItsMessage)
{
    struct Case {
        const char* arguments;
        const char* message;
    };
    const Case cases[] = {
        {"interpolate 0:4000", "zum Interpolieren zu lang"}, {"undo", "rückgängig"},
        {"mute 0:100", "Mute wird den gewählten Bereich stummschalten."}, // the question answered No
        {"paste-over 0:100", "Zwischenablage ist leer"}, // nothing copied
    };
    for (const Case& c : cases) {
        // The cut at the end would succeed, so an unchanged file shows that the run stopped at the
        // operation before it. Without --yes, a question counts as answered with No.
        const CliResult o = Cli("edit " + quoted + " " + c.arguments + " cut 0:100");
        EXPECT_EQ(o.status, 1) << c.arguments;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_EQ(ReadBytes(file), original) << c.arguments;
    }
}

// Cutting or inserting ends a file with its data: a format chunk behind them would be lost, and the
// file unreadable. Such a file is read, but not edited in place.
TEST_F(CliEdit, AFileWithItsFormatBehindTheDataIsNotEditedInPlace)
{
    const std::vector<uint8_t> header = Slice(original, 12, 36); // the "fmt " chunk
    // The 24 bytes of the format chunk move from behind the RIFF header to the end. The file keeps
    // its size, so the length in its header still fits.
    WriteBytes(file, Join({Slice(original, 0, 12), Slice(original, 36, original.size()), header}));
    const std::vector<uint8_t> before = ReadBytes(file);
    // Muting changes no length, yet it is refused as well.
    for (const char* op : {"cut 0:400", "copy 0:400 insert 0", "mute 0:400"}) {
        const CliResult o = Cli("--yes edit " + quoted + " " + op);
        EXPECT_EQ(o.status, 1) << op;
        EXPECT_NE(o.err.find("Format hinter den Audiodaten"), std::string::npos) << o.err;
        EXPECT_EQ(ReadBytes(file), before) << op;
    }
    EXPECT_TRUE(TempIsEmpty());
}

// The peak file is written only at its own name: never over a wave file that carries the peak
// name itself, never through a link planted there.
TEST_F(CliEdit, ThePeakFileNeverOverwritesAnythingElse)
{
    // Replacing the extension of this name gives the name itself, so the peak file would land on
    // the wave file.
    const std::string named = dir.File("take2.pkf");
    fs::copy_file(file, named);
    // The F stands for the file and is replaced by its quoted path.
    for (const char* call : {"peaks F", "markers F add 400", "--yes edit F cut 0:400"})
        Cli(std::regex_replace(call, std::regex("F"), ShellQuote(named)));
    EXPECT_EQ(DataBytesOf(named), Slice(data, 400, data.size()));

    const std::string victim = dir.File("victim.txt");
    WriteBytes(victim, {'k', 'e', 'e', 'p'});
    fs::create_symlink(victim, dir.File("take.pkf"));
    for (const char* call : {"peaks F", "markers F add 400", "--yes edit F cut 0:400"})
        EXPECT_EQ(Cli(std::regex_replace(call, std::regex("F"), quoted)).status, 0) << call;
    EXPECT_EQ(ReadBytes(victim), std::vector<uint8_t>({'k', 'e', 'e', 'p'}));
    // The link must be gone, not merely left unused.
    EXPECT_FALSE(fs::is_symlink(dir.File("take.pkf")));
    // The marker still stands at 400, although the cut removed the 400 bytes before it.
    EXPECT_EQ(Cli("markers " + quoted + " list").out, "400 0\n");
}

TEST_F(CliEdit, MalformedOperationsAreRefusedBeforeAnythingChanges)
{
    // Where a valid cut comes first, the unchanged file shows that the whole line is checked
    // before any operation runs.
    for (const char* arguments : {"cut 5", "cut 0:100 mix 0:10 50 0", "cut 0:100 bogus", "silence 4000 end",
             "interpolate 0:10 middle", "scale 0:10 2"}) {
        const CliResult o = Cli("edit " + quoted + " " + arguments);
        EXPECT_EQ(o.status, 2) << arguments;
        EXPECT_EQ(ReadBytes(file), original) << arguments;
    }
    EXPECT_EQ(Cli("edit " + ShellQuote(dir.File("missing.wav")) + " cut 0:4").status, WaveErrOpen);
}

TEST_F(CliEdit, PeaksReportsTheEntriesAndTheLargestMagnitude)
{
    CliResult o = Cli("peaks " + quoted);
    EXPECT_EQ(o.status, 0) << o.err;
    // The 1000 frames give 5 entries, one for each 200, so the 199 frames further down give none.
    // Magnitudes are on a 24-bit scale: the largest 16-bit value, 1999, counts as 1999 * 256 =
    // 511744.
    EXPECT_EQ(o.out, "entries=5\npeak=" + std::to_string(1999 * 256) + "\n");

    WriteWave(file, kStereo16, Staircase(kStereo16, 398));
    o = Cli("peaks " + quoted);
    // Too short for an entry, but its samples still have a peak.
    EXPECT_EQ(o.out, "entries=0\npeak=" + std::to_string(397 * 256) + "\n");
}

TEST_F(CliEdit, MarkersAreAddedListedDeletedAndQuantised)
{
    ASSERT_EQ(Cli("markers " + quoted + " add 3000").status, 0);
    ASSERT_EQ(Cli("markers " + quoted + " add 1000").status, 0);
    // The list is sorted by position, while the second column follows the order of adding.
    EXPECT_EQ(Cli("markers " + quoted + " list").out, "1000 1\n3000 0\n");
    // Delete counts places in the sorted list, not the second column: 0 removes the marker at
    // 1000.
    ASSERT_EQ(Cli("markers " + quoted + " delete 0").status, 0);
    EXPECT_EQ(Cli("markers " + quoted + " list").out, "3000 0\n");
    const CliResult missing = Cli("markers " + quoted + " delete 5");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("FEHLER"), std::string::npos);
    ASSERT_EQ(Cli("markers " + quoted + " quantise").status, 0);
    // The grid is 2352 bytes, which is 588 frames or 1/75 second. The marker at 3000 moves back to
    // its first line, as the next one, 4704, lies beyond the data.
    EXPECT_EQ(Cli("markers " + quoted + " list").out, "2352 0\n");
    EXPECT_EQ(Cli("markers " + quoted + " add").status, 2);
}

TEST_F(CliEdit, SplitPrintsTheNewFilesInFileOrder)
{
    Cli("markers " + quoted + " add 1000");
    Cli("markers " + quoted + " add 3000");
    CliResult o = Cli("markers " + quoted + " split --keep");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(
        o.out, dir.File("take1.wav") + "\n" + dir.File("take2.wav") + "\n" + dir.File("take3.wav") + "\n");
    EXPECT_EQ(ReadBytes(file), original);
    EXPECT_EQ(DataBytesOf(dir.File("take2.wav")), Slice(data, 1000, 3000));

    o = Cli("markers " + quoted + " split");
    EXPECT_EQ(o.status, 0) << o.err;
    // The names 1 to 3 are taken by the first split. Without --keep the pieces are numbered from
    // the end of the file, so the first 1000 bytes become take6, and the source is removed.
    EXPECT_EQ(
        o.out, dir.File("take6.wav") + "\n" + dir.File("take5.wav") + "\n" + dir.File("take4.wav") + "\n");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(DataBytesOf(dir.File("take6.wav")), Slice(data, 0, 1000));
    EXPECT_EQ(DataBytesOf(dir.File("take4.wav")), Slice(data, 3000, 4000));
}

TEST_F(CliEdit, NormalizeRaisesTheRangeToTheLevel)
{
    std::vector<int32_t> values(2000, 1000);
    // The loudest value lies outside the range yet sets the gain: -6.0206 dB is half of full
    // scale, about 16384, and 16384 / 8191 is close to 2. So 1000 becomes 2000 in the 200 values
    // of the range, and 8191 itself stays.
    values[1999] = 8191;
    WriteWave(file, kStereo16, ValueBytes(kStereo16, values));
    const CliResult o = Cli("normalize " + quoted + " --db -6.0206 --range 0:400");
    EXPECT_EQ(o.status, 0) << o.err;
    std::vector<int32_t> expected = values;
    for (int i = 0; i < 200; ++i)
        expected[i] = 2000;
    EXPECT_EQ(DataBytesOf(file), ValueBytes(kStereo16, expected));
    EXPECT_TRUE(TempIsEmpty());

    EXPECT_EQ(Cli("normalize " + quoted + " --db 30").status, 2);
    EXPECT_EQ(Cli("normalize " + quoted + " --range 5").status, 2);
}

} // namespace

} // namespace faceton::test
