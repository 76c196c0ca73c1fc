/*
 * Typed access to one INI file: integers are kept as decimal text, and the overloads taking a
 * setting constant unpack it and call the ones taking names. Reads fall back to the caller's
 * default, and writes of either type end in the WriteProfileString that takes names, where line
 * breaks are refused before the file is touched.
 */
#include "core/platform/SettingsStore.h"

#include <charconv>
#include <cstdlib>

namespace faceton {

CSettingsStore::CSettingsStore(std::filesystem::path file)
    : ini_(std::move(file))
{
}

std::filesystem::path CSettingsStore::DefaultFolder()
{
    // An empty variable counts as unset. Unlike XDG_CONFIG_HOME, this one is used as it stands,
    // with no folder appended and relative paths accepted.
    if (const char* dir = std::getenv("FACETON_CONFIG_DIR"); dir && *dir)
        return dir;
    // A relative XDG_CONFIG_HOME is invalid and is ignored, as every other program does.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        return std::filesystem::path(xdg) / "Trevanne";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : ".") / ".config" / "Trevanne";
}

std::filesystem::path CSettingsStore::DefaultFile()
{
    return DefaultFolder() / "Sonavel.ini";
}

int32_t CSettingsStore::GetProfileInt(
    std::string_view section, std::string_view key, int32_t defaultValue) const
{
    const auto text = ini_.Get(section, key);
    if (!text)
        return defaultValue;
    int32_t value = 0;
    // Parsing is decimal and stops at the first other character: "12abc" gives 12 and "0x10" gives
    // 0. A leading blank or "+", or a number too large such as "3000000000", gives the default.
    const auto [ptr, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    return ec == std::errc() ? value : defaultValue;
}

std::string CSettingsStore::GetProfileString(
    std::string_view section, std::string_view key, std::string_view defaultValue) const
{
    const auto text = ini_.Get(section, key);
    return text ? *text : std::string(defaultValue);
}

bool CSettingsStore::WriteProfileInt(std::string_view section, std::string_view key, int32_t value)
{
    return WriteProfileString(section, key, std::to_string(value));
}

bool CSettingsStore::WriteProfileString(
    std::string_view section, std::string_view key, std::string_view value)
{
    // Unlike a preset, a setting reads back exactly as written, so not even a final line feed.
    if (value.find_first_of("\r\n") != std::string_view::npos)
        return false;
    return ini_.Rewrite([&](IniDocument& doc) { return doc.Set(section, key, value); });
}

int32_t CSettingsStore::GetProfileInt(const IntSetting& setting) const
{
    return GetProfileInt(setting.section, setting.key, setting.defaultValue);
}

std::string CSettingsStore::GetProfileString(const StringSetting& setting) const
{
    return GetProfileString(setting.section, setting.key, setting.defaultValue);
}

// The setting's low and high are not applied here, so a caller that needs the range must check the
// value first.
bool CSettingsStore::WriteProfileInt(const IntSetting& setting, int32_t value)
{
    return WriteProfileInt(setting.section, setting.key, value);
}

bool CSettingsStore::WriteProfileString(const StringSetting& setting, std::string_view value)
{
    return WriteProfileString(setting.section, setting.key, value);
}

} // namespace faceton
