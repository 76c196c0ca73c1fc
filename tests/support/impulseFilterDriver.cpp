/*
 * Passes samples held in memory through a filter by way of two wave files, and reports how far the
 * run got along with the output. DriveFilter uses WriteWave for the input and ReadWave for the
 * result, both also open to tests directly. Source and destination share one RunFlags object and
 * one format. The destination is finished and closed before it is read back.
 */
#include "support/impulseFilterDriver.h"

namespace faceton::test {

namespace {

WaveFormat MakeFormat(int channels, uint32_t sampleRate, int bitsPerSample)
{
    WaveFormat format;
    format.channels = static_cast<uint16_t>(channels);
    format.samplesPerSec = sampleRate;
    format.bitsPerSample = static_cast<uint16_t>(bitsPerSample);
    // At 24 bits a value takes 3 bytes, so stereo at 48000 Hz gives a block align of 6 and 288000
    // bytes per second.
    format.blockAlign = static_cast<uint16_t>(channels * ((bitsPerSample + 7) / 8));
    format.avgBytesPerSec = sampleRate * format.blockAlign;
    return format;
}

} // namespace

bool WriteWave(const std::string& path, const std::vector<int32_t>& values, int channels, uint32_t sampleRate,
    int bitsPerSample)
{
    CWaveFile wave;
    if (wave.OpenWrite(path, MakeFormat(channels, sampleRate, bitsPerSample), WaveWriteMode::New) != WaveOk)
        return false;
    for (const int32_t v : values) {
        if (!wave.PutSample(v))
            return false;
    }
    const bool ok = wave.FinishWrite();
    wave.Close();
    return ok;
}

std::vector<int32_t> ReadWave(const std::string& path, WaveFormat* format)
{
    CWaveFile wave;
    std::vector<int32_t> values;
    if (wave.OpenRead(path) != WaveOk)
        return values;
    // The caller's format is left untouched when the file cannot be opened.
    if (format)
        *format = wave.Format();
    while (wave.ReadSamples(kBlockValues) > 0)
        values.insert(values.end(), wave.BlockBegin(), wave.BlockEnd());
    return values;
}

DriveResult DriveFilter(CAudioFilter& filter, const std::vector<int32_t>& input, int channels,
    uint32_t sampleRate, const TempDir& dir, const DriveOptions& options)
{
    // The early returns below hand this back as it stands: not completed, no blocks, no output.
    DriveResult result;
    const std::string sourcePath = dir.File("drive-source.wav");
    const std::string destinationPath = dir.File("drive-destination.wav");
    if (!WriteWave(sourcePath, input, channels, sampleRate, options.bitsPerSample))
        return result;

    CWaveFile source(options.blockValues, kBlockValues);
    CWaveFile destination;
    if (source.OpenRead(sourcePath) != WaveOk
        || destination.OpenWrite(destinationPath, source.Format(), WaveWriteMode::New) != WaveOk)
        return result;
    RunFlags flags;
    source.AttachRunFlags(&flags);
    destination.AttachRunFlags(&flags);

    ReadCursor cursor;
    cursor.end = source.DataBytes();
    // The return value is just recorded for the test to check; the blocks are processed whatever
    // it is.
    result.prepared = filter.Prepare(source, destination);
    const int lookBack = filter.GetLookBack();
    const int lookAhead = filter.GetLookAhead();
    result.completed = true;
    while (source.ReadBlock(lookBack, lookAhead, cursor) == 0) {
        // The count still excludes the block just read, so it equals that block's 0-based number:
        // the first call comes with 1, before the second block is processed.
        if (result.blocks > 0 && options.betweenBlocks)
            options.betweenBlocks(filter, result.blocks);
        ++result.blocks;
        if (!filter.ProcessBlock(source, destination)) {
            result.completed = false;
            break;
        }
    }
    // A refused block skips Finish, yet the destination is still finished and read, so the output
    // shows what was written up to then.
    if (result.completed)
        filter.Finish(source, destination);
    destination.FinishWrite();
    destination.Close();
    source.Close();
    result.output = ReadWave(destinationPath);
    return result;
}

} // namespace faceton::test
