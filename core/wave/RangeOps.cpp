/*
 * Copies, cuts, inserts, mixes, scales and interpolates byte ranges of wave files on disk,
 * returning 1 when done and 0 after a failure. The public edits first settle an interrupted edit
 * of the files involved, then open them, bring positions to whole frames and check the range
 * before anything is written. Copy, mix and interpolation share one pattern: begin a
 * CRewriteJournal, cover the bytes about to be overwritten, write them, and let EndRewrite finish
 * the journal or roll it back. An insert instead parks the data behind the insert position in a
 * temporary file under a journal of its own. Cut and scale check their arguments here and hand
 * over to JournaledCut and JournaledScale. CopyWaveRangeUnderJournal and MoveWaveBytes use no
 * journal, so their caller has to protect the target.
 */
#include "core/wave/RangeOps.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <new>
#include <vector>

#include "core/dsp/Numerics.h"
#include "core/platform/Prompter.h"
#include "core/platform/WorkProgress.h"
#include "core/wave/CWaveFile.h"
#include "core/wave/DiskSpace.h"
#include "core/wave/EditJournal.h"
#include "core/wave/FileNames.h"
#include "core/wave/PeakFile.h"
#include "core/wave/RangeMessages.h"

namespace faceton {

namespace {

// Byte moves go in portions far larger than a sample block: per-call overhead, not memory,
// dominates moving gigabytes, and the portion stays the same whatever the file size.
constexpr size_t kMovePortion = 256 * 1024;
// Slack InsertWave wants on the disk beyond the bytes it writes.
constexpr int64_t kInsertSpareBytes = 100;

// Turns a failed allocation into a result, so that callers can report it and leave the file alone.
// The size set here is also the portion MoveBytes works in, so it must not be zero.
bool Allocate(std::vector<uint8_t>& buffer, size_t bytes)
{
    try {
        buffer.resize(bytes);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool SameFile(const std::string& a, const std::string& b)
{
    // Compares the files, not the spelling of the paths, so a relative path or a link to the same
    // file counts as equal. With the error_code overload a failed lookup gives false instead of an
    // exception.
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

// ReadFailed and WriteFailed still need a message from the caller; Reported means the journal has
// shown one, and a second box must not follow.
enum class MoveResult { Done, ReadFailed, WriteFailed, Reported };

// Before data up to end are rewritten in place, the journal (when there is one) saves them; it
// reports its own failures.
bool Covered(CRewriteJournal* journal, uint64_t end)
{
    return !journal || journal->Cover(static_cast<uint32_t>(end));
}

// The end of a rewrite in place: done, its journal goes; failed (reported), what it wrote is
// taken back, and progress is marked touched when even that failed.
int EndRewrite(CRewriteJournal& journal, int done, Prompter& prompter, RangeProgress* progress)
{
    // A Finish that fails is treated like a failed edit and falls through to RollBack. The journal
    // may never have been begun, for instance when a file did not open, so this also runs after
    // failures that wrote nothing.
    if (done && journal.Finish(prompter))
        return 1;
    if (!journal.RollBack(prompter) && progress)
        progress->touched = true;
    return 0;
}

// Moves bytes between data positions of two files, or within one (sameFile): back to front when
// the target overlaps the source from behind, so that no byte is overwritten before it is read.
// A journal, when given, saves the target's bytes before they are overwritten.
MoveResult MoveBytes(CWaveFile& from, uint32_t fromPosition, CWaveFile& to, uint32_t toPosition,
    uint32_t bytes, bool sameFile, std::vector<uint8_t>& buffer, CRewriteJournal* journal = nullptr)
{
    // Example with portions of 100 bytes: moving 300 bytes from 0 to 100 front to back would
    // overwrite bytes 100 to 199 before they are read. Back to front, the portions at offsets 200,
    // 100 and 0 are each read before their place is written. A move towards the start of the file
    // is right in forward order.
    const bool backwards = sameFile && toPosition > fromPosition && toPosition - fromPosition < bytes;
    for (uint32_t done = 0; done < bytes;) {
        const auto n = static_cast<uint32_t>(std::min<size_t>(buffer.size(), bytes - done));
        // Going backwards, the short portion comes last and lands at offset 0: 600 KB in portions
        // of 256 KB gives the offsets 344, 88 and 0 KB.
        const uint32_t offset = backwards ? bytes - done - n : done;
        if (from.ReadBytes(fromPosition + offset, buffer.data(), n) != n)
            return MoveResult::ReadFailed;
        // Has to come before the write, since afterwards the old bytes are gone. In a backwards
        // move the first portion has the highest end, so the first call already covers the whole
        // target range.
        if (!Covered(journal, toPosition + offset + n))
            return MoveResult::Reported;
        if (!to.WriteBytes(toPosition + offset, buffer.data(), n))
            return MoveResult::WriteFailed;
        done += n;
        WorkProgress::Report(done, bytes);
    }
    return MoveResult::Done;
}

// A target that may not be edited in place says why; every other failure to open it for
// writing is "cannot write", whose text names the path and the file rights.
bool OwnMessage(int code)
{
    return code == WaveErrInPlace;
}

// Expects a failure that is not yet reported: anything but WriteFailed is shown as a read error.
// Its caller moves without a journal, so Reported cannot arrive here.
int ReportMoveFailure(MoveResult result, Prompter& prompter, const std::string& path)
{
    return result == MoveResult::WriteFailed ? ReportCannotWrite(prompter, path) : ReportCannotRead(prompter);
}

// A copy resolved to whole frames: where it reads, where it writes, and how many frames.
struct CopyPlan {
    // Both starts are byte positions, each in the data of its own file and on that file's frame
    // grid.
    uint32_t sourceStart = 0;
    uint32_t targetStart = 0;
    // Kept in frames because the byte lengths differ between depths: 1000 stereo frames are 4000
    // bytes at 16 bits and 6000 at 24.
    uint32_t frames = 0;
};

// Checks and aligns the ranges before the target is touched. A source end of 0 means the end of
// the data, a target end of 0 means no limit; a target end can shorten the copy but never lengthen
// it. When the result is false, the reason has been reported.
bool PlanCopy(const CWaveFile& source, const CWaveFile& target, const std::string& targetPath,
    uint32_t sourceStart, uint32_t sourceEnd, uint32_t targetStart, uint32_t targetEnd, CopyPlan& plan,
    Prompter& prompter)
{
    const uint32_t sourceFrame = source.Format().blockAlign;
    const uint32_t targetFrame = target.Format().blockAlign;
    // Nothing past the end of the data can be read: a longer range copies what there is.
    if (sourceEnd == 0 || sourceEnd > source.DataBytes())
        sourceEnd = source.DataBytes();
    sourceStart = source.AlignToBlock(sourceStart);
    sourceEnd = source.AlignToBlock(sourceEnd);
    targetStart = target.AlignToBlock(targetStart);
    // A target start equal to the data size is allowed and appends; one beyond it would leave a
    // hole. A source start equal to its end gives a plan of 0 frames, which is not an error.
    if (sourceStart > sourceEnd || targetStart > target.DataBytes()) {
        ReportSeekMismatch(prompter);
        return false;
    }
    const uint64_t sourceFrames = (sourceEnd - sourceStart) / sourceFrame;
    uint64_t targetFrames = sourceFrames;
    if (targetEnd != 0) {
        targetEnd = target.AlignToBlock(targetEnd);
        // The comparison guards the unsigned subtraction, which would wrap to a huge length if the
        // end lay before the start.
        targetFrames = targetEnd >= targetStart ? (targetEnd - targetStart) / targetFrame : 0;
    }
    plan.frames = static_cast<uint32_t>(std::min(sourceFrames, targetFrames));
    plan.sourceStart = sourceStart;
    plan.targetStart = targetStart;
    // Computed in 64 bits, because a 32-bit sum would wrap and pass the test: 3,000,000,000 +
    // 2,000,000,000 would become 705,032,704. The target's frame size counts here, as a copy to a
    // greater depth grows.
    if (targetStart + uint64_t {plan.frames} * targetFrame > kMaxWaveDataBytes) {
        ReportTooLarge(prompter);
        return false;
    }
    return true;
}

int CopyBytes(CWaveFile& source, CWaveFile& target, bool sameFile, const std::string& targetPath,
    const CopyPlan& plan, std::vector<uint8_t>& buffer, Prompter& prompter, CRewriteJournal* journal)
{
    // Cannot overflow: the frames were counted from a 32-bit byte range of this same source.
    const uint32_t bytes = plan.frames * source.Format().blockAlign;
    switch (MoveBytes(source, plan.sourceStart, target, plan.targetStart, bytes, sameFile, buffer, journal)) {
    case MoveResult::ReadFailed:
        return ReportCannotRead(prompter);
    case MoveResult::WriteFailed:
        return ReportCannotWrite(prompter, targetPath);
    case MoveResult::Reported:
        return 0;
    case MoveResult::Done:
        break;
    }
    if (!target.FinishWrite())
        return ReportCannotWrite(prompter, targetPath);
    return 1;
}

// A copy between depths goes through the sample scale, so that each side keeps its own.
int CopyConverted(CWaveFile& source, CWaveFile& target, const std::string& targetPath, const CopyPlan& plan,
    Prompter& prompter, CRewriteJournal* journal)
{
    if (source.Seek(plan.sourceStart, SeekOrigin::Start) < 0
        || target.Seek(plan.targetStart, SeekOrigin::Start) < 0)
        return ReportSeekMismatch(prompter);
    const int channels = source.Format().channels;
    uint64_t written = plan.targetStart;
    for (uint64_t left = uint64_t {plan.frames} * channels; left > 0;) {
        const int values = static_cast<int>(std::min<uint64_t>(left, kBlockValues));
        // The count is in values over all channels, while the result is in bytes, hence the
        // multiplication. A short read is a failure here, since PlanCopy has already limited the
        // range to existing data.
        if (source.ReadSamples(values) != values * source.BytesPerValue())
            return ReportCannotRead(prompter);
        std::copy(source.BlockBegin(), source.BlockEnd(), target.BlockBegin());
        const int bytes = values * target.BytesPerValue();
        // Advanced before the write, so that the journal is given the end of the block about to be
        // overwritten. From position 1000, a block of 1000 values of 3 bytes asks for cover up to
        // 4000.
        written += static_cast<uint64_t>(bytes);
        if (!Covered(journal, written))
            return 0;
        if (target.WriteSamples(bytes) != bytes)
            return ReportCannotWrite(prompter, targetPath);
        left -= static_cast<uint64_t>(values);
        WorkProgress::Report(uint64_t {plan.frames} * channels - left, uint64_t {plan.frames} * channels);
    }
    if (!target.FinishWrite())
        return ReportCannotWrite(prompter, targetPath);
    return 1;
}

// Puts the parked tail of a failed insert back at position and restores the old data size.
bool PutTailBack(
    const std::string& targetPath, uint32_t position, const std::string& tailPath, uint32_t oldDataBytes)
{
    std::vector<uint8_t> buffer;
    CWaveFile target;
    CWaveFile tail;
    // The chain stops at the first failure, and the tail's length is checked before the first byte
    // is written: with 1000 old bytes and position 400 it must hold exactly 600. The size is set
    // last, once the bytes are back, and drops what the insert had added. Data before position
    // need no repair, as the insert does not write there.
    return Allocate(buffer, kMovePortion) && target.OpenRead(targetPath, WaveOpenMode::ReadWrite) == WaveOk
        && tail.OpenRead(tailPath) == WaveOk && position + uint64_t {tail.DataBytes()} == oldDataBytes
        && MoveBytes(tail, 0, target, position, tail.DataBytes(), false, buffer) == MoveResult::Done
        && target.SetDataBytes(oldDataBytes);
}

// Takes 64 bits because a sum of scaled samples can exceed 32. The clip flag is only ever set,
// never cleared, so it gathers over a whole run; flags may be null.
int32_t Clip(int64_t value, RunFlags* flags)
{
    if (value > kSampleMax || value < kSampleMin) {
        if (flags)
            flags->clip = true;
        return value > kSampleMax ? kSampleMax : kSampleMin;
    }
    return static_cast<int32_t>(value);
}

// Fills the gap of values [gapStart, gapEnd) of an interleaved buffer of count values in one
// channel (stride = channels, offset = the channel).
bool FillChannelGap(int32_t* values, int count, int gapStart, int gapEnd, int channel, int channels)
{
    // Turns value indices into the frames on either side of the gap. For stereo, the gap [400,
    // 480) gives 199 as the last frame before it and 240 as the first after it. A gap at the very
    // start passes -1. Results other than 1 count as not filled.
    return FillGapByPrediction(
               0, count / channels, gapStart / channels - 1, gapEnd / channels, values + channel, channels)
        == 1;
}

} // namespace

namespace {

// CopyWaveRange without settling interrupted edits first. With a journal, a copy over the data of
// an existing file is journaled; without, the caller's journal covers the target.
int CopyRange(const std::string& sourcePath, const std::string& targetPath, uint32_t sourceStart,
    uint32_t sourceEnd, uint32_t targetStart, uint32_t targetEnd, Prompter& prompter,
    CRewriteJournal* journal = nullptr)
{
    // Memory and source come before the target, so that a failure of either does not leave a newly
    // created target behind.
    std::vector<uint8_t> buffer;
    if (!Allocate(buffer, kMovePortion))
        return ReportNoMemory(prompter);
    CWaveFile source;
    if (const int code = source.OpenRead(sourcePath); code != WaveOk)
        return ReportOpenError(prompter, code);
    // A missing target is created with the source's format; an existing one keeps its own.
    CWaveFile target;
    if (const int code = target.OpenWrite(targetPath, source.Format(), WaveWriteMode::Overwrite, false))
        return OwnMessage(code) ? ReportOpenError(prompter, code) : ReportCannotWrite(prompter, targetPath);
    // A new file (or a claimed name) holds nothing to lose: only an existing one is journaled.
    if (target.Created())
        journal = nullptr;
    CopyPlan plan;
    if (!PlanCopy(source, target, targetPath, sourceStart, sourceEnd, targetStart, targetEnd, plan, prompter))
        return 0;
    const uint64_t planEnd = plan.targetStart + uint64_t {plan.frames} * target.Format().blockAlign;
    // A copy of 0 frames overwrites nothing and starts no journal. The range is given in target
    // bytes, which differ from the source's when the depths do.
    if (journal && plan.frames > 0
        && !journal->Begin(targetPath, plan.targetStart, static_cast<uint32_t>(planEnd), prompter))
        return 0;
    // Equal depths need no conversion, so the bytes move as they are. A copy within one file takes
    // this path too, as a file has only one depth; SameFile then lets MoveBytes choose the
    // direction.
    if (target.Format().bitsPerSample == source.Format().bitsPerSample)
        return CopyBytes(
            source, target, SameFile(sourcePath, targetPath), targetPath, plan, buffer, prompter, journal);
    return CopyConverted(source, target, targetPath, plan, prompter, journal);
}

} // namespace

int CopyWaveRange(const std::string& sourcePath, const std::string& targetPath, uint32_t sourceStart,
    uint32_t sourceEnd, uint32_t targetStart, uint32_t targetEnd, Prompter& prompter, RangeProgress* progress)
{
    // Comes before the files are opened, because settling an earlier edit can change their data
    // and size, and the positions are checked against those. The source needs it as well, or
    // half-edited data could be copied.
    if (!RecoverInterruptedEdit(sourcePath, prompter) || !RecoverInterruptedEdit(targetPath, prompter))
        return 0;
    CRewriteJournal journal;
    // The file objects live inside CopyRange, so they are gone before the journal is finished or
    // rolled back.
    const int done = CopyRange(
        sourcePath, targetPath, sourceStart, sourceEnd, targetStart, targetEnd, prompter, &journal);
    return EndRewrite(journal, done, prompter, progress);
}

// For a step within an edit that already has its journal, so it neither settles earlier edits nor
// begins a second journal. There is no target end: the source range alone sets the length.
int CopyWaveRangeUnderJournal(const std::string& sourcePath, const std::string& targetPath,
    uint32_t sourceStart, uint32_t sourceEnd, uint32_t targetStart, Prompter& prompter)
{
    return CopyRange(sourcePath, targetPath, sourceStart, sourceEnd, targetStart, 0, prompter);
}

int CutWaveRange(const std::string& path, uint32_t start, uint32_t end, Prompter& prompter, RangeProgress* progress)
{
    // Unlike in a copy, an end of 0 has no special meaning here; the range is taken literally.
    if (end < start)
        return ReportCutTooLong(prompter);
    if (!RecoverInterruptedEdit(path, prompter))
        return 0;
    CWaveFile file;
    if (const int code = file.OpenRead(path, WaveOpenMode::ReadWrite); code != WaveOk)
        return ReportOpenError(prompter, code);
    const uint32_t size = file.DataBytes();
    start = file.AlignToBlock(start);
    end = file.AlignToBlock(end);
    static_cast<void>(file.Close()); // nothing written yet: the edit opens it again
    if (end > size)
        return ReportCutTooLong(prompter);
    // Also reached when aligning brings both ends to the same frame. Cutting nothing is a success
    // and needs no journal.
    if (end == start)
        return 1;
    return JournaledCut(path, start, end, prompter, progress);
}

// Moves bytes within one file; the two ranges may overlap. Positions are taken as given, without
// aligning them to frames, and nothing is journaled, so the caller has to provide both.
int MoveWaveBytes(const std::string& path, uint32_t from, uint32_t to, uint32_t bytes, Prompter& prompter)
{
    std::vector<uint8_t> buffer;
    if (!Allocate(buffer, kMovePortion))
        return ReportNoMemory(prompter);
    CWaveFile file;
    if (const int code = file.OpenRead(path, WaveOpenMode::ReadWrite); code != WaveOk)
        return ReportOpenError(prompter, code);
    // Testing the greater of the two positions checks both ranges at once. The target has to lie
    // within the existing data too, so a move never lengthens the file.
    if (uint64_t {std::max(from, to)} + bytes > file.DataBytes())
        return ReportSeekMismatch(prompter);
    if (const MoveResult moved = MoveBytes(file, from, file, to, bytes, true, buffer); moved != MoveResult::Done)
        return ReportMoveFailure(moved, prompter, path);
    return 1;
}

// Takes only the format from the first file; no samples are copied.
int WriteEmptyWave(const std::string& like, const std::string& path, Prompter& prompter)
{
    CWaveFile source;
    if (const int code = source.OpenRead(like); code != WaveOk)
        return ReportOpenError(prompter, code);
    CWaveFile empty;
    if (empty.OpenWrite(path, source.Format(), WaveWriteMode::New) != WaveOk || !empty.FinishWrite())
        return ReportCannotWrite(prompter, path);
    return 1;
}

// Works in four steps: save the data from position on to a temporary file, begin the insert
// journal, write the inserted data at position, and write the saved data behind it. Until the
// journal begins, the target is unchanged and a failure only has to remove the temporary file.
int InsertWave(const std::string& targetPath, uint32_t position, const std::string& insertedPath,
    const std::string& tempPath, Prompter& prompter, RangeProgress* progress)
{
    if (!RecoverInterruptedEdit(targetPath, prompter) || !RecoverInterruptedEdit(insertedPath, prompter))
        return 0;
    WaveInfo target;
    WaveInfo inserted;
    if (CWaveFile::GetWaveInfo(targetPath, target, &prompter) != WaveOk
        || CWaveFile::GetWaveInfo(insertedPath, inserted, &prompter) != WaveOk)
        return 0;
    // A position equal to the data size is valid and appends; the saved tail is then empty.
    if (position > target.dataBytes)
        return ReportSeekMismatch(prompter);
    // Checked before anything is written: a mismatch found half-way would leave the file cut open.
    if (inserted.channels != target.channels || inserted.samplesPerSec != target.samplesPerSec)
        return ReportFormatsDiffer(prompter);
    // Rounds down to the start of a frame: with 4-byte frames, 1003 becomes 1000.
    position -= position % static_cast<uint32_t>(target.blockAlign);
    // Opens the target only to learn whether it can be written, before time and disk space go into
    // saving the tail. The object ends with this statement, so the file is not held open during
    // the copies.
    if (CWaveFile writable; const int code = writable.OpenRead(targetPath, WaveOpenMode::ReadWrite))
        return OwnMessage(code) ? ReportOpenError(prompter, code) : ReportCannotWrite(prompter, targetPath);
    // The size the inserted data will have in the target, whose depth may differ: 6000 bytes in
    // 6-byte frames are 1000 frames, or 4000 bytes in a target with 4-byte frames.
    const uint64_t insertedBytes = uint64_t {inserted.dataBytes} / inserted.blockAlign * target.blockAlign;
    if (target.dataBytes + insertedBytes > kMaxWaveDataBytes)
        return ReportTooLarge(prompter);

    const std::string tail = ReserveTempWaveName(tempPath, &prompter);
    if (tail.empty())
        return 0;
    // Counts the growth of the target and the temporary tail. Inserting 400 bytes at position 600
    // of 1000 needs 400 + 400 + 100 = 900 bytes.
    const int64_t needed
        = static_cast<int64_t>(insertedBytes + target.dataBytes - position) + kInsertSpareBytes;
    if (GetFreeDiskSpace(targetPath) < needed && !AskLowDiskSpace(prompter)) {
        RemoveWaveWithPeak(tail);
        return 0;
    }
    // The zeros stand for the end of the source data, the start of the tail file and no target
    // limit.
    if (!CopyRange(targetPath, tail, position, 0, 0, 0, prompter)) {
        RemoveWaveWithPeak(tail);
        return 0;
    }
    // From here the target is overwritten: the journal names the saved tail and the inserted file,
    // so that an insert stopped by a crash is finished or taken back when the file is next opened.
    if (!BeginJournaledInsert(targetPath, position, target.dataBytes, insertedPath,
            static_cast<uint32_t>(insertedBytes), tail)) {
        RemoveWaveWithPeak(tail);
        return ReportCannotWrite(prompter, EditJournalPath(targetPath));
    }
    // The order matters: the first copy overwrites the place the tail came from, which is harmless
    // only because the tail is already saved. With 1000 bytes, position 600 and 400 inserted
    // bytes, the new data take 600 to 999 and the tail follows from 1000. No rewrite journal is
    // passed, as the insert journal covers both copies.
    if (CopyRange(insertedPath, targetPath, 0, 0, position, 0, prompter)
        && CopyRange(tail, targetPath, 0, 0, static_cast<uint32_t>(position + insertedBytes), 0, prompter)) {
        EndJournaledInsert(targetPath, tail);
        return 1;
    }
    // The failed copy has already shown its message, so a successful restore ends quietly with 0.
    if (PutTailBack(targetPath, position, tail, target.dataBytes)) {
        EndJournaledInsert(targetPath, tail);
        return 0;
    }
    // Neither copy nor restore worked. The journal is not ended and the tail file is kept, since
    // it holds the data behind the position; the message tells the user where it is.
    if (progress)
        progress->touched = true;
    prompter.ShowMessage(
        FormatPercent1("Die Daten ab der Einfügeposition sind in der Datei %1 gesichert.", tail), "",
        MsgIcon::Warning);
    return 0;
}

namespace {

// Adds the source to the target block by block, with both levels in percent. The work is counted
// in single values rather than frames or bytes, so files of different depth can be mixed.
int MixRange(const std::string& sourcePath, const std::string& targetPath, uint32_t sourceStart,
    uint32_t sourceEnd, uint32_t targetStart, uint32_t targetEnd, int sourceLevel, int targetLevel,
    Prompter& prompter, RunFlags* flags, CRewriteJournal& journal)
{
    CWaveFile source;
    CWaveFile target;
    if (const int code = source.OpenRead(sourcePath); code != WaveOk)
        return ReportOpenError(prompter, code);
    if (const int code = target.OpenWrite(targetPath, source.Format(), WaveWriteMode::Overwrite, false);
        code != WaveOk)
        return code == WaveErrFormat ? ReportFormatsDiffer(prompter)
            : OwnMessage(code)       ? ReportOpenError(prompter, code)
                                     : ReportCannotWrite(prompter, targetPath);
    // Taken before the first write, because the end of the function compares it with the new size
    // to see whether the mix lengthened the data.
    const uint32_t oldEnd = target.DataBytes();
    const int sourceBytes = source.BytesPerValue();
    const int targetBytes = target.BytesPerValue();

    if (sourceEnd == 0 || sourceEnd > source.DataBytes())
        sourceEnd = source.DataBytes();
    source.AlignToBlock(sourceStart, sourceEnd);
    targetStart = target.AlignToBlock(targetStart);
    if (sourceStart > sourceEnd || targetStart > oldEnd)
        return ReportCannotSeek(prompter);
    uint64_t values = (sourceEnd - sourceStart) / static_cast<uint32_t>(sourceBytes);
    if (targetEnd != 0) {
        targetEnd = target.AlignToBlock(targetEnd);
        // A target end at or before the start gives 0 values, and the call then succeeds without
        // mixing anything.
        values = std::min<uint64_t>(
            values, targetEnd > targetStart ? (targetEnd - targetStart) / targetBytes : 0);
    }
    if (targetStart + values * targetBytes > kMaxWaveDataBytes)
        return ReportTooLarge(prompter);
    if (source.Seek(sourceStart, SeekOrigin::Start) < 0 || target.Seek(targetStart, SeekOrigin::Start) < 0)
        return ReportCannotSeek(prompter);
    uint64_t written = targetStart;
    if (values > 0
        && !journal.Begin(
            targetPath, targetStart, static_cast<uint32_t>(written + values * targetBytes), prompter))
        return 0;

    const uint64_t allValues = values;
    while (values > 0) {
        const int count = static_cast<int>(std::min<uint64_t>(values, kBlockValues));
        // May be short or 0 where the target's data end, which is no error; only a negative result
        // is. The source must deliver the full block.
        const int targetRead = target.ReadSamples(count);
        if (source.ReadSamples(count) != count * sourceBytes || targetRead < 0)
            return ReportSourceUnreadable(prompter);
        const int32_t* s = source.BlockBegin();
        int32_t* t = target.BlockBegin();
        // If 1000 values were wanted and 1200 bytes of 16-bit data came, 600 are present and the
        // other 400 are set to 0.
        const int present = targetRead / targetBytes;
        // Past the end of the target's data the source is mixed into silence.
        std::fill(t + present, t + count, 0);
        // With levels 50 and 100, samples of 1000 and 2000 give (50,000 + 200,000) / 100 = 2500.
        // The products are 64-bit, and clipping follows the division, so a high intermediate sum
        // alone does not clip.
        for (int i = 0; i < count; ++i)
            t[i] = Clip((int64_t {s[i]} * sourceLevel + int64_t {t[i]} * targetLevel) / 100, flags);
        written += static_cast<uint64_t>(count) * targetBytes;
        if (!journal.Cover(static_cast<uint32_t>(written)))
            return 0;
        // Steps back by the bytes really read, not by the block size; at the end of the data the
        // two differ, and the block would otherwise land too early.
        if (target.Seek(-targetRead, SeekOrigin::Current) < 0
            || target.WriteSamples(count * targetBytes) != count * targetBytes)
            return ReportCannotWrite(prompter, targetPath);
        values -= static_cast<uint64_t>(count);
        WorkProgress::Report(allValues - values, allValues);
    }
    if (!target.FinishWrite(target.DataBytes() > oldEnd))
        return ReportCannotWrite(prompter, targetPath);
    return 1;
}

} // namespace

int MixWaveRange(const std::string& sourcePath, const std::string& targetPath, uint32_t sourceStart,
    uint32_t sourceEnd, uint32_t targetStart, uint32_t targetEnd, int sourceLevel, int targetLevel,
    Prompter& prompter, RunFlags* flags, RangeProgress* progress)
{
    if (!RecoverInterruptedEdit(sourcePath, prompter) || !RecoverInterruptedEdit(targetPath, prompter))
        return 0;
    // Begun inside MixRange only after its checks, so a refused mix has journaled nothing.
    CRewriteJournal journal;
    const int done = MixRange(sourcePath, targetPath, sourceStart, sourceEnd, targetStart, targetEnd,
        sourceLevel, targetLevel, prompter, flags, journal);
    return EndRewrite(journal, done, prompter, progress);
}

// Checks the range and passes the gains on; the samples are changed in JournaledScale.
int ScaleWaveRange(const std::string& path, uint32_t start, uint32_t end, double gain1, double gain2,
    ScaleMode mode, Prompter& prompter, RunFlags* flags, RangeProgress* progress)
{
    if (end < start)
        return ReportRangeTooLong(prompter);
    if (!RecoverInterruptedEdit(path, prompter))
        return 0;
    CWaveFile file;
    if (const int code = file.OpenRead(path, WaveOpenMode::ReadWrite); code != WaveOk)
        return ReportOpenError(prompter, code);
    file.AlignToBlock(start, end);
    if (end > file.DataBytes())
        return ReportRangeTooLong(prompter);
    static_cast<void>(file.Close()); // nothing written yet: the edit opens it again
    // Silence ignores the gains passed in and becomes a scaling by zero, so it takes the same
    // journaled path as other scalings.
    if (mode == ScaleMode::Silence)
        gain1 = gain2 = 0.0;
    return JournaledScale(path, start, end, gain1, gain2, prompter, flags, progress);
}

namespace {

// Reads one block that starts some way before the gap, fills the gap in memory and writes the
// whole block back. There is no loop, so gap and surrounding samples have to fit into kBlockValues
// values.
int InterpolateRange(const std::string& path, uint32_t start, uint32_t end, InterpolateChannels channels,
    Prompter& prompter, CRewriteJournal& journal)
{
    CWaveFile file;
    if (const int code = file.OpenRead(path, WaveOpenMode::ReadWrite); code != WaveOk)
        return ReportOpenError(prompter, code);
    file.AlignToBlock(start, end);
    const int bytesPerValue = file.BytesPerValue();
    // 2048 values of lead-in, expressed in bytes: 4096 at 16 bits, 6144 at 24.
    const uint32_t context = file.AlignToBlock(2048 * static_cast<uint32_t>(bytesPerValue));
    if (end > file.DataBytes())
        return ReportRangeTooLong(prompter);
    // Near the start of the data there is less lead-in; the test keeps the unsigned difference
    // from wrapping.
    const uint32_t readStart = start > context ? start - context : 0;
    if (file.Seek(readStart, SeekOrigin::Start) < 0)
        return ReportCannotSeek(prompter);
    const int bytes = file.ReadSamples(kBlockValues);
    if (bytes <= 0)
        return ReportCannotRead(prompter);

    const int count = bytes / bytesPerValue;
    // At 16 bits, a gap from byte 10,000 to 10,400 is read from 5904 on, which puts it at values
    // 2048 to 2248 of the block.
    const int gapStart = static_cast<int>((start - readStart) / static_cast<uint32_t>(bytesPerValue));
    const int gapEnd = gapStart + static_cast<int>((end - start) / static_cast<uint32_t>(bytesPerValue));
    const int frameValues = file.Format().channels;
    int32_t* values = file.BlockBegin();
    bool filled = true;
    // Mono data are filled whatever channel was chosen. In stereo, a choice other than Left and
    // Right fills both channels.
    if (frameValues == 1 || channels != InterpolateChannels::Right)
        filled = FillChannelGap(values, count, gapStart, gapEnd, 0, frameValues);
    if (frameValues == 2 && channels != InterpolateChannels::Left)
        filled = filled && FillChannelGap(values, count, gapStart, gapEnd, 1, frameValues);
    // Leaves before the journal and the write, so a gap that cannot be filled does not change the
    // file.
    if (!filled)
        return ReportCannotInterpolate(prompter);
    // Covers the whole block, not just the gap, because the samples around the gap are written
    // back as well.
    if (!journal.Begin(path, readStart, readStart + static_cast<uint32_t>(bytes), prompter)
        || !journal.Cover(readStart + static_cast<uint32_t>(bytes)))
        return 0;
    // Goes back by exactly the bytes read and writes as many, so the file keeps its length.
    if (file.Seek(-bytes, SeekOrigin::Current) < 0 || file.WriteSamples(bytes) != bytes)
        return ReportCannotWrite(prompter, path);
    return 1;
}

} // namespace

int InterpolateWaveRange(const std::string& path, uint32_t start, uint32_t end, InterpolateChannels channels,
    Prompter& prompter, RangeProgress* progress)
{
    if (end < start)
        return ReportRangeTooLong(prompter);
    if (!RecoverInterruptedEdit(path, prompter))
        return 0;
    CRewriteJournal journal;
    // Closes the file on return, before EndRewrite decides between keeping the block and restoring
    // it.
    const int done = InterpolateRange(path, start, end, channels, prompter, journal);
    return EndRewrite(journal, done, prompter, progress);
}

} // namespace faceton
