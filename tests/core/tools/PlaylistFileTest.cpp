// Playlist files: the byte layout against a file built here field by field, the list operations
// of the editor, and damaged or hostile files.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "core/tools/PlaylistFile.h"
#include "core/wave/CWaveFile.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"
#include "support/WaveBuilder.h"

namespace faceton::test {
namespace {

namespace fs = std::filesystem;

// Taken from the wave code, so the tests hold a playlist that cannot be opened to the same wording
// as a wave file that cannot.
const std::string kOpenFailed = CWaveFile::ErrorText(WaveErrOpen);

std::string Zeros(size_t n)
{
    return std::string(n, '\0');
}

// Text padded with zeros to size bytes.
std::string Field(const std::string& text, size_t size)
{
    // text must not be longer than size: the subtraction is unsigned and would wrap to a huge
    // count.
    return text + Zeros(size - text.size());
}

// The fields add up to 192 bytes: the signature at offset 0, the date at 32 and the time at 42,
// each followed by zeros. The 28 characters of the signature leave four zero bytes in its field.
std::string HeaderBytes(const std::string& date, const std::string& time)
{
    return Field("Kavix WaveList Ver 1.00 1997", 32) + Field(date, 10) + Field(time, 150);
}

// One entry takes 512 + 3 * 4 = 524 bytes. The path needs a terminating zero inside its field,
// which limits it to 511 characters. A negative time is stored as its two's complement, so -3
// becomes 0xFFFFFFFD.
std::string EntryBytes(const std::string& path, uint32_t dataBytes, int32_t ms)
{
    return Field(path, 512) + U32(0) + U32(dataBytes) + U32(static_cast<uint32_t>(ms));
}

// Gives each test its own folder, a prompter that records messages and supplies scripted answers,
// and a fixed time zone, so that the bytes of a saved header can be predicted.
class PlaylistTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The header's date and time are local; the test pins the zone.
        const char* zone = std::getenv("TZ");
        // An unset variable and an empty one are different states; the optional keeps them apart
        // so that TearDown can restore either.
        savedZone_ = zone ? std::optional<std::string>(zone) : std::nullopt;
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
    }
    // The environment belongs to the whole process, so it is put back for the tests that follow,
    // and tzset makes the C library take up the restored zone.
    void TearDown() override
    {
        if (savedZone_)
            ::setenv("TZ", savedZone_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

    // 2024-03-07 08:05:09 UTC.
    static std::time_t When() { return 1709798709; }

    // dataBytes is the size of the sample data alone, which is the figure playing times are
    // calculated from. The samples all have the same arbitrary value.
    std::string Wave(const std::string& name, uint16_t channels, uint32_t rate, uint16_t bits, size_t dataBytes)
    {
        const std::string path = dir_.File(name);
        WriteFileBytes(path, PcmWave(channels, rate, bits, std::string(dataBytes, '\x10')));
        return path;
    }

    std::string Playlist(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir_.File(name);
        WriteFileBytes(path, bytes);
        return path;
    }

    TempDir dir_;
    ScriptedPrompter prompter_;
    std::optional<std::string> savedZone_;
};

// The entries sit at the edges of the format: the longest path that fits, the largest unsigned
// size, the largest time and a negative one. Comparing with bytes built independently of the
// writer catches a mistake that writing and reading might share.
TEST_F(PlaylistTest, WritesTheLayoutByteForByte)
{
    const std::vector<PlaylistEntry> entries = {
        {"/music/side a.wav", 1764000, 10000},
        {"/music/b.wav", 7, -3},
        {std::string(511, 'x'), 0xFFFFFFFF, 2147483647},
    };
    const std::string path = dir_.File("golden.wls");
    ASSERT_TRUE(WritePlaylistFile(path, entries, When()));
    const std::string expected = HeaderBytes("03/07/24", "08:05:09") + EntryBytes("/music/side a.wav", 1764000, 10000)
        + EntryBytes("/music/b.wav", 7, -3) + EntryBytes(std::string(511, 'x'), 0xFFFFFFFF, 2147483647);
    // Checks the helpers themselves first, so that a wrong field width here is not taken for a
    // fault of the writer.
    ASSERT_EQ(expected.size(), 192u + 3 * 524);
    EXPECT_EQ(ReadFileBytes(path), expected);

    std::vector<PlaylistEntry> back;
    ASSERT_EQ(ReadPlaylistFile(path, back), PlaylistRead::Ok);
    ASSERT_EQ(back.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back[i].path, entries[i].path);
        EXPECT_EQ(back[i].dataBytes, entries[i].dataBytes);
        EXPECT_EQ(back[i].playMs, entries[i].playMs);
    }
}

TEST_F(PlaylistTest, AnEmptyListIsTheHeaderAlone)
{
    const std::string path = dir_.File("empty.wls");
    ASSERT_TRUE(WritePlaylistFile(path, {}, When()));
    EXPECT_EQ(ReadFileBytes(path), HeaderBytes("03/07/24", "08:05:09"));
}

// The old content must survive, so a path has to be rejected before the existing file is replaced.
TEST_F(PlaylistTest, PathsThatDoNotFitAreNotWritten)
{
    const std::string path = Playlist("keep.wls", "old");
    EXPECT_FALSE(WritePlaylistFile(path, {{std::string(512, 'x'), 0, 0}}, When()));
    // The explicit length keeps the zero in the middle of the string. On disk that zero would end
    // the path, and reading would return only "a".
    EXPECT_FALSE(WritePlaylistFile(path, {{std::string("a\0b", 3), 0, 0}}, When()));
    EXPECT_EQ(ReadFileBytes(path), "old");
}

TEST_F(PlaylistTest, ReadsEntriesAsTheFileLengthGivesThem)
{
    const std::string header = HeaderBytes("01/02/03", "04:05:06");
    const std::string a = EntryBytes("/a.wav", 100, 1);
    const std::string b = EntryBytes("/b.wav", 200, 2);
    const std::string c = EntryBytes("/c.wav", 300, 3);
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> paths;
    };
    // The entry count is the whole file length divided by 524, header included. Lengths of 192 and
    // 523 give 0, so the list is empty and the signature is never looked at. Three entries make
    // 1764 bytes, which gives 3; 100 more bytes still give 3, while 400 more give 2164 / 524 = 4,
    // with only 400 bytes left for the fourth.
    const Case cases[] = {
        {"header only", header, {}},
        {"192 bytes of anything: no header check", std::string(192, '\x7f'), {}},
        {"523 bytes of anything", std::string(523, 'K'), {}},
        {"three entries", header + a + b + c, {"/a.wav", "/b.wav", "/c.wav"}},
        {"trailing 100 bytes ignored", header + a + b + c + std::string(100, '\x55'), {"/a.wav", "/b.wav", "/c.wav"}},
        // length / 524 counts one more entry than the bytes behind the header hold.
        {"a short last entry ends the list", header + a + b + c + std::string(400, '\x55'),
            {"/a.wav", "/b.wav", "/c.wav"}},
        {"bytes after the path's terminator", header + "/d.wav" + std::string(1, '\0') + std::string(505, 'z') + U32(9)
                + U32(1) + U32(2),
            {"/d.wav"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const std::string path = Playlist("list.wls", test.bytes);
        CPlaylist list;
        ASSERT_EQ(list.Load(path, prompter_), PlaylistRead::Ok);
        std::vector<std::string> paths;
        for (const auto& entry : list.Entries())
            paths.push_back(entry.path);
        EXPECT_EQ(paths, test.paths);
        // Loading must leave the list unmodified, or closing straight afterwards would ask about
        // saving.
        EXPECT_FALSE(list.Modified());
    }
    EXPECT_TRUE(prompter_.messages.empty());
}

TEST_F(PlaylistTest, RefusesWrongAndDamagedFiles)
{
    const std::string header = HeaderBytes("01/02/03", "04:05:06");
    const std::string entry = EntryBytes("/a.wav", 100, 1);
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each file is long enough to count at least one entry, since a shorter one would be accepted
    // as an empty list before its signature mattered. The signature must match exactly, including
    // case and the zero behind it. In the third case the '!' takes the place of that zero, and 29
    // + 163 bytes still fill the header.
    const Case cases[] = {
        {"another signature", Field("Kavix WaveList Ver 1.01 1997", 192) + entry},
        {"signature in other case", Field("KAVIX WAVELIST VER 1.00 1997", 192) + entry},
        {"signature without its terminator", "Kavix WaveList Ver 1.00 1997!" + Zeros(163) + entry},
        {"a path without terminator", header + std::string(512, 'p') + U32(0) + U32(1) + U32(1)},
        {"a good entry, then a bad one", header + entry + std::string(524, 'q')},
        {"a wave file", PcmWave(2, 44100, 16, std::string(1000, '\0'))},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        prompter_.messages.clear();
        const std::string path = Playlist("bad.wls", test.bytes);
        CPlaylist list;
        EXPECT_EQ(list.Load(path, prompter_), PlaylistRead::BadFile);
        // The list stays empty even when a good entry came before the bad one: a failed load keeps
        // no partial result.
        EXPECT_TRUE(list.Entries().empty());
        EXPECT_EQ(list.TotalMs(), 0);
        EXPECT_EQ(prompter_.Texts(), std::vector<std::string> {kPlaylistBadFileText});
    }
}

TEST_F(PlaylistTest, AHugeFileIsRefusedWithoutReadingIt)
{
    // Sparse: a header and a length that claims one entry more than the cap allows.
    const std::string path = Playlist("huge.wls", HeaderBytes("01/02/03", "04:05:06"));
    // Extending with truncate adds a hole that reads as zeros, so the test needs no real disk
    // space for it. The length divided by 524 gives exactly kMaxPlaylistEntries + 1.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(192 + 524 * (kMaxPlaylistEntries + 1))), 0);
    CPlaylist list;
    EXPECT_EQ(list.Load(path, prompter_), PlaylistRead::BadFile);
    EXPECT_EQ(prompter_.Texts(), std::vector<std::string> {kPlaylistBadFileText});

    // Shortened by one entry, the same file is at the cap and loads. Its entries are all zeros,
    // which shows that an empty path counts as a terminated one.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(192 + 524 * kMaxPlaylistEntries)), 0);
    EXPECT_EQ(list.Load(path, prompter_), PlaylistRead::Ok);
    EXPECT_EQ(list.Entries().size(), kMaxPlaylistEntries);
}

TEST_F(PlaylistTest, FilesThatCannotBeOpened)
{
    fs::create_directory(dir_.File("folder.wls"));
    // Nothing ever writes to this pipe, so an ordinary blocking open for reading would hang the
    // test instead of failing.
    ASSERT_EQ(::mkfifo(dir_.File("pipe.wls").c_str(), 0600), 0);
    for (const std::string& path : {dir_.File("missing.wls"), dir_.File("folder.wls"), dir_.File("pipe.wls")}) {
        SCOPED_TRACE(path);
        prompter_.messages.clear();
        CPlaylist list;
        EXPECT_EQ(list.Load(path, prompter_), PlaylistRead::CannotOpen);
        EXPECT_EQ(prompter_.Texts(), std::vector<std::string> {kOpenFailed});
    }
}

// A frame is taken as channels * 2 bytes: 1764000 / 4 = 441000 frames, or 10 seconds at 44100. One
// byte less gives 9999, so fractions are cut off. Zero channels or a zero rate give 0 instead of a
// division by zero, and a result beyond 32 bits stops at 2147483647.
TEST_F(PlaylistTest, PlayingTimeCountsSixteenBitFrames)
{
    EXPECT_EQ(PlayingTimeMs(1764000, 2, 44100), 10000);
    EXPECT_EQ(PlayingTimeMs(1763999, 2, 44100), 9999);
    EXPECT_EQ(PlayingTimeMs(1000, 0, 44100), 0);
    EXPECT_EQ(PlayingTimeMs(1000, 2, 0), 0);
    EXPECT_EQ(PlayingTimeMs(0xFFFFFFFF, 1, 1), 2147483647);

    CPlaylist list;
    ASSERT_TRUE(list.AddFile(Wave("s16.wav", 2, 44100, 16, 1764000), prompter_));
    // The 8-bit file gets the same 10000 ms as the 16-bit one with equal data, because the sample
    // width does not enter the calculation.
    ASSERT_TRUE(list.AddFile(Wave("s8.wav", 2, 44100, 8, 1764000), prompter_));
    ASSERT_TRUE(list.AddFile(Wave("m16.wav", 1, 8000, 16, 16000), prompter_));
    EXPECT_EQ(list.Entries()[0].playMs, 10000);
    EXPECT_EQ(list.Entries()[1].playMs, 10000);
    EXPECT_EQ(list.Entries()[2].playMs, 1000);
    EXPECT_EQ(list.Entries()[2].dataBytes, 16000u);
    EXPECT_EQ(list.TotalMs(), 21000);
    EXPECT_EQ(FormatPlaylistTime(list.TotalMs()), "00:21.000");
}

// There is no hours field: minutes go on past 59 and grow to three digits, as in 100:00.000.
TEST_F(PlaylistTest, TotalTimeText)
{
    EXPECT_EQ(FormatPlaylistTime(125500), "02:05.500");
    EXPECT_EQ(FormatPlaylistTime(0), "00:00.000");
    EXPECT_EQ(FormatPlaylistTime(59999), "00:59.999");
    EXPECT_EQ(FormatPlaylistTime(6000000), "100:00.000");
}

// The files last 1, 2 and 3 seconds, so every subset has its own total and a wrong removal shows
// up in the sum.
TEST_F(PlaylistTest, EditingKeepsTotalAndModifiedFlag)
{
    CPlaylist list;
    const std::string a = Wave("a.wav", 2, 44100, 16, 176400);
    const std::string b = Wave("b.wav", 2, 44100, 16, 352800);
    const std::string c = Wave("c.wav", 2, 44100, 16, 529200);
    const std::string path = dir_.File("edit.wls");
    ASSERT_TRUE(list.AddFiles({a, b, c}, prompter_));
    EXPECT_EQ(list.TotalMs(), 6000);
    ASSERT_TRUE(list.Save(path, prompter_, When()));
    EXPECT_FALSE(list.Modified());

    // The ends do not move and do not count as a change.
    EXPECT_FALSE(list.MoveUp(0));
    // These refused edits come right after a save, while the flag is clear; after a real edit it
    // would be set already and prove nothing.
    EXPECT_FALSE(list.MoveDown(2));
    EXPECT_FALSE(list.MoveDown(-1));
    EXPECT_FALSE(list.Remove(3));
    EXPECT_FALSE(list.Modified());

    // From a, b, c this gives b, a, c; moving index 2 up then gives b, c, a.
    EXPECT_TRUE(list.MoveDown(0));
    EXPECT_TRUE(list.Modified());
    EXPECT_TRUE(list.MoveUp(2));
    auto paths = [&] {
        std::vector<std::string> out;
        for (const auto& e : list.Entries())
            out.push_back(e.path);
        return out;
    };
    EXPECT_EQ(paths(), (std::vector<std::string> {b, c, a}));
    // Takes out c, so the total drops from 6000 to 3000.
    EXPECT_TRUE(list.Remove(1));
    EXPECT_EQ(list.TotalMs(), 3000);
    EXPECT_EQ(paths(), (std::vector<std::string> {b, a}));

    ASSERT_TRUE(list.Save(path, prompter_, When()));
    CPlaylist back;
    ASSERT_EQ(back.Load(path, prompter_), PlaylistRead::Ok);
    EXPECT_EQ(back.TotalMs(), 3000);
    ASSERT_EQ(back.Entries().size(), 2u);
    EXPECT_EQ(back.Entries()[0].path, b);
    EXPECT_EQ(back.Entries()[1].dataBytes, 176400u);
    EXPECT_TRUE(prompter_.messages.empty());
}

// Files are added one by one: the first stays in the list, the second fails with one message, and
// the third is not tried although it is readable.
TEST_F(PlaylistTest, AddingStopsAtTheFirstFileThatCannotBeRead)
{
    const std::string text = dir_.File("notes.wav");
    WriteFileBytes(text, "no wave");
    CPlaylist list;
    EXPECT_FALSE(list.AddFiles({Wave("a.wav", 1, 8000, 16, 16000), text, Wave("c.wav", 1, 8000, 16, 16000)}, prompter_));
    ASSERT_EQ(list.Entries().size(), 1u);
    EXPECT_EQ(list.TotalMs(), 1000);
    EXPECT_EQ(prompter_.Texts(), std::vector<std::string> {kPlaylistBadFileText});
}

TEST_F(PlaylistTest, AddedPathsAreFullPathsThatFit)
{
    const std::string a = Wave("rel.wav", 1, 8000, 16, 16);
    const fs::path before = fs::current_path();
    fs::current_path(dir_.Path());
    CPlaylist list;
    const bool added = list.AddFile("rel.wav", prompter_);
    // The current folder belongs to the whole process. It is restored before the assertion, which
    // would otherwise leave the test with the folder still changed.
    fs::current_path(before);
    ASSERT_TRUE(added);
    EXPECT_EQ(list.Entries()[0].path, a);

    fs::path deep = dir_.Path();
    // Each part adds 101 characters with its separator until the folder alone exceeds the 511 a
    // path may have. Parts of 100 stay below the usual limit of 255 for a single name.
    while (deep.string().size() < 520)
        deep /= std::string(100, 'd');
    fs::create_directories(deep);
    const std::string longName = (deep / "x.wav").string();
    WriteFileBytes(longName, PcmWave(1, 8000, 16, "ab"));
    EXPECT_FALSE(list.AddFile(longName, prompter_));
    EXPECT_EQ(prompter_.Texts(), std::vector<std::string> {kPlaylistPathTooLongText});
    EXPECT_EQ(list.Entries().size(), 1u);
}

// An empty name and a folder that does not exist are reported with different texts. Neither
// failure clears the modified flag, so the edits can still be saved elsewhere.
TEST_F(PlaylistTest, SavingFailuresKeepTheListModified)
{
    CPlaylist list;
    ASSERT_TRUE(list.AddFile(Wave("a.wav", 1, 8000, 16, 16), prompter_));
    EXPECT_FALSE(list.Save("", prompter_, When()));
    EXPECT_FALSE(list.Save(dir_.File("no/such/folder.wls"), prompter_, When()));
    EXPECT_TRUE(list.Modified());
    EXPECT_EQ(prompter_.Texts(), (std::vector<std::string> {kPlaylistEmptyNameText, kPlaylistBadFileText}));
}

TEST_F(PlaylistTest, SavingReplacesALinkInsteadOfWritingThroughIt)
{
    const std::string target = Playlist("target.wls", "someone else's file");
    const std::string link = dir_.File("link.wls");
    fs::create_symlink(target, link);
    ::chmod(target.c_str(), 0600);
    CPlaylist list;
    ASSERT_TRUE(list.Save(link, prompter_, When()));
    EXPECT_EQ(ReadFileBytes(target), "someone else's file");
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(ReadFileBytes(link), HeaderBytes("03/07/24", "08:05:09"));
    // The exact folder listing also shows that saving leaves no temporary file behind.
    EXPECT_EQ(FolderEntries(dir_.Path()), (std::vector<std::string> {"link.wls", "target.wls"}));
}

TEST_F(PlaylistTest, SavingAnUnchangedListRewritesDateAndTime)
{
    const std::string path = dir_.File("again.wls");
    CPlaylist list;
    ASSERT_TRUE(list.AddFile(Wave("a.wav", 1, 8000, 16, 16000), prompter_));
    ASSERT_TRUE(list.Save(path, prompter_, When()));
    ::chmod(path.c_str(), 0640);
    CPlaylist again;
    ASSERT_EQ(again.Load(path, prompter_), PlaylistRead::Ok);
    // One day and one hour later, the header must read 03/08/24 and 09:05:09, even though no entry
    // has changed.
    ASSERT_TRUE(again.Save(path, prompter_, When() + 86400 + 3600));
    const std::string bytes = ReadFileBytes(path);
    // The lengths are given explicitly because the zeros that fill the field belong to the
    // comparison.
    EXPECT_EQ(bytes.substr(32, 10), std::string("03/08/24\0\0", 10));
    EXPECT_EQ(bytes.substr(42, 9), std::string("09:05:09\0", 9));
    EXPECT_EQ(bytes.size(), 192u + 524);
    struct stat st { };
    ::stat(path.c_str(), &st);
    // The permissions set between the two saves must carry over to the rewritten file.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(PlaylistTest, ClosingAsksOnlyWhenModified)
{
    const std::string path = dir_.File("close.wls");
    CPlaylist list;
    EXPECT_TRUE(list.OfferSave(path, prompter_, When()));
    EXPECT_TRUE(prompter_.messages.empty());

    ASSERT_TRUE(list.AddFile(Wave("a.wav", 1, 8000, 16, 16000), prompter_));
    // Answering No still returns true, so closing may go on. The list stays modified, which is why
    // the next call asks again and two messages are recorded in total.
    prompter_.answers = {MsgAnswer::No};
    EXPECT_TRUE(list.OfferSave(path, prompter_, When()));
    EXPECT_FALSE(fs::exists(path));
    prompter_.answers = {MsgAnswer::Yes};
    EXPECT_TRUE(list.OfferSave(path, prompter_, When()));
    EXPECT_TRUE(fs::exists(path));
    ASSERT_EQ(prompter_.messages.size(), 2u);
    EXPECT_EQ(prompter_.messages[0].text, kPlaylistModifiedQuestion);
    EXPECT_EQ(prompter_.messages[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(prompter_.messages[0].icon, MsgIcon::Question);
}

} // namespace
} // namespace faceton::test
