// faceton-cli playlist, run as a separate process on lists and waves made for each test.

#include <gtest/gtest.h>

#include "core/tools/PlaylistFile.h"
#include "support/CliRun.h"
#include "support/TempDir.h"
#include "support/WaveBuilder.h"

namespace faceton::test {
namespace {

class PlaylistCommand : public ::testing::Test {
protected:
    CliResult Playlist(const std::string& arguments) { return RunCli(dir_, "playlist " + arguments); }

    // Writes a silent wave at 176400 bytes per second (44100 frames of 4 bytes), so dataBytes sets
    // the playing time: 441000 bytes last 2500 ms.
    std::string Wave(const std::string& name, uint32_t dataBytes)
    {
        const std::string path = dir_.File(name);
        WriteFileBytes(path, PcmWave(2, 44100, 16, std::string(dataBytes, '\0')));
        return path;
    }

    TempDir dir_;
};

TEST_F(PlaylistCommand, BuildsListsAndTrimsAList)
{
    const std::string list = ShellQuote(dir_.File("new.wls"));
    // The sizes give 10000, 2500 and 1000 ms, which add up to the total of 13.5 s expected below.
    // The blank in the second name shows that paths with spaces survive both the shell and the
    // list.
    const std::string a = Wave("a.wav", 1764000);
    const std::string b = Wave("b b.wav", 441000);
    const std::string c = Wave("c.wav", 176400);
    // No list file exists yet: the first add creates it, the later ones append in order, and
    // success prints nothing.
    for (const std::string& wave : {a, b, c}) {
        const CliResult r = Playlist(list + " add " + ShellQuote(wave));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out + r.err, "");
    }
    CliResult r = Playlist(list + " list");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "0 10000 " + a + "\n1 2500 " + b + "\n2 1000 " + c + "\nGesamtzeit: 00:13.500\n");

    // Indices count from 0, so this takes out the second wave; the third moves up from index 2 to
    // 1 and the total drops by 2.5 s.
    r = Playlist(list + " remove 1");
    EXPECT_EQ(r.status, 0) << r.err;
    r = Playlist(list + " list");
    EXPECT_EQ(r.out, "0 10000 " + a + "\n1 1000 " + c + "\nGesamtzeit: 00:11.000\n");

    // What the command wrote is what the editor reads.
    std::vector<PlaylistEntry> entries;
    ASSERT_EQ(ReadPlaylistFile(dir_.File("new.wls"), entries), PlaylistRead::Ok);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].path, c);
    EXPECT_EQ(entries[1].dataBytes, 176400u);
}

TEST_F(PlaylistCommand, RefusalsChangeNothing)
{
    const std::string listPath = dir_.File("list.wls");
    const std::string list = ShellQuote(listPath);
    // The list gets a single entry, so 0 is the only valid index in the cases below.
    ASSERT_EQ(Playlist(list + " add " + ShellQuote(Wave("a.wav", 400))).status, 0);
    const std::string before = ReadFileBytes(listPath);
    const std::string notWave = dir_.File("text.wav");
    WriteFileBytes(notWave, "text");
    const std::string damaged = dir_.File("damaged.wls");
    const std::string damagedBytes = std::string(192, 'x') + std::string(524, 'y');
    // The damaged list is later given a good wave to add, so that the refusal can only come from
    // the list itself.
    WriteFileBytes(damaged, damagedBytes);

    struct Case {
        std::string arguments;
        int status;
        std::string err;
    };
    // Status 1 is a well-formed call that could not be carried out, status 2 a wrong call. An
    // index of -1 still reads as a number and gives 1, while x gives 2. For status 2 err stays
    // empty here, because the loop compares only the start of the usage text.
    const Case cases[] = {
        {list + " remove 1", 1, "Faceton: FEHLER: Einen Eintrag 1 gibt es in der Playliste nicht.\n"},
        {list + " remove -1", 1, "Faceton: FEHLER: Einen Eintrag -1 gibt es in der Playliste nicht.\n"},
        {list + " add " + ShellQuote(notWave), 1, std::string("Faceton: ") + kPlaylistBadFileText + "\n"},
        {list + " add " + ShellQuote(dir_.File("missing.wav")), 1, std::string("Faceton: ") + kPlaylistBadFileText + "\n"},
        {ShellQuote(damaged) + " add " + ShellQuote(Wave("b.wav", 4)), 1,
            std::string("Faceton: ") + kPlaylistBadFileText + "\n"},
        {ShellQuote(damaged) + " list", 1, std::string("Faceton: ") + kPlaylistBadFileText + "\n"},
        {ShellQuote(dir_.File("missing.wls")) + " list", 1,
            "Faceton: FEHLER: Kann die Datei nicht öffnen. Diese wird eventuell von einem anderen Programm genutzt oder "
            "ist defekt.\n"},
        {list + " remove x", 2, ""},
        {list + " remove", 2, ""},
        {list + " add", 2, ""},
        {list + " list extra", 2, ""},
        {list + " shuffle", 2, ""},
        {list, 2, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.arguments);
        const CliResult r = Playlist(test.arguments);
        EXPECT_EQ(r.status, test.status);
        EXPECT_EQ(r.out, "");
        if (test.status == 2)
            EXPECT_TRUE(r.err.starts_with("Aufruf: faceton-cli playlist")) << r.err;
        else
            EXPECT_EQ(r.err, test.err);
    }
    // Compared after all the cases, so a change made by any one of them is caught.
    EXPECT_EQ(ReadFileBytes(listPath), before);
    EXPECT_EQ(ReadFileBytes(damaged), damagedBytes);
    // Listing must not create the list it failed to open, unlike add, which starts a new one.
    EXPECT_FALSE(std::filesystem::exists(dir_.File("missing.wls")));
}

} // namespace
} // namespace faceton::test
