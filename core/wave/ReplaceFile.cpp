/*
 * Supports replacing a file by way of a sibling in the same folder: the path is resolved through a
 * symbolic link, an empty hidden file is created beside the result, and once a caller has filled
 * it, it is renamed over the target. Sharing the folder keeps both names on one file system, which
 * rename needs. Failures come back as errno values, with 0 for success.
 */
#include "core/wave/ReplaceFile.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace faceton {

namespace {

constexpr int kNameAttempts = 100;

std::string RandomSuffix(std::mt19937_64& random)
{
    // Sixteen hex digits and the terminator fill the 17 bytes exactly; 255 becomes
    // 00000000000000ff.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(random()));
    return text;
}

} // namespace

std::string ReplacementTarget(const std::string& path)
{
    std::error_code ec;
    if (!std::filesystem::is_symlink(path, ec))
        return path;
    const auto resolved = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : resolved.string();
}

FileBeside CreateFileBeside(const std::string& target)
{
    const std::filesystem::path where(target);
    std::filesystem::path folder = where.parent_path();
    if (folder.empty())
        folder = ".";
    std::random_device seed;
    std::mt19937_64 random(
        (static_cast<uint64_t>(seed()) << 32) ^ seed() ^ static_cast<uint64_t>(::getpid()));
    // Starting at EEXIST lets the loop begin. Only a taken name earns another try; a missing
    // folder, say, ends it at once with its own errno.
    int error = EEXIST;
    for (int attempt = 0; attempt < kNameAttempts && error == EEXIST; ++attempt) {
        std::string leaf = ".";
        leaf += where.filename().string();
        leaf += '.';
        leaf += RandomSuffix(random);
        leaf += ".part";
        const std::string name = (folder / leaf).string();
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return {name, 0};
        }
        error = errno;
    }
    return {{}, error};
}

int ReplaceFileWith(const std::string& replacement, const std::string& target)
{
    struct stat old { };
    // Bits that cannot be copied leave the new file with the usual ones; its audio is what matters.
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        (void)::chmod(replacement.c_str(), old.st_mode & 07777);
    return ::rename(replacement.c_str(), target.c_str()) == 0 ? 0 : errno;
}

int WritableError(const std::string& path)
{
    // Without O_CREAT and O_TRUNC the contents stay as they are; O_NONBLOCK keeps a pipe without a
    // reader from blocking the check.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

} // namespace faceton
