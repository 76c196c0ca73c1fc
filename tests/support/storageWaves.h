#pragma once
// Wave files for the storage tests: written byte by byte here, independently of the reader under
// test, with "staircase" data (value i at index i) so that any off-by-one shows.

#include <cstdint>
#include <string>
#include <vector>

namespace faceton::test {

struct WaveSpec {
    int channels = 2;
    int bits = 16;
    uint32_t rate = 44100;
};

// Bytes of values in the file's depth, value i = first + i (wrapping within the depth).
std::vector<uint8_t> Staircase(const WaveSpec& layout, size_t values, int32_t first = 0);
// Bytes of the given values (24-bit scale is not applied: values are in the file's own range).
std::vector<uint8_t> ValueBytes(const WaveSpec& layout, const std::vector<int32_t>& values);

// A canonical 44-byte header followed by data; extra chunks, when given, follow the data.
void WriteWave(const std::string& path, const WaveSpec& layout, const std::vector<uint8_t>& data,
    const std::vector<uint8_t>& trailing = {});
// The header of a wave with dataBytes of data, alone: for sparse files made with a length.
std::vector<uint8_t> WaveHeader(const WaveSpec& layout, uint32_t dataBytes);

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// The bytes of the "data" chunk, found by walking the chunks; empty when there is none.
std::vector<uint8_t> DataBytesOf(const std::string& path);

// Concatenates byte vectors.
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts);
// Bytes [from, to) of a vector.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t from, size_t to);

// Makes a file unwritable for as long as the object lives, even for root (immutable attribute).
class UnwritableFile {
public:
    explicit UnwritableFile(std::string path);
    ~UnwritableFile();
    UnwritableFile(const UnwritableFile&) = delete;
    UnwritableFile& operator=(const UnwritableFile&) = delete;
    // False when the file system offers no way to lock the file.
    bool Active() const { return active_; }

private:
    std::string path_;
    bool active_ = false;
    bool immutable_ = false;
};

// Limits the size any file of this process may reach while the object lives: writes past it
// fail as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    uint64_t previous_ = 0;
};

} // namespace faceton::test
