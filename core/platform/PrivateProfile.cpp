/*
 * Reads are answered from the cached document in ini_, while both changes go through Rewrite,
 * which loads, edits and saves the file within the one call.
 */
#include "core/platform/PrivateProfile.h"

namespace faceton {

CPrivateProfile::CPrivateProfile(std::filesystem::path file)
    : ini_(std::move(file))
{
}

std::optional<std::string> CPrivateProfile::ReadString(std::string_view section, std::string_view key) const
{
    return ini_.Get(section, key);
}

bool CPrivateProfile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    // When Set returns false, Rewrite stops before Save, so a refused entry never reaches the
    // file.
    return ini_.Rewrite([&](IniDocument& doc) { return doc.Set(section, key, value); });
}

std::vector<std::string> CPrivateProfile::ListKeys(std::string_view section) const
{
    return ini_.Keys(section);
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
