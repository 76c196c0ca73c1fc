#include "core/platform/PrivateProfile.h"

namespace faceton {

CPrivateProfile::CPrivateProfile(std::filesystem::path file)
    : ini_(std::move(file))
{
}

std::optional<std::string> CPrivateProfile::ReadString(std::string_view section, std::string_view key) const
{
    const IniDocument* doc = ini_.Current();
    return doc ? doc->Get(section, key) : std::nullopt;
}

bool CPrivateProfile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    return ini_.Rewrite([&](IniDocument& doc) { return doc.Set(section, key, value); });
}

std::vector<std::string> CPrivateProfile::ListKeys(std::string_view section) const
{
    const IniDocument* doc = ini_.Current();
    return doc ? doc->Keys(section) : std::vector<std::string>();
}

bool CPrivateProfile::DeleteKey(std::string_view section, std::string_view key)
{
    return ini_.Rewrite([&](IniDocument& doc) { return doc.Remove(section, key); });
}

bool CPrivateProfile::IsValidKey(std::string_view name)
{
    return IniDocument::IsValidName(name);
}

} // namespace faceton
