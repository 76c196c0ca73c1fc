#include "core/platform/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


namespace faceton {

namespace {

// A new file beside path under a name no other writer uses; -1 on failure.
int CreateSibling(const std::string& path, std::string& name)
{
    static std::atomic<unsigned> counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = path + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool WriteAll(int fd, const uint8_t* bytes, size_t size)
{
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool ReplaceFileContents(const std::string& path, const uint8_t* bytes, size_t size)
{
    std::string tempName;
    const int fd = CreateSibling(path, tempName);
    if (fd < 0)
        return false;
    // lstat: the permissions of a link's target are none of the new file's business.
    struct stat existing { };
    bool ok = ::lstat(path.c_str(), &existing) != 0 || S_ISLNK(existing.st_mode)
        || ::fchmod(fd, existing.st_mode & 07777) == 0;
    ok = ok && WriteAll(fd, bytes, size);
    ok = ok && ::fsync(fd) == 0;
    // A failing close can be the first sign of a full disk on network file systems.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(tempName.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(tempName.c_str());
    return ok;
}

} // namespace faceton
