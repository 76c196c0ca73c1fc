#pragma once
// Writing a file under a name of its own beside the one it is meant to replace, so that the old
// file stays whole until the new one is complete.

#include <string>

namespace faceton {

// A fresh empty file beside a target, or why none could be made.
struct FileBeside {
    std::string path; // empty on failure
    int error = 0; // errno of the failure
};

// The file a path stands for: the target of a symbolic link (followed to its end), else the
// path itself. Replacing the link's target keeps the link.
std::string ReplacementTarget(const std::string& path);

// Creates an empty file in target's folder under a hidden name of its own, exclusively, so that
// no other file is ever truncated by it.
[[nodiscard]] FileBeside CreateFileBeside(const std::string& target);

// Renames replacement over target in one step; target keeps its permission bits when it existed.
// Returns 0 or an errno value (replacement is then left where it is).
[[nodiscard]] int ReplaceFileWith(const std::string& replacement, const std::string& target);

// errno of opening an existing file for writing, or 0 when it can be written. Changes nothing.
[[nodiscard]] int WritableError(const std::string& path);

} // namespace faceton
