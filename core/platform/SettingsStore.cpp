#include "core/platform/SettingsStore.h"

#include <charconv>
#include <cstdlib>

#include "core/platform/IniDocument.h"

namespace faceton {

CSettingsStore::CSettingsStore(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path CSettingsStore::DefaultFolder()
{
    if (const char* dir = std::getenv("FACETON_CONFIG_DIR"); dir && *dir)
        return dir;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "Trevanne";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : ".") / ".config" / "Trevanne";
}

std::filesystem::path CSettingsStore::DefaultFile() { return DefaultFolder() / "Sonavel.ini"; }

int32_t CSettingsStore::GetProfileInt(std::string_view section, std::string_view key, int32_t defaultValue) const
{
    const auto text = IniDocument::Load(file_).Get(section, key);
    if (!text)
        return defaultValue;
    int32_t value = 0;
    const auto* end = text->data() + text->size();
    const auto [ptr, ec] = std::from_chars(text->data(), end, value);
    return ec == std::errc() ? value : defaultValue;
}

std::string CSettingsStore::GetProfileString(std::string_view section, std::string_view key,
                                             std::string_view defaultValue) const
{
    const auto text = IniDocument::Load(file_).Get(section, key);
    return text ? *text : std::string(defaultValue);
}

bool CSettingsStore::WriteProfileInt(std::string_view section, std::string_view key, int32_t value)
{
    return WriteProfileString(section, key, std::to_string(value));
}

bool CSettingsStore::WriteProfileString(std::string_view section, std::string_view key, std::string_view value)
{
    // A line break would end the entry early and turn the rest into lines of their own.
    if (value.find_first_of("\r\n") != std::string_view::npos)
        return false;
    auto doc = IniDocument::Load(file_);
    doc.Set(section, key, value);
    return doc.Save(file_);
}

}  // namespace faceton
