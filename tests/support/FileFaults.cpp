/*
 * Provokes write failures through the kernel and undoes them in destructors. One class locks a
 * single file, by attribute for root and by permission bits for other users; the other lowers a
 * limit that holds for the whole process, so it also hits unrelated files written meanwhile.
 */
#include "support/FileFaults.h"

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

bool SetImmutable(const std::string& path, bool on)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    // The current flags are read first so that the file's other attributes survive the change.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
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
    // Undo the way that was used; the mode becomes 0644 whatever it was before.
    if (immutable_)
        SetImmutable(path_, false);
    else if (active_)
        ::chmod(path_.c_str(), 0644);
}

FileSizeLimit::FileSizeLimit(uint64_t bytes)
{
    // Past the limit the kernel would otherwise kill the process instead of failing the write.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    previous_ = limit.rlim_cur;
    // Only the soft limit moves, so the destructor can raise it again without privileges.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = previous_;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // Restored after the limit, so no write in between can raise the signal under the old handler.
    std::signal(SIGXFSZ, previousHandler_);
}

} // namespace faceton::test
