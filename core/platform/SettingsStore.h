#pragma once
// The per-user settings store: sections of named integer and string values, kept in one INI
// file. Section and key names compare without regard to case. Every write replaces the file
// atomically (temporary file in the same folder, then rename).

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace faceton {

class CSettingsStore {
public:
    // Uses the given file; it need not exist yet.
    explicit CSettingsStore(std::filesystem::path file);

    // $FACETON_CONFIG_DIR, else $XDG_CONFIG_HOME/Trevanne, else ~/.config/Trevanne.
    static std::filesystem::path DefaultFolder();
    // DefaultFolder()/Sonavel.ini
    static std::filesystem::path DefaultFile();

    int32_t GetProfileInt(std::string_view section, std::string_view key, int32_t defaultValue) const;
    std::string GetProfileString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const;
    // Return false when the file cannot be written; the store is then unchanged on disk.
    bool WriteProfileInt(std::string_view section, std::string_view key, int32_t value);
    bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value);

    const std::filesystem::path& File() const { return file_; }

private:
    std::filesystem::path file_;
};

}  // namespace faceton
