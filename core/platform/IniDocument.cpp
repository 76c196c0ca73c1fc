/*
 * Loads an INI file into a vector of lines, answers queries by scanning it and writes it back
 * whole. No index is kept: each lookup finds the header with FindSection, then searches the lines
 * up to SectionEnd, so line numbers hold only until the next insert or erase. Edits touch single
 * lines and stay in memory until Save. Load and Save are the only steps that reach the disk, and
 * Load refuses a file it could not read completely, so that a later Save does not drop entries.
 */
#include "core/platform/IniDocument.h"

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/platform/AtomicFile.h"

namespace faceton {

namespace {

constexpr size_t npos = std::string::npos;

// Strips spaces and tabs only. The result is a view into the argument's text and lives no longer
// than that text.
std::string_view Trim(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Text after the first "]" is ignored, so "[ Main ] x" is a header named "Main". A "[" with no "]"
// is an ordinary line.
bool IsHeader(std::string_view line, std::string_view* name = nullptr)
{
    line = Trim(line);
    if (line.empty() || line.front() != '[')
        return false;
    const auto close = line.find(']');
    if (close == npos)
        return false;
    if (name)
        *name = Trim(line.substr(1, close - 1));
    return true;
}

// Splits "key=value"; false for lines without "=" (blank lines) and for comments.
bool SplitEntry(std::string_view line, std::string_view& key, std::string_view& value)
{
    const auto trimmed = Trim(line);
    if (!trimmed.empty() && trimmed.front() == ';')
        return false;
    // The first "=" splits the line, so "a=b=c" has key "a" and value "b=c". This is why a name
    // may not contain "=" but a value may.
    const auto eq = line.find('=');
    if (eq == npos)
        return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return true;
}

bool IsBlank(std::string_view line)
{
    return Trim(line).empty();
}

// Closes the descriptor on every path out.
class Fd {
public:
    explicit Fd(int fd)
        : fd_(fd)
    {
    }
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    // Closes now, so that a failing close is seen.
    bool Close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// The whole file, or nothing on a read error. A missing file reads as empty.
std::optional<std::string> ReadAll(const std::filesystem::path& file)
{
    // Not blocking: a FIFO at the name would otherwise wait for a writer forever.
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    // Only a file that does not exist counts as empty. Any other failure, such as missing
    // permission, must not look like an empty document.
    if (fd.Get() < 0)
        return errno == ENOENT ? std::optional<std::string>(std::string()) : std::nullopt;
    struct stat st { };
    // Only regular files are accepted. Once that is known, clearing the status flags removes
    // O_NONBLOCK again, so the reads below work normally.
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd.Get(), F_SETFL, 0) != 0)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n == 0)
            return text;
        // An interrupted read goes round the loop again. Any other error discards the text
        // gathered so far.
        if (n < 0 && errno != EINTR)
            return std::nullopt;
        if (n > 0)
            text.append(buffer, static_cast<size_t>(n));
    }
}

} // namespace

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // The casts to unsigned char are required, as tolower is undefined for negative values other
    // than EOF.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool IniDocument::IsValidName(std::string_view name)
{
    const auto trimmed = Trim(name);
    // The ";" test uses the trimmed name because SplitEntry also trims before looking for a
    // comment. The forbidden characters are searched in the full name, so a line break at its edge
    // is refused too.
    return !trimmed.empty() && trimmed.front() != ';' && name.find_first_of("=[]\r\n") == npos;
}

bool IniDocument::IsValidValue(std::string_view value)
{
    // Only one line feed is forgiven: "x\n" passes, while "x\n\n" and "x\r\n" do not.
    if (!value.empty() && value.back() == '\n')
        value.remove_suffix(1);
    return value.find_first_of("\r\n") == npos;
}

std::optional<IniDocument> IniDocument::Load(const std::filesystem::path& file)
{
    auto text = ReadAll(file);
    if (!text)
        return std::nullopt;
    std::string_view rest = *text;
    // An editor may have put a byte-order mark in front of the first section.
    if (rest.starts_with("\xEF\xBB\xBF"))
        rest.remove_prefix(3);
    IniDocument doc;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        auto line = rest.substr(0, end);
        // Windows line ends lose their carriage return here. Save writes a bare line feed after
        // each line, so a rewritten file has uniform line ends.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        doc.lines_.emplace_back(line);
        // With no line feed left, end is npos and the remainder is the last line. Adding 1 to npos
        // would wrap to 0 and the loop would never finish.
        rest.remove_prefix(end == npos ? rest.size() : end + 1);
    }
    return doc;
}

