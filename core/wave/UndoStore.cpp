/*
 * Keeps a bounded list of edits, newest at the front, each with a temporary wave file of the bytes
 * the edit will destroy or, for an insert, just the target's old size. Add has to run before the
 * edit, because it reads both from the still unchanged target. A restore compares the target's
 * present data size with the recorded one and then copies back, inserts again or cuts out. Records
 * leave the list together with their saved copies.
 */
#include "core/wave/UndoStore.h"

#include "core/platform/Prompter.h"
#include "core/wave/CWaveFile.h"
#include "core/wave/EditJournal.h"
#include "core/wave/FileNames.h"
#include "core/wave/PeakFile.h"
#include "core/wave/RangeOps.h"

namespace faceton {

namespace {

int ReportChangedSince(Prompter& prompter)
{
    prompter.ShowMessage("FEHLER: Die Datei wurde seit dieser Änderung verändert. Die Änderung kann nicht "
                         "rückgängig gemacht werden.",
        "", MsgIcon::Warning);
    return 0;
}

// Writes the saved bytes back where they came from and drops what the change appended.
int RestoreOverwritten(const UndoRecord& record, const WaveInfo& now, Prompter& prompter)
{
    if (!CopyWaveRange(record.savedCopy, record.targetPath, 0, 0, record.start, 0, prompter))
        return 0;
    // Data that grew from 1000 to 1200 bytes, as a mix past the end can do, lose [1000, 1200)
    // here, after the old values are back in place.
    if (now.dataBytes > record.targetBytes)
        return CutWaveRange(record.targetPath, record.targetBytes, now.dataBytes, prompter);
    return 1;
}

int RestoreCut(const UndoRecord& record, const WaveInfo& now, const std::string& tempPath, Prompter& prompter)
{
    WaveInfo saved;
    if (CWaveFile::GetWaveInfo(record.savedCopy, saved, &prompter) != WaveOk)
        return 0;
    // The shrinkage tells how far the cut got: 0 means the file was never shortened. A file that
    // has grown gets UINT64_MAX, which no 32-bit data size equals, so it ends in the refusal
    // below.
    const uint64_t removed
        = record.targetBytes >= now.dataBytes ? record.targetBytes - now.dataBytes : UINT64_MAX;
    // A cut that failed before it shortened the file may have moved part of the tail down over
    // the range: that part goes back up first, then the saved bytes back over the range.
    if (removed == 0) {
        // With 4-byte frames, start 102 becomes 100. If 200 bytes were saved and 50 moved, [100,
        // 150) goes back to [300, 350) first; writing the saved bytes over [100, 300) before that
        // would destroy the only intact copy of those 50.
        const uint32_t start = record.start - record.start % static_cast<uint32_t>(now.blockAlign);
        if (record.cutMoved > 0
            && !MoveWaveBytes(record.targetPath, start, start + saved.dataBytes, record.cutMoved, prompter))
            return 0;
        return RestoreOverwritten(record, now, prompter);
    }
    if (removed != saved.dataBytes)
        return ReportChangedSince(prompter);
    return InsertWave(record.targetPath, record.start, record.savedCopy, tempPath, prompter);
}

int RestoreInserted(const UndoRecord& record, const WaveInfo& now, Prompter& prompter)
{
    if (now.dataBytes < record.targetBytes)
        return ReportChangedSince(prompter);
    // The record holds no length for an insert, so the growth stands for it: from 1000 to 1300
    // bytes with start 400, [400, 700) is cut out.
    const uint32_t inserted = now.dataBytes - record.targetBytes;
    // No growth means there is nothing to take out, which counts as success, so the record can go.
    if (inserted == 0)
        return 1;
    const uint32_t position = record.start - record.start % static_cast<uint32_t>(now.blockAlign);
    if (position > record.targetBytes)
        return ReportChangedSince(prompter);
    return CutWaveRange(record.targetPath, position, position + inserted, prompter);
}

} // namespace

int UndoCapacityFromSetting(int32_t stored)
{
    // An out-of-range value falls back to the default instead of the nearest limit: 501 gives 10,
    // not 500.
    return stored <= 0 || stored > kMaxUndoCapacity ? kDefaultUndoCapacity : stored;
}

int RestoreUndoRecord(const UndoRecord& record, const std::string& tempPath, Prompter& prompter)
{
    // An edit of the file stopped half-way is settled first: the record speaks of the file as it
    // was before that edit or after it, never of one in between.
    if (!RecoverInterruptedEdit(record.targetPath, prompter))
        return 0;
    WaveInfo now;
    if (CWaveFile::GetWaveInfo(record.targetPath, now, &prompter) != WaveOk)
        return 0;
    switch (record.action) {
    case UndoInsert:
        return RestoreInserted(record, now, prompter);
    case UndoCut:
        return RestoreCut(record, now, tempPath, prompter);
    default:
        return RestoreOverwritten(record, now, prompter);
    }
}

UndoStore::UndoStore(int capacity)
{
    SetCapacity(capacity);
}

UndoStore::~UndoStore()
{
    Clear();
}

void UndoStore::SetCapacity(int32_t stored)
{
    capacity_ = UndoCapacityFromSetting(stored);
    while (Count() > capacity_)
        DropOldest();
}

int UndoStore::Add(int32_t action, uint32_t start, uint32_t end, bool sourcePanel,
    const std::string& targetPath, const std::string& tempPath, Prompter& prompter)
{
    UndoRecord record;
    record.action = action;
    record.panel = sourcePanel ? 1 : 0;
    record.start = start;
    record.end = end;
    record.targetPath = targetPath;

    WaveInfo target;
    if (CWaveFile::GetWaveInfo(targetPath, target, &prompter) != WaveOk)
        return 0;
    record.targetBytes = target.dataBytes;
    // An insert saves no copy, so the target's own format stands; otherwise the format is read
    // back from the saved copy below.
    WaveInfo format = target;
    if (action != UndoInsert) {
        record.savedCopy = ReserveTempWaveName(tempPath, &prompter);
        if (record.savedCopy.empty())
            return 0;
        // End 0 is passed on unchanged and saves everything from start to the end of the data. On
        // failure the partial copy is deleted and the list stays as it was.
        if (!CopyWaveRange(targetPath, record.savedCopy, start, end, 0, 0, prompter)
            || CWaveFile::GetWaveInfo(record.savedCopy, format, &prompter) != WaveOk) {
            RemoveWaveWithPeak(record.savedCopy);
            return 0;
        }
    }
    record.channels = format.channels;
    record.sampleRate = static_cast<int32_t>(format.samplesPerSec);
    record.frameBytes = record.channels * 2;

    // Added only once everything is saved. The capacity is at least 1, so the trimming below
    // cannot remove this new record.
    records_.push_front(std::move(record));
    while (Count() > capacity_)
        DropOldest();
    return 1;
}

int UndoStore::RestoreNewest(const std::string& tempPath, Prompter& prompter)
{
    // The record stays at the front while it is being restored, since its saved copy is still
    // read; file and record go only after success.
    if (records_.empty() || !RestoreUndoRecord(records_.front(), tempPath, prompter))
        return 0;
    if (!records_.front().savedCopy.empty())
        RemoveWaveWithPeak(records_.front().savedCopy);
    records_.pop_front();
    return 1;
}

void UndoStore::NoteFailedCut(uint32_t moved)
{
    // Marks whichever record is at the front, so it must be called before another Add.
    if (!records_.empty())
        records_.front().cutMoved = moved;
}

void UndoStore::DropNewest()
{
    if (records_.empty())
        return;
    if (!records_.front().savedCopy.empty())
        RemoveWaveWithPeak(records_.front().savedCopy);
    records_.pop_front();
}

void UndoStore::Clear()
{
    // DropOldest reads the back of the list unchecked, so its callers make sure that a record
    // exists.
    while (!records_.empty())
        DropOldest();
}

void UndoStore::DropOldest()
{
    // A saved copy that cannot be deleted is left behind: nothing else depends on it.
    if (!records_.back().savedCopy.empty())
        RemoveWaveWithPeak(records_.back().savedCopy);
    records_.pop_back();
}

} // namespace faceton
