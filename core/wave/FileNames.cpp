#include "core/wave/FileNames.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "core/platform/Prompter.h"

namespace faceton {

namespace {

constexpr size_t kMaxBaseName = 249;
// Longer digit runs stay part of the base name: counting on from them could overflow.
constexpr size_t kMaxNumberDigits = 18;

bool NameTaken(const std::string& path)
{
    // A dangling symbolic link counts as taken: a file created there would land at its target.
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

std::string WithSlash(const std::string& folder)
{
    return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
}

// Cuts text to at most size bytes without splitting a UTF-8 character.
void CutUtf8(std::string& text, size_t size)
{
    if (text.size() <= size)
        return;
    while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80)
        --size;
    text.resize(size);
}

// Removes the trailing decimal digits of base and returns their value (0 when there are none).
int64_t TakeTrailingNumber(std::string& base)
{
    const size_t start = base.find_last_not_of("0123456789") + 1; // npos + 1 == 0: all digits
    if (start == base.size() || base.size() - start > kMaxNumberDigits)
        return 0;
    int64_t number = 0;
    std::from_chars(base.data() + start, base.data() + base.size(), number);
    base.resize(start);
    return number;
}

enum class Claim { Taken, Ours, Unusable };

// Takes a candidate name by creating the file exclusively: another process (or another document)
// that chose the same number a moment ago cannot have it too.
Claim ClaimName(const std::string& candidate)
{
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::close(fd);
        return Claim::Ours;
    }
    return errno == EEXIST ? Claim::Taken : Claim::Unusable;
}

std::string TempName(const std::string& tempPath, Prompter* prompter, bool reserve)
{
    // An empty setting would put the files into the root folder.
    if (tempPath.empty()) {
        if (prompter)
            prompter->ShowMessage(kNoTempFolderText, "File Error", MsgIcon::Warning);
        return {};
    }
    const std::string folder = WithSlash(tempPath);
    for (int n = 1; n <= kNameCandidates; ++n) {
        std::string candidate = folder + "kxtmp" + std::to_string(n) + ".wav";
        if (NameTaken(candidate))
            continue;
        // A folder that cannot take the file makes the caller's own open fail with its message.
        if (!reserve || ClaimName(candidate) != Claim::Taken)
            return candidate;
    }
    if (prompter)
        prompter->ShowMessage("Cannot generate a new temporary filename.", "File Error", MsgIcon::None);
    return {};
}

} // namespace

std::string MakeTempWaveName(const std::string& tempPath, Prompter* prompter)
{
    return TempName(tempPath, prompter, false);
}

std::string ReserveTempWaveName(const std::string& tempPath, Prompter* prompter)
{
    return TempName(tempPath, prompter, true);
}

std::string MakeNumberedName(const std::string& path, int minimum)
{
    const size_t nameStart = path.rfind('/') + 1; // npos + 1 == 0: no folder
    const std::string folder = path.substr(0, nameStart);
    const std::string name = path.substr(nameStart);
    const size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    std::string base = name.substr(0, dot);
    CutUtf8(base, kMaxBaseName);

    int64_t number = std::max<int64_t>(TakeTrailingNumber(base), std::max(minimum, 1));
    for (int tries = 0; tries < kNameCandidates; ++tries, ++number) {
        std::string candidate = folder + base + std::to_string(number) + extension;
        if (!NameTaken(candidate))
            return candidate;
    }
    return {};
}

std::string InTempDirectory(const std::string& tempPath, const std::string& name)
{
    return WithSlash(tempPath) + name;
}

} // namespace faceton
