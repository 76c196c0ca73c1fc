// MP3 import: streams of the Debian encoders decoded against ffmpeg's decoding of the same file,
// Layer I and free-format frames built here, tags, damaged and hostile input, and the naming of
// the wave file.

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "Mp3Support.h"
#include "core/tools/ConvertMp3.h"
#include "core/tools/Mp3Frame.h"
#include "core/platform/Services.h"
#include "core/wave/CWaveFile.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"

namespace faceton::test {
namespace {

namespace fs = std::filesystem;

// ID3v2 tag header of the given version with a syncsafe size.
std::string Id3Header(int version, uint32_t size)
{
    // The header is ten bytes: the three letters, a version byte, two zero bytes and four size
    // bytes. The size counts only what follows these ten.
    std::string h = "ID3";
    h += static_cast<char>(version);
    h += '\0';
    h += '\0';
    // Each size byte carries seven bits, highest group first, so its top bit stays clear and the
    // size cannot look like a sync. 4086 is 31 * 128 + 118 and becomes 0, 0, 31, 118; the largest
    // size that fits is 0x0FFFFFFF. The shift binds tighter than the mask, so the value is shifted
    // first.
    for (int shift = 21; shift >= 0; shift -= 7)
        h += static_cast<char>(size >> shift & 0x7F);
    return h;
}

// Inputs go to dir_, where the wave is expected beside its MP3; temp_ is handed to ConvertMp3 as
// the folder to fall back on. Keeping the two apart lets a test tell from the returned path which
// way the conversion went.
class Mp3Import : public ::testing::Test {
protected:
    // Converts mp3 to the wave name it suggests; the name written, or empty on failure.
    std::string Convert(const std::string& mp3)
    {
        // ConvertMp3 takes the name by reference and may replace it, for instance with one in the
        // temporary folder. The tests therefore have to use the name returned here and not the one
        // Mp3WaveName suggested.
        std::string wave = Mp3WaveName(mp3);
        return ConvertMp3(mp3, wave, temp_.Path().string()) == 0 ? wave : std::string();
    }

    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir_.File(name);
        WriteFileBytes(path, bytes);
        return path;
    }

    void NeedEncoders(std::initializer_list<const char*> programs)
    {
        for (const char* program : programs)
            if (!HaveProgram(program))
                GTEST_SKIP() << program << " is not installed (scripts/install-deps.sh installs it)";
    }

    // A 3-second stream of the encoder command (source and output appended).
    std::string Encode(const std::string& name, const std::string& encoder, int channels, int rate)
    {
        // The source ends in .src.wav so that name.wav stays free. Were it called name.wav, the
        // converted wave would have to take a numbered name and the name check in
        // DecodesLikeFfmpeg would fail.
        const std::string source = SineWave(dir_, name + ".src.wav", channels, rate, 3.0);
        const std::string mp3 = dir_.File(name + ".mp3");
        MustRun(encoder + " " + ShellQuote(source) + " " + ShellQuote(mp3));
        return mp3;
    }

