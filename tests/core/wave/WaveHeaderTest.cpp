// Opening files whose headers are ordinary, unusual, unsupported, damaged or hostile. None of
// them may crash the reader, make it allocate by a header field or read past what the file holds.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "AllocationWatch.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"
#include "support/TestSignals.h"
#include "support/WaveBuilder.h"

namespace faceton::test {
namespace {

// No header field may size an allocation; the object's own buffers are made at construction.
constexpr size_t kAllocationLimit = 1 << 20;

// 20 values of 2 bytes make 40 bytes, the defaults in HeaderCase. The order of these constants
// matters: kData is built from kStereo16Data, and objects in one source file are initialised from
// top to bottom.
const std::string kStereo16Data = StaircaseBytes(16, 20); // 10 frames
const std::string kFmt = Chunk("fmt ", FmtPayload(1, 2, 44100, 16));
const std::string kData = Chunk("data", kStereo16Data);

struct HeaderCase {
    const char* name;
    std::string bytes;
    int code;
    // For files that open: the values the data chunk holds (staircase of the 16-bit data above
    // unless the case says otherwise) and its size as the reader reports it.
    int values = 20;
    // Whole frames only. Cases that are refused never reach the checks on this field or on the
    // value count, so they leave both defaults in place.
    uint32_t dataBytes = 40;
};
void PrintTo(const HeaderCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string Riff(std::vector<std::string> chunks)
{
    return RiffWave(chunks);
}

std::string WithRiffSize(std::string file, uint32_t size)
{
    // The size field follows the four letters "RIFF". Only these four bytes change and the chunks
    // stay intact, so a case built this way tests nothing but the reader's handling of the size.
    return file.replace(4, 4, U32(size));
}

// An extensible "fmt " chunk: the classic 16 bytes, cbSize 22, valid bits, a channel mask and the
// sub-format identifier (PCM unless another is given).
std::string ExtensibleFmt(uint16_t channels, uint16_t bits, uint16_t validBits,
    const std::string& subFormat = std::string("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16))
{
    // The payload is 16 + 2 + 2 + 4 + 16 = 40 bytes. The channel mask is 4 for one channel and 3
    // for any other count, so the three-channel case also carries a mask with just two bits set.
    return Chunk("fmt ",
        FmtPayload(0xFFFE, channels, 44100, bits) + U16(22) + U16(validBits) + U32(channels == 1 ? 4 : 3) + subFormat);
}

std::vector<HeaderCase> HeaderCases()
{
    const std::string list = Chunk("LIST", "INFOICMT" + U32(5) + "hello"); // odd: padded
    // Three payload bytes are followed by a pad byte that the chunk's size does not count. A
    // reader that forgets to skip it looks for the next chunk name one byte too early.
    const std::string oddJunk = Chunk("junk", "abc");
    // Sizes beyond the end are cut to what the file holds: a data chunk claiming 1000000 bytes
    // still gives 40. PartialFrameAtEnd has 7 bytes, one 4-byte frame and 3 left over, so 2 values
    // and 4 bytes count. In HugeChunkBeforeFmt the payload starts at offset 20, and 20 +
    // 0xFFFFFFF0 would wrap to 4 in 32 bits, back inside the file, so skipping has to be computed
    // in a wider type. Unsupported bit counts give WaveErrDepth; the other refusals here give
    // WaveErrFormat.
    return {
        {"Plain", Riff({kFmt, kData}), WaveOk},
        {"Fmt18Bytes", Riff({Chunk("fmt ", FmtPayload(1, 2, 44100, 16, 2)), kData}), WaveOk},
        {"Fmt40BytesPcmTag", Riff({Chunk("fmt ", FmtPayload(1, 2, 44100, 16, 24)), kData}), WaveOk},
        {"ListBeforeFmt", Riff({list, kFmt, kData}), WaveOk},
        {"OddChunkBetweenFmtAndData", Riff({kFmt, oddJunk, kData}), WaveOk},
        {"FactChunkBeforeData", Riff({kFmt, Chunk("fact", U32(10)), kData}), WaveOk},
        {"ListAfterData", Riff({kFmt, kData, list}), WaveOk},
        // Streaming writers leave the RIFF size at 0 or at its maximum: the chunks count, not the size.
        {"RiffSizeLargerThanFile", WithRiffSize(Riff({kFmt, kData}), 0xFFFFFFFF), WaveOk},
        {"RiffSizeZero", WithRiffSize(Riff({kFmt, kData}), 0), WaveOk},
        {"DataSizePastEnd", Riff({kFmt, ChunkWithSize("data", 1000000, kStereo16Data)}), WaveOk},
        {"DataSizeMaximal", Riff({kFmt, ChunkWithSize("data", 0xFFFFFFFF, kStereo16Data)}), WaveOk},
        {"EmptyData", Riff({kFmt, Chunk("data", "")}), WaveOk, 0, 0},
        {"PartialFrameAtEnd", Riff({kFmt, Chunk("data", kStereo16Data.substr(0, 7))}), WaveOk, 2, 4},

        {"ExtensiblePcm", Riff({ExtensibleFmt(2, 16, 16), kData}), WaveOk},
        {"FmtAfterData", Riff({kData, kFmt}), WaveOk}, // readable; editing in place is refused
        {"ExtensibleWithoutItsFields", Riff({Chunk("fmt ", FmtPayload(0xFFFE, 2, 44100, 16, 24)), kData}),
            WaveErrFormat},
        {"ExtensibleShort", Riff({Chunk("fmt ", ExtensibleFmt(2, 16, 16).substr(8, 30)), kData}), WaveErrFormat},
        {"ExtensibleNarrowerValidBits", Riff({ExtensibleFmt(2, 16, 12), kData}), WaveErrFormat},
        {"ExtensibleFloat",
            Riff({ExtensibleFmt(2, 16, 16, std::string("\x03\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16)),
                kData}),
            WaveErrFormat},
        {"ExtensibleThreeChannels", Riff({ExtensibleFmt(3, 16, 16), kData}), WaveErrFormat},
        {"RateZero", Riff({Chunk("fmt ", FmtPayload(1, 2, 0, 16)), kData}), WaveErrFormat},
        {"Float", Riff({Chunk("fmt ", FmtPayload(3, 1, 44100, 32, 2)), kData}), WaveErrFormat},
        {"ThreeChannels", Riff({Chunk("fmt ", FmtPayload(1, 3, 44100, 16)), kData}), WaveErrFormat},
        {"NoChannels", Riff({Chunk("fmt ", FmtPayload(1, 0, 44100, 16)), kData}), WaveErrFormat},
        {"FourBits", Riff({Chunk("fmt ", FmtPayload(1, 1, 44100, 4)), kData}), WaveErrDepth},
        {"SevenBits", Riff({Chunk("fmt ", FmtPayload(1, 1, 44100, 7)), kData}), WaveErrDepth},
        {"ThirtyThreeBits", Riff({Chunk("fmt ", FmtPayload(1, 1, 44100, 33)), kData}), WaveErrDepth},
        {"FortyBits", Riff({Chunk("fmt ", FmtPayload(1, 2, 44100, 40)), kData}), WaveErrDepth},
        {"NoDataChunk", Riff({kFmt, list}), WaveErrFormat},
        {"NoFmtChunk", Riff({list, kData}), WaveErrFormat},
        {"FmtShorterThan16", Riff({Chunk("fmt ", FmtPayload(1, 2, 44100, 16).substr(0, 14)), kData}),
            WaveErrFormat},
        {"NotRiff", "RIFX" + Riff({kFmt, kData}).substr(4), WaveErrFormat},
        {"NotWave",
            "RIFF" + U32(static_cast<uint32_t>(4 + kFmt.size() + kData.size())) + "AVI " + kFmt + kData,
            WaveErrFormat},
        {"ZeroLength", "", WaveErrFormat},
        {"OnlyRiffHeader", "RIFF" + U32(4) + "WAVE", WaveErrFormat},
        {"CutInsideRiffHeader", "RIFF" + U32(100) + "WA", WaveErrFormat},
        {"CutInsideFmt", Riff({kFmt, kData}).substr(0, 12 + 8 + 10), WaveErrFormat},
        {"CutInsideDataHeader", Riff({kFmt, kData}).substr(0, 12 + kFmt.size() + 6), WaveErrFormat},
        {"HugeChunkBeforeFmt", Riff({ChunkWithSize("junk", 0xFFFFFFF0, "xx"), kFmt, kData}), WaveErrFormat},
        {"HugeChunkBeforeData", Riff({kFmt, ChunkWithSize("junk", 0x7FFFFFFF, "xx"), kData}), WaveErrFormat},
        {"HugeFmt", Riff({ChunkWithSize("fmt ", 0xFFFFFFF0, FmtPayload(1, 2, 44100, 16)), kData}),
            WaveErrFormat},
        {"TextFile", "Dies ist keine Wavedatei.\n", WaveErrFormat},
    };
}

class WaveHeader : public ::testing::TestWithParam<HeaderCase> { };

TEST_P(WaveHeader, OpensOrRefusesWithItsCode)
{
    const auto& c = GetParam();
    TempDir dir;
    const std::string path = dir.File("h.wav");
    WriteFileBytes(path, c.bytes);

    // Constructed before the watch starts, so that the object's own buffers are not held against
    // the limit.
    CWaveFile wave;
    AllocationWatch watch;
    const int code = wave.OpenRead(path);
    ASSERT_EQ(code, c.code);
    EXPECT_EQ(wave.IsOpen(), code == WaveOk);
    // A refused file has no format or data to compare, so only the allocation limit is left to
    // check.
    if (code != WaveOk) {
        EXPECT_LE(watch.Largest(), kAllocationLimit);
        return;
    }
    // The format can be fixed here because every case that opens is 16-bit stereo at 44100 Hz; a
    // new case with another format would need its own expected fields.
    EXPECT_EQ(wave.Format().channels, 2);
    EXPECT_EQ(wave.Format().samplesPerSec, 44100u);
    EXPECT_EQ(wave.Format().bitsPerSample, 16);
    EXPECT_EQ(wave.Format().avgBytesPerSec, 176400u);
    EXPECT_EQ(wave.DataBytes(), c.dataBytes);

    // Read the whole chunk as a run would (in whole frames) and compare with what the file holds.
    std::vector<int32_t> values;
    ReadCursor cursor;
    // The end is aligned to whole frames. For EmptyData it is 0, and the loop must then deliver no
    // values at all.
    cursor.end = wave.AlignToBlock(wave.DataBytes());
    // ReadBlock advances the cursor itself and returns something other than 0 when nothing is
    // left. The guard ends the loop after 100 blocks, so a reader that never reports the end fails
    // the count below instead of hanging the test.
    for (int guard = 0; guard < 100 && wave.ReadBlock(0, 0, cursor) == 0; ++guard)
        values.insert(values.end(), wave.BlockBegin(), wave.BlockEnd());
    ASSERT_EQ(static_cast<int>(values.size()), c.values);
    for (int i = 0; i < c.values; ++i)
        EXPECT_EQ(values[i], StaircaseValue(16, i)) << i;
    // Checked again at the end because the watch has also covered the reading, not just the
    // opening.
    EXPECT_LE(watch.Largest(), kAllocationLimit);
}

INSTANTIATE_TEST_SUITE_P(Files, WaveHeader, ::testing::ValuesIn(HeaderCases()),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WaveHeaderFailures, FailedOpenLeavesTheObjectUsable)
{
    TempDir dir;
    const std::string bad = dir.File("bad.wav");
    const std::string good = dir.File("good.wav");
    WriteFileBytes(bad, Riff({Chunk("fmt ", FmtPayload(1, 1, 8000, 4)), kData}));
    WriteFileBytes(good, Riff({kFmt, kData}));

    CWaveFile wave;
    // The 4-bit file is refused only once its format has been read, so the failure comes with the
    // file already open. The same object must then open and read the good file without any reset
    // by the caller.
    ASSERT_EQ(wave.OpenRead(bad), WaveErrDepth);
    EXPECT_FALSE(wave.IsOpen());
    ASSERT_EQ(wave.OpenRead(good), WaveOk);
    ASSERT_GT(wave.ReadSamples(20), 0);
    // The file holds 10 stereo frames, so index 19 is its very last value, even though more frames
    // were asked for.
    EXPECT_EQ(wave.BlockBegin()[19], StaircaseValue(16, 19));
}

TEST(WaveHeaderFailures, MissingFileOrFolderCannotBeOpened)
{
    TempDir dir;
    CWaveFile wave;
    EXPECT_EQ(wave.OpenRead(dir.File("missing.wav")), WaveErrOpen);
    // On POSIX systems a folder can be opened for reading like a file, so a successful system call
    // alone does not prove that there is a file to read.
    EXPECT_EQ(wave.OpenRead(dir.Path().string()), WaveErrOpen);
    EXPECT_FALSE(wave.IsOpen());
}

// A FIFO would block the opening until some writer came along: it is refused at once.
TEST(WaveHeaderFailures, AFifoIsRefusedWithoutWaiting)
{
    TempDir dir;
    const std::string fifo = dir.File("pipe.wav");
    // Asserted, because without the FIFO the calls below would fail merely for a missing file and
    // prove nothing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    CWaveFile wave;
    EXPECT_EQ(wave.OpenRead(fifo), WaveErrOpen);
    EXPECT_EQ(wave.OpenRead(fifo, WaveOpenMode::ReadWrite), WaveErrOpen);
    WaveFormat format;
    // Only the refusal matters here, not which code it gives. A call that waited for the other end
    // of the pipe would never return, so reaching the end of the test is part of the check.
    EXPECT_NE(wave.OpenWrite(fifo, format, WaveWriteMode::Overwrite), WaveOk);
}

// Editing in place ends a file with its data: a format chunk behind them would be cut off.
TEST(WaveHeaderFailures, AFormatBehindTheDataIsReadButNotEditedInPlace)
{
    TempDir dir;
    const std::string path = dir.File("late.wav");
    const std::string bytes = Riff({kData, kFmt});
    WriteFileBytes(path, bytes);
    CWaveFile wave;
    EXPECT_EQ(wave.OpenRead(path), WaveOk);
    // The same file that just opened for reading is refused once writing is requested, so the
    // refusal depends on the mode and not on the header alone.
    EXPECT_EQ(wave.OpenRead(path, WaveOpenMode::ReadWrite), WaveErrInPlace);
    WaveFormat format;
    for (const WaveWriteMode mode : {WaveWriteMode::Append, WaveWriteMode::Overwrite})
        EXPECT_EQ(wave.OpenWrite(path, format, mode), WaveErrInPlace);
    // None of the three refused openings may have touched the file, not even to truncate it or to
    // rewrite its header.
    EXPECT_EQ(ReadFileBytes(path), bytes);
}

TEST(WaveHeaderFailures, ClosedObjectRefusesToReadOrWrite)
{
    CWaveFile wave;
    ReadCursor cursor;
    // The range is not empty, so ReadBlock has to fail because no file is open and not because
    // there is nothing left to read.
    cursor.end = 1000;
    EXPECT_LE(wave.ReadSamples(10), 0);
    EXPECT_NE(wave.ReadBlock(0, 0, cursor), 0);
    EXPECT_EQ(wave.Seek(0, SeekOrigin::Start), -1);
}

// Every wave error code has its text; the box is the one the user knows from every failure.
struct MessageCase {
    int code;
    const char* text;
};
void PrintTo(const MessageCase& c, std::ostream* os)
{
    *os << c.code;
}

class WaveErrorMessage : public ::testing::TestWithParam<MessageCase> { };

TEST_P(WaveErrorMessage, ShowsTheTextInAWarningBox)
{
    const auto& c = GetParam();
    ScriptedPrompter prompter;
    // The code is handed back unchanged, so a caller can report a failure and return it in one
    // statement.
    EXPECT_EQ(CWaveFile::ReportFileError(c.code, prompter), c.code);
    EXPECT_EQ(CWaveFile::ErrorText(c.code), c.text);
    // Exactly one box may appear, and the checks below index the first message, so an empty list
    // has to stop the test here.
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, c.text);
    EXPECT_EQ(prompter.messages[0].caption, "File Error");
    EXPECT_EQ(prompter.messages[0].icon, MsgIcon::Warning);
    EXPECT_EQ(prompter.messages[0].buttons, MsgButtons::Ok);
}

// The fallback for codes without a text of their own. The texts are compared character by
// character, spaces included, so a change to the wording has to be made here as well.
const char* const kOtherError = "FEHLER: Konnte die gewählte Datei nicht öffnen. Beim Zugriff auf die Datei "
                                "ist ein Fehler aufgetreten.";

// The last three cases reach the fallback in different ways: 1 lies far below the known codes, 109
// in a gap between them, and -1 is negative.
INSTANTIATE_TEST_SUITE_P(Codes, WaveErrorMessage,
    ::testing::Values(MessageCase {104, "Interner Fehler: Kontaktieren Sie den Trevanne Support. "},
        MessageCase {107, "FEHLER: Beim Zugriff auf die Wavedatei ist ein Speicherfehler aufgetreten."},
        MessageCase {108,
            "FEHLER: Kann die Datei nicht öffnen. Diese wird eventuell von einem anderen Programm "
            "genutzt oder ist defekt."},
        MessageCase {110, "FEHLER: Diese Wavedatei enthält ein nicht unterstütztes Format."},
        MessageCase {112, "FEHLER: Dieser Dateityp wird nicht unterstützt."},
        MessageCase {113,
            "FEHLER: Die Wavedatei wurde in einer Auflösung aufgenommen, die nicht von Kavix "
            "unterstützt wird. Kavix  unterstützt Dateien, die eine Auflöung von 16 Bit haben."},
        MessageCase {115,
            "FEHLER: Kann nicht in spezifizierte Wavedatei schreiben. Stellen Sie sicher, daß genug "
            "freier Festplattenplatz vorhanden ist. "},
        MessageCase {116,
            "FEHLER: In dieser Wavedatei steht das Format hinter den Audiodaten. Sie kann gelesen, aber "
            "nicht direkt bearbeitet werden. Filtern oder kopieren Sie sie zuerst in eine neue Datei."},
        MessageCase {117,
            "FEHLER: Die Wavedatei ist schreibgeschützt und kann nicht verändert werden. Prüfen Sie die "
            "Dateirechte."},
        MessageCase {1, kOtherError}, MessageCase {109, kOtherError}, MessageCase {-1, kOtherError}),
    [](const auto& info) {
        // A minus sign is not allowed in a test name, so -1 becomes "Code0Negative"; a second
        // negative code would get the same name and clash with it.
        return "Code" + std::to_string(info.param.code < 0 ? 0 : info.param.code)
            + (info.param.code < 0 ? "Negative" : "");
    });

TEST(WaveErrorMessageNone, SuccessShowsNothing)
{
    ScriptedPrompter prompter;
    EXPECT_EQ(CWaveFile::ReportFileError(WaveOk, prompter), WaveOk);
    EXPECT_TRUE(prompter.messages.empty());
}

TEST(WaveInfo, GivesTheHeaderOfAGoodFile)
{
    TempDir dir;
    const std::string path = dir.File("i.wav");
    // 33 mono values of 3 bytes make 99 bytes. The size is odd on purpose for the check below: a
    // pad byte counted as data would show up as 100.
    WriteFileBytes(path, PcmWave(1, 22050, 24, StaircaseBytes(24, 33)));
    ScriptedPrompter prompter;
    WaveInfo info;
    ASSERT_EQ(CWaveFile::GetWaveInfo(path, info, &prompter), WaveOk);
    EXPECT_EQ(info.dataBytes, 99u);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.samplesPerSec, 22050u);
    EXPECT_EQ(info.blockAlign, 3);
    EXPECT_EQ(info.bitsPerSample, 24);
    EXPECT_TRUE(prompter.messages.empty());
}

TEST(WaveInfo, ReportsWhatKeepsAFileFromOpening)
{
    TempDir dir;
    const std::string fourBit = dir.File("4.wav");
    WriteFileBytes(fourBit, PcmWave(1, 8000, 4, "xx"));
    ScriptedPrompter prompter;
    WaveInfo info;
    EXPECT_EQ(CWaveFile::GetWaveInfo(dir.File("missing.wav"), info, &prompter), WaveErrOpen);
    EXPECT_EQ(CWaveFile::GetWaveInfo(fourBit, info, &prompter), WaveErrDepth);
    // One box for each failed call, in the order of the calls. Comparing with the texts of 108 and
    // 113 also ties WaveErrOpen and WaveErrDepth to the messages the user sees.
    EXPECT_EQ(
        prompter.Texts(), (std::vector<std::string> {CWaveFile::ErrorText(108), CWaveFile::ErrorText(113)}));
    // Without a prompter the code still comes back.
    EXPECT_EQ(CWaveFile::GetWaveInfo(fourBit, info, nullptr), WaveErrDepth);
}

} // namespace
} // namespace faceton::test
