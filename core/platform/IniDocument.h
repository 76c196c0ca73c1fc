#pragma once
// An INI text file held as its lines, so that a rewrite keeps everything it does not touch
// (comments, order, blank lines). Section and key names compare without regard to case and
// without the blanks around them.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace faceton {

class IniDocument {
public:
    // Reads the file; a missing file gives an empty document. Nothing when the file exists but
    // cannot be read whole: a caller that rewrote it from a partial copy would lose entries.
    static std::optional<IniDocument> Load(const std::filesystem::path& file);
    // Writes the whole document to a temporary file beside the target and renames it over the
    // target, so that a crash or a second writer never leaves a half-written file. Creates the
    // folder if needed and keeps the permissions of an existing file.
    bool Save(const std::filesystem::path& file) const;

    // The value without its line end and without the blanks around it.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    // Replaces the key's line, or adds it after the last entry of its section (the section at the
    // end of the file when missing). A value ending in one line feed leaves an empty line after
    // the entry. Returns false, changing nothing, for names or values that IsValidName and
    // IsValidValue refuse.
    bool Set(std::string_view section, std::string_view key, std::string_view value);
    // Removes every line of the key in its section; false when there was none.
    bool Remove(std::string_view section, std::string_view key);
    // Keys of the section in file order, each once.
    std::vector<std::string> Keys(std::string_view section) const;

    // A section or key name that reads back as itself: not blank, no line break, no "=", "[" or
    // "]", and not starting with ";" (a comment).
    static bool IsValidName(std::string_view name);
    // A value without line breaks, except for one final line feed.
    static bool IsValidValue(std::string_view value);

private:
    // Index of the section's header line, or npos.
    size_t FindSection(std::string_view section) const;
    // One past the section's last line (the next header or the end).
    size_t SectionEnd(size_t header) const;
    size_t FindKey(size_t header, std::string_view key) const;
    // Where a new entry of the section goes: after its last entry, and after the empty line
    // that entry may carry.
    size_t NewEntryLine(size_t header) const;

    std::vector<std::string> lines_;
};

// Case-insensitive comparison of ASCII names.
bool EqualNoCase(std::string_view a, std::string_view b);

} // namespace faceton
