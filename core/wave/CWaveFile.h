#pragma once
// Reader and writer of RIFF WAVE PCM files, with the sample buffer in which every part of the
// program sees audio: signed 32-bit values on the 24-bit scale, channels interleaved.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/dsp/SampleScale.h"

namespace faceton {

class MessagePump;
class Prompter;
class CWaveFile;

// Values per block of every run and every file operation.
constexpr int kBlockValues = 4096;
// Largest data size a file may reach: its RIFF size field must still fit in 32 bits.
constexpr uint32_t kMaxWaveDataBytes = 0xFFFFFFFFu - 64;

// Converts values on the 24-bit scale into bytes of a file's sample depth (1 to 4 bytes), as
// files are written; the playback engine sends the same bytes to the sound card.
void EncodeSampleValues(const int32_t* values, uint8_t* bytes, size_t count, int bytesPerValue);

// The 16 bytes of the "fmt " chunk.
struct WaveFormat {
    uint16_t formatTag = 1;
    uint16_t channels = 2;
    uint32_t samplesPerSec = 44100;
    uint32_t avgBytesPerSec = 176400;
    uint16_t blockAlign = 4;
    uint16_t bitsPerSample = 16;
};

enum WaveErrorCode : int {
    WaveOk = 0,
    WaveErrInternal = 104,
    WaveErrMemory = 107,
    WaveErrOpen = 108,
    WaveErrFormat = 110,
    WaveErrFileType = 112,
    WaveErrDepth = 113,
    WaveErrWrite = 115,
    // Beyond the classic codes, so that each failure has its own message:
    WaveErrInPlace = 116, // readable, but its format chunk follows its data: no editing in place
    WaveErrReadOnly = 117, // opened for writing, but the file or its file system is read-only
};

enum class WaveOpenMode { ReadOnly, ReadWrite };
enum class WaveWriteMode { New, Append, Overwrite };
enum class WaveOutput { File, Play };
enum class SeekOrigin { Start, Current, End };

// The flags a run shares with its wave objects: cancel (read by ReadBlock and PutSample) and the
// clip flag (set by PutSample).
struct RunFlags {
    bool cancel = false;
    bool clip = false;
};

// The range a run reads, advanced by ReadBlock. Byte offsets into the "data" chunk.
struct ReadCursor {
    uint32_t position = 0;
    uint32_t end = 0;
    uint32_t loopStart = 0;
    bool loop = false;             // loop preview with playback running: start over at the end
    MessagePump* pump = nullptr;   // lets waiting events run once per block; may be none
};

// Takes full sample buffers of a wave object in play mode (the playback engine).
class PlaySink {
public:
    virtual ~PlaySink() = default;
    // Returns 0 when the buffer could not be queued (cancelled while waiting, device failure).
    virtual int QueuePlayBlock(CWaveFile& wave, bool final) = 0;
};

struct WaveInfo {
    uint32_t dataBytes = 0;
    int channels = 0;
    uint32_t samplesPerSec = 0;
    int blockAlign = 0;
    int bitsPerSample = 0;
};

class CWaveFile {
public:
    // B = block capacity, H = history capacity, in values (every caller passes 4096).
    explicit CWaveFile(int blockCapacity = kBlockValues, int historyCapacity = kBlockValues);
    ~CWaveFile();
    CWaveFile(const CWaveFile&) = delete;
    CWaveFile& operator=(const CWaveFile&) = delete;

    // Opens an existing file positioned at its first data byte. Returns a WaveErrorCode.
    [[nodiscard]] int OpenRead(const std::string& path, WaveOpenMode mode = WaveOpenMode::ReadOnly);
    // Opens for writing; see WaveWriteMode (an existing empty file, a claimed temporary name, is
    // written as a new one). ioBuffer=false for the in-place range operations.
    // Returns a WaveErrorCode.
    [[nodiscard]] int OpenWrite(const std::string& path, const WaveFormat& format, WaveWriteMode mode,
                  bool ioBuffer = true);
    // Closes the file and empties the block. A written file left unfinished is finished here;
    // false when that failed (the routines that write finish explicitly and report it).
    [[nodiscard]] bool Close();
    bool IsOpen() const;
    // Whether OpenWrite made the file anew (no file, or a claimed empty name) rather than opening
    // one with data to keep; false again once its sizes are written.
    bool Created() const;

