#pragma once
// Crash safety of the edits that change a wave file in place. Before such an edit touches the
// file it writes a journal beside it (a hidden file, flushed to the disk) that says what the edit
// does and holds every byte it will overwrite before a later checkpoint covers it. When the
// program is killed or the machine stops half-way, the next open of the file finds the journal
// and carries the edit to its end (a cut, a gain change) or takes it back (an insert whose
// inserted file is gone), so the file always ends up with its old or its new content.
//
// Cost: the file and the journal are flushed once per window of a few megabytes, and a window
// of bytes that a shift or a gain change would overwrite before it has been read for good is
// written to the journal first. No edit copies the whole file.

#include <cstdint>
#include <string>

namespace faceton {

class Prompter;
struct RunFlags;
struct RangeProgress;

// The hidden journal file beside wavePath.
std::string EditJournalPath(const std::string& wavePath);

// Settles an interrupted in-place edit of wavePath, as its journal says, and removes the journal.
// Returns 1 when there was none or the edit was settled (said in a message), 0 when it could not be
// settled (reported; the journal stays, so that the next attempt can finish it).
[[nodiscard]] int RecoverInterruptedEdit(const std::string& wavePath, Prompter& prompter);

// The edits themselves, on a file whose header and range the caller has checked (positions are
// data positions, whole frames). Each reports its failures (path named) and returns 1 or 0.

// Moves the data after end down to start and ends the file there; oldBytes is the data size.
[[nodiscard]] int JournaledCut(
    const std::string& path, uint32_t start, uint32_t end, Prompter& prompter, RangeProgress* progress);

// Multiplies [start, end) by a gain running from gain1 to gain2 (silence: both 0).
[[nodiscard]] int JournaledScale(const std::string& path, uint32_t start, uint32_t end, double gain1,
    double gain2, Prompter& prompter, RunFlags* flags, RangeProgress* progress);

// Records that an insert of insertedPath (insertedBytes in the target's depth) at position is about
// to overwrite the target from position on, its old data from there saved whole in tailPath.
// Returns false (nothing written to the target yet) when the journal could not be made.
[[nodiscard]] bool BeginJournaledInsert(const std::string& targetPath, uint32_t position,
    uint32_t oldDataBytes, const std::string& insertedPath, uint32_t insertedBytes,
    const std::string& tailPath);
// The insert has ended (done, or taken back): the saved tail and the journal go. When the end
// cannot be recorded both stay, and the next open of the file settles the insert.
void EndJournaledInsert(const std::string& targetPath, const std::string& tailPath);

// Writes the journal and file contents to the disk; false when the disk refused.
bool FlushFile(const std::string& path);

} // namespace faceton
