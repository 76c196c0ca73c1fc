#pragma once
// A fresh folder per test, removed with everything in it when the test ends.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace faceton::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Path of a file named name inside the folder, as a string.
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// The bytes of a file; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& file);
// Replaces a file with bytes; throws when it cannot be written.
void WriteFileBytes(const std::filesystem::path& file, const std::string& bytes);
// The same as byte vectors.
std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// Concatenates byte vectors.
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts);
// Bytes [from, to) of a vector.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t from, size_t to);
// Names of the entries of a folder, sorted.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder);

// Runs a shell command; returns its exit status.
int RunCommand(const std::string& command);
// Runs a shell command and returns what it printed on stdout; status receives the exit status.
std::string RunCapture(const std::string& command, int* status = nullptr);
// Quotes text for a POSIX shell.
std::string ShellQuote(const std::string& text);

} // namespace faceton::test
