/*
 * Runs the batch command on small wave files and judges it by its exit status, the summary rows on
 * standard output, the messages on the error stream and the files left in the output folder.
 * Expected sound isn't stored anywhere: it comes from single filter runs on the same source, or
 * from a second batch with another number of jobs. A refused or failed file must not keep the
 * others from being done, while a call that can't be used must fail before it creates anything.
 * The German texts are matched literally, so rewording a message in the program means changing it
 * here as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "support/CliRun.h"
#include "support/TempDir.h"
#include "support/TestSignals.h"

namespace faceton::test {

namespace {

namespace fs = std::filesystem;

// Two seconds of a tone with a few sharp clicks, so that the impulse filter has work to do.
std::vector<int32_t> ClickedTone(double frequency)
{
    std::vector<int32_t> values = Sine(88200, 2, frequency, 44100, 3'000'000);
    // The values are interleaved, so 2 * (frame + k) hits the first channel only: frame 5000
    // changes entries 10000, 10002 and 10004. At 7,000,000 a click stands well above the tone's
    // 3,000,000.
    for (size_t frame : {5000u, 30011u, 61000u})
        for (size_t k = 0; k < 3; ++k)
            values[2 * (frame + k)] = 7'000'000;
    return values;
}

class BatchCommand : public ::testing::Test {
protected:
    // Tests with several sources give each its own frequency, so that outputs written under each
    // other's names would differ from what is expected.
    std::string Wave(const std::string& name, double frequency = 440)
    {
        const std::string path = dir.File(name);
        EXPECT_EQ(WriteWaveValues(path, PcmFormat(2, 44100, 16), ClickedTone(frequency)), WaveOk);
        return path;
    }

    // Presets that a test writes to the config folder inside dir are found by the program when it
    // is run this way.
    CliResult Cli(const std::string& arguments) { return RunCli(dir, arguments); }

    // Most tests don't create this folder beforehand; the batch makes it when it has something to
    // write.
    std::string Out(const std::string& name) const { return dir.File("out/" + name); }

    // The summary row of a file: its columns after the name.
    std::string RowOf(const CliResult& r, const std::string& file) const
    {
        // The blank behind the name keeps a longer name with the same beginning from matching. The
        // returned text still starts with the name, and it is empty when the file has no row.
        const size_t at = r.out.find(file + " ");
        if (at == std::string::npos)
            return {};
        return r.out.substr(at, r.out.find('\n', at) - at);
    }

    TempDir dir;
};

} // namespace

TEST_F(BatchCommand, AChainWritesWhatItsFiltersWriteOneAfterAnother)
{
    const std::string source = Wave("song.wav");
    fs::create_directories(dir.File("config"));
    // The section belongs to the lowpass filter and the key is the preset's name, which the chain
    // refers to as lowpass=Soft.
    WriteFileBytes(dir.File("config/KavixmoPresets.INI"), "[LowPassSetSet]\nSoft=1,3000,0,0,0,0,0,0,0,0,0\n");

    // The two steps by hand give the reference for the chain. The plain run starts from the same
    // step1.wav as the second and differs from it only in the missing preset.
    const CliResult first = Cli("filter impulse " + source + " -o " + dir.File("step1.wav") + " --json");
    const CliResult second
        = Cli("filter lowpass " + dir.File("step1.wav") + " -o " + dir.File("step2.wav") + " --preset Soft");
    const CliResult plain = Cli("filter lowpass " + dir.File("step1.wav") + " -o " + dir.File("plain.wav"));
    const CliResult batch = Cli("batch --chain impulse,lowpass=Soft -d " + dir.File("out") + " " + source);

    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(second.status, 0) << second.err;
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(batch.status, 0) << batch.err;
    EXPECT_EQ(ReadFileBytes(Out("song.wav")), ReadFileBytes(dir.File("step2.wav")));
    // The preset was taken, not the defaults.
    EXPECT_NE(ReadFileBytes(Out("song.wav")), ReadFileBytes(dir.File("plain.wav")));
    // The summary counts the clicks the impulse step repaired.
    const size_t key = first.out.find("\"clicks\": ");
    ASSERT_NE(key, std::string::npos);
    // The key with its colon and blank is 10 characters long, and the value runs to the next
    // comma: "clicks": 3, gives 3. The count therefore must not be the last entry of its object.
    const std::string clicks = first.out.substr(key + 10, first.out.find(',', key) - key - 10);
    // With a count of zero, the comparison with the summary below would show little.
    EXPECT_NE(clicks, "0");
    std::istringstream row(RowOf(batch, source));
    std::string file, result, count;
    // Extraction splits at white space, so the first word is the whole path only as long as that
    // path holds none.
    row >> file >> result >> count;
    EXPECT_EQ(result, "fertig") << batch.out;
    EXPECT_EQ(count, clicks) << batch.out;
    EXPECT_NE(batch.err.find("[1/1] " + source), std::string::npos) << batch.err;
    EXPECT_NE(batch.err.find("Gesamt: 1 Dateien, 1 fertig"), std::string::npos) << batch.err;
    // No file of the chain's steps is left.
    EXPECT_EQ(FolderEntries(dir.File("out")), std::vector<std::string> {"song.wav"});
}

// A filter that needs a noise profile runs with a preset that holds one, as filter does.
TEST_F(BatchCommand, ANoiseProfileComesFromAPreset)
{
    const std::string source = Wave("song.wav");
    // This has to come first: it stores the profile under the name hiss, which both runs below
    // refer to.
    ASSERT_EQ(Cli("noise-profile " + source + " --range 0:88200 --save hiss").status, 0);

    const CliResult single
        = Cli("filter continuous " + source + " --preset hiss -o " + dir.File("single.wav"));
    const CliResult batch = Cli("batch --chain continuous=hiss -d " + dir.File("out") + " " + source);

    ASSERT_EQ(single.status, 0) << single.err;
    ASSERT_EQ(batch.status, 0) << batch.err;
    EXPECT_EQ(ReadFileBytes(Out("song.wav")), ReadFileBytes(dir.File("single.wav")));
}

TEST_F(BatchCommand, ADamagedFileFailsAloneAndSetsTheExitCode)
{
    const std::string a = Wave("a.wav", 440);
    const std::string b = Wave("b.wav", 660);
    const std::string damaged = dir.File("damaged.wav");
    // The "fmt " chunk takes the letters "garb" as its length, far more than the three bytes
    // behind them. The array's size is used because the text holds zero bytes, at the first of
    // which a plain string conversion would stop.
    const char header[] = "RIFF\x10\0\0\0WAVEfmt garbage";
    WriteFileBytes(damaged, std::string(header, sizeof header - 1));

    // The damaged file stands between two good ones, so that work is still waiting when it fails.
    const CliResult r = Cli(
        "batch --chain impulse,highpass -j 2 -d " + dir.File("out") + " " + a + " " + damaged + " " + b);

    // The batch ends with the failed file's own code, the same 9 that its row shows together with
    // the step that failed.
    EXPECT_EQ(r.status, 9) << r.err;
    EXPECT_NE(RowOf(r, a).find("fertig"), std::string::npos) << r.out;
    EXPECT_NE(RowOf(r, b).find("fertig"), std::string::npos) << r.out;
    EXPECT_NE(RowOf(r, damaged).find("Fehler 9 (impulse)"), std::string::npos) << r.out;
    // The source's own message reaches the user under the file's progress line.
    EXPECT_NE(r.err.find("Kann die Wavedatei nicht lesen"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("2 fertig, 0 abgelehnt, 1 fehlgeschlagen"), std::string::npos) << r.err;
    EXPECT_EQ(FolderEntries(dir.File("out")), (std::vector<std::string> {"a.wav", "b.wav"}));
}

TEST_F(BatchCommand, NothingIsOverwrittenWithoutYes)
{
    const std::string a = Wave("a.wav", 440);
    const std::string b = Wave("b.wav", 660);
    fs::create_directories(dir.File("out"));
    WriteFileBytes(Out("a.wav"), "the user's file");

    const CliResult refused = Cli("batch --chain lowpass -d " + dir.File("out") + " " + a + " " + b);

    // The refusal concerns only a.wav. The other file is still written, yet the call as a whole
    // ends with 1.
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_EQ(ReadFileBytes(Out("a.wav")), "the user's file");
    EXPECT_NE(RowOf(refused, a).find("abgelehnt"), std::string::npos) << refused.out;
    EXPECT_NE(RowOf(refused, b).find("fertig"), std::string::npos) << refused.out;
    EXPECT_NE(refused.err.find("--yes"), std::string::npos) << refused.err;

    // The option stands before the command's name. By now b.wav exists as well, from the first
    // call, so both files are replaced.
    const CliResult replaced = Cli("--yes batch --chain lowpass -d " + dir.File("out") + " " + a + " " + b);

    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_NE(ReadFileBytes(Out("a.wav")), "the user's file");
    // The filter keeps the length, so an equal number of values shows that the sound was written
    // whole.
    EXPECT_EQ(ReadWaveValues(Out("a.wav")).size(), ReadWaveValues(a).size());
}

// A destination that is a source of the same call is refused even with --yes: the batch would
// read and replace it at once.
TEST_F(BatchCommand, ADestinationThatIsASourceIsRefused)
{
    const std::string a = Wave("a.wav");
    fs::create_directories(dir.File("other"));
    const std::string sameName = dir.File("other/a.wav");
    WriteFileBytes(sameName, ReadFileBytes(a));
    const std::string before = ReadFileBytes(a);

    // With the sources' own folder as destination, a.wav would be written onto itself. The second
    // source has the same file name, so its output would land on the first one too, and both rows
    // must say refused.
    const CliResult r
        = Cli("--yes batch --chain lowpass -d " + dir.Path().string() + " " + a + " " + sameName);

    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(ReadFileBytes(a), before);
    EXPECT_NE(RowOf(r, a).find("abgelehnt"), std::string::npos) << r.out;
    EXPECT_NE(RowOf(r, sameName).find("abgelehnt"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("ist eine Quelle"), std::string::npos) << r.err;
}

// A step that fails after an earlier one wrote its output: the intermediate goes too, and the
// destination is never begun.
TEST_F(BatchCommand, IntermediateFilesAreRemovedWhenALaterStepFails)
{
    const std::string a = Wave("a.wav");
    fs::create_directories(dir.File("config"));
    // A conversion that needs a mono source, given a stereo one.
    WriteFileBytes(
        dir.File("config/KavixmoPresets.INI"), "[FileConversionsSet]\nMono=0,0,0,0,0,0,0,0,0,0,0\n");

    // The failing step stands in the middle: impulse has already written a file for it to read,
    // and highpass is left without input.
    const CliResult r = Cli("batch --chain impulse,convert=Mono,highpass -d " + dir.File("out") + " " + a);

    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(RowOf(r, a).find("Fehler 4 (convert)"), std::string::npos) << r.out;
    EXPECT_EQ(FolderEntries(dir.File("out")), std::vector<std::string> {});
}

TEST_F(BatchCommand, ADestinationThatIsAFolderFailsAlone)
{
    const std::string a = Wave("a.wav", 440);
    const std::string b = Wave("b.wav", 660);
    // A folder now occupies the name that the output file needs.
    fs::create_directories(Out("a.wav"));

    // With --yes given, the existing name is no reason to refuse, so the run gets as far as the
    // failure with code 10.
    const CliResult r = Cli("--yes batch --chain impulse,lowpass -d " + dir.File("out") + " " + a + " " + b);

    EXPECT_EQ(r.status, 10) << r.err;
    EXPECT_NE(RowOf(r, a).find("Fehler 10"), std::string::npos) << r.out;
    EXPECT_NE(RowOf(r, b).find("fertig"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_directory(Out("a.wav")));
    // The a.wav in this list is the folder itself; no file of the chain's steps may stand beside
    // it.
    EXPECT_EQ(FolderEntries(dir.File("out")), (std::vector<std::string> {"a.wav", "b.wav"}));
}

TEST_F(BatchCommand, ParallelFilesGiveTheSameOutputsAsOneAtATime)
{
    std::string files;
    const std::pair<const char*, double> pieces[]
        = {{"f0.wav", 300}, {"f1.wav", 470}, {"f2.wav", 640}, {"f3.wav", 810}};
    for (const auto& [name, frequency] : pieces)
        files.append(" ").append(Wave(name, frequency));

    const CliResult one = Cli("batch --chain impulse,lowpass -j 1 -d " + dir.File("one") + files);
    const CliResult two = Cli("batch --chain impulse,lowpass -j 2 -d " + dir.File("two") + files);

    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(two.status, 0) << two.err;
    // The loop below takes its names from the first folder only, so both must hold the same ones.
    ASSERT_EQ(FolderEntries(dir.File("one")), FolderEntries(dir.File("two")));
    // Two empty folders would also be equal, hence the count.
    EXPECT_EQ(FolderEntries(dir.File("one")).size(), 4u);
    for (const std::string& name : FolderEntries(dir.File("one")))
        EXPECT_EQ(ReadFileBytes(dir.File("one/" + name)), ReadFileBytes(dir.File("two/" + name))) << name;
}

TEST_F(BatchCommand, UnusableCallsAreRefusedBeforeAnyFileRuns)
{
    const std::string a = Wave("a.wav");
    fs::create_directories(dir.File("config"));
    // This preset exists but carries no noise profile, which the last case needs: the name is
    // found and the call is refused all the same.
    WriteFileBytes(
        dir.File("config/KavixmoPresets.INI"), "[HissfilterSet]\nBare=20,200,50,4,0,0,0,0,0,0,0\n");
    // Some cases have their mistake in the second step of the chain, so each step must be checked
    // before the first one runs.
    const struct {
        std::string args;
        std::string message;
    } cases[] = {
        {a, "Aufruf"},
        {"--chain lowpass", "Aufruf"},
        {"--chain nosuch " + a, "Unbekannter Filter"},
        {"--chain mark-silence " + a, "schreibt keine Datei"},
        {"--chain lowpass -j 0 " + a, "Ungültige Anzahl"},
        {"--chain lowpass --frobnicate " + a, "Unbekannte"},
        {"--chain lowpass=Missing " + a, "Preset nicht gefunden"},
        {"--chain continuous " + a, "braucht ein Rauschprofil"},
        {"--chain lowpass,denoise " + a, "braucht ein Rauschprofil"},
        {"--chain denoise=Missing " + a, "enthält kein Rauschprofil"},
        {"--chain impulse,continuous=Bare " + a, "enthält kein Rauschprofil"},
    };
    for (const auto& c : cases) {
        const CliResult r = Cli("batch -d " + dir.File("out") + " " + c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    }
    // Checked once after all the calls: not one of them may have created even the output folder.
    EXPECT_FALSE(fs::exists(dir.File("out")));
}

} // namespace faceton::test
