/*
 * Runs an audio filter over a wave file the way a processing run would: open both files, prepare
 * the filter, feed it block by block, let it finish, then read the destination back as values.
 * DriveFilter does the work; DriveValues first writes the input to a file, and FilterValues also
 * expects the run to be free of errors. Failures come back as text in the result. The remaining
 * helpers supply block sizes to drive with and check parameter tables.
 */
#include "support/FilterDriver.h"

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

namespace faceton::test {

namespace {

// The source buffer must hold the largest block asked for: sizes {1, 333, 7} give 333.
int BlockCapacity(const std::vector<int>& blockValues)
{
    return blockValues.empty() ? kBlockValues : *std::max_element(blockValues.begin(), blockValues.end());
}

// Opens the destination as the options ask; an empty text when it is ready.
std::string OpenDestination(
    CWaveFile& destination, const std::string& path, const WaveFormat& format, const DriveOptions& options)
{
    // Without a file the destination still gets its format, so the filter can query it.
    if (!options.writeDestination) {
        destination.SetFormat(format);
        return {};
    }
    const auto mode = options.keepDestination ? WaveWriteMode::Overwrite : WaveWriteMode::New;
    if (destination.OpenWrite(path, format, mode) != WaveOk)
        return "destination cannot be opened";
    if (options.keepDestination && destination.Seek(options.start, SeekOrigin::Start) < 0)
        return "destination position cannot be reached";
    return {};
}

} // namespace

DriveResult DriveFilter(CAudioFilter& filter, const std::string& sourcePath,
    const std::string& destinationPath, const DriveOptions& options)
{
    DriveResult result;
    CWaveFile source(BlockCapacity(options.blockValues), kBlockValues);
    CWaveFile destination;
    if (source.OpenRead(sourcePath) != WaveOk) {
        result.error = "source cannot be opened";
        return result;
    }
    const WaveFormat& in = source.Format();
    // Zero output channels means as many as the source has.
    const int channels = options.outputChannels ? options.outputChannels : in.channels;
    result.error = OpenDestination(
        destination, destinationPath, PcmFormat(channels, in.samplesPerSec, in.bitsPerSample), options);
    if (!result.error.empty())
        return result;
    RunFlags flags;
    source.AttachRunFlags(&flags);
    destination.AttachRunFlags(&flags);

    ReadCursor cursor;
    cursor.position = source.AlignToBlock(options.start);
    // An end of zero, or one past the data, means the whole rest of the file.
    const uint32_t rangeEnd = options.end == 0 || options.end > source.DataBytes()
        ? source.DataBytes()
        : source.AlignToBlock(options.end);
    cursor.end = rangeEnd;
    cursor.loopStart = cursor.position;
    // The run leaves the source at the start of its range before it prepares the filter.
    source.Seek(cursor.position, SeekOrigin::Start);
    result.prepared = filter.Prepare(source, destination);
    // Read after Prepare and only once, so a change made later by beforeBlock does not alter how
    // blocks are read.
    const int lookBack = filter.GetLookBack();
    const int lookAhead = filter.GetLookAhead();
    const std::vector<int>& sizes = options.blockValues;
    for (;;) {
        // With one size or none, the buffer capacity alone sets the block length and cursor.end
        // stays at the range end.
        if (sizes.size() > 1) {
            // ReadBlock starts every block at the cursor: a block shorter than the capacity ends
            // where the range is made to end.
            const int size = sizes[std::min<size_t>(result.blocks, sizes.size() - 1)];
            const int64_t bytes = int64_t {size} * source.BytesPerValue();
            // Past the end of the list the last size repeats. With sizes {1, 333} and two bytes
            // per value, the first block ends 2 bytes after the cursor and later ones 666, cut off
            // at rangeEnd. The sum is taken in 64 bits so it cannot wrap before the cut.
            cursor.end = static_cast<uint32_t>(std::min<int64_t>(rangeEnd, cursor.position + bytes));
        }
        // Tested against rangeEnd, since cursor.end may mark just the current block.
        if (cursor.position >= rangeEnd || source.ReadBlock(lookBack, lookAhead, cursor) != 0)
            break;
        // The hook sees the number of blocks already read, so 0 before the first one is processed.
        if (options.beforeBlock)
            options.beforeBlock(result.blocks, filter);
        ++result.blocks;
        if (filter.ProcessBlock(source, destination) == 0) {
            result.refused = true;
            result.error = "ProcessBlock stopped the run";
            break;
        }
    }
    // Finish is skipped after a refused block, whose error is kept.
    if (result.error.empty() && filter.Finish(source, destination) == 0)
        result.error = "Finish could not put its values";
    static_cast<void>(source.Close()); // only read
    if (options.writeDestination) {
        if ((!destination.FinishWrite(options.keepDestination) || !destination.Close())
            && result.error.empty())
            result.error = "destination cannot be finished";
        // Read back even after an error, so a test can look at what a stopped run left behind.
        result.output = ReadWaveValues(destinationPath);
    }
    return result;
}

DriveResult DriveValues(CAudioFilter& filter, const WaveFormat& format, const std::vector<int32_t>& input,
    const TempDir& dir, const DriveOptions& options)
{
    // The file names are fixed, so a second run in the same folder replaces the files of the
    // first.
    const std::string source = dir.File("source.wav");
    if (WriteWaveValues(source, format, input) != WaveOk) {
        DriveResult failed;
        failed.error = "source cannot be written";
        return failed;
    }
    return DriveFilter(filter, source, dir.File("destination.wav"), options);
}

std::vector<int32_t> FilterValues(CAudioFilter& filter, const WaveFormat& format,
    const std::vector<int32_t>& input, const TempDir& dir, const DriveOptions& options)
{
    DriveResult result = DriveValues(filter, format, input, dir, options);
    EXPECT_EQ(result.error, "");
    // A member of a local is not moved implicitly; without std::move the values would be copied.
    return std::move(result.output);
}

std::vector<std::vector<int>> Blockings(int frames, int channels)
{
    // Sizes count values, not frames, so they are scaled to keep frames whole: 333 becomes 666 in
    // stereo. The three blockings are everything at once, the default capacity, and uneven blocks.
    std::vector<int> odd = {1, 333, 7, 1001, 2, 1447};
    for (int& size : odd)
        size *= channels;
    return {{frames * channels}, {}, odd};
}

void ExpectConsistentParamTable(FilterParamTable table)
{
    std::set<int> indexes, orders;
    std::set<std::string> names;
    for (const FilterParamRow& p : table) {
        EXPECT_TRUE(p.index >= 0 && p.index < 11) << p.name;
        EXPECT_LE(p.minValue, p.defaultValue) << p.name;
        EXPECT_LE(p.defaultValue, p.maxValue) << p.name;
        // insert reports false for a value already in the set, which exposes duplicates; the
        // failure names the later row.
        EXPECT_TRUE(indexes.insert(p.index).second) << p.name;
        EXPECT_TRUE(orders.insert(p.presetOrder).second) << p.name;
        EXPECT_TRUE(names.insert(p.name).second) << p.name;
    }
}

} // namespace faceton::test
