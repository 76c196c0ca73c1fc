#include "core/wave/DiskSpace.h"

#include <cstdio>
#include <filesystem>
#include <sys/statvfs.h>

namespace faceton {

namespace {

// The nearest existing folder at or above path: a file about to be created has none yet.
std::string ExistingFolder(const std::string& path)
{
    std::error_code error;
    std::filesystem::path at = path.empty() ? std::filesystem::path(".") : std::filesystem::path(path);
    while (!std::filesystem::exists(at, error) && at.has_relative_path())
        at = at.has_parent_path() && at.parent_path() != at ? at.parent_path() : std::filesystem::path(".");
    return at.string();
}

} // namespace

std::string FreeSpaceText(int64_t bytes)
{
    const double k = static_cast<double>(bytes) / 1024.0;
    char text[64];
    // The switch to GB comes at 1 024 000 KB, before a full 1 048 576: the texts have always read so.
    if (k < 1024.0)
        std::snprintf(text, sizeof text, "%5.2fKB", k);
    else if (k >= 1024000.0)
        std::snprintf(text, sizeof text, "%7.2fGB", k / 1048576.0);
    else
        std::snprintf(text, sizeof text, "%7.2fMB", k / 1024.0);
    return text;
}

int64_t GetFreeDiskSpace(const std::string& path, std::string* text)
{
    struct statvfs fs { };
    int64_t bytes = 0;
    if (::statvfs(ExistingFolder(path).c_str(), &fs) == 0)
        bytes = static_cast<int64_t>(fs.f_bavail) * static_cast<int64_t>(fs.f_frsize);
    if (text)
        *text = FreeSpaceText(bytes);
    return bytes;
}

} // namespace faceton
