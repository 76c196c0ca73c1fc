/*
 * Builds wave files as byte vectors, writes and reads them whole, and finds their data chunk again
 * by walking the chunks. The text-based RIFF helpers produce strings, which are converted to bytes
 * here. Two scope objects make writes fail for a while: one locks a single file, the other caps
 * file size for the whole process, and each undoes its change in its destructor.
 */
#include "support/storageWaves.h"

#include "support/TempDir.h"
#include "support/TestSignals.h"
#include "support/wavetestsRiff.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace faceton::test {

namespace {

std::vector<uint8_t> ToBytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

uint32_t Get32(const uint8_t* p)
{
    // The top byte is widened first, since shifting a value of 128 or more into the sign bit of an
    // int is a hazard.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

} // namespace

std::vector<uint8_t> ValueBytes(const WaveSpec& layout, const std::vector<int32_t>& values)
{
    return ToBytes(SampleBytes(layout.bits, values));
}

std::vector<uint8_t> Staircase(const WaveSpec& layout, size_t values, int32_t first)
{
    return ValueBytes(layout, Staircase(values, first));
}

std::vector<uint8_t> WaveHeader(const WaveSpec& layout, uint32_t dataBytes)
{
    // An odd data chunk is followed by a pad byte.
    return ToBytes("RIFF" + U32(36 + dataBytes + (dataBytes & 1)) + "WAVE"
        + Chunk("fmt ",
            FmtPayload(1, static_cast<uint16_t>(layout.channels), layout.rate, static_cast<uint16_t>(layout.bits)))
        + "data" + U32(dataBytes));
}

void WriteWave(const std::string& path, const WaveSpec& layout, const std::vector<uint8_t>& data,
    const std::vector<uint8_t>& trailing)
{
    std::vector<uint8_t> file = WaveHeader(layout, static_cast<uint32_t>(data.size()));
    file.insert(file.end(), data.begin(), data.end());
    file.insert(file.end(), trailing.begin(), trailing.end());
    // Replaces the size from WaveHeader, which counts no trailing chunks. No pad byte is added
    // here, so after odd-sized data the trailing bytes must begin with one.
    const uint32_t riff = static_cast<uint32_t>(file.size() - 8);
    std::memcpy(file.data() + 4, &riff, 4);
    WriteBytes(path, file);
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    return ToBytes(ReadFileBytes(path));
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
}

std::vector<uint8_t> DataBytesOf(const std::string& path)
{
    const std::vector<uint8_t> file = ReadBytes(path);
    // Chunks start after the 12 bytes of RIFF, size and WAVE; the condition ensures a full chunk
    // header is left to read.
    for (size_t at = 12; at + 8 <= file.size();) {
        const uint32_t size = Get32(file.data() + at + 4);
        // A size field that runs past the end of the file is cut to the bytes present.
        if (std::memcmp(file.data() + at, "data", 4) == 0)
            return Slice(file, at + 8, std::min<size_t>(file.size(), at + 8 + size));
        // Chunks start at even offsets: a size of 3 advances 8 + 3 + 1 = 12 bytes.
        at += 8 + size + (size & 1);
    }
    return {};
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t from, size_t to)
{
    return {
        bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to)};
}

namespace {

bool SetImmutable(const std::string& path, bool on)
{
    // Read-only access is enough for the flag calls, and an immutable file could not be opened for
    // writing when the flag is to be cleared.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        // Changes one bit of the flags just read, so the file's other attributes survive.
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

} // namespace

UnwritableFile::UnwritableFile(std::string path)
    : path_(std::move(path))
{
    // Root writes through permission bits; only the immutable attribute stops it.
    if (::geteuid() == 0) {
        immutable_ = SetImmutable(path_, true);
        active_ = immutable_;
    } else {
        active_ = ::chmod(path_.c_str(), 0444) == 0;
    }
}

UnwritableFile::~UnwritableFile()
{
    // Tested first because active_ is also set when the immutable attribute was applied.
    if (immutable_)
        SetImmutable(path_, false);
    else if (active_)
        ::chmod(path_.c_str(), 0644);
}

FileSizeLimit::FileSizeLimit(uint64_t bytes)
{
    // The default action of SIGXFSZ ends the process; ignored, the oversized write returns an
    // error instead.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    previous_ = limit.rlim_cur;
    // Only the soft limit moves; the hard limit stays, so the destructor can raise it back without
    // privileges.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = previous_;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

} // namespace faceton::test
