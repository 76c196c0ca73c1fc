// Files written by another tool open with the values that tool put in them, and files we write
// read back in that tool with the values we wrote. The other tool's files are made at test time.

#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "support/TestSignals.h"
#include "support/WaveBuilder.h"

namespace faceton::test {
namespace {

// Frames, not values: a stereo file holds 10000 values.
constexpr int kFrames = 5000;

struct Riff {
    std::vector<std::pair<std::string, std::string>> chunks; // id and payload, in file order
};

// Splits a well-formed file into its chunks so that tests can rearrange them.
Riff SplitChunks(const std::string& file)
{
    Riff riff;
    // Skips the 12 bytes ahead of the first chunk: "RIFF", the file size and "WAVE".
    size_t at = 12;
    while (at + 8 <= file.size()) {
        const auto* p = reinterpret_cast<const unsigned char*>(file.data() + at + 4);
        // The size is little-endian. Bytes are read as unsigned so that none above 127 turns
        // negative, and the top one is widened first so that its shift cannot reach the sign bit
        // of an int.
        const size_t size = p[0] | p[1] << 8 | p[2] << 16 | static_cast<size_t>(p[3]) << 24;
        riff.chunks.emplace_back(file.substr(at, 4), file.substr(at + 8, size));
        // A chunk of odd size is followed by a pad byte that its size leaves out: a payload of 3
        // bytes advances by 8 + 3 + 1 = 12.
        at += 8 + size + (size & 1);
    }
    return riff;
}

// Riff stores no sizes, so a test can lengthen a payload or insert a chunk without correcting any
// length itself.
std::string Join(const Riff& riff)
{
    std::vector<std::string> chunks;
    for (const auto& [id, payload] : riff.chunks)
        chunks.push_back(Chunk(id, payload));
    return RiffWave(chunks);
}

class SoxFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so a machine without sox reports
        // skipped tests rather than failed ones.
        if (RunCommand("sox --version >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "sox is not installed (scripts/install-deps.sh installs it)";
    }

    // Makes a wave file with sox from a staircase of the given depth.
    std::string MakeWithSox(int bits, int channels, const std::string& outputOptions, const std::string& name)
    {
        const std::string raw = dir_.File(name + ".raw");
        const std::string wav = dir_.File(name + ".wav");
        WriteFileBytes(raw, StaircaseBytes(bits, kFrames * channels));
        // Raw data carries no header, so the command has to describe it; 8-bit samples in wave
        // files are unsigned and deeper ones signed.
        const std::string encoding = bits == 8 ? "unsigned" : "signed";
        // sox applies options to the file name that follows them, so outputOptions must stand
        // between the two paths.
        const std::string command = "sox -t raw -r 22050 -e " + encoding + " -b " + std::to_string(bits)
            + " -c " + std::to_string(channels) + " " + ShellQuote(raw) + " " + outputOptions + " "
            + ShellQuote(wav) + " 2>/dev/null";
        EXPECT_EQ(RunCommand(command), 0) << command;
        return wav;
    }

    TempDir dir_;
};

void ExpectStaircase(const std::string& path, int bits, int channels)
{
    CWaveFile wave;
    ASSERT_EQ(wave.OpenRead(path), WaveOk);
    EXPECT_EQ(wave.Format().channels, channels);
    EXPECT_EQ(wave.Format().samplesPerSec, 22050u);
    EXPECT_EQ(wave.Format().bitsPerSample, bits);
    // For 24-bit stereo this is 5000 * 2 * 24 / 8 = 30000 bytes.
    EXPECT_EQ(wave.DataBytes(), static_cast<uint32_t>(kFrames * channels * bits / 8));
    EXPECT_TRUE(wave.Close());
    std::vector<int32_t> values;
    ASSERT_EQ(ReadWaveValues(path, values), WaveOk);
    ASSERT_EQ(values.size(), static_cast<size_t>(kFrames * channels));
    // 32-bit containers come in scaled to the 24-bit scale.
    for (int i = 0; i < kFrames * channels; ++i)
        ASSERT_EQ(values[i], bits == 32 ? StaircaseValue(32, i) >> 8 : StaircaseValue(bits, i)) << "value " << i;
}

struct SoxCase {
    const char* name;
    // Depth of the raw staircase given to sox; options may choose another for the output, as the
    // Float case does with 32.
    int bits;
    int channels;
    const char* options; // sox's output options
    int code;
};
void PrintTo(const SoxCase& c, std::ostream* os)
{
    *os << c.name;
}

class SoxWritten : public SoxFiles, public ::testing::WithParamInterface<SoxCase> { };

TEST_P(SoxWritten, OpensWithItsValuesOrIsRefused)
{
    const auto& c = GetParam();
    const std::string wav = MakeWithSox(c.bits, c.channels, c.options, "sox");
    if (c.code != WaveOk) {
        CWaveFile wave;
        EXPECT_EQ(wave.OpenRead(wav), c.code);
        return;
    }
    ExpectStaircase(wav, c.bits, c.channels);
}

// Three channels are refused with the plain tag as well as the extensible one, so it is the
// channel count that decides.
INSTANTIATE_TEST_SUITE_P(Formats, SoxWritten,
    ::testing::Values(SoxCase {"Mono8", 8, 1, "-t wav", WaveOk}, SoxCase {"Stereo8", 8, 2, "-t wav", WaveOk},
        SoxCase {"Mono16", 16, 1, "-t wav", WaveOk}, SoxCase {"Stereo16", 16, 2, "-t wav", WaveOk},
        SoxCase {"Mono24Pcm", 24, 1, "-t wavpcm", WaveOk},
        SoxCase {"Stereo24Pcm", 24, 2, "-t wavpcm", WaveOk},
        // sox marks files of more than 16 bits and multichannel files as extensible; PCM in
        // one or two channels with every bit valid reads as plain PCM
        SoxCase {"Mono24Extensible", 24, 1, "-t wav", WaveOk},
        SoxCase {"Stereo24Extensible", 24, 2, "-t wav", WaveOk},
        SoxCase {"Mono32Extensible", 32, 1, "-t wav", WaveOk},
        SoxCase {"Stereo32Extensible", 32, 2, "-t wav", WaveOk},
        SoxCase {"ThreeChannels", 16, 3, "-t wav", WaveErrFormat},
        SoxCase {"ThreeChannelsPcm", 16, 3, "-t wavpcm", WaveErrFormat},
        SoxCase {"Float", 16, 1, "-t wav -e floating-point -b 32", WaveErrFormat},
        SoxCase {"ImaAdpcm", 16, 1, "-t wav -e ima-adpcm", WaveErrFormat},
        SoxCase {"ALaw", 16, 1, "-t wav -e a-law", WaveErrFormat}),
    [](const auto& info) { return std::string(info.param.name); });

// The same sox file with its chunks rearranged or extended the way other programs write them.
TEST_F(SoxFiles, ExtraChunksAndLongerFormatChunksAreSkipped)
{
    const Riff plain = SplitChunks(ReadFileBytes(MakeWithSox(16, 2, "-t wav", "base")));
    ASSERT_EQ(plain.chunks.size(), 2u);
    ASSERT_EQ(plain.chunks[0].first, "fmt ");
    // The 7 counts "comment" alone; the zero character after it pads the entry to an even length
    // and is added as a char because a string literal would end there. The payload is 4 + 4 + 4 +
    // 7 + 1 = 20 bytes.
    const std::pair<std::string, std::string> list {"LIST", "INFOICMT" + U32(7) + "comment" + '\0'};

    Riff before = plain;
    before.chunks.insert(before.chunks.begin() + 1, list);
    Riff after = plain;
    after.chunks.push_back(list);
    Riff fmt18 = plain;
    // Two zero bytes: an extension size of 0 after the 16-byte format.
    fmt18.chunks[0].second += U16(0);
    Riff odd = plain;
    // With 3 bytes of payload the reader must step over the pad byte, or it would look for "fmt "
    // one byte too early.
    odd.chunks.insert(odd.chunks.begin(), {"junk", "odd"});

    for (const auto& [name, riff] : {std::pair {"list before data", before}, {"list after data", after},
             {"18-byte fmt", fmt18}, {"odd chunk first", odd}}) {
        SCOPED_TRACE(name);
        const std::string path = dir_.File("variant.wav");
        WriteFileBytes(path, Join(riff));
        ExpectStaircase(path, 16, 2);
    }
}

TEST_F(SoxFiles, ExtensibleFormatChunkMarkedAsPlainPcmOpens)
{
    // 40-byte "fmt " plus a "fact" chunk, as sox writes them; only the tag is changed.
    Riff riff = SplitChunks(ReadFileBytes(MakeWithSox(24, 2, "-t wav", "ext")));
    ASSERT_EQ(riff.chunks[0].first, "fmt ");
    // Confirms that sox did write the long form; otherwise the patched file would test nothing
    // new.
    ASSERT_EQ(riff.chunks[0].second.size(), 40u);
    // The tag is the first two bytes, low byte first, and 1 stands for PCM; the other 38 bytes
    // stay.
    riff.chunks[0].second.replace(0, 2, U16(1));
    const std::string path = dir_.File("patched.wav");
    WriteFileBytes(path, Join(riff));
    ExpectStaircase(path, 24, 2);
}

struct WrittenCase {
    int bits;
    int channels;
};
void PrintTo(const WrittenCase& c, std::ostream* os)
{
    *os << c.bits << " bits, " << c.channels << " ch";
}

class WrittenForSox : public SoxFiles, public ::testing::WithParamInterface<WrittenCase> { };

TEST_P(WrittenForSox, SoxReadsTheValuesWeWrote)
{
    const auto [bits, channels] = GetParam();
    const std::string wav = dir_.File("ours.wav");
    std::vector<int32_t> values;
    for (int i = 0; i < kFrames * channels; ++i)
        values.push_back(StaircaseValue(bits, i));
    ASSERT_EQ(WriteWaveValues(wav, PcmFormat(channels, 22050, bits), values), WaveOk);

    const std::string info = RunCapture("sox --i " + ShellQuote(wav) + " 2>&1");
    EXPECT_NE(info.find("Channels       : " + std::to_string(channels)), std::string::npos) << info;
    EXPECT_NE(info.find("Sample Rate    : 22050"), std::string::npos) << info;
    EXPECT_NE(info.find("Precision      : " + std::to_string(bits) + "-bit"), std::string::npos) << info;

    const std::string raw = dir_.File("ours.raw");
    // No output format is given, so sox keeps the depth and encoding of the input and the raw
    // bytes can be compared with the staircase directly.
    ASSERT_EQ(RunCommand("sox " + ShellQuote(wav) + " -t raw " + ShellQuote(raw) + " 2>/dev/null"), 0);
    EXPECT_EQ(ReadFileBytes(raw), StaircaseBytes(bits, kFrames * channels));
}

INSTANTIATE_TEST_SUITE_P(Depths, WrittenForSox,
    ::testing::Values(WrittenCase {8, 1}, WrittenCase {8, 2}, WrittenCase {16, 1}, WrittenCase {16, 2},
        WrittenCase {24, 1}, WrittenCase {24, 2}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so the text of PrintTo cannot
        // be used; 16 and 2 give 16bit_2ch.
        return std::to_string(info.param.bits) + "bit_" + std::to_string(info.param.channels) + "ch";
    });

} // namespace
} // namespace faceton::test
