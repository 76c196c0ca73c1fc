#pragma once
// Little-endian fields and positioned reads and writes on file descriptors, with 64-bit offsets,
// for the storage code that works below the sample level.

#include <cstddef>
#include <cstdint>

namespace faceton {

uint32_t GetLe32(const uint8_t* p);
void PutLe32(uint8_t* p, uint32_t value);

// Reads up to bytes at offset; returns the bytes read (fewer only at the end of the file), or -1.
int64_t ReadSomeAt(int fd, void* buffer, size_t bytes, int64_t offset);
// Reads or writes exactly bytes at offset.
bool ReadAllAt(int fd, void* buffer, size_t bytes, int64_t offset);
bool WriteAllAt(int fd, const void* buffer, size_t bytes, int64_t offset);

// Owns a file descriptor.
class FileHandle {
public:
    explicit FileHandle(int fd = -1)
        : fd_(fd)
    {
    }
    ~FileHandle() { Reset(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    void Reset(int fd = -1);
    int Get() const { return fd_; }

private:
    int fd_;
};

} // namespace faceton
