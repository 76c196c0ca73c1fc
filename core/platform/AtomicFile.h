#pragma once
// Replacing a user's file in one step: the new content goes to a fresh file beside it, which is
// then renamed over the old one, so a crash or a full disk leaves the old file or the new one,
// never a half-written one.

#include <cstddef>
#include <cstdint>
#include <string>

namespace faceton {

// Writes bytes to path by way of a temporary file in the same folder. A symbolic link at path is
// replaced by the new file, never written through; an existing file's permissions are kept.
// False (with the target untouched) when any step fails.
[[nodiscard]] bool ReplaceFileContents(const std::string& path, const uint8_t* bytes, size_t size);

} // namespace faceton
