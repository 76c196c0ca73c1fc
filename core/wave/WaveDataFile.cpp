#include "core/wave/WaveDataFile.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace faceton {

namespace {

// Matches the reader's own limit, so both find the same "data" chunk or none.
constexpr int kMaxChunksWalked = 100000;

uint32_t Get32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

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
    fd_ = -1;
    dataBytes_ = 0;
    dataOffset_ = 0;
}

bool WaveDataFile::LocateData()
{
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        return false;
    int64_t at = 12;
    for (int walked = 0; at + 8 <= st.st_size && walked < kMaxChunksWalked; ++walked) {
        uint8_t chunk[8];
        if (::pread(fd_, chunk, sizeof chunk, at) != static_cast<ssize_t>(sizeof chunk))
            return false;
        const uint32_t size = Get32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            dataOffset_ = at + 8;
            // The file may have changed since the header was checked.
            return dataOffset_ + dataBytes_ <= st.st_size;
        }
        at += 8 + static_cast<int64_t>(size) + (size & 1);
    }
    return false;
}

bool WaveDataFile::SameFileAs(const WaveDataFile& other) const
{
    struct stat a {}, b {};
    return fd_ >= 0 && other.fd_ >= 0 && ::fstat(fd_, &a) == 0 && ::fstat(other.fd_, &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int64_t WaveDataFile::ReadSome(uint64_t position, void* buffer, size_t count) const
{
    auto* p = static_cast<uint8_t*>(buffer);
    size_t got = 0;
    while (got < count) {
        const ssize_t n = ::pread(fd_, p + got, count - got, dataOffset_ + static_cast<int64_t>(position + got));
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(got);
}

bool WaveDataFile::Read(uint64_t position, void* buffer, size_t count) const
{
    return ReadSome(position, buffer, count) == static_cast<int64_t>(count);
}

bool WaveDataFile::Write(uint64_t position, const void* buffer, size_t count)
{
    const auto* p = static_cast<const uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(fd_, p + done, count - done, dataOffset_ + static_cast<int64_t>(position + done));
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool WaveDataFile::SetDataBytes(uint32_t bytes)
{
    if (fd_ < 0 || bytes > kMaxWaveDataBytes)
        return false;
    int64_t fileEnd = dataOffset_ + bytes;
    bool ok = true;
    if (bytes & 1) {
        const uint8_t pad = 0;
        ok = ::pwrite(fd_, &pad, 1, fileEnd) == 1;
        ++fileEnd;
    }
    ok = ok && ::ftruncate(fd_, fileEnd) == 0;
    uint8_t size[4];
    Put32(size, bytes);
    ok = ok && ::pwrite(fd_, size, 4, dataOffset_ - 4) == 4;
    Put32(size, static_cast<uint32_t>(fileEnd - 8));
    ok = ok && ::pwrite(fd_, size, 4, 4) == 4;
    if (ok)
        dataBytes_ = bytes;
    return ok;
}

}  // namespace faceton
