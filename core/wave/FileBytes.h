#pragma once
// The byte level of the storage code: little-endian fields, sample values in their file
// containers, and positioned reads and writes on file descriptors with 64-bit offsets.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace faceton {

inline uint16_t GetLe16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline uint32_t GetLe32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16
        | static_cast<uint32_t>(p[3]) << 24;
}

inline void PutLe16(uint8_t* p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

inline void PutLe32(uint8_t* p, uint32_t value)
{
    PutLe16(p, value);
    PutLe16(p + 2, value >> 16);
}

// One sample value of a Bytes-byte container on the 24-bit scale. Odd depths (12, 20 bits ...)
// are stored left-justified, so the container read at its full depth has the right scale; 32-bit
// containers are scaled down to 24 bits.
template<int Bytes> inline int32_t DecodeValue(const uint8_t* p)
{
    if constexpr (Bytes == 1) {
        return (static_cast<int32_t>(p[0]) - 128) * 65536;
    } else if constexpr (Bytes == 2) {
        if constexpr (std::endian::native == std::endian::little) {
            // A whole 16-bit load lets the compiler convert many values per instruction.
            int16_t v;
            std::memcpy(&v, p, 2);
            return v * 256;
        } else {
            return static_cast<int16_t>(GetLe16(p)) * 256;
        }
    } else if constexpr (Bytes == 3) {
        return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16
                   | static_cast<uint32_t>(p[2]) << 24)
            >> 8;
    } else {
        return static_cast<int32_t>(GetLe32(p)) >> 8;
    }
}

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
    // Hands the descriptor to the caller, who closes it.
    int Release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

} // namespace faceton
