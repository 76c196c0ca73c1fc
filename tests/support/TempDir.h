#pragma once
// A fresh folder per test, removed with everything in it when the test ends.

#include <filesystem>
#include <string>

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

// Runs a shell command; returns its exit status.
int RunCommand(const std::string& command);
// Runs a shell command and returns what it printed on stdout; status receives the exit status.
std::string RunCapture(const std::string& command, int* status = nullptr);
// Quotes text for a POSIX shell.
std::string ShellQuote(const std::string& text);

}  // namespace faceton::test