bool IniDocument::Save(const std::filesystem::path& file) const
{
    std::error_code ec;
    // A failure to create the folder is not tested here; it shows when the temporary file cannot
    // be created in it.
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ec);
    std::string text;
    for (const auto& line : lines_)
        text.append(line).push_back('\n');
    return ReplaceFileContents(file.string(), reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

size_t IniDocument::FindSection(std::string_view section) const
{
    section = Trim(section);
    // The first matching header wins, so a repeated section further down is not searched.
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
    key = Trim(key);
    const size_t end = SectionEnd(header);
    // The first matching line wins here too, so Get and Set act on the same one when a key is
    // repeated.
    for (size_t i = header + 1; i < end; ++i) {
        std::string_view k, v;
        if (SplitEntry(lines_[i], k, v) && EqualNoCase(k, key))
            return i;
    }
    return npos;
}

size_t IniDocument::NewEntryLine(size_t header) const
{
    const size_t end = SectionEnd(header);
    size_t line = end;
    // Walks back over the blank lines at the section's end, then steps past one of them. With the
    // header at 4, entries at 5 and 6, blanks at 7 and 8 and the next header at 9, line stops at 7
    // and moves to 8. A section without entries gets its new one right under the header.
    while (line > header + 1 && IsBlank(lines_[line - 1]))
        --line;
    if (line > header + 1 && line < end)
        ++line;
    return line;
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
    // The result needs no check, since FindKey returns only lines that split.
    SplitEntry(lines_[line], k, v);
    return std::string(v);
}

bool IniDocument::Set(std::string_view section, std::string_view key, std::string_view value)
{
    // All checks come before the first change, so a refused call cannot leave a new, empty section
    // behind.
    if (!IsValidName(section) || !IsValidName(key) || !IsValidValue(value))
        return false;
    // The line feed is not stored in the entry's line. It is remembered here and becomes an empty
    // line below the entry.
    const bool trailingBreak = !value.empty() && value.back() == '\n';
    if (trailingBreak)
        value.remove_suffix(1);

    size_t header = FindSection(section);
    if (header == npos) {
        std::string headerLine = "[";
        headerLine.append(Trim(section)).append("]");
        lines_.push_back(std::move(headerLine));
        header = lines_.size() - 1;
    }
    size_t line = FindKey(header, key);
    if (line != npos) {
        // The key keeps the spelling it was first written with.
        std::string_view oldKey, oldValue;
        SplitEntry(lines_[line], oldKey, oldValue);
        // oldKey views the line being replaced. The right-hand side is built as a separate string
        // first, so the view is still valid when it is read.
        lines_[line] = std::string(oldKey) + "=" + std::string(value);
    } else {
        line = NewEntryLine(header);
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(line),
            std::string(Trim(key)) + "=" + std::string(value));
    }
    // Looked up after the entry is in place. An existing blank line is reused, so setting the same
    // value repeatedly does not pile up empty lines.
    const bool blankAfter = line + 1 < lines_.size() && IsBlank(lines_[line + 1]);
    if (trailingBreak && !blankAfter)
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(line + 1), std::string());
    return true;
}

bool IniDocument::Remove(std::string_view section, std::string_view key)
{
    const size_t header = FindSection(section);
    if (header == npos)
        return false;
    bool removed = false;
    // The search restarts after each erase because the following lines have moved up by one.
    for (size_t line = FindKey(header, key); line != npos; line = FindKey(header, key)) {
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(line));
        removed = true;
    }
    return removed;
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
        // A line such as "=x" splits but has no name, so it is not listed.
        if (!SplitEntry(lines_[i], k, v) || k.empty())
            continue;
        bool seen = false;
        // Names differing only in case count as one key, and the first spelling in the file is the
        // one returned.
        for (const auto& known : keys)
            seen = seen || EqualNoCase(known, k);
        if (!seen)
            keys.emplace_back(k);
    }
    return keys;
}

} // namespace faceton
