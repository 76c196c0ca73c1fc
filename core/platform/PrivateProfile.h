#pragma once
// The private-profile (INI) service behind the presets file: sections in brackets, one
// key=value per line. Each call opens, reads or rewrites and closes the file; nothing is cached.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace faceton {

class CPrivateProfile {
public:
    explicit CPrivateProfile(std::filesystem::path file);

    // The value of key in section, without its line end; nothing when section or key is absent.
    std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;
    // Writes or replaces key in section (section created at the end when missing). A value may end
    // in one line feed, which leaves an empty line after the entry. Returns false when refused
    // (a key or value that would break the file's structure) or when the file cannot be written.
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    // Keys of section in file order; empty when the section is absent.
    std::vector<std::string> ListKeys(std::string_view section) const;
    // Returns false when the key was absent or the file cannot be written.
    bool DeleteKey(std::string_view section, std::string_view key);

    const std::filesystem::path& File() const { return file_; }

private:
    std::filesystem::path file_;
};

}  // namespace faceton
