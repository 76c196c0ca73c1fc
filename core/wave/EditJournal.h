#pragma once
// Crash safety of the edits that change a wave file in place. Before such an edit touches the
// file it writes a journal beside it (a hidden file, flushed to the disk) that says what the edit
// does and holds every byte it will overwrite before a later checkpoint covers it. When the
// program is killed or the machine stops half-way, the next open of the file finds the journal
// and carries the edit to its end (a cut, a gain change) or takes it back (an insert whose
// inserted file is gone, a paste over, a mix or an interpolation), so the file always ends up with
// its old or its new content.
//
// Cost: the file and the journal are flushed once per window of a few megabytes, and a window
// of bytes that a shift or a gain change would overwrite before it has been read for good is
// written to the journal first. A rewrite that is taken back keeps the old bytes of its range (as
// its undo copy does); no edit copies the whole file.

#include <cstdint>
#include <memory>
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

// The journal of an edit that rewrites part of a file's data in place (a paste over, a mix, an
// interpolation, an undo putting saved bytes back). The old bytes of each window are saved in the
// journal before the window is first written, so that a failure, or a crash, takes the rewrite back
// whole: its source may be a clipboard file that a crash takes with it.
class CRewriteJournal {
public:
    CRewriteJournal();
    // A rewrite neither finished nor taken back is taken back.
    ~CRewriteJournal();
    CRewriteJournal(const CRewriteJournal&) = delete;
    CRewriteJournal& operator=(const CRewriteJournal&) = delete;

    // Journals a rewrite of the data [start, end) of path (past the end of the data: it grows).
    // False (reported) when the journal cannot be made or the disk cannot take it; nothing has
    // been changed then.
    [[nodiscard]] bool Begin(const std::string& path, uint32_t start, uint32_t end, Prompter& prompter);
    // To be called before data are written up to end: saves what they hold. False (reported to the
    // prompter Begin was given) when the journal could not take them, or the file was cut short
    // meanwhile; they must not be written then.
    [[nodiscard]] bool Cover(uint32_t end);
    // The rewrite has ended well: its bytes go to the disk and the journal goes. False (reported)
    // when that failed; the rewrite is then to be taken back.
    [[nodiscard]] bool Finish(Prompter& prompter);
    // Takes back what the rewrite wrote and removes the journal. False (reported) when the file
    // could not be restored; the journal stays for the next open of the file to try again.
    [[nodiscard]] bool RollBack(Prompter& prompter);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// Writes the journal and file contents to the disk; false when the disk refused.
bool FlushFile(const std::string& path);

} // namespace faceton
