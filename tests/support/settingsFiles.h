#pragma once
// Whole-file helpers for tests of the INI-based stores.

#include <filesystem>
#include <string>

namespace faceton::test {

// The file's bytes; empty when it cannot be read.
std::string ReadText(const std::filesystem::path& file);
// Replaces the file with text.
void WriteText(const std::filesystem::path& file, const std::string& text);
// Names of the entries of a folder, sorted.
std::string ListFolder(const std::filesystem::path& folder);

} // namespace faceton::test
