#pragma once
// An INI text file held as its lines, so that a rewrite keeps everything it does not touch
// (comments, order, blank lines). Section and key names compare without regard to case.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace faceton {

class IniDocument {
public:
    // Reads the file; a missing or unreadable file gives an empty document.
    static IniDocument Load(const std::filesystem::path& file);
    // Writes the whole document to a temporary file beside the target and renames it over the
    // target, so that a crash never leaves a half-written file. Creates the folder if needed.
    bool Save(const std::filesystem::path& file) const;

    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    // Replaces the key's line, or adds it at the end of its section (the section at the end of
    // the file when missing). A value ending in one line feed leaves an empty line after it.
    void Set(std::string_view section, std::string_view key, std::string_view value);
    bool Remove(std::string_view section, std::string_view key);
    std::vector<std::string> Keys(std::string_view section) const;

private:
    // Index of the section's header line, or npos.
    size_t FindSection(std::string_view section) const;
    // One past the section's last line (the next header or the end).
    size_t SectionEnd(size_t header) const;
    size_t FindKey(size_t header, std::string_view key) const;

    std::vector<std::string> lines_;
};

// Case-insensitive comparison of ASCII names.
bool EqualNoCase(std::string_view a, std::string_view b);

}  // namespace faceton
