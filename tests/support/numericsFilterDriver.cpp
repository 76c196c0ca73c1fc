/*
 * Filters a list of values through wave files in a given directory and returns the filtered
 * values. FilterValues writes the input, lets DriveFilter process it block by block, and reads the
 * output only when both steps succeeded. Failures come back as false or an empty list rather than
 * as gtest failures, so the calling test has to check the result.
 */
#include "tests/support/numericsFilterDriver.h"

#include <filesystem>

namespace faceton::test {

WaveFormat NumericsFormat(int channels, uint32_t samplesPerSec, int bitsPerSample)
{
    WaveFormat format;
    format.channels = static_cast<uint16_t>(channels);
    format.samplesPerSec = samplesPerSec;
    format.bitsPerSample = static_cast<uint16_t>(bitsPerSample);
    // Adding 7 before dividing rounds up to whole bytes: 20 bits take 3 bytes, 16 bits take
    // exactly 2.
    format.blockAlign = static_cast<uint16_t>(channels * ((bitsPerSample + 7) / 8));
    format.avgBytesPerSec = samplesPerSec * format.blockAlign;
    return format;
}

bool WriteWaveValues(const std::string& path, const WaveFormat& format, std::span<const int32_t> values)
{
    CWaveFile wave;
    if (wave.OpenWrite(path, format, WaveWriteMode::New) != WaveOk)
        return false;
    for (int32_t v : values)
        if (wave.PutSample(v) == 0)
            return false;
    const bool ok = wave.FinishWrite();
    wave.Close();
    return ok;
}

std::vector<int32_t> ReadWaveValues(const std::string& path)
{
    CWaveFile wave;
    if (wave.OpenRead(path) != WaveOk)
        return {};
    std::vector<int32_t> values;
    // Covers the data from its first byte to its last; the zeros passed to ReadBlock ask for no
    // look-back or look-ahead.
    ReadCursor cursor {0, wave.DataBytes()};
    while (wave.ReadBlock(0, 0, cursor) == 0)
        values.insert(values.end(), wave.BlockBegin(), wave.BlockEnd());
    return values;
}

bool DriveFilter(CAudioFilter& filter, const std::string& sourcePath, const std::string& destinationPath,
    const FilterDrive& drive)
{
    CWaveFile source(drive.blockValues, kBlockValues);
    CWaveFile destination;
    if (source.OpenRead(sourcePath) != WaveOk
        || destination.OpenWrite(destinationPath, source.Format(), WaveWriteMode::New) != WaveOk)
        return false;
    RunFlags flags;
    source.AttachRunFlags(&flags);
    destination.AttachRunFlags(&flags);
    filter.Prepare(source, destination);
    // Asked for after Prepare, which has by then seen the source and may have settled them.
    const int lookBack = filter.GetLookBack();
    const int lookAhead = filter.GetLookAhead();
    ReadCursor cursor {0, source.DataBytes()};
    bool ok = true;
    // ok is tested first, so after a refusal no further block is read. The callback gets the
    // 0-based number of a block that is already loaded.
    for (int block = 0; ok && source.ReadBlock(lookBack, lookAhead, cursor) == 0; ++block) {
        if (drive.beforeBlock)
            drive.beforeBlock(block);
        ok = filter.ProcessBlock(source, destination) != 0;
    }
    filter.Finish(source, destination);
    // FinishWrite stands on the left so that it runs even after a refusal; the file is completed,
    // but the result is still false.
    return destination.FinishWrite() && ok;
}

std::vector<int32_t> FilterValues(CAudioFilter& filter, const WaveFormat& format,
    std::span<const int32_t> input, const std::string& dir, const FilterDrive& drive)
{
    const auto in = (std::filesystem::path(dir) / "in.wav").string();
    const auto out = (std::filesystem::path(dir) / "out.wav").string();
    if (!WriteWaveValues(in, format, input) || !DriveFilter(filter, in, out, drive))
        return {};
    return ReadWaveValues(out);
}

} // namespace faceton::test
