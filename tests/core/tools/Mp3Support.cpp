/*
 * Builds the inputs for MP3 tests and measures their results: it synthesises a wave file, runs
 * shell commands, reads 16-bit samples back from a converted wave or from ffmpeg's decoding, and
 * compares two such sample lists. Both lists are interleaved, so shifts and ranges count frames
 * and are multiplied by the channel count before indexing. The comparison finds the shift with the
 * smallest peak difference in a short probe, then measures the whole overlap at that shift. Frame
 * headers and silent frames are packed by hand, with no encoder involved.
 */
#include "Mp3Support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/wave/CWaveFile.h"
#include "support/WaveBuilder.h"

namespace faceton::test {

bool HaveProgram(const std::string& name)
{
    return RunCommand("command -v " + name + " >/dev/null 2>&1") == 0;
}

std::string SineWave(const TempDir& dir, const std::string& name, int channels, int rate, double seconds)
{
    const auto frames = static_cast<size_t>(seconds * rate);
    std::vector<int32_t> values;
    values.reserve(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            // A sweep under a steady tone: no stretch repeats, so the alignment has one answer.
            const double t = static_cast<double>(i) / rate;
            const double f = c == 0 ? 440.0 : 660.0;
            // The phase f/2*t + 150*t*t gives a momentary frequency of f/2 + 300*t: the first
            // channel sweeps from 220 Hz to 520 Hz in one second. The two amplitudes add up to
            // 13000 at most, well inside 16 bits.
            const double sweep = 2 * M_PI * (f / 2 * t + 150 * t * t);
            values.push_back(static_cast<int32_t>(9000 * std::sin(2 * M_PI * f * t) + 4000 * std::sin(sweep)));
        }
    const std::string path = dir.File(name);
    WriteFileBytes(path, PcmWave(static_cast<uint16_t>(channels), static_cast<uint32_t>(rate), 16, SampleBytes(16, values)));
    return path;
}

void MustRun(const std::string& command)
{
    // A fatal assertion leaves only this function; the caller carries on after a failed command.
    ASSERT_EQ(RunCommand(command + " >/dev/null 2>&1"), 0) << command;
}

std::vector<int16_t> ConvertedSamples(const std::string& path, int* channels, int* rate)
{
    CWaveFile wave;
    // Returning here leaves channels and rate untouched.
    if (wave.OpenRead(path) != WaveOk || wave.Format().bitsPerSample != 16)
        return {};
    if (channels)
        *channels = wave.Format().channels;
    if (rate)
        *rate = static_cast<int>(wave.Format().samplesPerSec);
    std::vector<int16_t> samples(wave.DataBytes() / 2);
    if (wave.ReadBytes(0, samples.data(), samples.size() * 2) != static_cast<int64_t>(samples.size() * 2))
        return {};
    return samples;
}

std::vector<int16_t> FfmpegSamples(const TempDir& dir, const std::string& mp3)
{
    // The name is fixed, so a second call with the same folder overwrites the first output.
    const std::string raw = dir.File("ffmpeg.raw");
    // skip_manual: the encoder delay stays in, as it does in ours.
    MustRun("ffmpeg -v error -y -flags2 +skip_manual -i " + ShellQuote(mp3) + " -f s16le -acodec pcm_s16le " + ShellQuote(raw));
    const std::string bytes = ReadFileBytes(raw);
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

namespace {

// Largest difference of ours shifted by shift against reference over [from, to) frames of the
// reference; stops early above limit.
int MaxDifference(const std::vector<int16_t>& ours, const std::vector<int16_t>& reference, int channels, long shift,
    long from, long to, int limit)
{
    int worst = 0;
    for (long i = from * channels; i < to * channels; ++i) {
        const long j = i + shift * channels;
        worst = std::max(worst, std::abs(ours[static_cast<size_t>(j)] - reference[static_cast<size_t>(i)]));
        if (worst > limit)
            return worst;
    }
    return worst;
}

} // namespace

Alignment Align(const std::vector<int16_t>& ours, const std::vector<int16_t>& reference, int channels, long maxShift)
{
    const long ourFrames = static_cast<long>(ours.size()) / channels;
    const long refFrames = static_cast<long>(reference.size()) / channels;
    Alignment best;
    // The probe lies well inside both, past any leading silence.
    const long probeStart = maxShift + 2000;
    const long probeEnd = probeStart + 4096;
    // With maxShift 3000 the probe covers frames 5000 to 9096 and both lists need 12096 frames.
    // Shorter input returns the default result, recognisable by its zero overlap.
    if (probeEnd + maxShift > std::min(ourFrames, refFrames))
        return best;
    for (long shift = -maxShift; shift <= maxShift; ++shift) {
        // The limit is one below the best so far, so a shift is dropped once it can only tie.
        // Equal shifts therefore resolve to the lowest one.
        const int d = MaxDifference(ours, reference, channels, shift, probeStart, probeEnd, best.maxDifference - 1);
        if (d < best.maxDifference) {
            best.maxDifference = d;
            best.shift = shift;
        }
    }
    // A shift of -100 would read before the start of ours, so the overlap begins at frame 100; a
    // positive shift shortens its end instead.
    const long from = std::max(0L, -best.shift);
    const long to = std::min(refFrames, ourFrames - best.shift);
    best.overlapFrames = to - from;
    best.maxDifference = MaxDifference(ours, reference, channels, best.shift, from, to, 1 << 30);
    return best;
}

std::string FrameHeader(int versionBits, int layerBits, int bitrateIndex, int rateIndex, bool padding, int mode, bool noCrc)
{
    std::string h(4, '\0');
    h[0] = static_cast<char>(0xFF);
    // Fields are not masked, so a value too wide for its field spills into its neighbours. Version
    // 3, layer 3 and noCrc give 0xE0 | 0x18 | 0x06 | 1 = 0xFF.
    h[1] = static_cast<char>(0xE0 | versionBits << 3 | layerBits << 1 | (noCrc ? 1 : 0));
    h[2] = static_cast<char>(bitrateIndex << 4 | rateIndex << 2 | (padding ? 2 : 0));
    h[3] = static_cast<char>(mode << 6);
    return h;
}

std::string SilentFrame(const std::string& header, int length)
{
    // length must be at least the header's size, because the unsigned subtraction would wrap.
    return header + std::string(static_cast<size_t>(length) - header.size(), '\0');
}

} // namespace faceton::test
