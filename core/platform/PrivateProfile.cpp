#include "core/platform/PrivateProfile.h"

#include "core/platform/IniDocument.h"

namespace faceton {

namespace {

bool SafeName(std::string_view name)
{
    return !name.empty() && name.find_first_of("=[]\r\n") == std::string_view::npos;
}

bool SafeValue(std::string_view value)
{
    // One trailing line feed is the dialog's own form and leaves an empty line after the entry.
    if (!value.empty() && value.back() == '\n')
        value.remove_suffix(1);
    return value.find_first_of("\r\n") == std::string_view::npos;
}

}  // namespace

CPrivateProfile::CPrivateProfile(std::filesystem::path file) : file_(std::move(file)) {}

std::optional<std::string> CPrivateProfile::ReadString(std::string_view section, std::string_view key) const
{
    return IniDocument::Load(file_).Get(section, key);
}

bool CPrivateProfile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    if (!SafeName(key) || section.find_first_of("[]\r\n") != std::string_view::npos || !SafeValue(value))
        return false;
    auto doc = IniDocument::Load(file_);
    doc.Set(section, key, value);
    return doc.Save(file_);
}

std::vector<std::string> CPrivateProfile::ListKeys(std::string_view section) const
{
    return IniDocument::Load(file_).Keys(section);
}

bool CPrivateProfile::DeleteKey(std::string_view section, std::string_view key)
{
    auto doc = IniDocument::Load(file_);
    return doc.Remove(section, key) && doc.Save(file_);
}

}  // namespace faceton
