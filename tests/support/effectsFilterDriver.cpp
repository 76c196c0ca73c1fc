/*
 * Writes sample values to a wave file, runs an audio filter over it into a second file and reads
 * the result back. FilterValues chains the three steps, and DriveFilter can also be used alone on
 * existing files. Inside DriveFilter the order matters: both files are open before Prepare, the
 * look-back and look-ahead are asked for after it, and Finish still writes to a destination that
 * FinishWrite has not yet closed off.
 */
#include "support/effectsFilterDriver.h"

#include <gtest/gtest.h>

#include "core/filters/CAudioFilter.h"

namespace faceton::test {

WaveFormat MakeFormat(int channels, uint32_t sampleRate, int bitsPerSample)
{
    WaveFormat format;
    format.channels = static_cast<uint16_t>(channels);
    format.samplesPerSec = sampleRate;
    format.bitsPerSample = static_cast<uint16_t>(bitsPerSample);
    // Bits are rounded up to whole bytes per value: 12-bit stereo gives 2 * ((12 + 7) / 8) = 4
    // bytes per frame.
    format.blockAlign = static_cast<uint16_t>(channels * ((bitsPerSample + 7) / 8));
    format.avgBytesPerSec = sampleRate * format.blockAlign;
    return format;
}

int WriteWaveValues(const std::string& path, const WaveFormat& format, const std::vector<int32_t>& values)
{
    CWaveFile wave;
    const int code = wave.OpenWrite(path, format, WaveWriteMode::New);
    if (code != WaveOk)
        return code;
    for (int32_t value : values) {
        if (wave.PutSample(value) == 0)
            return WaveErrWrite;
    }
    return wave.FinishWrite() ? WaveOk : WaveErrWrite;
}

std::vector<int32_t> ReadWaveValues(const std::string& path, WaveFormat* format)
{
    CWaveFile wave;
    std::vector<int32_t> values;
    if (wave.OpenRead(path) != WaveOk)
        return values;
    if (format)
        *format = wave.Format();
    // ReadSamples reports bytes, so the count of values in the block is that number divided by the
    // bytes per value. Zero or a negative result ends the loop, and the values read so far are
    // returned.
    for (int bytes; (bytes = wave.ReadSamples(kBlockValues)) > 0;) {
        const int count = bytes / wave.BytesPerValue();
        values.insert(values.end(), wave.BlockBegin(), wave.BlockBegin() + count);
    }
    return values;
}

std::string DriveFilter(CAudioFilter& filter, const std::string& sourcePath,
    const std::string& destinationPath, const EffectsDriveOptions& options)
{
    CWaveFile source(options.blockValues, options.blockValues);
    CWaveFile destination;
    if (source.OpenRead(sourcePath) != WaveOk)
        return "source cannot be opened";
    const WaveFormat& in = source.Format();
    const WaveFormat out = MakeFormat(
        options.outputChannels ? options.outputChannels : in.channels, in.samplesPerSec, in.bitsPerSample);
    const auto mode = options.keepDestination ? WaveWriteMode::Overwrite : WaveWriteMode::New;
    if (destination.OpenWrite(destinationPath, out, mode) != WaveOk)
        return "destination cannot be opened";
    // The filter only appends through the destination, so the position must be set here, before
    // the first block is processed.
    if (options.keepDestination && destination.Seek(options.rangeStart, SeekOrigin::Start) < 0)
        return "destination position cannot be reached";

    RunFlags flags;
    source.AttachRunFlags(&flags);
    destination.AttachRunFlags(&flags);
    ReadCursor cursor;
    cursor.position = source.AlignToBlock(options.rangeStart);
    // An end of 0 or one past the data means the whole data: with 1000 data bytes, 4000 becomes
    // 1000. Other ends are aligned to a block.
    cursor.end = options.rangeEnd == 0 || options.rangeEnd > source.DataBytes()
        ? source.DataBytes()
        : source.AlignToBlock(options.rangeEnd);
    cursor.loopStart = cursor.position;

    filter.Prepare(source, destination);
    const int32_t lookBack = filter.GetLookBack();
    const int32_t lookAhead = filter.GetLookAhead();
    // Nothing in the loop moves the cursor; ReadBlock does that and returns 0 as long as it
    // delivered a block.
    while (source.ReadBlock(lookBack, lookAhead, cursor) == 0) {
        if (filter.ProcessBlock(source, destination) == 0)
            return "ProcessBlock stopped the run";
    }
    filter.Finish(source, destination);
    if (!destination.FinishWrite(options.keepDestination))
        return "destination cannot be finished";
    return {};
}

std::vector<int32_t> FilterValues(CAudioFilter& filter, const WaveFormat& format,
    const std::vector<int32_t>& input, const TempDir& dir, const EffectsDriveOptions& options)
{
    const std::string source = dir.File("source.wav");
    const std::string destination = dir.File("destination.wav");
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(WriteWaveValues(source, format, input), WaveOk);
    EXPECT_EQ(DriveFilter(filter, source, destination, options), "");
    return ReadWaveValues(destination);
}

} // namespace faceton::test
