/*
 * Runs a filter over a wave file in blocks of chosen sizes and supplies the signals, level
 * measurement and table check that go with such tests. FilterValues writes the input with
 * WriteWave and hands over to DriveFilter, which reads the finished destination back with
 * ReadWave. The block sizes from Blockings fit DriveOptions::blockFrames, so one signal can be run
 * with several divisions and the outputs compared. Failures are reported through gtest at the
 * place where they occur.
 */
#include "support/iirFilterDriver.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

#include <gtest/gtest.h>

namespace faceton::test {

WaveFormat PcmFormat(int channels, uint32_t samplesPerSec, int bitsPerSample)
{
    WaveFormat f;
    f.channels = static_cast<uint16_t>(channels);
    f.samplesPerSec = samplesPerSec;
    f.bitsPerSample = static_cast<uint16_t>(bitsPerSample);
    f.blockAlign = static_cast<uint16_t>(channels * ((bitsPerSample + 7) / 8));
    f.avgBytesPerSec = samplesPerSec * f.blockAlign;
    return f;
}

// ASSERT leaves only this function, so the caller carries on after a failure and has to cope with
// a missing or partial file.
void WriteWave(const std::string& path, const WaveFormat& format, const std::vector<int32_t>& values)
{
    CWaveFile wave;
    ASSERT_EQ(wave.OpenWrite(path, format, WaveWriteMode::New), WaveOk) << path;
    for (int32_t v : values)
        ASSERT_EQ(wave.PutSample(v), 1);
    ASSERT_TRUE(wave.FinishWrite());
    wave.Close();
}

std::vector<int32_t> ReadWave(const std::string& path)
{
    std::vector<int32_t> values;
    CWaveFile wave;
    EXPECT_EQ(wave.OpenRead(path), WaveOk) << path;
    // The EXPECT above records a failure without stopping, so an unopened file has to be caught
    // here before its data is used.
    if (!wave.IsOpen())
        return values;
    ReadCursor cursor;
    cursor.end = wave.DataBytes();
    while (wave.ReadBlock(0, 0, cursor) == 0)
        values.insert(values.end(), wave.BlockBegin(), wave.BlockEnd());
    return values;
}

namespace {

// The source's capacity is counted in values but the block sizes in frames. For {1, 333, 7, 1001,
// 2, 1447} in stereo the largest block needs 1447 * 2 = 2894 values.
int BlockCapacity(const DriveOptions& options, int channels)
{
    if (options.blockFrames.empty())
        return kBlockValues;
    return *std::max_element(options.blockFrames.begin(), options.blockFrames.end()) * channels;
}

}  // namespace

DriveResult DriveFilter(CAudioFilter& filter, const std::string& sourcePath, const std::string& destPath,
                        const DriveOptions& options)
{
    DriveResult result;
    WaveInfo info;
    // The channel count is needed before the source is opened, because the capacity derived from
    // it goes into the constructor.
    EXPECT_EQ(CWaveFile::GetWaveInfo(sourcePath, info, nullptr), WaveOk);
    const int capacity = BlockCapacity(options, info.channels);
    CWaveFile source(capacity, kBlockValues);
    CWaveFile destination;
    EXPECT_EQ(source.OpenRead(sourcePath), WaveOk);
    const WaveFormat format = source.Format();
    if (options.writeDestination)
        EXPECT_EQ(destination.OpenWrite(destPath, format, WaveWriteMode::New), WaveOk);
    else
        destination.SetFormat(format);

    const uint32_t rangeEnd = options.end == 0 ? source.DataBytes() : options.end;
    ReadCursor cursor;
    cursor.position = options.start;
    cursor.end = rangeEnd;
    // The run leaves the source at the start of its range before it prepares the filter.
    source.Seek(options.start, SeekOrigin::Start);
    filter.Prepare(source, destination);
    const int lookBack = filter.GetLookBack();
    const int lookAhead = filter.GetLookAhead();
    for (;;) {
        if (!options.blockFrames.empty()) {
            // Past the end of the list the index stays on the last entry, so that size repeats.
            const size_t i = std::min<size_t>(result.blocks, options.blockFrames.size() - 1);
            // Computed in 64 bits, so a large block cannot wrap before it is limited to the range.
            // In 16-bit stereo 333 frames are 1332 bytes, so a block starting at byte 4 ends at
            // 1336.
            const int64_t bytes = int64_t{options.blockFrames[i]} * format.blockAlign;
            // A shorter block than the capacity is cut by ending the range early; ReadBlock
            // starts every block at the cursor's position.
            cursor.end = static_cast<uint32_t>(std::min<int64_t>(rangeEnd, cursor.position + bytes));
        }
        // The position is checked against the end of the whole range, because cursor.end may mark
        // just the end of the current block.
        if (cursor.position >= rangeEnd || source.ReadBlock(lookBack, lookAhead, cursor) != 0)
            break;
        // The block is already in the source when the callback runs; a change made there takes
        // effect from this block's ProcessBlock on.
        if (options.beforeBlock)
            options.beforeBlock(result.blocks, filter);
        // Counted before processing, so a refused block is included.
        ++result.blocks;
        if (filter.ProcessBlock(source, destination) == 0) {
            result.refused = true;
            break;
        }
    }
    // Finish is called after a refusal as well as after a full run.
    filter.Finish(source, destination);
    source.Close();
    // The file must be finished and closed before ReadWave opens it. When nothing is written, the
    // output stays empty.
    if (options.writeDestination) {
        EXPECT_TRUE(destination.FinishWrite());
        destination.Close();
        result.output = ReadWave(destPath);
    }
    return result;
}

std::vector<int32_t> FilterValues(CAudioFilter& filter, const TempDir& dir, const WaveFormat& format,
                                  const std::vector<int32_t>& values, const DriveOptions& options)
{
    const std::string source = dir.File("source.wav");
    WriteWave(source, format, values);
    return DriveFilter(filter, source, dir.File("destination.wav"), options).output;
}

// Starts at phase 0, puts the same value in each channel and truncates toward zero. At 1000 Hz and
// a rate of 48000 a period is 48 frames, with the first peak at frame 12.
std::vector<int32_t> Sine(int frames, int channels, double frequency, double rate, double amplitude)
{
    std::vector<int32_t> values;
    values.reserve(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        const auto v = static_cast<int32_t>(amplitude * std::sin(2.0 * M_PI * frequency * i / rate));
        values.insert(values.end(), channels, v);
    }
    return values;
}

// Each value is drawn separately, so the channels differ from each other. The amplitude must not
// be negative, as the distribution needs its lower bound first.
std::vector<int32_t> Noise(int frames, int channels, int32_t amplitude, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> value(-amplitude, amplitude);
    std::vector<int32_t> values(static_cast<size_t>(frames) * channels);
    for (auto& v : values)
        v = value(random);
    return values;
}

// Any constant offset counts toward the level, since no mean is subtracted. The caller keeps the
// range inside the signal; an empty or reversed one gives 0.
double Rms(const std::vector<int32_t>& values, int channels, int channel, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i) {
        const double v = values[static_cast<size_t>(i) * channels + channel];
        sum += v * v;
    }
    return to > from ? std::sqrt(sum / (to - from)) : 0.0;
}

std::vector<std::vector<int>> Blockings(int frames)
{
    // The empty list selects the run's own block size. In the mixed list the first five sizes add
    // up to 1344 frames, so a longer signal is needed to reach the repeating 1447.
    return {{frames}, {}, {1, 333, 7, 1001, 2, 1447}};
}

void ExpectConsistentParamTable(FilterParamTable table)
{
    // insert reports false for a value already in the set, which is how duplicates show. The
    // checks are not fatal, so one pass names every offending parameter.
    std::set<int> indexes, orders;
    std::set<std::string> names;
    for (const FilterParamSpec& p : table) {
        EXPECT_TRUE(p.index >= 0 && p.index < 11) << p.name;
        EXPECT_LE(p.minValue, p.defaultValue) << p.name;
        EXPECT_LE(p.defaultValue, p.maxValue) << p.name;
        EXPECT_TRUE(indexes.insert(p.index).second) << p.name;
        EXPECT_TRUE(orders.insert(p.presetOrder).second) << p.name;
        EXPECT_TRUE(names.insert(p.name).second) << p.name;
    }
}

}  // namespace faceton::test
