#pragma once
// Byte access to the "data" chunk of a wave file, for the routines that move data without
// converting it (copies, cuts, inserts, the peak file). The header is checked by CWaveFile;
// positions are byte offsets into the data and file offsets are 64-bit, so data up to 4 GB work.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/wave/CWaveFile.h"

namespace faceton {

// Largest data size a file may reach: its RIFF size field must still fit in 32 bits.
constexpr uint32_t kMaxWaveDataBytes = 0xFFFFFFFFu - 64;

class WaveDataFile {
public:
    WaveDataFile() = default;
    ~WaveDataFile() { Close(); }
    WaveDataFile(const WaveDataFile&) = delete;
    WaveDataFile& operator=(const WaveDataFile&) = delete;

    // Opens an existing wave file. Returns a WaveErrorCode (108 also when it cannot be opened
    // for writing).
    int Open(const std::string& path, bool writable);
    // Creates path anew as a wave file of the format without data and opens it for writing.
    // Returns a WaveErrorCode.
    int Create(const std::string& path, const WaveFormat& format);
    void Close();

    const WaveFormat& Format() const { return format_; }
    uint32_t DataBytes() const { return dataBytes_; }
    uint32_t AlignToBlock(uint32_t position) const { return position - position % format_.blockAlign; }
    // True when both objects have the same file open.
    bool SameFileAs(const WaveDataFile& other) const;

    // Reads exactly count bytes at a data position; false on a short read or an error.
    bool Read(uint64_t position, void* buffer, size_t count) const;
    // Reads up to count bytes; returns the bytes read (0 at the end of the file), -1 on an error.
    int64_t ReadSome(uint64_t position, void* buffer, size_t count) const;
    bool Write(uint64_t position, const void* buffer, size_t count);
    // Makes the data chunk bytes long: rewrites the "data" and "RIFF" sizes and ends the file
    // with the data (and a pad byte after an odd size). Chunks after the data are dropped.
    bool SetDataBytes(uint32_t bytes);

private:
    bool LocateData();

    int fd_ = -1;
    WaveFormat format_;
    uint32_t dataBytes_ = 0;
    int64_t dataOffset_ = 0;
};

} // namespace faceton
