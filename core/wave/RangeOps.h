#pragma once
// Editing of wave files on disk: copy, cut, insert, mix and scale byte ranges of the "data"
// chunk without ever holding a whole file in memory.
//
// Positions are byte offsets into the "data" chunk, lowered to whole frames; an end of 0 means
// the end of the data. Every routine returns 1 for success and 0 for failure, and reports its
// own failures through the prompter, so callers only decide whether to go on. The in-place
// routines treat the data as the last chunk of the file.

#include <cstdint>
#include <string>

namespace faceton {

class Prompter;
struct RunFlags;

// What an in-place routine had done to its target when it failed.
struct RangeProgress {
    bool touched = false; // the target's data were changed and are not as they were
    uint32_t moved = 0; // CutWaveRange: bytes of the tail already moved down to the start
};

// Copies [sourceStart, sourceEnd) of the source into the target from targetStart, the smaller
// of the two range lengths (targetEnd 0: the source length). A missing target is created with
// the source's format; an existing one must have the same channels and rate. The target's data
// grow when the copy runs past their end. Between files of different depths the values are
// converted, and lengths compare in frames. A copy over the data of an existing file is journaled:
// when it fails, or the program stops, it is taken back whole (progress, when given, is marked
// touched when even that failed).
[[nodiscard]] int CopyWaveRange(const std::string& sourcePath, const std::string& targetPath,
    uint32_t sourceStart, uint32_t sourceEnd, uint32_t targetStart, uint32_t targetEnd, Prompter& prompter,
    RangeProgress* progress = nullptr);

// CopyWaveRange (targetEnd 0) for an edit whose own journal covers the target: an insert and the
// settling of one. It neither settles interrupted edits nor journals.
[[nodiscard]] int CopyWaveRangeUnderJournal(const std::string& sourcePath, const std::string& targetPath,
    uint32_t sourceStart, uint32_t sourceEnd, uint32_t targetStart, Prompter& prompter);

// Removes [start, end) from the file in place; the file then ends with its data. On failure,
// progress (when given) says how far the tail had been moved.
[[nodiscard]] int CutWaveRange(
    const std::string& path, uint32_t start, uint32_t end, Prompter& prompter, RangeProgress* progress = nullptr);

// Moves bytes of the data of one file in place from one position to another (the ranges may
// overlap); the data must already reach to both ranges' ends. Used to take back a cut that failed
// half-way.
[[nodiscard]] int MoveWaveBytes(const std::string& path, uint32_t from, uint32_t to, uint32_t bytes, Prompter& prompter);

// Makes a wave file without data in the format of the wave file like.
[[nodiscard]] int WriteEmptyWave(const std::string& like, const std::string& path, Prompter& prompter);

// Inserts the whole data of insertedPath into the target at position (lowered to a frame). The
// tail after the position is parked in a temporary file in tempPath meanwhile; when the insert
// fails after the target has been touched, the tail is put back, or, when even that fails, the
// temporary file is kept and named in a message (progress, when given, is then marked touched).
[[nodiscard]] int InsertWave(const std::string& targetPath, uint32_t position, const std::string& insertedPath,
    const std::string& tempPath, Prompter& prompter, RangeProgress* progress = nullptr);

// Mixes the source range into the target range in place: each target value t becomes
// clip((s * sourceLevel + t * targetLevel) / 100) over the shorter of the two ranges (counted in
// values). Target values past the end of its data count as 0, and the data grow. Clipping sets
// flags->clip when flags are given. Journaled like CopyWaveRange: a failed mix is taken back.
[[nodiscard]] int MixWaveRange(const std::string& sourcePath, const std::string& targetPath,
    uint32_t sourceStart, uint32_t sourceEnd, uint32_t targetStart, uint32_t targetEnd, int sourceLevel,
    int targetLevel, Prompter& prompter, RunFlags* flags = nullptr, RangeProgress* progress = nullptr);

enum class ScaleMode { Silence = 0, Ramp = 1 };

// Multiplies [start, end) in place: by 0 (Silence), or by a gain running linearly from gain1 at
// start to gain2 at end (Ramp), rounding to the nearest value and clipping. progress, when given,
// says whether the file was written to before a failure.
[[nodiscard]] int ScaleWaveRange(const std::string& path, uint32_t start, uint32_t end, double gain1, double gain2,
    ScaleMode mode, Prompter& prompter, RunFlags* flags = nullptr, RangeProgress* progress = nullptr);

enum class InterpolateChannels { Both, Left, Right };

// Replaces the values of [start, end) by a prediction from up to 2048 values before and the values
// after it, for the channels chosen (a mono file has only its one). Refuses, leaving the file as it
// was, a range of more than 1024 values in a channel buffer, or one without good values on both
// sides. Journaled like CopyWaveRange.
[[nodiscard]] int InterpolateWaveRange(const std::string& path, uint32_t start, uint32_t end,
    InterpolateChannels channels, Prompter& prompter, RangeProgress* progress = nullptr);

} // namespace faceton
