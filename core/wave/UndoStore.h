#pragma once
// The undo store of a document: before an editing command changes a wave file in place, the
// range it will destroy is saved into a temporary wave file together with a record of the
// change, and a record can be restored later, newest first.

#include <cstdint>
#include <list>
#include <string>

namespace faceton {

class Prompter;

enum UndoAction : int32_t {
    UndoMute = 0,
    UndoPasteOver = 5, // paste over and interpolate
    UndoInsert = 6, // paste inserted, silence
    UndoCut = 7,
    UndoGain = 8,
    UndoMix = 9,
};

struct UndoRecord {
    int32_t action = UndoMute;
    int32_t panel = 0; // 1 when the source panel was active, 0 for the destination panel
    uint32_t start = 0;
    uint32_t end = 0; // byte range of the change in the "data" chunk
    int32_t redone = 0;
    std::string targetPath; // the file that was changed
    std::string savedCopy; // temporary wave file with the bytes of [start, end) before the change; empty for
                           // an insert
    int32_t channels = 1; // of the saved copy (of the target for an insert)
    int32_t sampleRate = 44100;
    int32_t frameBytes = 4; // channels x 2
    uint32_t targetBytes = 0; // data size of the target before the change
    // A cut that failed half-way: bytes of the tail it had moved down to start.
    uint32_t cutMoved = 0;
};

constexpr int kDefaultUndoCapacity = 10;
constexpr int kMaxUndoCapacity = 500;

// The capacity for a stored "MaxUndoLevs": the value itself within 1..500, else 10.
int UndoCapacityFromSetting(int32_t stored);

// Restores the file of a record: writes the saved copy back over its range for mute, paste over,
// interpolate, gain and mix (and drops data the change appended), re-inserts it for a cut, and
// cuts the inserted data out again for an insert. Refuses, with a message, when the file's size
// shows it has changed since in a way the record cannot undo. Returns 1 for success, 0 for failure.
[[nodiscard]] int RestoreUndoRecord(const UndoRecord& record, const std::string& tempPath, Prompter& prompter);

class UndoStore {
public:
    // capacity as for SetCapacity.
    explicit UndoStore(int capacity = kDefaultUndoCapacity);
    // Deletes the saved copies.
    ~UndoStore();
    UndoStore(const UndoStore&) = delete;
    UndoStore& operator=(const UndoStore&) = delete;

    // Takes a stored "MaxUndoLevs" (see UndoCapacityFromSetting); the oldest records beyond it go.
    void SetCapacity(int32_t stored);
    int Capacity() const { return capacity_; }
    int Count() const { return static_cast<int>(records_.size()); }
    // Newest first.
    const std::list<UndoRecord>& Records() const { return records_; }

    // Records a change about to be made to targetPath (the active panel's file; sourcePanel says
    // which panel that is): for an insert only the file's format and size, for every other action
    // a copy of [start, end) in a new temporary file in tempPath (end 0: to the end of the data,
    // as for the range routines). Returns 1, or 0 when nothing
    // could be saved (reported; the caller asks whether to go on without a record).
[[nodiscard]]     int Add(int32_t action, uint32_t start, uint32_t end, bool sourcePanel, const std::string& targetPath,
        const std::string& tempPath, Prompter& prompter);

    // Restores the newest record and, when that succeeds, removes it with its saved copy. Returns 1
    // for success, 0 when there is nothing to restore or the restore failed (the record stays).
[[nodiscard]]     int RestoreNewest(const std::string& tempPath, Prompter& prompter);

    // Marks the newest record as a cut that failed after moving moved bytes of the tail, so that
    // its restore moves them back before the saved range goes in again.
    void NoteFailedCut(uint32_t moved);
    // Removes the newest record with its saved copy: the change it was made for did not happen.
    void DropNewest();

    // Deletes every saved copy and forgets all records.
    void Clear();

private:
    void DropOldest();

    std::list<UndoRecord> records_;
    int capacity_ = kDefaultUndoCapacity;
};

} // namespace faceton
