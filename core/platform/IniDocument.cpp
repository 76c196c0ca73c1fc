#include "core/platform/IniDocument.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace faceton {

namespace {

constexpr size_t npos = std::string::npos;

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

bool IsHeader(std::string_view line, std::string_view* name = nullptr)
{
    line = Trim(line);
    if (line.size() < 2 || line.front() != '[')
        return false;
    const auto close = line.find(']');
    if (close == npos)
        return false;
    if (name)
        *name = Trim(line.substr(1, close - 1));
    return true;
}

// Splits "key=value"; false for lines without "=" (blank lines, comments).
bool SplitEntry(std::string_view line, std::string_view& key, std::string_view& value)
{
    if (!line.empty() && line.front() == ';')
        return false;
    const auto eq = line.find('=');
    if (eq == npos)
        return false;
    key = Trim(line.substr(0, eq));
    value = line.substr(eq + 1);
    while (!value.empty() && value.back() == '\r')
        value.remove_suffix(1);
    return true;
}

}  // namespace

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

IniDocument IniDocument::Load(const std::filesystem::path& file)
{
    IniDocument doc;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        doc.lines_.push_back(std::move(line));
    }
    return doc;
}

bool IniDocument::Save(const std::filesystem::path& file) const
{
    std::error_code ec;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ec);
    std::string pattern = file.string() + ".XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        return false;
    std::string text;
    for (const auto& line : lines_)
        text += line + "\n";
    bool ok = true;
    for (size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        ok = n > 0;
        done += ok ? static_cast<size_t>(n) : 0;
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = std::rename(pattern.c_str(), file.c_str()) == 0;
    if (!ok)
        std::remove(pattern.c_str());
    return ok;
}

size_t IniDocument::FindSection(std::string_view section) const
{
    for (size_t i = 0; i < lines_.size(); ++i) {
        std::string_view name;
        if (IsHeader(lines_[i], &name) && EqualNoCase(name, section))
            return i;
    }
    return npos;
}

size_t IniDocument::SectionEnd(size_t header) const
{
    size_t i = header + 1;
    while (i < lines_.size() && !IsHeader(lines_[i]))
        ++i;
    return i;
}

size_t IniDocument::FindKey(size_t header, std::string_view key) const
{
    const size_t end = SectionEnd(header);
    for (size_t i = header + 1; i < end; ++i) {
        std::string_view k, v;
        if (SplitEntry(lines_[i], k, v) && EqualNoCase(k, key))
            return i;
    }
    return npos;
}

std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view key) const
{
    const size_t header = FindSection(section);
    if (header == npos)
        return std::nullopt;
    const size_t line = FindKey(header, key);
    if (line == npos)
        return std::nullopt;
    std::string_view k, v;
    SplitEntry(lines_[line], k, v);
    return std::string(v);
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value)
{
    const bool trailingBreak = !value.empty() && value.back() == '\n';
    if (trailingBreak)
        value.remove_suffix(1);
    std::string entry = std::string(key) + "=" + std::string(value);

    size_t header = FindSection(section);
    if (header == npos) {
        std::string headerLine = "[";
        headerLine.append(section).append("]");
        lines_.push_back(std::move(headerLine));
        header = lines_.size() - 1;
    }
    size_t line = FindKey(header, key);
    if (line != npos) {
        lines_[line] = entry;
    } else {
        // New keys go after the section's last entry, before any blank lines that separate it
        // from the next section.
        line = SectionEnd(header);
        while (line > header + 1 && Trim(lines_[line - 1]).empty())
            --line;
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(line), entry);
    }
    const bool hasBlankAfter = line + 1 < lines_.size() && lines_[line + 1].empty();
    if (trailingBreak && !hasBlankAfter)
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(line + 1), std::string());
}

bool IniDocument::Remove(std::string_view section, std::string_view key)
{
    const size_t header = FindSection(section);
    if (header == npos)
        return false;
    const size_t line = FindKey(header, key);
    if (line == npos)
        return false;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(line));
    return true;
}

std::vector<std::string> IniDocument::Keys(std::string_view section) const
{
    std::vector<std::string> keys;
    const size_t header = FindSection(section);
    if (header == npos)
        return keys;
    const size_t end = SectionEnd(header);
    for (size_t i = header + 1; i < end; ++i) {
        std::string_view k, v;
        if (SplitEntry(lines_[i], k, v))
            keys.emplace_back(k);
    }
    return keys;
}

}  // namespace faceton
