/*
 * Transfers blocks at explicit offsets, repeating partial reads and writes until done, so the
 * descriptor's own file position is neither used nor moved.
 */
#include "core/wave/FileBytes.h"

#include <unistd.h>

namespace faceton {

int64_t ReadSomeAt(int fd, void* buffer, size_t bytes, int64_t offset)
{
    auto* p = static_cast<uint8_t*>(buffer);
    size_t got = 0;
    while (got < bytes) {
        const ssize_t n = ::pread(fd, p + got, bytes - got, offset + static_cast<int64_t>(got));
        if (n < 0)
            return -1;
        // End of file: the short count goes back to the caller, and ReadAllAt turns it into a
        // failure.
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(got);
}

bool ReadAllAt(int fd, void* buffer, size_t bytes, int64_t offset)
{
    return ReadSomeAt(fd, buffer, bytes, offset) == static_cast<int64_t>(bytes);
}

bool WriteAllAt(int fd, const void* buffer, size_t bytes, int64_t offset)
{
    const auto* p = static_cast<const uint8_t*>(buffer);
    for (size_t done = 0; done < bytes;) {
        const ssize_t n = ::pwrite(fd, p + done, bytes - done, offset + static_cast<int64_t>(done));
        // Zero also fails: done would not advance, so the loop might never end.
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void FileHandle::Reset(int fd)
{
    // The new fd must not be the one already held, which is closed here.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

} // namespace faceton