    // Offset from the first data byte (Start), the current position or the file end.
    // Returns the new position relative to the first data byte, or -1.
    int64_t Seek(int64_t offset, SeekOrigin origin);
    // Rounds a data byte position down to whole frames.
    uint32_t AlignToBlock(uint32_t position) const;
    void AlignToBlock(uint32_t& start, uint32_t& end) const;
    int BytesPerValue() const;

    // Reads count values at the current position into the block; returns bytes read (0 or -1
    // at the end or on error).
    int ReadSamples(int count);
    // Writes bytes of the block's values, converted to the file's depth, at the current position.
    [[nodiscard]] int WriteSamples(int bytes);

    // Delivers the next block of the cursor's range with lookBack values of history before
    // BlockBegin() and lookAhead values after BlockEnd(). Returns non-zero when the range is
    // done or the run is cancelled.
    int ReadBlock(int lookBack, int lookAhead, ReadCursor& cursor);
    // First value of the current block and one past its last.
    int32_t* BlockBegin();
    int32_t* BlockEnd();
    bool IsLastBlock() const;

    // Writes one value (clipped to the 24-bit scale). Returns 0 when the run was cancelled while
    // waiting in play mode or the write failed, else 1. After a cancel in file mode it writes
    // nothing and returns 1.
    int PutSample(int32_t value);
    // Writes seconds of silence into the file opened with WaveWriteMode::New, then finishes and
    // closes it.
    [[nodiscard]] bool PutSilence(double seconds);
    // Sets up the write buffer of PutSample (about 8 KB of whole frames).
    bool StartBufferedWrite();
    // Flushes the write buffer and closes the "data" and "RIFF" chunks. Sizes are written for
    // a created file, and for an opened one only when rewriteSizes is set.
    [[nodiscard]] bool FinishWrite(bool rewriteSizes = false);

    // Raw access to the "data" chunk, for the routines that move bytes without converting them.
    // Positions are data positions, as for Seek; the current position does not move.
    // File offset of the first data byte (0 when closed).
    int64_t DataOffset() const;
    // Reads up to count bytes at a data position, never past the end of the data; returns the
    // bytes read, or -1 on an error.
    int64_t ReadBytes(uint32_t position, void* buffer, size_t count);
    // Writes count bytes at a data position of a file open for writing (or read-write). Data
    // that run past their end grow, overwriting any chunk after them; FinishWrite (or Close)
    // then writes the sizes. False on a failed write and when the data would outgrow
    // kMaxWaveDataBytes.
    [[nodiscard]] bool WriteBytes(uint32_t position, const void* buffer, size_t count);
    // Cuts the data chunk down to bytes (at most DataBytes()) and ends the file with it: the
    // "data" and "RIFF" sizes are written, a pad byte follows an odd size, and chunks after the
    // data are dropped. False when not open for writing or on a failed write.
    [[nodiscard]] bool SetDataBytes(uint32_t bytes);

    // Sets the format without a file (play mode, or a filter that writes nothing).
    void SetFormat(const WaveFormat& format);
    const WaveFormat& Format() const;
    // Bytes in the "data" chunk (as written so far while writing).
    uint32_t DataBytes() const;

    void SetOutput(WaveOutput output);
    void SetPlaySink(PlaySink* sink);
    // Shares the run's flags; without this the object uses flags of its own.
    void AttachRunFlags(RunFlags* flags);
    RunFlags& Flags();

    // Data size and format of a file, reporting failures with ReportFileError.
    [[nodiscard]] static int GetWaveInfo(const std::string& path, WaveInfo& info, Prompter* prompter);
    // Shows the German text of a wave error code (caption "File Error"); returns the code.
    static int ReportFileError(int code, Prompter& prompter);
    static std::string ErrorText(int code);

private:
    struct Impl;
    // PutSample's view of the write buffer, kept here rather than in Impl so that the common case
    // (file mode, value on the scale, room left, no cancel) compiles inline into the callers'
    // loops. Values wait unconverted, as 32-bit integers that no pointer here can alias, until
    // the buffer is written. next == end sends every value the full way: play mode, no buffer,
    // buffer full.
    struct PutBuffer {
        int32_t* next = nullptr;
        int32_t* end = nullptr;
        RunFlags* flags = nullptr;  // never null
    };

    int PutSampleFull(int32_t value);

    PutBuffer put_;
    std::unique_ptr<Impl> d_;
};

inline int CWaveFile::PutSample(int32_t value)
{
    int32_t* p = put_.next;
    if (p == put_.end || value < kSampleMin || value > kSampleMax || put_.flags->cancel)
        return PutSampleFull(value);
    *p = value;
    put_.next = p + 1;
    return 1;
}

}  // namespace faceton