    TempDir dir_;
    TempDir temp_;
};

TEST_F(Mp3Import, DecodesLikeFfmpeg)
{
    NeedEncoders({"lame", "twolame", "ffmpeg"});
    struct Case {
        const char* name;
        const char* encoder;
        int channels;
        int rate;
        int samplesPerFrame;
    };
    // samplesPerFrame is per channel. Layer III halves it to 576 below MPEG-1, while Layer II
    // keeps 1152 even at 24000 Hz, which is why the last case differs from the two low-rate Layer
    // III ones.
    const Case cases[] = {
        {"l3-joint", "lame --quiet -b 128", 2, 44100, 1152},
        {"l3-stereo-crc", "lame --quiet -m s -p -b 192", 2, 48000, 1152},
        {"l3-mono", "lame --quiet -m m -b 64", 1, 32000, 1152},
        {"l3-vbr", "lame --quiet -V 4", 2, 44100, 1152},
        {"l3-mpeg2", "lame --quiet -b 64", 2, 22050, 576},
        {"l3-mpeg25", "lame --quiet -m m -b 16", 1, 8000, 576},
        {"l2-stereo", "twolame --quiet -b 192", 2, 44100, 1152},
        {"l2-mono", "twolame --quiet -m m -b 96", 1, 48000, 1152},
        {"l2-mpeg2", "twolame --quiet -b 64", 2, 24000, 1152},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string mp3 = Encode(test.name, test.encoder, test.channels, test.rate);
        const std::string wave = Convert(mp3);
        ASSERT_EQ(wave, dir_.File(std::string(test.name) + ".wav"));
        int channels = 0;
        int rate = 0;
        const std::vector<int16_t> ours = ConvertedSamples(wave, &channels, &rate);
        EXPECT_EQ(channels, test.channels);
        EXPECT_EQ(rate, test.rate);
        // Only whole frames may be written. For stereo with 1152 samples a frame, the number of
        // values must divide by 2304.
        ASSERT_EQ(ours.size() % static_cast<size_t>(test.samplesPerFrame * channels), 0u);

        const std::vector<int16_t> reference = FfmpegSamples(dir_, mp3);
        const long frameSamples = test.samplesPerFrame;
        // The sizes are unsigned, so a shorter result wraps around in the subtraction; the cast to
        // long turns it back into a negative number before the division. 2304 stereo values too
        // few give -2304 / 2 = -1152 samples per channel.
        const long lengthDifference = static_cast<long>(ours.size() - reference.size()) / channels;
        EXPECT_LE(std::labs(lengthDifference), 3 * frameSamples);
        // The two decoders need not start at the same sample, so the streams are lined up before
        // they are compared. The limit is the three frames already allowed for the length, 3456
        // samples per channel at 1152 a frame.
        const Alignment a = Align(ours, reference, channels, 3 * frameSamples);
        EXPECT_LE(a.maxDifference, 2) << "shift " << a.shift;
        // A small difference proves little if only a short stretch was compared. The overlap must
        // therefore cover the reference except for at most three frames.
        EXPECT_GE(a.overlapFrames, static_cast<long>(reference.size()) / channels - 3 * frameSamples);
    }
}

TEST_F(Mp3Import, FreeFormatStream)
{
    NeedEncoders({"lame"});
    // ffmpeg does not decode free format; lame's stream at a fixed rate is the reference, since
    // both come from the same encoder on the same input.
    const std::string free = Encode("free", "lame --quiet --freeformat -b 200", 2, 44100);
    // The reference runs at 192 kbit/s, a rate from the table, against 200 for the free-format
    // stream, so the samples can only be close and not equal.
    const std::string fixed = Encode("fixed", "lame --quiet -b 192", 2, 44100);
    Mp3Header header;
    const std::string bytes = ReadFileBytes(free);
    ASSERT_GT(bytes.size(), 10000u);
    const size_t first = FindMp3Sync(reinterpret_cast<const uint8_t*>(bytes.data()), 0, bytes.size());
    // The assertion also makes sure that header has been filled in before its bit rate index is
    // read below.
    ASSERT_GT(ParseFrameHeader(reinterpret_cast<const uint8_t*>(bytes.data()) + first, bytes.size() - first, header), 0);
    // Index 0 marks free format. Without this check an encoder that ignored the option would leave
    // the test comparing two ordinary streams.
    ASSERT_EQ(header.bitrateIndex, 0) << "lame wrote no free-format stream";

    const std::vector<int16_t> ours = ConvertedSamples(Convert(free));
    const std::vector<int16_t> reference = ConvertedSamples(Convert(fixed));
    // Two failed conversions would both give no samples and pass the length check, so an empty
    // result is ruled out first.
    ASSERT_FALSE(ours.empty());
    // Counted in values of both channels: 2 frames * 1152 samples * 2 channels = 4608.
    EXPECT_LE(std::labs(static_cast<long>(ours.size() - reference.size())), 2 * 1152 * 2);
    // Two encodings differ by their quantisation only: well below the signal of about 13000.
    const Alignment a = Align(ours, reference, 2, 2 * 1152);
    EXPECT_LT(a.maxDifference, 600) << "shift " << a.shift;
}

TEST_F(Mp3Import, LayerOneFramesBuiltByHand)
{
    // MPEG-1 Layer I at 44.1 kHz, 128 kbit/s: 136 bytes, 140 with padding.
    const std::string stereo = FrameHeader(3, 3, 4, 0, false, 0);
    const std::string stereoPadded = FrameHeader(3, 3, 4, 0, true, 0);
    // MPEG-2 Layer I mono at 22.05 kHz, 32 kbit/s: 12 * 32000 / 22050 * 4 = 68 bytes.
    const std::string mono = FrameHeader(2, 3, 1, 0, false, 3);
    // Free format, MPEG-1 Layer I at 48 kHz, 200 bytes a frame.
    const std::string free = FrameHeader(3, 3, 0, 1, false, 1);
    // Syncs of invalid headers, and a free-format header that no following header confirms.
    const std::string junk = std::string("\xFF\xFF\xFF\xF0\xF0\xFF\xE2\x00\x00junk", 13);

    struct Case {
        const char* name;
        std::string bytes;
        int channels;
        int rate;
        size_t frames;
    };
    std::string stereoStream = junk;
    // Every third frame is padded, 13 of the 40, so a decoder that kept stepping by the first
    // frame's length would lose the stream at the third frame's end.
    for (int i = 0; i < 40; ++i)
        stereoStream += i % 3 == 2 ? SilentFrame(stereoPadded, 140) : SilentFrame(stereo, 136);
    std::string monoStream;
    for (int i = 0; i < 30; ++i)
        monoStream += SilentFrame(mono, 68);
    std::string freeStream = junk;
    // The last of the 25 frames has no header behind it to measure its length by. It still has to
    // be decoded, with the length known from the frames before.
    for (int i = 0; i < 25; ++i)
        freeStream += SilentFrame(free, 200);
    const Case cases[] = {
        {"stereo", stereoStream, 2, 44100, 40},
        {"mono", monoStream, 1, 22050, 30},
        {"free", freeStream, 2, 48000, 25},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string wave = Convert(Write(std::string(test.name) + ".mp3", test.bytes));
        ASSERT_FALSE(wave.empty());
        int channels = 0;
        int rate = 0;
        const std::vector<int16_t> samples = ConvertedSamples(wave, &channels, &rate);
        EXPECT_EQ(channels, test.channels);
        EXPECT_EQ(rate, test.rate);
        EXPECT_EQ(samples.size(), test.frames * 384 * static_cast<size_t>(test.channels));
        // Each sample has to be zero, so leftovers of the junk or of an earlier frame would show
        // here even if the count is right.
        EXPECT_EQ(std::count(samples.begin(), samples.end(), 0), static_cast<long>(samples.size()));
    }
}

TEST_F(Mp3Import, EveryFrameIsDecoded)
{
    // Frames of zeros behind the header decode to silence (no bits allocated, empty side
    // information). Frames longer than the refill mark straddle the buffer's refills; tiny ones
    // leave many frames in the last buffer.
    struct Case {
        const char* name;
        std::string header;
        int length;
        int count;
        int channels;
        int samplesPerFrame;
    };
    // The lengths follow from the headers: 144 * 384000 / 32000 = 1728 for Layer II, 144 * 320000
    // / 32000 = 1440 for Layer III, and 72 * 8000 / 8000 = 72 for MPEG-2.5. All divide evenly, so
    // no padding is needed.
    const Case cases[] = {
        {"1728-byte Layer II frames", FrameHeader(3, 2, 14, 2, false, 0), 1728, 30, 2, 1152},
        {"1440-byte Layer III frames", FrameHeader(3, 1, 14, 2, false, 0), 1440, 30, 2, 1152},
        {"72-byte frames", FrameHeader(0, 1, 1, 2, false, 3), 72, 50, 1, 576},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::string stream;
        for (int i = 0; i < test.count; ++i)
            stream += SilentFrame(test.header, test.length);
        const std::string wave = Convert(Write("frames.mp3", stream));
        ASSERT_FALSE(wave.empty());
        int channels = 0;
        const std::vector<int16_t> samples = ConvertedSamples(wave, &channels);
        EXPECT_EQ(channels, test.channels);
        // For example 30 * 1152 * 2 = 69120 values for the first case and 50 * 576 * 1 = 28800 for
        // the last. One frame lost at a refill or at the end of the stream breaks the equality.
        EXPECT_EQ(samples.size(), static_cast<size_t>(test.count * test.samplesPerFrame * test.channels));
        // Each case writes frames.mp3 again; removing the wave leaves the name frames.wav free for
        // the next one.
        fs::remove(wave);
    }
}

TEST_F(Mp3Import, FrameHeaders)
{
    struct Case {
        const char* name;
        std::string header;
        int length;  // 0: not a header
        int rate;
        int channels;
    };
    const Case cases[] = {
        {"MPEG-1 L3 128k 44.1k", FrameHeader(3, 1, 9, 0, false, 1), 417, 44100, 2},
        {"MPEG-1 L3 padded", FrameHeader(3, 1, 9, 0, true, 1), 418, 44100, 2},
        {"MPEG-1 L3 with CRC", FrameHeader(3, 1, 9, 0, false, 3, false), 417, 44100, 1},
        {"MPEG-1 L2 192k 48k", FrameHeader(3, 2, 10, 1, false, 2), 576, 48000, 2},
        {"MPEG-1 L1 32k 32k", FrameHeader(3, 3, 1, 2, false, 0), 48, 32000, 2},
        {"MPEG-1 L1 padded", FrameHeader(3, 3, 1, 2, true, 0), 52, 32000, 2},
        {"MPEG-2 L3 64k 22.05k", FrameHeader(2, 1, 8, 0, false, 0), 208, 22050, 2},
        {"MPEG-2 L1 256k 16k", FrameHeader(2, 3, 14, 2, false, 3), 768, 16000, 1},
        {"MPEG-2.5 L3 8k 8k", FrameHeader(0, 1, 1, 2, false, 3), 72, 8000, 1},
        {"MPEG-2.5 L3 160k 11.025k", FrameHeader(0, 1, 14, 0, true, 0), 1045, 11025, 2},
        {"reserved version", FrameHeader(1, 1, 9, 0, false, 0), 0, 0, 0},
        {"reserved layer", FrameHeader(3, 0, 9, 0, false, 0), 0, 0, 0},
        {"bit rate 15", FrameHeader(3, 1, 15, 0, false, 0), 0, 0, 0},
        {"sample rate 3", FrameHeader(3, 1, 9, 3, false, 0), 0, 0, 0},
        {"MPEG-2.5 Layer II", FrameHeader(0, 2, 9, 0, false, 0), 0, 0, 0},
        {"MPEG-2.5 Layer I", FrameHeader(0, 3, 9, 0, false, 0), 0, 0, 0},
        {"free format alone", FrameHeader(3, 1, 0, 0, false, 0), 0, 0, 0},
        {"no sync", std::string("\xFF\xDB\x90\x00", 4), 0, 0, 0},
        {"short", std::string("\xFF\xFB\x90", 3), 0, 0, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Mp3Header header;
        const auto* bytes = reinterpret_cast<const uint8_t*>(test.header.data());
        // The buffer ends long before the frame does. The length is worked out from the header
        // alone and does not promise that the frame's bytes are there.
        const int length = ParseFrameHeader(bytes, test.header.size(), header);
        EXPECT_EQ(length, test.length);
        // The rate and channel count are compared only for an accepted header; the zeros in the
        // refused cases are fillers.
        if (length > 0) {
            EXPECT_EQ(header.SampleRate(), test.rate);
            EXPECT_EQ(header.Channels(), test.channels);
        }
    }

    // Free format: the distance to the next header of the stream, confirmed by the one after.
    const std::string free = FrameHeader(3, 1, 0, 0, false, 0);
    const std::string freePadded = FrameHeader(3, 1, 0, 0, true, 0);
    // Headers stand at 0, 300, 601 and 901. The bare header at the end gives the third frame
    // something to be measured against.
    const std::string stream = SilentFrame(free, 300) + SilentFrame(freePadded, 301) + SilentFrame(free, 300) + free;
    Mp3Header header;
    int found = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(stream.data());
    // No length is known yet, so the fourth argument is 0 and the parser searches for the next
    // header. It also hands the length back through found, for use with later frames.
    EXPECT_EQ(ParseFrameHeader(bytes, stream.size(), header, 0, &found), 300);
    EXPECT_EQ(found, 300);
    // With 300 passed in as the known length, the padding bit of this frame adds its one byte:
    // 301.
    EXPECT_EQ(ParseFrameHeader(bytes + 300, stream.size() - 300, header, 300), 301);
    // A second header nobody confirms is no stream.
    const std::string unconfirmed = SilentFrame(free, 300) + SilentFrame(free, 300) + std::string(400, 'x');
    // The header at 300 would need another at 600, where only filler stands. Free format names no
    // length, so without that second match the distance could be chance.
    EXPECT_EQ(ParseFrameHeader(reinterpret_cast<const uint8_t*>(unconfirmed.data()), unconfirmed.size(), header), 0);

    const std::string hay = std::string("ab\xFF\xD0\xFF\xE0z\xFF", 8);
    const auto* h = reinterpret_cast<const uint8_t*>(hay.data());
    // A sync is 0xFF followed by a byte whose top three bits are set. 0xD0 at index 3 lacks the
    // third bit, so the pair at 2 is passed over and the one at 4 is found.
    EXPECT_EQ(FindMp3Sync(h, 0, hay.size()), 4u);
    // The 0xFF at index 7 has no byte behind it and does not count. Finding nothing is reported as
    // the end of the range, here 8.
    EXPECT_EQ(FindMp3Sync(h, 5, hay.size()), hay.size());
}

TEST_F(Mp3Import, TagsAreSkippedAsVersionThreeOnly)
{
    NeedEncoders({"lame"});
    const std::string plain = ReadFileBytes(Encode("plain", "lame --quiet -b 128", 2, 44100));
    // This reads the plain.mp3 that Encode has just left in dir_, so it must come after the line
    // above.
    const std::vector<int16_t> expected = ConvertedSamples(Convert(dir_.File("plain.mp3")));
    ASSERT_FALSE(expected.empty());
    // A valid header of another stream (mono, 32 kHz, Layer I) inside the tag: found only when
    // the tag is not skipped.
    const std::string decoy = SilentFrame(FrameHeader(3, 3, 1, 2, false, 3), 48);
    std::string body = "TIT2 title " + decoy + decoy + decoy;
    // The body is filled up to 4086 bytes, the size the tag header states. With the ten header
    // bytes the tag takes 4096 in all.
    body += std::string(4086 - body.size(), '\0');

    struct Case {
        const char* name;
        std::string bytes;
        bool sameAsPlain;
    };
    const Case cases[] = {
        {"v2.3 tag of 4096 bytes", Id3Header(3, 4086) + body + plain, true},
        {"v2.3 tag of no bytes", Id3Header(3, 0) + plain, true},
        // Other versions are not skipped: the search starts behind their 10 bytes, so text is
        // passed over but a frame header inside is taken.
        {"v2.4 tag of text", Id3Header(4, 40) + std::string(40, 't') + plain, true},
        {"v2.4 tag claiming 200 MB", Id3Header(4, 0x0FFFFFFF) + std::string(40, 't') + plain, true},
        {"v2.2 tag with a header inside", Id3Header(2, 4086) + body + plain, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string wave = Convert(Write("tagged.mp3", test.bytes));
        ASSERT_FALSE(wave.empty());
        int channels = 0;
        const std::vector<int16_t> samples = ConvertedSamples(wave, &channels);
        // Where the tag is not skipped, the channel count alone tells which stream was taken: the
        // decoy is mono, the encoded stream stereo.
        if (test.sameAsPlain)
            EXPECT_EQ(samples, expected);
        else
            EXPECT_EQ(channels, 1);
        fs::remove(wave);
    }

    // A version 3 tag whose size runs past the end leaves no frame to find.
    std::string wave = dir_.File("past.wav");
    // The claimed size is 268435455 bytes, far more than the stream holds. The version 2.4 case
    // above states the same size and still decodes, because there the size is not used for
    // skipping.
    EXPECT_EQ(ConvertMp3(Write("past.mp3", Id3Header(3, 0x0FFFFFFF) + plain), wave, temp_.Path()), -1);
    EXPECT_FALSE(fs::exists(wave));
}

TEST_F(Mp3Import, DamagedFramesAreLeftOut)
{
    NeedEncoders({"lame", "twolame"});
    struct Case {
        const char* name;
        const char* encoder;
    };
    const Case cases[] = {{"l3", "lame --quiet -b 128"}, {"l2", "twolame --quiet -b 192"}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string mp3 = Encode(test.name, test.encoder, 2, 44100);
        const std::vector<int16_t> whole = ConvertedSamples(Convert(mp3));
        std::string bytes = ReadFileBytes(mp3);
        // Values per stereo frame, both channels counted: 2304. The sizes below are turned into
        // frames with it.
        const size_t frameValues = 1152 * 2;
        const size_t frames = whole.size() / frameValues;
        // Three seconds at 44100 Hz are 132300 samples, or nearly 115 frames of 1152. The margins
        // of 10 and 20 frames used below need a stream about this long.
        ASSERT_GT(frames, 100u);

        // Break the sync of a frame near the middle.
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        size_t at = FindMp3Sync(data, bytes.size() / 2, bytes.size());
        Mp3Header header;
        // Compressed data can hold sync bytes by chance, so candidates are passed over until one
        // parses as a header. The search goes on from at + 1, as starting at the same place would
        // find the same sync again.
        while (ParseFrameHeader(data + at, bytes.size() - at, header) == 0)
            at = FindMp3Sync(data, at + 1, bytes.size());
        // 0x12 has its top three bits clear, so the pair is no longer a sync. The file keeps its
        // length, and the frames behind stay where they were.
        bytes[at + 1] = 0x12;
        const std::vector<int16_t> damaged = ConvertedSamples(Convert(Write("damaged.mp3", bytes)));
        ASSERT_EQ(damaged.size() % frameValues, 0u);
        // The broken frame itself is always gone. A Layer III frame may keep part of its data in
        // the frames before it, so the next one can be lost as well.
        const size_t lost = frames - damaged.size() / frameValues;
        EXPECT_GE(lost, 1u);
        EXPECT_LE(lost, 2u);
        // Before the damage nothing changed; behind it the decoding went on as before.
        const size_t before = (frames / 2 - 10) * frameValues;
        // The middle of the bytes need not be the middle of the samples, so the comparison stops
        // ten frames early. With 114 frames it covers the first 47.
        EXPECT_TRUE(std::equal(whole.begin(), whole.begin() + static_cast<long>(before), damaged.begin()));
        const size_t tail = 20 * frameValues;
        // The damaged result is shorter, so equal positions counted from the start no longer match
        // behind the gap. Both tails are therefore counted from the end, 20 frames or 46080
        // values.
        EXPECT_TRUE(std::equal(whole.end() - static_cast<long>(tail), whole.end(), damaged.end() - static_cast<long>(tail)));

        // A stream cut inside a frame gives a valid, shorter file of whole frames.
        const std::string cut = Convert(Write("cut.mp3", bytes.substr(0, at + 100)));
        WaveInfo info;
        ASSERT_EQ(CWaveFile::GetWaveInfo(cut, info, nullptr), WaveOk);
        // dataBytes counts bytes, two for each 16-bit value, so a stereo frame takes 4608 of them.
        EXPECT_EQ(info.dataBytes % (frameValues * 2), 0u);
        // whole.size() * 2 is the full length in bytes and the second 2 halves it, as the cut lies
        // near the middle. The slack on either side is 20 frames, 92160 bytes.
        EXPECT_LT(info.dataBytes, whole.size() * 2 / 2 + 20 * frameValues * 2);
        EXPECT_GT(info.dataBytes, whole.size() * 2 / 2 - 20 * frameValues * 2);
    }
}

TEST_F(Mp3Import, InputWithoutFramesFails)
{
    std::string noise;
    // A fixed start value gives the same noise on every run, so a failure can be repeated.
    uint32_t state = 12345;
    for (int i = 0; i < 200000; ++i) {
        state = state * 1103515245u + 12345u;
        // The byte is taken from bits 16 to 23, since the low bits of such a generator repeat
        // after short periods. The unsigned arithmetic above wraps by definition.
        noise += static_cast<char>(state >> 16);
    }
    struct Case {
        const char* name;
        std::string bytes;
    };
    // These inputs fail at different stages. A run of 0xFF offers a sync at nearly every byte, but
    // each has bit rate index 15 and is refused, so three million of them also exercise a search
    // that must keep moving on.
    const Case cases[] = {
        {"empty", ""},
        {"text", "Dies ist keine MP3-Datei.\n"},
        {"all 0xFF", std::string(3'000'000, '\xFF')},
        {"sync bytes of reserved layers", [] {
             std::string s;
             // 0xF9 completes the sync but has both layer bits clear, which is the reserved layer.
             // The explicit length 4 keeps the zero byte, at which a plain literal would end.
             for (int i = 0; i < 100000; ++i)
                 s += std::string("\xFF\xF9\x90\x00", 4);
             return s;
         }()},
        {"a lone header", FrameHeader(3, 1, 9, 0, false, 0)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::string wave = dir_.File("out.wav");
        EXPECT_EQ(ConvertMp3(Write("in.mp3", test.bytes), wave, temp_.Path()), -1);
        EXPECT_FALSE(fs::exists(wave));
        // A failed conversion may leave neither a wave nor a working file in the temporary folder.
        EXPECT_TRUE(FolderEntries(temp_.Path()).empty());
    }
    // Random bytes hold chance headers; whatever they give, the result is a valid wave or none.
    std::string wave = dir_.File("noise.wav");
    if (ConvertMp3(Write("noise.mp3", noise), wave, temp_.Path()) == 0) {
        WaveInfo info;
        EXPECT_EQ(CWaveFile::GetWaveInfo(wave, info, nullptr), WaveOk);
    }
    std::string none = dir_.File("none.wav");
    EXPECT_EQ(ConvertMp3(dir_.File("missing.mp3"), none, temp_.Path()), -1);
    EXPECT_EQ(ConvertMp3(dir_.Path(), none, temp_.Path()), -1);
    // Opening a pipe for reading waits until someone writes to it. The conversion has to refuse it
    // without such a wait, or the test would hang here.
    ASSERT_EQ(::mkfifo(dir_.File("pipe.mp3").c_str(), 0600), 0);
    EXPECT_EQ(ConvertMp3(dir_.File("pipe.mp3"), none, temp_.Path()), -1);
}

// Makes a folder unwritable for the test's lifetime, also for root (immutable flag).
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const fs::path& folder)
        : folder_(folder)
    {
        // Permission bits do not stop root from writing, so as root the immutable flag is used
        // instead. Setting it can fail, for example on a file system without such flags; ok_ then
        // stays false.
        if (::geteuid() != 0)
            ok_ = ::chmod(folder.c_str(), 0555) == 0;
        else
            ok_ = RunCommand("chattr +i " + ShellQuote(folder.string()) + " 2>/dev/null") == 0;
    }
    // The folder has to be writable again before its contents can be deleted. Objects of this
    // class are locals of the test body, so they end before the fixture's folders do.
    ~ReadOnlyFolder()
    {
        if (::geteuid() != 0)
            ::chmod(folder_.c_str(), 0755);
        else if (ok_)
            RunCommand("chattr -i " + ShellQuote(folder_.string()));
    }
    // To be asked before relying on the folder being locked; a test that finds false can only
    // skip.
    bool Ok() const { return ok_; }

private:
    fs::path folder_;
    bool ok_ = false;
};

TEST_F(Mp3Import, NamesTheWaveFile)
{
    const std::string frames = [] {
        std::string s;
        for (int i = 0; i < 10; ++i)
            s += SilentFrame(FrameHeader(3, 3, 4, 0, false, 0), 136);
        return s;
    }();
    EXPECT_TRUE(IsMp3Path("/a/Song.MP3"));
    EXPECT_TRUE(IsMp3Path("song.mP3"));
    // Only the end of the file name counts, in any mix of case; a folder called a.mp3 does not
    // make its contents MP3 files.
    EXPECT_FALSE(IsMp3Path("/a.mp3/song"));
    EXPECT_FALSE(IsMp3Path("song.mp4"));
    EXPECT_EQ(Mp3WaveName("/a/Song.MP3"), "/a/Song.wav");
    // The dot in the folder name is not taken for an extension. A name without one gets .wav
    // appended.
    EXPECT_EQ(Mp3WaveName("/a.b/Song"), "/a.b/Song.wav");

    const std::string song = Write("Song.MP3", frames);
    Write("Song.wav", "keep me");
    EXPECT_EQ(Convert(song), dir_.File("Song1.wav"));
    // Song.wav and Song1.wav are both taken by now, so the number goes up once more and nothing is
    // overwritten.
    EXPECT_EQ(Convert(song), dir_.File("Song2.wav"));
    EXPECT_EQ(ReadFileBytes(dir_.File("Song.wav")), "keep me");
    // A trailing number is counted on from.
    Write("Take7.mp3", frames);
    // The file is empty but still occupies the name, so the next number is 8 and not 71.
    Write("Take7.wav", "");
    EXPECT_EQ(Convert(dir_.File("Take7.mp3")), dir_.File("Take8.wav"));

    // A name taken by something that is not a writable file sends the wave to the temporary
    // folder, under a free name there too.
    fs::create_directory(dir_.File("Dir.wav"));
    Write("Dir.mp3", frames);
    WriteFileBytes(temp_.Path() / "Dir.wav", "older");
    EXPECT_EQ(Convert(dir_.File("Dir.mp3")), (temp_.Path() / "Dir1.wav").string());
    EXPECT_EQ(ReadFileBytes(temp_.Path() / "Dir.wav"), "older");
    // The link points to nothing, so a check that follows it reports the name as free. Writing
    // would then create nowhere.wav at the far end of the link, which the last check of this test
    // rules out.
    fs::create_symlink(dir_.File("nowhere.wav"), dir_.File("Link.wav"));
    Write("Link.mp3", frames);
    EXPECT_EQ(Convert(dir_.File("Link.mp3")), (temp_.Path() / "Link.wav").string());
    EXPECT_FALSE(fs::exists(dir_.File("nowhere.wav")));
}

TEST_F(Mp3Import, AReadOnlyFolderSendsTheWaveToTheTemporaryFolder)
{
    const fs::path folder = dir_.Path() / "cd";
    fs::create_directory(folder);
    std::string frames;
    for (int i = 0; i < 10; ++i)
        frames += SilentFrame(FrameHeader(3, 3, 4, 0, false, 0), 136);
    // The MP3 must be in place before the folder is locked on the next line.
    WriteFileBytes(folder / "Track.mp3", frames);
    ReadOnlyFolder readOnly(folder);
    if (!readOnly.Ok())
        GTEST_SKIP() << "cannot make a folder read-only here";
    EXPECT_EQ(Convert((folder / "Track.mp3").string()), (temp_.Path() / "Track.wav").string());
    EXPECT_EQ(ConvertedSamples((temp_.Path() / "Track.wav").string()).size(), 10u * 384 * 2);

    // With the temporary folder unwritable too there is nowhere to go.
    ReadOnlyFolder tempReadOnly(temp_.Path());
    std::string wave = (folder / "Track.wav").string();
    // The fallback folder passed here is one that was never created, so neither place can take the
    // wave and the conversion reports -1.
    EXPECT_EQ(ConvertMp3((folder / "Track.mp3").string(), wave, (dir_.Path() / "missing").string()), -1);
}

TEST_F(Mp3Import, OpeningReportsFailure)
{
    test::ScriptedPrompter prompter;
    HeadlessPump pump;
    ManualClock clock;
    CSettingsStore settings(dir_.Path() / "Sonavel.ini");
    CPrivateProfile presets(dir_.Path() / "presets.ini");
    AppSettings app;
    app.tempPath = temp_.Path().string();
    Services services {prompter, pump, clock, settings, presets, app};

    EXPECT_EQ(ConvertMp3ForOpening(Write("bad.mp3", "text"), services), std::nullopt);
    // The whole list is compared, so the failure must be told once and with no other message.
    EXPECT_EQ(prompter.Texts(), std::vector<std::string> {kConvertMp3FailedText});
    EXPECT_EQ(pump.lastStatus, kConvertingMp3Status);
    // Zero shows that the wait state was ended again on the failure path too.
    EXPECT_EQ(pump.waitDepth, 0);

    std::string frames;
    for (int i = 0; i < 3; ++i)
        frames += SilentFrame(FrameHeader(3, 3, 4, 0, false, 0), 136);
    EXPECT_EQ(ConvertMp3ForOpening(Write("good.mp3", frames), services), dir_.File("good.wav"));
    // The count is still the one message from the failed file: a successful opening tells the user
    // nothing.
    EXPECT_EQ(prompter.messages.size(), 1u);
}

} // namespace
} // namespace faceton::test
