/*
 * Checks how the peak file beside a wave is built, patched in part, given new markers and read
 * back. The usual path is to write a wave with known values, rebuild its peak file and compare it
 * with bytes that HeaderOf and ExpectedBody work out on their own: a header of 26020 bytes, then
 * one 16-bit value per channel for each whole group of 200 frames. Later tests turn to what must
 * stay untouched, such as foreign files and the wave itself. A rebuild returns 0 for success,
 * while the wave edits used here return 1.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "StorageFixture.h"
#include "core/wave/CWaveFile.h"
#include "core/wave/PeakFile.h"
#include "core/wave/RangeOps.h"
#include "support/WaveReadBack.h"

namespace faceton::test {
namespace {

using Bytes = std::vector<uint8_t>;

// A falling staircase: the frame before each group is larger than any in it, so an entry shows
// whether it took in that frame. Left positive, right negative.
std::vector<int32_t> Falling(int frames)
{
    std::vector<int32_t> v;
    for (int f = 0; f < frames; ++f) {
        // Frame 0 gives 20000 and -20001, so the right channel is one larger in magnitude and
        // supplies the peak. The longest use here, 5000 frames, ends at 10002, so the signs never
        // flip.
        v.push_back(20000 - 2 * f);
        v.push_back(-(20000 - 2 * f) - 1);
    }
    return v;
}

// Values in the file's own range whose loudness changes from group to group, with now and then a
// loud last frame of a group (up to negative full scale) that the next entry must take in too.
std::vector<int32_t> Uneven(const WaveLayout& layout, int frames)
{
    const int32_t full = 1 << (layout.bits - 1);
    uint32_t state = 12345;
    std::vector<int32_t> values;
    for (int f = 0; f < frames; ++f) {
        const int group = f / 200;
        // 37 and 101 share no factor, so the multiplier visits 0 to 100 in scattered order. At 8
        // bits the step is 126 / 100 = 1 and the amplitude runs from 1 to 101; at 16 bits the step
        // is 327 and it reaches 32701, still below full scale.
        const int32_t amplitude = 1 + (full - 2) / 100 * ((group * 37) % 101);
        for (int c = 0; c < layout.channels; ++c) {
            state = state * 1664525u + 1013904223u;
            int32_t v
                = static_cast<int32_t>((state >> 8) % static_cast<uint32_t>(2 * amplitude + 1)) - amplitude;
            // Frame 199 on channel 0 gets full - 1, for example, and frame 399 on channel 1 gets
            // -full. A mono file has only channel 0, so there just one group in three carries such
            // a frame.
            if (f % 200 == 199 && group % 3 == c)
                v = group % 2 ? -full : full - 1;
            values.push_back(v);
        }
    }
    return values;
}

// The envelope written out longhand: entry k covers frames 200k .. 200k+199 and, after the first,
// frame 200k-1; each value is the channel's largest magnitude on the 24-bit scale, shifted by 8.
Bytes ExpectedBody(const std::vector<int32_t>& values, const WaveLayout& layout)
{
    const int channels = layout.channels;
    // Brings each depth to the 24-bit scale: a factor of 65536 for 8 bits, 256 for 16 and 1 for
    // 24.
    const int32_t scale = 1 << (24 - layout.bits);
    const int frames = static_cast<int>(values.size()) / channels;
    Bytes body;
    for (int k = 0; k < frames / 200; ++k)
        for (int c = 0; c < channels; ++c) {
            int32_t largest = 0;
            for (int f = std::max(0, 200 * k - 1); f < 200 * k + 200; ++f)
                largest = std::max(largest, std::abs(values[f * channels + c] * scale));
            // Drops the lowest 8 bits and stores the low byte first: 8388608 is 0x800000 and
            // becomes 00 80.
            body.push_back(static_cast<uint8_t>(largest >> 8));
            body.push_back(static_cast<uint8_t>(largest >> 16));
        }
    return body;
}

// Builds the expected header: signature, table entries, count, with numbers stored low byte first.
// The loop covers the whole table and not just the first count entries, which keeps the header at
// one size and puts the count at bytes 26016 to 26019.
Bytes HeaderOf(const PeakMarkerTable& markers)
{
    Bytes header(kPeakSignature.begin(), kPeakSignature.end());
    for (const PeakMarker& m : markers.entries) {
        for (int i = 0; i < 4; ++i)
            header.push_back(static_cast<uint8_t>(m.position >> (8 * i)));
        header.insert(header.end(), m.label.begin(), m.label.end());
    }
    for (int i = 0; i < 4; ++i)
        header.push_back(static_cast<uint8_t>(markers.count >> (8 * i)));
    return header;
}

// Gives each test a marker table with two counted entries and one filled entry past the count.
// GoogleTest makes a new fixture object per test, so changes to the table don't carry over.
class PeakFileTest : public StorageTest {
protected:
    PeakFileTest()
    {
        // The positions are not in ascending order, so a table sorted on its way to disk would
        // fail the byte comparison.
        markers.entries[0].position = 4000;
        markers.entries[0].SetLabel("0");
        markers.entries[1].position = 12;
        markers.entries[1].SetLabel("1");
        markers.entries[7].SetLabel("stale bytes beyond the count");
        markers.count = 2;
    }

    PeakMarkerTable markers;
};

TEST_F(PeakFileTest, WholeFileLayoutByteForByte)
{
    const std::vector<int32_t> values = Falling(1000);
    const std::string wave = MakeWave("song.wav", kStereo16, ValueBytes(kStereo16, values));
    const std::string peak = PeakFileName(wave);
    int32_t peakValue = 0;
    ASSERT_EQ(RebuildPeakFile(wave, peak, markers, 0, 0, &peakValue), 0);

    const Bytes body = ExpectedBody(values, kStereo16);
    ASSERT_EQ(body.size(), 20u); // 5 entries of 2 channels
    const Bytes expected = Join({HeaderOf(markers), body});
    ASSERT_EQ(expected.size(), 26020u + 20u);
    EXPECT_EQ(ReadBytes(peak), expected);
    // The peak is reported on the 24-bit scale. It comes from the right channel of frame 0: -20001
    // * 256 has the magnitude 5120256.
    EXPECT_EQ(peakValue, 20001 * 256);
}

TEST_F(PeakFileTest, LongFilesOfEveryLayoutMatchTheLonghandEnvelope)
{
    // Longer than one read portion of the rebuild for the 16-bit layouts, and not whole groups.
    const int frames = 200 * 700 + 123;
    for (const WaveLayout& layout : {kMono8, kMono16, kStereo16, kStereo24}) {
        SCOPED_TRACE(testing::Message() << layout.channels << " x " << layout.bits << " bits");
        const std::vector<int32_t> values = Uneven(layout, frames);
        const std::string wave = MakeWave("long.wav", layout, ValueBytes(layout, values));
        const std::string peak = PeakFileName(wave);
        ASSERT_EQ(RebuildPeakFile(wave, peak, markers, 0, 0), 0);
        const Bytes file = ReadBytes(peak);
        ASSERT_EQ(file.size(), 26020u + 700 * layout.channels * 2);
        EXPECT_EQ(Slice(file, 26020, file.size()), ExpectedBody(values, layout));
    }
}

TEST_F(PeakFileTest, AFileShorterThanOneEntryGetsOnlyTheHeader)
{
    const std::string wave = MakeWave("short.wav", kStereo16, ValueBytes(kStereo16, Falling(199)));
    ASSERT_EQ(RebuildPeakFile(wave, PeakFileName(wave), markers, 0, 0), 0);
    EXPECT_EQ(ReadBytes(PeakFileName(wave)), HeaderOf(markers));
}

TEST_F(PeakFileTest, FullScaleValuesOfEveryDepth)
{
    const struct {
        const char* name;
        WaveLayout layout;
        int32_t value; // in the file's own range, at frame 100 of 200
        uint16_t entry;
        // The entry is this value shifted right by 8: 127 at 8 bits becomes 127 * 65536 = 8323072
        // here and 0x7F00 in the entry.
        int32_t peakValue;
    } cases[] = {
        {"16-bit negative", kMono16, -32768, 0x8000, 8388608},
        {"16-bit positive", kMono16, 32767, 0x7FFF, 8388352},
        {"8-bit negative", kMono8, -128, 0x8000, 8388608},
        {"8-bit positive", kMono8, 127, 0x7F00, 8323072},
        {"24-bit negative", {1, 24, 48000}, -8388608, 0x8000, 8388608},
        {"24-bit positive", {1, 24, 48000}, 8388607, 0x7FFF, 8388607},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> values(200, 0);
        values[100] = c.value;
        const std::string wave = MakeWave("full.wav", c.layout, ValueBytes(c.layout, values));
        int32_t peakValue = 0;
        ASSERT_EQ(RebuildPeakFile(wave, PeakFileName(wave), markers, 0, 0, &peakValue), 0);
        EXPECT_EQ(Slice(ReadBytes(PeakFileName(wave)), 26020, 26022),
            Bytes({static_cast<uint8_t>(c.entry), static_cast<uint8_t>(c.entry >> 8)}));
        EXPECT_EQ(peakValue, c.peakValue);
    }
}

// Patches one peak file edit after edit and compares it with a second one built in full each time.
// The edits pile up on the same wave, so an error left by one patch can also show in later rounds.
// The ranges are byte offsets into the data, 4 bytes to a frame.
TEST_F(PeakFileTest, RebuildOfAChangedRangeMatchesAFullRebuild)
{
    const std::string wave = MakeWave("edit.wav", kStereo16, ValueBytes(kStereo16, Falling(5000)));
    const std::string peak = PeakFileName(wave);
    const std::string fresh = dir.File("fresh.pkf");
    ASSERT_EQ(RebuildPeakFile(wave, peak, markers, 0, 0), 0);

    const struct {
        const char* name;
        std::function<int()> edit;
        // An end of 0 means up to the end of the data. Cut and insert need it because the frames
        // behind the edit move to other groups.
        uint32_t start, end;
    } cases[] = {
        {"gain in the middle",
            [&] { return ScaleWaveRange(wave, 3204, 6396, 0.5, 0.5, ScaleMode::Ramp, prompter); }, 3204,
            6396},
        {"one frame at a group's end",
            [&] { return ScaleWaveRange(wave, 7996, 8000, 0, 0, ScaleMode::Silence, prompter); }, 7996, 8000},
        {"cut", [&] { return CutWaveRange(wave, 2000, 9000, prompter); }, 2000, 0},
        {"insert", [&] { return InsertWave(wave, 1604, wave, temp, prompter); }, 1604, 0},
    };
    // The edit of bytes 7996 to 7999 silences frame 1999, the last of group 9. Entry 10 begins its
    // search at that frame too, so patching entry 9 alone would leave entry 10 with its old left
    // value 16002 instead of 16000.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.edit(), 1);
        // The cut takes out 1750 frames and leaves 3250, so the envelope shrinks from 25 entries
        // to 16; the insert then doubles the wave to 6500 frames and 32 entries. The patched file
        // must follow in length as well.
        ASSERT_EQ(RebuildPeakFile(wave, peak, markers, c.start, c.end), 0);
        ASSERT_EQ(RebuildPeakFile(wave, fresh, markers, 0, 0), 0);
        EXPECT_EQ(ReadBytes(peak), ReadBytes(fresh));
    }
}

TEST_F(PeakFileTest, HeaderRewriteKeepsTheBody)
{
    const std::string wave = MakeWave("m.wav", kStereo16, ValueBytes(kStereo16, Falling(1000)));
    const std::string peak = PeakFileName(wave);
    ASSERT_EQ(RebuildPeakFile(wave, peak, markers, 0, 0), 0);
    const Bytes before = ReadBytes(peak);

    markers.count = 0;
    ASSERT_TRUE(WritePeakHeader(wave, peak, markers));
    const Bytes after = ReadBytes(peak);
    EXPECT_EQ(Slice(after, 26016, 26020), Bytes({0, 0, 0, 0}));
    EXPECT_EQ(Slice(after, 26020, after.size()), Slice(before, 26020, before.size()));
    EXPECT_EQ(Slice(after, 0, 26016), Slice(before, 0, 26016));

    EXPECT_FALSE(WritePeakHeader(wave, dir.File("none.pkf"), markers));
    EXPECT_FALSE(std::filesystem::exists(dir.File("none.pkf")));
}

TEST_F(PeakFileTest, ReaderGivesMarkersAndEntries)
{
    const std::vector<int32_t> values = Falling(1000);
    const std::string wave = MakeWave("r.wav", kStereo16, ValueBytes(kStereo16, values));
    ASSERT_EQ(RebuildPeakFile(wave, PeakFileName(wave), markers, 0, 0), 0);

    PeakFileReader reader;
    PeakMarkerTable read;
    ASSERT_EQ(reader.Open(PeakFileName(wave), read, &prompter), PeakOpenResult::Ok);
    EXPECT_EQ(read.count, 2);
    EXPECT_EQ(read.entries[0].position, 4000u);
    EXPECT_EQ(read.entries[1].LabelText(), "1");
    EXPECT_EQ(read.entries[7].LabelText(), "stale bytes beyond the count");

    int16_t entries[8] = {};
    // Byte 1601 lies in frame 400 at 4 bytes per frame, and 400 / 200 gives entry 2.
    const uint64_t first = PeakFileReader::EntryOf(1601, 4);
    ASSERT_EQ(first, 2u);
    ASSERT_EQ(reader.ReadEntries(first, 2, entries, 4), 3); // entries 2, 3, 4: the file holds 5
    const Bytes body = ExpectedBody(values, kStereo16);
    // Entry 2 starts at body byte 8, after two entries of 4 bytes. Its left value is 19202, taken
    // from frame 399.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(entries[i], static_cast<int16_t>(body[8 + 2 * i] | body[9 + 2 * i] << 8)) << i;
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(PeakFileTest, ForeignSignatureIsReportedAndReplacedOnlyByARebuild)
{
    const std::string wave = MakeWave("old.wav", kStereo16, ValueBytes(kStereo16, Falling(1000)));
    const std::string peak = PeakFileName(wave);
    Bytes old = Join({HeaderOf(markers), Bytes(20, 7)});
    old[0] ^= 0xFF;
    WriteBytes(peak, old);

    PeakFileReader reader;
    PeakMarkerTable read;
    EXPECT_EQ(reader.Open(peak, read, &prompter), PeakOpenResult::OldSignature);
    EXPECT_EQ(prompter.Texts(),
        std::vector<std::string> {"Eine alte Hüllkurve wurde erkannt. Bitte erzeugen Sie eine "
                                  "neue Hüllkurve mit dem Befehl \"Hüllkurve erzeugen\" im "
                                  "Ansicht Menü."});
    EXPECT_EQ(read.count, 0);
    EXPECT_EQ(ReadBytes(peak), old);

    // Even a rebuild of a small range makes the whole file anew.
    ASSERT_EQ(RebuildPeakFile(wave, peak, markers, 3200, 3204), 0);
    // Bytes 3200 to 3203 are frame 800, which touches entry 4 only. Patching that one would leave
    // the filler of 7s in the other entries.
    EXPECT_EQ(ReadBytes(peak), Join({HeaderOf(markers), ExpectedBody(Falling(1000), kStereo16)}));
}

TEST_F(PeakFileTest, DamagedMarkerCountReadsAsNone)
{
    const std::string wave = MakeWave("c.wav", kStereo16, ValueBytes(kStereo16, Falling(200)));
    markers.count = 150;
    ASSERT_EQ(RebuildPeakFile(wave, PeakFileName(wave), markers, 0, 0), 0);
    PeakFileReader reader;
    PeakMarkerTable read;
    ASSERT_EQ(reader.Open(PeakFileName(wave), read, nullptr), PeakOpenResult::Ok);
    // A bad count costs the markers, not the envelope: Open still returns Ok.
    EXPECT_EQ(read.count, 0);
}

TEST_F(PeakFileTest, FailuresReturnTheirCodes)
{
    const std::string wave = MakeWave("f.wav", kStereo16, ValueBytes(kStereo16, Falling(400)));
    EXPECT_EQ(RebuildPeakFile(dir.File("none.wav"), dir.File("none.pkf"), markers, 0, 0), WaveErrOpen);
    EXPECT_FALSE(std::filesystem::exists(dir.File("none.pkf")));
    EXPECT_EQ(RebuildPeakFile(wave, dir.File("gone/f.pkf"), markers, 0, 0), -1);
    PeakFileReader reader;
    PeakMarkerTable read;
    EXPECT_EQ(reader.Open(dir.File("none.pkf"), read, &prompter), PeakOpenResult::CannotOpen);
    EXPECT_TRUE(prompter.messages.empty());
}

// The last dot starts an extension only inside the file name and not at its first character. So
// the dot in /music.d/song is left alone, .hidden gets .pkf added, and song.x.WAV loses just its
// last part.
TEST(PeakFileName, ReplacesTheExtensionOfTheFileName)
{
    const struct {
        const char* wave;
        const char* peak;
    } cases[] = {
        {"/music/song.wav", "/music/song.pkf"},
        {"/music/song.x.WAV", "/music/song.x.pkf"},
        {"/music.d/song", "/music.d/song.pkf"},
        {"/music/.hidden", "/music/.hidden.pkf"},
        {"song", "song.pkf"},
        {"./take1.wav", "./take1.pkf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PeakFileName(c.wave), c.peak);
}

TEST_F(PeakFileTest, ThePeakTakesInTheLastFramesTooFewForAnEntry)
{
    // 1000 whole entries' worth and 7 frames more; the loudest value is the very last one.
    for (const WaveLayout& layout : {kMono8, kStereo16, kStereo24}) {
        std::vector<int32_t> values(static_cast<size_t>(1007 * layout.channels), 3);
        // One above negative full scale, so that the magnitude fits the formula below: at 16 bits
        // 32767 * 256 = 8388352. The value sits in the last channel of frame 1006, past the 5
        // whole groups.
        values.back() = -(1 << (layout.bits - 1)) + 1;
        const std::string wave = MakeWave("tail.wav", layout, ValueBytes(layout, values));
        int32_t peakValue = 0;
        ASSERT_EQ(RebuildPeakFile(wave, PeakFileName(wave), markers, 0, 0, &peakValue), 0);
        EXPECT_EQ(peakValue, ((1 << (layout.bits - 1)) - 1) << (24 - layout.bits)) << layout.bits;
        // Still no entry for them.
        EXPECT_EQ(ReadBytes(PeakFileName(wave)).size(), 26020u + 5 * layout.channels * 2);
    }
}

TEST_F(PeakFileTest, NothingButThePeakFileItselfIsEverWritten)
{
    namespace fs = std::filesystem;
    const Bytes data = ValueBytes(kStereo16, Falling(1000));
    const std::string victim = dir.File("victim.txt");
    WriteBytes(victim, {'k', 'e', 'e', 'p'});

    // A wave file whose own name is its peak name.
    const std::string named = MakeWave("take.pkf", kStereo16, data);
    const Bytes wave = ReadBytes(named);
    // A name that already ends in .pkf maps to itself, so writing the envelope would destroy the
    // audio. Both writers refuse.
    EXPECT_EQ(RebuildPeakFile(named, PeakFileName(named), markers, 0, 0), -1);
    EXPECT_FALSE(WritePeakHeader(named, PeakFileName(named), markers));
    EXPECT_EQ(ReadBytes(named), wave);

    // A link at the peak name: to a foreign file, to the wave itself, dangling.
    const std::string song = MakeWave("song.wav", kStereo16, data);
    const std::string peak = PeakFileName(song);
    for (const std::string& target : {victim, song, dir.File("nowhere")}) {
        fs::remove(peak);
        fs::create_symlink(target, peak);
        const int result = RebuildPeakFile(song, peak, markers, 0, 0);
        EXPECT_EQ(ReadBytes(victim), Bytes({'k', 'e', 'e', 'p'})) << target;
        EXPECT_EQ(DataBytesOf(song), data) << target;
        EXPECT_FALSE(fs::exists(dir.File("nowhere"))) << target;
        // A link to the wave counts as the wave and is refused. The other two links are replaced
        // by a regular file, and their targets stay as they were.
        if (target == song) {
            EXPECT_EQ(result, -1);
        } else {
            // The link itself gave way to a real peak file.
            EXPECT_EQ(result, 0) << target;
            EXPECT_FALSE(fs::is_symlink(peak)) << target;
            EXPECT_EQ(ReadBytes(peak), Join({HeaderOf(markers), ExpectedBody(Falling(1000), kStereo16)}));
        }
    }

    // A hard link of the wave at the peak name.
    fs::remove(peak);
    // A hard link is neither a symbolic link nor an equal path, so it can only be recognised by
    // comparing which file the two names lead to.
    fs::create_hard_link(song, peak);
    EXPECT_EQ(RebuildPeakFile(song, peak, markers, 0, 0), -1);
    EXPECT_FALSE(WritePeakHeader(song, peak, markers));
    EXPECT_EQ(DataBytesOf(song), data);
    // No half-written replacement is left behind.
    for (const auto& name : FilesIn(dir.Path().string()))
        EXPECT_EQ(name.find(".pkf."), std::string::npos) << name;
}

TEST_F(PeakFileTest, AMarkerChangeStampsNoForeignOrStaleFile)
{
    namespace fs = std::filesystem;
    const std::string wave = MakeWave("s.wav", kStereo16, ValueBytes(kStereo16, Falling(1000)));
    const std::string peak = PeakFileName(wave);

    Bytes foreign = Join({HeaderOf(markers), Bytes(20, 7)});
    foreign[0] ^= 0xFF;
    WriteBytes(peak, foreign);
    EXPECT_FALSE(WritePeakHeader(wave, peak, markers));
    EXPECT_EQ(ReadBytes(peak), foreign);

    // A stale one takes the markers but stays stale.
    ASSERT_EQ(RebuildPeakFile(wave, peak, markers, 0, 0), 0);
    const auto before = fs::last_write_time(wave) - std::chrono::seconds(10);
    fs::last_write_time(peak, before);
    EXPECT_TRUE(WritePeakHeader(wave, peak, PeakMarkerTable {}));
    EXPECT_EQ(Slice(ReadBytes(peak), 26016, 26020), Bytes({0, 0, 0, 0}));
    // A write by itself renews the file time, which would make the old envelope look newer than
    // the wave. So the time must come out as it was before the header was written.
    EXPECT_EQ(fs::last_write_time(peak), before);
}

TEST_F(PeakFileTest, RemovingAWaveTakesItsPeakFileAlong)
{
    const std::string wave = MakeWave("gone.wav", kMono16, Staircase(kMono16, 10));
    // One byte is no valid peak file, so the removal goes by name and not by content.
    WriteBytes(PeakFileName(wave), {1});
    EXPECT_TRUE(RemoveWaveWithPeak(wave));
    EXPECT_FALSE(std::filesystem::exists(wave));
    EXPECT_FALSE(std::filesystem::exists(PeakFileName(wave)));

    const std::string alone = MakeWave("alone.wav", kMono16, Staircase(kMono16, 10));
    EXPECT_TRUE(RemoveWaveWithPeak(alone));
    EXPECT_FALSE(std::filesystem::exists(alone));
}

} // namespace
} // namespace faceton::test
