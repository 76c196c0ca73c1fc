#pragma once
// Free space of the file system that holds a path.

#include <cstdint>
#include <string>

namespace faceton {

// Bytes available to the user on the file system holding path (its folder when path names no
// existing file); 0 when that cannot be asked. text, when given, receives the amount as the
// status texts show it: "%5.2fKB" below 1024 KB, "%7.2fGB" from 1 024 000 KB on, else "%7.2fMB".
int64_t GetFreeDiskSpace(const std::string& path, std::string* text = nullptr);

// The text of GetFreeDiskSpace for a number of bytes.
std::string FreeSpaceText(int64_t bytes);

} // namespace faceton
