#pragma once
// Failures of the file system on demand: a file that cannot be written, a disk that is full.

#include <cstdint>
#include <string>

namespace faceton::test {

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
    void (*previousHandler_)(int) = nullptr;
};

} // namespace faceton::test
