#pragma once
// The per-user settings store: sections of named integer and string values, kept in one INI
// file. Section and key names compare without regard to case. Every write replaces the file
// atomically (temporary file in the same folder, then rename), so a crash or a second instance
// never leaves a half-written file; of two instances writing at once, the later rename wins.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/platform/IniFileCache.h"
#include "core/platform/SettingsKeys.h"

namespace faceton {

class CSettingsStore {
public:
    // Uses the given file; it need not exist yet.
    explicit CSettingsStore(std::filesystem::path file);

    // $FACETON_CONFIG_DIR, else $XDG_CONFIG_HOME/Trevanne, else ~/.config/Trevanne.
    static std::filesystem::path DefaultFolder();
    // DefaultFolder()/Sonavel.ini
    static std::filesystem::path DefaultFile();

    // The stored value, or the default when it is absent, unreadable or does not start with a
    // number that fits 32 bits (text after the number is ignored).
    int32_t GetProfileInt(std::string_view section, std::string_view key, int32_t defaultValue) const;
    std::string GetProfileString(
        std::string_view section, std::string_view key, std::string_view defaultValue) const;
    // Return false when refused (a name that would not read back, a line break in the value) or
    // when the file cannot be read or written; the file on disk is then unchanged.
    bool WriteProfileInt(std::string_view section, std::string_view key, int32_t value);
    bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value);

    // The same through the table of keys, with the table's default.
    int32_t GetProfileInt(const IntSetting& setting) const;
    std::string GetProfileString(const StringSetting& setting) const;
    bool WriteProfileInt(const IntSetting& setting, int32_t value);
    bool WriteProfileString(const StringSetting& setting, std::string_view value);

    const std::filesystem::path& File() const { return ini_.File(); }

private:
    IniFileCache ini_;
};

} // namespace faceton
