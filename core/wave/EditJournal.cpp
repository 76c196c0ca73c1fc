#include "core/wave/EditJournal.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/platform/Prompter.h"
#include "core/platform/WorkProgress.h"
#include "core/wave/CWaveFile.h"
#include "core/wave/FileBytes.h"
#include "core/wave/FileNames.h"
#include "core/wave/PeakFile.h"
#include "core/wave/RangeMessages.h"
#include "core/wave/RangeOps.h"

namespace faceton {

namespace {

namespace fs = std::filesystem;

// Bytes that one checkpoint covers at most: the journal holds two windows, and the file and the
// journal are flushed once per window.
constexpr uint32_t kWindowBytes = 8u << 20;
constexpr size_t kMovePortion = 256 * 1024;
constexpr int64_t kSlotBase = 64 * 1024;
constexpr int64_t kSlotHeadBytes = 4096;
// The state word of an insert sits right after the head (written with it, so that setting it
// never makes the journal longer); the paths follow it.
constexpr int64_t kStateAt = 128;
constexpr int64_t kPathsAt = kStateAt + 8;
constexpr char kMagic[8] = {'F', 'C', 'T', 'J', 'R', 'N', 'L', '1'};

enum JournalKind : uint32_t { KindCut = 1, KindScale = 2, KindInsert = 3, KindRewrite = 4 };

// Where an insert stands, in one word after its head: prepared (the target untouched, the saved
// tail still this process's to remove), writing (the tail belongs to the journal), finished (the
// target holds its final bytes on the disk; only the tail and the journal are left to remove).
enum InsertState : uint64_t {
    InsertPrepared = 0,
    InsertWriting = 0x474e495449525741ull,
    InsertFinished = 0x444548534946494eull,
};

struct JournalHead {
    char magic[8];
    uint32_t kind;
    uint32_t blockAlign;
    uint32_t bytesPerValue;
    uint32_t channels;
    int64_t dataOffset;
    uint32_t oldDataBytes;
    uint32_t start; // cut and gain: the range; insert: the position
    uint32_t end;
    uint32_t window; // bytes a checkpoint holds at most
    double gain1;
    double gain2;
    uint32_t insertedBytes;
    uint32_t tailPathBytes; // the paths of an insert follow the head
    uint32_t insertedPathBytes;
    uint32_t oldRiffBytes; // the RIFF size field before the edit
    uint64_t oldFileBytes; // the file's length before the edit
    uint64_t checksum;
};

// One checkpoint: everything before progress is done and flushed; the window holds the bytes at
// windowPos as they were when the checkpoint was written, before anything after it was changed.
static_assert(sizeof(JournalHead) <= kStateAt);

struct SlotHead {
    uint64_t seq;
    uint64_t progress;
    uint64_t windowPos;
    uint64_t windowLen;
    uint64_t checksum;
};

uint64_t Hash(const void* data, size_t bytes, uint64_t h = 14695981039346656037ull)
{
    const auto* p = static_cast<const uint8_t*>(data);
    // Eight bytes per step: a window of megabytes is summed at memory speed.
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        h = (h ^ word) * 1099511628211ull;
        h ^= h >> 29;
    }
    for (; i < bytes; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

uint64_t HeadSum(const JournalHead& head, const std::string& tail, const std::string& inserted)
{
    uint64_t h = Hash(&head, offsetof(JournalHead, checksum));
    h = Hash(tail.data(), tail.size(), h);
    return Hash(inserted.data(), inserted.size(), h);
}

uint64_t SlotSum(const SlotHead& slot, const uint8_t* data)
{
    return Hash(data, slot.windowLen, Hash(&slot, offsetof(SlotHead, checksum)));
}

bool SyncFolderOf(const std::string& path)
{
    std::string folder = fs::path(path).parent_path().string();
    if (folder.empty())
        folder = ".";
    FileHandle dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir.Get() >= 0 && ::fsync(dir.Get()) == 0;
}

bool Flush(int fd)
{
    return ::fdatasync(fd) == 0;
}

// Ends the file with bytes of data (and the pad byte an odd size needs) and writes the sizes.
bool EndDataAt(int fd, int64_t dataOffset, uint32_t bytes)
{
    int64_t fileEnd = dataOffset + bytes;
    if (bytes & 1) {
        const uint8_t pad = 0;
        if (!WriteAllAt(fd, &pad, 1, fileEnd))
            return false;
        ++fileEnd;
    }
    uint8_t size[4];
    PutLe32(size, bytes);
    bool ok = ::ftruncate(fd, fileEnd) == 0 && WriteAllAt(fd, size, 4, dataOffset - 4);
    PutLe32(size, static_cast<uint32_t>(fileEnd - 8));
    return ok && WriteAllAt(fd, size, 4, 4);
}

bool Allocate(std::vector<uint8_t>& buffer, size_t bytes)
{
    try {
        buffer.resize(bytes);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

class Journal {
public:
    // Creates the journal of an edit of wavePath; false when it could not be written whole.
    bool Create(const std::string& wavePath, const JournalHead& head, const std::string& tail = {},
        const std::string& inserted = {})
    {
        path_ = EditJournalPath(wavePath);
        head_ = head;
        std::memcpy(head_.magic, kMagic, sizeof kMagic);
        head_.tailPathBytes = static_cast<uint32_t>(tail.size());
        head_.insertedPathBytes = static_cast<uint32_t>(inserted.size());
        head_.checksum = HeadSum(head_, tail, inserted);
        fd_.Reset(::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd_.Get() < 0)
            return false;
        const int64_t at = kPathsAt;
        const uint64_t state = InsertPrepared;
        if (WriteAllAt(fd_.Get(), &head_, sizeof head_, 0)
            && WriteAllAt(fd_.Get(), &state, sizeof state, kStateAt)
            && WriteAllAt(fd_.Get(), tail.data(), tail.size(), at)
            && WriteAllAt(fd_.Get(), inserted.data(), inserted.size(), at + int64_t(tail.size())))
            return true;
        Remove();
        return false;
    }

    // Reads the journal of wavePath; false when its head is not whole (nothing was changed then).
    bool Load(const std::string& wavePath)
    {
        path_ = EditJournalPath(wavePath);
        fd_.Reset(::open(path_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
        if (fd_.Get() < 0 || !ReadAllAt(fd_.Get(), &head_, sizeof head_, 0)
            || std::memcmp(head_.magic, kMagic, sizeof kMagic) != 0 || head_.tailPathBytes > 65536
            || head_.insertedPathBytes > 65536 || head_.window > kWindowBytes)
            return false;
        tail_.resize(head_.tailPathBytes);
        inserted_.resize(head_.insertedPathBytes);
        const int64_t at = kPathsAt;
        return ReadAllAt(fd_.Get(), tail_.data(), tail_.size(), at)
            && ReadAllAt(fd_.Get(), inserted_.data(), inserted_.size(), at + int64_t(tail_.size()))
            && HeadSum(head_, tail_, inserted_) == head_.checksum;
    }

    // Writes a checkpoint and flushes it.
    bool Checkpoint(uint64_t seq, uint64_t progress, uint64_t windowPos, const uint8_t* data, uint64_t len)
    {
        SlotHead slot {seq, progress, windowPos, len, 0};
        slot.checksum = SlotSum(slot, data);
        const int64_t at = SlotOffset(seq);
        return WriteAllAt(fd_.Get(), data, len, at + kSlotHeadBytes)
            && WriteAllAt(fd_.Get(), &slot, sizeof slot, at) && Flush(fd_.Get());
    }

    // The checkpoint at seq when it was written whole, its window in data.
    bool ReadSlot(uint64_t seq, SlotHead& slot, std::vector<uint8_t>& data) const
    {
        const int64_t at = SlotOffset(seq);
        return ReadAllAt(fd_.Get(), &slot, sizeof slot, at) && slot.seq == seq
            && slot.windowLen <= head_.window && Allocate(data, slot.windowLen)
            && ReadAllAt(fd_.Get(), data.data(), data.size(), at + kSlotHeadBytes)
            && SlotSum(slot, data.data()) == slot.checksum;
    }

    // The newest whole checkpoint of the two a cut or gain change keeps, its window in window;
    // none when no checkpoint was written whole.
    std::optional<SlotHead> Newest(std::vector<uint8_t>& window)
    {
        std::optional<SlotHead> best;
        for (uint64_t i = 0; i < 2; ++i) {
            SlotHead slot {};
            std::vector<uint8_t> data;
            if (!ReadAllAt(fd_.Get(), &slot, sizeof slot, SlotOffset(i)) || slot.seq % 2 != i
                || !ReadSlot(slot.seq, slot, data))
                continue;
            if (!best || slot.seq > best->seq) {
                best = slot;
                window = std::move(data);
            }
        }
        return best;
    }

    // Claims the room of count checkpoints, so that a journal the disk cannot take is known before
    // the file is touched. Where the file system cannot reserve room, writing finds out instead.
    bool Reserve(uint64_t count)
    {
        const auto bytes = static_cast<off_t>(SlotOffset(count + 1));
        return ::fallocate(fd_.Get(), 0, 0, bytes) == 0 || errno == EOPNOTSUPP;
    }

    // The state word of an insert; prepared when none was written.
    uint64_t State() const
    {
        uint64_t state = InsertPrepared;
        return ReadAllAt(fd_.Get(), &state, sizeof state, kStateAt) ? state : InsertPrepared;
    }
    bool SetState(uint64_t state)
    {
        return WriteAllAt(fd_.Get(), &state, sizeof state, kStateAt) && Flush(fd_.Get());
    }

    // Flushes the new journal and its name in the folder.
    bool Commit() { return Flush(fd_.Get()) && SyncFolderOf(path_); }

    void Remove()
    {
        fd_.Reset();
        if (!path_.empty() && ::unlink(path_.c_str()) == 0)
            SyncFolderOf(path_);
    }

    const JournalHead& Head() const { return head_; }
    const std::string& TailPath() const { return tail_; }
    const std::string& InsertedPath() const { return inserted_; }
    const std::string& Path() const { return path_; }

private:
    // A cut and a gain change need only their newest checkpoint and take turns between two
    // slots; a rewrite is taken back whole and keeps every checkpoint, the first at seq 1.
    int64_t SlotOffset(uint64_t seq) const
    {
        const uint64_t slot = head_.kind == KindRewrite ? seq - 1 : seq % 2;
        return kSlotBase + static_cast<int64_t>(slot) * (kSlotHeadBytes + head_.window);
    }

    std::string path_;
    FileHandle fd_;
    JournalHead head_ {};
    std::string tail_;
    std::string inserted_;
};

enum class Step { Done, ReadFailed, WriteFailed };

// What every journaled run shares: the file open for writing, its journal, and the window in
// which the bytes a step is about to overwrite wait until a checkpoint holds them.
class JournalRun {
protected:
    JournalRun(int fd, Journal& journal, std::vector<uint8_t>& window)
        : fd_(fd)
        , journal_(journal)
        , head_(journal.Head())
        , window_(window)
    {
    }

    // Saves the data [pos, pos + len) in the journal as its next checkpoint, progress being what
    // the run has done. A run that is carried forward flushes the file first, so that a checkpoint
    // never speaks for bytes still in flight; one that is taken back whole need not.
    Step SaveWindow(uint64_t& seq, uint64_t progress, uint64_t pos, uint64_t len, bool flushFile = true)
    {
        if (!ReadAllAt(fd_, window_.data(), len, head_.dataOffset + static_cast<int64_t>(pos)))
            return Step::ReadFailed;
        if ((flushFile && !Flush(fd_)) || !journal_.Checkpoint(++seq, progress, pos, window_.data(), len))
            return Step::WriteFailed;
        return Step::Done;
    }

    int fd_;
    Journal& journal_;
    const JournalHead& head_;
    std::vector<uint8_t>& window_;
};

// A cut from checkpoint moved on: the tail [end + moved, S) still lies where it was, the bytes
// before start + moved are in place. Per checkpoint the bytes a move may overwrite before they
// are read for good are saved in the journal's window.
class CutRun : JournalRun {
public:
    CutRun(int fd, Journal& journal, std::vector<uint8_t>& window, std::vector<uint8_t>& buffer)
        : JournalRun(fd, journal, window)
        , buffer_(buffer)
    {
    }

    Step Run(uint64_t seq, uint64_t moved, uint64_t* progress)
    {
        const uint64_t removed = head_.end - head_.start;
        const uint64_t tail = head_.oldDataBytes - head_.end;
        const uint64_t windowWanted = removed < head_.window ? head_.window - removed : 0;
        while (moved < tail) {
            const uint64_t saved = std::min(windowWanted, tail - moved);
            if (const Step step = SaveWindow(seq, moved, head_.end + moved, saved); step != Step::Done)
                return step;
            const uint64_t next = std::min(tail, moved + removed + saved);
            for (; moved < next;) {
                const size_t n = static_cast<size_t>(std::min<uint64_t>(buffer_.size(), next - moved));
                const int64_t offset = static_cast<int64_t>(moved);
                if (!ReadAllAt(fd_, buffer_.data(), n, head_.dataOffset + head_.end + offset))
                    return Step::ReadFailed;
                if (!WriteAllAt(fd_, buffer_.data(), n, head_.dataOffset + head_.start + offset))
                    return Step::WriteFailed;
                moved += n;
                if (progress)
                    *progress = moved;
                WorkProgress::Report(moved, tail);
            }
        }
        if (!Flush(fd_) || !journal_.Checkpoint(++seq, tail, 0, nullptr, 0)
            || !EndDataAt(fd_, head_.dataOffset, static_cast<uint32_t>(head_.oldDataBytes - removed))
            || !Flush(fd_))
            return Step::WriteFailed;
        return Step::Done;
    }

private:
    std::vector<uint8_t>& buffer_;
};

void Decode(const uint8_t* p, int32_t* out, size_t count, uint32_t bytes)
{
    for (size_t i = 0; i < count; ++i, p += bytes)
        out[i] = bytes == 1 ? DecodeValue<1>(p)
            : bytes == 2    ? DecodeValue<2>(p)
            : bytes == 3    ? DecodeValue<3>(p)
                            : DecodeValue<4>(p);
}

// A gain change from a checkpoint on: [start, done) is scaled and flushed, the rest as it was.
// Each window is saved in the journal before it is rewritten, so that a window cut off half-way
// can be put back and scaled again.
class ScaleRun : JournalRun {
public:
    ScaleRun(int fd, Journal& journal, std::vector<uint8_t>& window, RunFlags* flags)
        : JournalRun(fd, journal, window)
        , flags_(flags)
    {
    }

    Step Run(uint64_t seq, uint64_t done, RangeProgress* progress)
    {
        const uint32_t frame = head_.blockAlign;
        const uint64_t windowBytes = head_.window - head_.window % frame;
        std::vector<int32_t> values(kBlockValues);
        std::vector<uint8_t> out(kBlockValues * sizeof(int32_t));
        while (head_.start + done < head_.end) {
            const uint64_t n = std::min<uint64_t>(windowBytes, head_.end - head_.start - done);
            const uint64_t at = head_.start + done;
            if (const Step step = SaveWindow(seq, done, at, n); step != Step::Done)
                return step;
            if (progress)
                progress->touched = true;
            for (uint64_t piece = 0; piece < n;) {
                const uint64_t valuesHere = std::min<uint64_t>(
                    kBlockValues / head_.channels * head_.channels, (n - piece) / head_.bytesPerValue);
                const uint64_t bytes = valuesHere * head_.bytesPerValue;
                Scale(window_.data() + piece, values.data(), out.data(), valuesHere, at + piece);
                if (!WriteAllAt(fd_, out.data(), bytes, head_.dataOffset + static_cast<int64_t>(at + piece)))
                    return Step::WriteFailed;
                piece += bytes;
                WorkProgress::Report(done + piece, head_.end - head_.start);
            }
            done += n;
        }
        return Flush(fd_) ? Step::Done : Step::WriteFailed;
    }

private:
    // Scales count values read at data position at (a frame's first byte).
    void Scale(const uint8_t* in, int32_t* values, uint8_t* out, uint64_t count, uint64_t at) const
    {
        Decode(in, values, count, head_.bytesPerValue);
        const double span = head_.end - head_.start;
        const uint32_t frame = head_.blockAlign;
        for (uint64_t i = 0; i < count; ++i) {
            // The gain steps per frame: both channels of a frame get the same one.
            const uint64_t frameOffset = at - head_.start + i / head_.channels * frame;
            const double gain
                = head_.gain1 + (head_.gain2 - head_.gain1) * static_cast<double>(frameOffset) / span;
            const int64_t v = std::llround(values[i] * gain);
            if (v > kSampleMax || v < kSampleMin) {
                if (flags_)
                    flags_->clip = true;
                values[i] = v > kSampleMax ? kSampleMax : kSampleMin;
            } else {
                values[i] = static_cast<int32_t>(v);
            }
        }
        EncodeSampleValues(values, out, count, static_cast<int>(head_.bytesPerValue));
    }

    RunFlags* flags_;
};

// A rewrite of [start, end) in place: a paste over, a mix, an interpolation, an undo putting
// saved bytes back. Before a window is first written its old bytes become a checkpoint of their
// own, and every checkpoint is kept: a rewrite stopped anywhere is taken back whole, since what
// it wrote may come from a clipboard file that is gone by then. Past the old end of the data there
// is nothing to save; taking back cuts the file to its old length.
class RewriteRun : JournalRun {
public:
    RewriteRun(int fd, Journal& journal, std::vector<uint8_t>& window)
        : JournalRun(fd, journal, window)
        , covered_(journal.Head().start)
    {
    }

    // Saves the old bytes before data position end that no checkpoint holds yet. A file cut short
    // meanwhile by someone else fails here: a write past its new end would only fill it with zeros.
    Step Cover(uint64_t end)
    {
        struct stat st { };
        if (::fstat(fd_, &st) != 0 || static_cast<uint64_t>(st.st_size) < head_.oldFileBytes)
            return Step::ReadFailed;
        const uint64_t last = std::min<uint64_t>(head_.end, head_.oldDataBytes);
        while (covered_ < std::min(end, last)) {
            const uint64_t n = std::min<uint64_t>(head_.window, last - covered_);
            if (const Step step = SaveWindow(seq_, covered_, covered_, n, false); step != Step::Done)
                return step;
            covered_ += n;
        }
        return Step::Done;
    }

    // Puts back every window a checkpoint holds, and the old length; changed says whether the
    // file was not as it had been. Bytes past a file's end are not made up where someone else cut
    // it short.
    Step TakeBack(bool& changed)
    {
        changed = false;
        struct stat st { };
        if (::fstat(fd_, &st) != 0)
            return Step::ReadFailed;
        const auto length = static_cast<uint64_t>(st.st_size);
        SlotHead slot {};
        for (uint64_t seq = 1; journal_.ReadSlot(seq, slot, window_); ++seq) {
            const uint64_t at = head_.dataOffset + slot.windowPos;
            const uint64_t n = at < length ? std::min(slot.windowLen, length - at) : 0;
            if (!WriteAllAt(fd_, window_.data(), n, static_cast<int64_t>(at)))
                return Step::WriteFailed;
            changed = true;
        }
        if (length >= head_.oldFileBytes) {
            changed = changed || length > head_.oldFileBytes;
            uint8_t riff[4];
            uint8_t data[4];
            PutLe32(riff, head_.oldRiffBytes);
            PutLe32(data, head_.oldDataBytes);
            if (::ftruncate(fd_, static_cast<off_t>(head_.oldFileBytes)) != 0 || !WriteAllAt(fd_, riff, 4, 4)
                || !WriteAllAt(fd_, data, 4, head_.dataOffset - 4))
                return Step::WriteFailed;
        }
        return Flush(fd_) ? Step::Done : Step::WriteFailed;
    }

    // The rewrite has ended: its bytes are on the disk before the journal that could take them
    // back goes, and the file has kept its length.
    Step Finish()
    {
        struct stat st { };
        if (::fstat(fd_, &st) != 0 || static_cast<uint64_t>(st.st_size) < head_.oldFileBytes)
            return Step::ReadFailed;
        return Flush(fd_) ? Step::Done : Step::WriteFailed;
    }

private:
    uint64_t seq_ = 0;
    uint64_t covered_;
};

// The layout of an existing wave file as the journal records it; false (reported) when it cannot
// be opened for writing.
bool DescribeTarget(const std::string& path, JournalHead& head, Prompter& prompter)
{
    CWaveFile wave;
    if (const int code = wave.OpenRead(path, WaveOpenMode::ReadWrite); code != WaveOk) {
        ReportOpenError(prompter, code);
        return false;
    }
    head.blockAlign = wave.Format().blockAlign;
    head.bytesPerValue = static_cast<uint32_t>(wave.BytesPerValue());
    head.channels = wave.Format().channels;
    head.dataOffset = wave.DataOffset();
    head.oldDataBytes = wave.DataBytes();
    head.window = kWindowBytes;
    return true;
}

int ReportStep(Step step, Prompter& prompter, const std::string& path)
{
    return step == Step::ReadFailed ? ReportCannotRead(prompter) : ReportCannotWrite(prompter, path);
}

// Opens the file for the journaled writes; -1 when it cannot be.
int OpenForEdit(const std::string& path)
{
    return ::open(path.c_str(), O_RDWR | O_CLOEXEC);
}

// Opens the file and makes the journal of the edit head describes, with room for reserve
// checkpoints when asked, flushed with its name before the file is touched. False (reported) when
// the file cannot be written or the journal cannot be made.
bool StartJournal(const std::string& path, JournalHead& head, FileHandle& file, Journal& journal,
    Prompter& prompter, uint64_t reserve = 0)
{
    file.Reset(OpenForEdit(path));
    struct stat st { };
    uint8_t riff[4];
    if (file.Get() < 0 || ::fstat(file.Get(), &st) != 0 || !ReadAllAt(file.Get(), riff, 4, 4)) {
        ReportCannotWrite(prompter, path);
        return false;
    }
    head.oldFileBytes = static_cast<uint64_t>(st.st_size);
    head.oldRiffBytes = GetLe32(riff);
    if (!journal.Create(path, head) || (reserve > 0 && !journal.Reserve(reserve)) || !journal.Commit()) {
        journal.Remove();
        ReportCannotWrite(prompter, EditJournalPath(path));
        return false;
    }
    return true;
}

// The end of a run: done, the journal goes; stopped, it stays for the next open of the file to
// settle (reported).
int EndJournal(Step step, Journal& journal, Prompter& prompter, const std::string& path)
{
    if (step != Step::Done)
        return ReportStep(step, prompter, path);
    journal.Remove();
    return 1;
}

bool SameSizeAs(const std::string& path, uint32_t dataBytes, const JournalHead& head)
{
    WaveInfo info;
    return CWaveFile::GetWaveInfo(path, info, nullptr) == WaveOk && info.dataBytes == dataBytes
        && static_cast<uint32_t>(info.blockAlign) == head.blockAlign;
}

// Inserted data still there and as the insert found them: they can go in again.
bool InsertedStillThere(const Journal& journal)
{
    const JournalHead& head = journal.Head();
    WaveInfo info;
    return !journal.InsertedPath().empty()
        && CWaveFile::GetWaveInfo(journal.InsertedPath(), info, nullptr) == WaveOk && info.blockAlign > 0
        && uint64_t {info.dataBytes} / static_cast<uint32_t>(info.blockAlign) * head.blockAlign
        == head.insertedBytes;
}

// Settles an insert: with the inserted file at hand it is done again whole, else the saved tail
// goes back and the file gets its old length. Both only rewrite from the position on, from files
// that the insert never changes, so a second attempt after another stop does the same.
int RecoverInsert(const std::string& wavePath, Journal& journal, bool& forward, Prompter& prompter)
{
    const JournalHead& head = journal.Head();
    const std::string& tail = journal.TailPath();
    const uint64_t state = journal.State();
    if (state != InsertWriting) {
        // Not begun, or done: only the leftovers go.
        forward = state == InsertFinished;
        RemoveWaveWithPeak(tail);
        journal.Remove();
        return 1;
    }
    if (!SameSizeAs(tail, head.oldDataBytes - head.start, head))
        return 0;
    forward = InsertedStillThere(journal);
    bool ok = true;
    uint32_t finalBytes = head.oldDataBytes;
    if (forward) {
        finalBytes += head.insertedBytes;
        ok = CopyWaveRangeUnderJournal(journal.InsertedPath(), wavePath, 0, 0, head.start, prompter)
            && CopyWaveRangeUnderJournal(tail, wavePath, 0, 0, head.start + head.insertedBytes, prompter);
    } else {
        ok = CopyWaveRangeUnderJournal(tail, wavePath, 0, 0, head.start, prompter);
    }
    // Ended at its data even where the header has the final size already: a tail stopped on its way
    // back may have left bytes past the old end that no header size covers.
    CWaveFile target;
    ok = ok && target.OpenRead(wavePath, WaveOpenMode::ReadWrite) == WaveOk
        && target.SetDataBytes(finalBytes);
    ok = target.Close() && ok;
    if (!ok || !FlushFile(wavePath) || !journal.SetState(InsertFinished))
        return 0;
    RemoveWaveWithPeak(tail);
    journal.Remove();
    return 1;
}

// Takes back a rewrite; changed says whether it had changed the file.
int RecoverRewrite(const std::string& wavePath, Journal& journal, bool& changed)
{
    FileHandle file(OpenForEdit(wavePath));
    std::vector<uint8_t> window;
    if (file.Get() < 0 || RewriteRun(file.Get(), journal, window).TakeBack(changed) != Step::Done)
        return 0;
    journal.Remove();
    return 1;
}

// The path whose journal is being settled: the copies that settle an insert check for journals
// too, and must not start over on the same one.
std::string& Settling()
{
    static std::string path;
    return path;
}

} // namespace

std::string EditJournalPath(const std::string& wavePath)
{
    const fs::path where(wavePath);
    return (where.parent_path() / ("." + where.filename().string() + ".journal")).string();
}

bool FlushFile(const std::string& path)
{
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return file.Get() >= 0 && Flush(file.Get());
}

int RecoverInterruptedEdit(const std::string& wavePath, Prompter& prompter)
{
    const std::string journalPath = EditJournalPath(wavePath);
    struct stat st { };
    if (::lstat(journalPath.c_str(), &st) != 0 || Settling() == wavePath)
        return 1;
    Journal journal;
    // A journal without a whole head was cut off while it was being made, before the file was
    // touched: it is dropped.
    if (!journal.Load(wavePath)) {
        journal.Remove();
        return 1;
    }
    Settling() = wavePath;
    const JournalHead& head = journal.Head();
    int done = 0;
    bool forward = true;
    std::vector<uint8_t> window;
    std::vector<uint8_t> buffer;
    if (head.kind == KindInsert) {
        done = RecoverInsert(wavePath, journal, forward, prompter);
    } else if (head.kind == KindRewrite) {
        bool changed = false;
        forward = false;
        done = RecoverRewrite(wavePath, journal, changed);
        // Stopped before it wrote: nothing to tell.
        if (done && !changed) {
            Settling().clear();
            return 1;
        }
    } else if (const std::optional<SlotHead> slot = journal.Newest(window); !slot) {
        // No checkpoint was made whole: the edit had not begun to write.
        journal.Remove();
        Settling().clear();
        return 1;
    } else {
        FileHandle file(OpenForEdit(wavePath));
        const bool restored = file.Get() >= 0
            && WriteAllAt(
                file.Get(), window.data(), window.size(), head.dataOffset + int64_t(slot->windowPos));
        if (restored && head.kind == KindCut && Allocate(window, head.window)
            && Allocate(buffer, kMovePortion))
            done = CutRun(file.Get(), journal, window, buffer).Run(slot->seq, slot->progress, nullptr)
                == Step::Done;
        else if (restored && head.kind == KindScale && Allocate(window, head.window))
            done = ScaleRun(file.Get(), journal, window, nullptr).Run(slot->seq, slot->progress, nullptr)
                == Step::Done;
        if (done)
            journal.Remove();
    }
    Settling().clear();
    if (!done) {
        prompter.ShowMessage(FormatPercent1("FEHLER: Eine unterbrochene Bearbeitung der Datei %1 kann nicht "
                                            "abgeschlossen werden. Die Datei wird erst wieder geöffnet, wenn "
                                            "das gelingt; was dazu nötig ist, steht in "
                                     + journalPath + ".",
                                 wavePath),
            "", MsgIcon::Warning);
        return 0;
    }
    prompter.ShowMessage(
        FormatPercent1(forward ? "Eine unterbrochene Bearbeitung der Datei %1 wurde abgeschlossen."
                               : "Eine unterbrochene Bearbeitung der Datei %1 wurde rückgängig "
                                 "gemacht.",
            wavePath),
        "", MsgIcon::Information);
    return 1;
}

int JournaledCut(
    const std::string& path, uint32_t start, uint32_t end, Prompter& prompter, RangeProgress* progress)
{
    JournalHead head {};
    if (!DescribeTarget(path, head, prompter))
        return 0;
    head.kind = KindCut;
    head.start = start;
    head.end = end;
    std::vector<uint8_t> window;
    std::vector<uint8_t> buffer;
    if (!Allocate(window, head.window) || !Allocate(buffer, kMovePortion))
        return ReportNoCutBuffer(prompter);
    FileHandle file;
    Journal journal;
    if (!StartJournal(path, head, file, journal, prompter))
        return 0;
    if (progress)
        progress->touched = true;
    uint64_t moved = 0;
    const Step step = CutRun(file.Get(), journal, window, buffer).Run(0, 0, &moved);
    if (progress)
        progress->moved = static_cast<uint32_t>(moved);
    // A cut stopped half-way keeps its journal: the next open of the file finishes it.
    const int done = EndJournal(step, journal, prompter, path);
    if (done && progress)
        *progress = {};
    return done;
}

int JournaledScale(const std::string& path, uint32_t start, uint32_t end, double gain1, double gain2,
    Prompter& prompter, RunFlags* flags, RangeProgress* progress)
{
    JournalHead head {};
    if (!DescribeTarget(path, head, prompter))
        return 0;
    head.kind = KindScale;
    head.start = start;
    head.end = end;
    head.gain1 = gain1;
    head.gain2 = gain2;
    if (end <= start)
        return 1;
    std::vector<uint8_t> window;
    if (!Allocate(window, std::min<uint64_t>(head.window, end - start)))
        return ReportNoMemory(prompter);
    head.window = static_cast<uint32_t>(window.size());
    FileHandle file;
    Journal journal;
    if (!StartJournal(path, head, file, journal, prompter))
        return 0;
    const Step step = ScaleRun(file.Get(), journal, window, flags).Run(0, 0, progress);
    return EndJournal(step, journal, prompter, path);
}

struct CRewriteJournal::Impl {
    std::string path;
    Prompter* prompter = nullptr;
    FileHandle file;
    Journal journal;
    std::vector<uint8_t> window;
    std::optional<RewriteRun> run;
};

CRewriteJournal::CRewriteJournal() = default;

CRewriteJournal::~CRewriteJournal()
{
    bool changed = false;
    if (d_ && d_->run->TakeBack(changed) == Step::Done)
        d_->journal.Remove();
}

bool CRewriteJournal::Begin(const std::string& path, uint32_t start, uint32_t end, Prompter& prompter)
{
    JournalHead head {};
    if (!DescribeTarget(path, head, prompter))
        return false;
    head.kind = KindRewrite;
    head.start = start;
    head.end = end;
    const uint64_t saved = start < head.oldDataBytes ? std::min(end, head.oldDataBytes) - start : 0;
    head.window = static_cast<uint32_t>(std::clamp<uint64_t>(saved, 1, head.window));
    auto d = std::make_unique<Impl>();
    if (!Allocate(d->window, head.window)) {
        ReportNoMemory(prompter);
        return false;
    }
    const uint64_t windows = (saved + head.window - 1) / head.window;
    if (!StartJournal(path, head, d->file, d->journal, prompter, windows))
        return false;
    d->path = path;
    d->prompter = &prompter;
    d->run.emplace(d->file.Get(), d->journal, d->window);
    d_ = std::move(d);
    return true;
}

bool CRewriteJournal::Cover(uint32_t end)
{
    if (!d_)
        return true;
    const Step step = d_->run->Cover(end);
    if (step == Step::ReadFailed)
        ReportCannotRead(*d_->prompter);
    else if (step == Step::WriteFailed)
        ReportCannotWrite(*d_->prompter, d_->journal.Path());
    return step == Step::Done;
}

bool CRewriteJournal::Finish(Prompter& prompter)
{
    if (!d_)
        return true;
    if (const Step step = d_->run->Finish(); step != Step::Done) {
        ReportStep(step, prompter, d_->path);
        return false;
    }
    d_->journal.Remove();
    d_.reset();
    return true;
}

bool CRewriteJournal::RollBack(Prompter& prompter)
{
    if (!d_)
        return true;
    bool changed = false;
    // Taken back or not, the file is no longer this journal's to settle: what is left, the next
    // open of the file settles.
    const Step step = d_->run->TakeBack(changed);
    if (step == Step::Done)
        d_->journal.Remove();
    else
        ReportStep(step, prompter, d_->path);
    d_.reset();
    return step == Step::Done;
}

bool BeginJournaledInsert(const std::string& targetPath, uint32_t position, uint32_t oldDataBytes,
    const std::string& insertedPath, uint32_t insertedBytes, const std::string& tailPath)
{
    JournalHead head {};
    CWaveFile wave;
    // The saved tail, and its name, are on the disk before the journal points to them.
    if (wave.OpenRead(targetPath) != WaveOk || !FlushFile(tailPath) || !SyncFolderOf(tailPath))
        return false;
    head.kind = KindInsert;
    head.blockAlign = wave.Format().blockAlign;
    head.bytesPerValue = static_cast<uint32_t>(wave.BytesPerValue());
    head.channels = wave.Format().channels;
    head.dataOffset = wave.DataOffset();
    head.oldDataBytes = oldDataBytes;
    head.start = position;
    head.end = position;
    head.insertedBytes = insertedBytes;
    static_cast<void>(wave.Close()); // only its header was read
    // Absolute names: the journal is read by whatever process opens the file next.
    std::error_code ec;
    const std::string tail = fs::absolute(tailPath, ec).string();
    const std::string inserted = fs::absolute(insertedPath, ec).string();
    Journal journal;
    if (!journal.Create(targetPath, head, tail, inserted) || !journal.Commit()) {
        journal.Remove();
        return false;
    }
    // The saved tail passes from this process's temporary files to the journal before the target
    // is touched: a cleanup after a crash must leave it for whoever settles the insert.
    ReleaseTempFile(tailPath);
    if (journal.SetState(InsertWriting))
        return true;
    journal.Remove();
    return false;
}

void EndJournaledInsert(const std::string& targetPath, const std::string& tailPath)
{
    // The target's bytes reach the disk before the journal that could restore them says it is
    // done; the tail goes while the journal still names it, so that nothing is left unnamed.
    Journal journal;
    if (FlushFile(targetPath) && journal.Load(targetPath) && journal.SetState(InsertFinished)) {
        RemoveWaveWithPeak(tailPath);
        journal.Remove();
    }
}

} // namespace faceton
