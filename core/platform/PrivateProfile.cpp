#include "core/platform/PrivateProfile.h"

#include "core/platform/IniDocument.h"

namespace faceton {

CPrivateProfile::CPrivateProfile(std::filesystem::path file)
    : file_(std::move(file))
{
}

std::optional<std::string> CPrivateProfile::ReadString(std::string_view section, std::string_view key) const
{
    const auto doc = IniDocument::Load(file_);
    return doc ? doc->Get(section, key) : std::nullopt;
}

bool CPrivateProfile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    auto doc = IniDocument::Load(file_);
    return doc && doc->Set(section, key, value) && doc->Save(file_);
}

std::vector<std::string> CPrivateProfile::ListKeys(std::string_view section) const
{
    const auto doc = IniDocument::Load(file_);
    return doc ? doc->Keys(section) : std::vector<std::string>();
}

bool CPrivateProfile::DeleteKey(std::string_view section, std::string_view key)
{
    auto doc = IniDocument::Load(file_);
    return doc && doc->Remove(section, key) && doc->Save(file_);
}

bool CPrivateProfile::IsValidKey(std::string_view name)
{
    return IniDocument::IsValidName(name);
}

} // namespace faceton
