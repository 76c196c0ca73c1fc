/*
 * Has CWaveFile check the header, then opens the file again with a plain descriptor and walks the
 * chunks to find where the data begin. Reads and writes add that offset to the caller's data
 * position. A write past the end of the data leaves the sizes in the header alone; SetDataBytes
 * must follow to make the new length count.
 */
#include "core/wave/WaveDataFile.h"

#include "core/wave/FileBytes.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace faceton {

namespace {

// Matches the reader's own limit, so both find the same "data" chunk or none.
constexpr int kMaxChunksWalked = 100000;

} // namespace

int WaveDataFile::Open(const std::string& path, bool writable)
{
    Close();
    CWaveFile header(16, 16);
    const int code = header.OpenRead(path);
    if (code != WaveOk)
        return code;
    format_ = header.Format();
    dataBytes_ = header.DataBytes();
    header.Close();

    fd_ = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd_ < 0)
        return WaveErrOpen;
    if (!LocateData()) {
        Close();
        return WaveErrFormat;
    }
    return WaveOk;
}

int WaveDataFile::Create(const std::string& path, const WaveFormat& format)
{
    Close();
    CWaveFile wave(16, 16);
    // The header has to be finished and closed before Open reads it back from disk.
    if (wave.OpenWrite(path, format, WaveWriteMode::New, false) != WaveOk || !wave.FinishWrite())
        return WaveErrWrite;
    wave.Close();
    const int code = Open(path, true);
    return code == WaveOk ? WaveOk : WaveErrWrite;
}

void WaveDataFile::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    // Resetting the descriptor makes a second Close harmless, as when the destructor follows a
    // failed Open.
    fd_ = -1;
    dataBytes_ = 0;
    dataOffset_ = 0;
}

bool WaveDataFile::LocateData()
{
    struct stat st { };
    if (::fstat(fd_, &st) != 0)
        return false;
    // The first chunk follows the 12 bytes of "RIFF", the size and "WAVE".
    int64_t at = 12;
    for (int walked = 0; at + 8 <= st.st_size && walked < kMaxChunksWalked; ++walked) {
        uint8_t chunk[8];
        if (!ReadAllAt(fd_, chunk, sizeof chunk, at))
            return false;
        const uint32_t size = GetLe32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            dataOffset_ = at + 8;
            // The file may have changed since the header was checked.
            return dataOffset_ + dataBytes_ <= st.st_size;
        }
        // Chunks start at even offsets: one at 12 with 5 bytes of content is followed by the next
        // at 12 + 8 + 5 + 1 = 26. The 64-bit sum cannot wrap on a huge size.
        at += 8 + static_cast<int64_t>(size) + (size & 1);
    }
    return false;
}

bool WaveDataFile::SameFileAs(const WaveDataFile& other) const
{
    struct stat a {
    }, b {};
    // Comparing device and inode recognises one file even under two different paths.
    return fd_ >= 0 && other.fd_ >= 0 && ::fstat(fd_, &a) == 0 && ::fstat(other.fd_, &b) == 0
        && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int64_t WaveDataFile::ReadSome(uint64_t position, void* buffer, size_t count) const
{
    return ReadSomeAt(fd_, buffer, count, dataOffset_ + static_cast<int64_t>(position));
}

bool WaveDataFile::Read(uint64_t position, void* buffer, size_t count) const
{
    return ReadSome(position, buffer, count) == static_cast<int64_t>(count);
}

bool WaveDataFile::Write(uint64_t position, const void* buffer, size_t count)
{
    return WriteAllAt(fd_, buffer, count, dataOffset_ + static_cast<int64_t>(position));
}

bool WaveDataFile::SetDataBytes(uint32_t bytes)
{
    if (fd_ < 0 || bytes > kMaxWaveDataBytes)
        return false;
    // With the data at 44 and 101 bytes, the pad goes to 145, the file ends at 146 and the RIFF
    // size becomes 138, as it leaves out the first 8 bytes.
    int64_t fileEnd = dataOffset_ + bytes;
    bool ok = true;
    if (bytes & 1) {
        const uint8_t pad = 0;
        ok = WriteAllAt(fd_, &pad, 1, fileEnd);
        ++fileEnd;
    }
    ok = ok && ::ftruncate(fd_, fileEnd) == 0;
    uint8_t size[4];
    PutLe32(size, bytes);
    ok = ok && WriteAllAt(fd_, size, 4, dataOffset_ - 4);
    PutLe32(size, static_cast<uint32_t>(fileEnd - 8));
    ok = ok && WriteAllAt(fd_, size, 4, 4);
    // Set last, so after a failure DataBytes still gives the old size, whatever had already been
    // written.
    if (ok)
        dataBytes_ = bytes;
    return ok;
}

} // namespace faceton
