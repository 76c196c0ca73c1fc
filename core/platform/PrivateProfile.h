#pragma once
// The private-profile (INI) service behind the presets file: sections in brackets, one
// key=value per line. Section and key names compare without regard to case. The file is read
// once and kept while it stays the same on disk; rewrites are atomic as in the settings store.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/IniFileCache.h"

namespace faceton {

class CPrivateProfile {
public:
    explicit CPrivateProfile(std::filesystem::path file);

    // The value of key in section, without its line end and the blanks around it; nothing when
    // section or key is absent or the file cannot be read.
    std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;
    // Writes or replaces key in section (section created at the end when missing). A value may end
    // in one line feed, which leaves an empty line after the entry. Returns false, leaving the
    // file as it was, when refused or when the file cannot be read or written. Refused: a key or
    // section that is blank, starts with ";" or holds "=", "[", "]" or a line break, and a value
    // with a line break anywhere but at its very end; each would change the file's structure.
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    // Keys of section in file order, every key included; empty when the section is absent.
    std::vector<std::string> ListKeys(std::string_view section) const;
    // Returns false when the key was absent or the file cannot be written.
    bool DeleteKey(std::string_view section, std::string_view key);

    // Whether WriteString would take name as a key (for a caller that wants to refuse a preset
    // name before asking anything else).
    static bool IsValidKey(std::string_view name);

    const std::filesystem::path& File() const { return ini_.File(); }

private:
    IniFileCache ini_;
};

} // namespace faceton
