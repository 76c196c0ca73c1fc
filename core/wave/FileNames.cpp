#include "core/wave/FileNames.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <sys/file.h>
#include <unistd.h>

#include "core/platform/Prompter.h"
#include "core/wave/FileBytes.h"
#include "core/wave/PeakFile.h"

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

constexpr const char* kLeasePrefix = "kxlease";

// The leases of this process, one per temporary folder: the lease file, held locked, lists the
// names this process has claimed there and not yet released.
class Leases {
public:
    static Leases& Instance()
    {
        static Leases leases;
        return leases;
    }

    // Lists name before the file is made, so that no file of ours exists unlisted.
    void Claiming(const std::string& folder, const std::string& path)
    {
        Lease* lease = LeaseIn(folder);
        if (!lease)
            return;
        lease->names.insert(path);
        Write(*lease);
    }

    void Release(const std::string& path)
    {
        for (auto it = leases_.begin(); it != leases_.end(); ++it) {
            Lease& lease = it->second;
            if (lease.names.erase(path) == 0)
                continue;
            Write(lease);
            // A process without temporary files leaves no lease behind.
            if (lease.names.empty()) {
                ::unlink(lease.path.c_str());
                leases_.erase(it);
            }
            return;
        }
    }

private:
    struct Lease {
        FileHandle file;
        std::string path;
        std::set<std::string> names;
    };

    Lease* LeaseIn(const std::string& folder)
    {
        if (const auto found = leases_.find(folder); found != leases_.end())
            return found->second.file.Get() >= 0 ? &found->second : nullptr;
        SweepOrphanedTempFiles(folder);
        Lease& lease = leases_[folder];
        for (int n = 0; n < kNameCandidates && lease.file.Get() < 0; ++n) {
            const std::string path
                = folder + kLeasePrefix + std::to_string(::getpid()) + "-" + std::to_string(n) + ".lst";
            lease.path = path;
            lease.file.Reset(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (lease.file.Get() >= 0 && ::flock(lease.file.Get(), LOCK_EX | LOCK_NB) != 0) {
                lease.file.Reset();
                ::unlink(path.c_str());
            }
        }
        return lease.file.Get() >= 0 ? &lease : nullptr;
    }

    static void Write(Lease& lease)
    {
        std::string text;
        for (const std::string& name : lease.names)
            text += name + "\n";
        if (WriteAllAt(lease.file.Get(), text.data(), text.size(), 0))
            (void)::ftruncate(lease.file.Get(), static_cast<off_t>(text.size()));
    }

    std::map<std::string, Lease> leases_;
};

// The files a lease lists (one path a line), each only when it lies in folder.
std::vector<std::string> ListedFiles(int fd, const std::string& folder)
{
    std::string text;
    char buffer[4096];
    for (int64_t at = 0, n; (n = ReadSomeAt(fd, buffer, sizeof buffer, at)) > 0; at += n)
        text.append(buffer, static_cast<size_t>(n));
    std::vector<std::string> files;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string path = text.substr(start, end - start);
        if (path.starts_with(folder) && path.find('/', folder.size()) == std::string::npos)
            files.push_back(path);
    }
    return files;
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
        if (!reserve)
            return candidate;
        Leases::Instance().Claiming(folder, candidate);
        // A folder that cannot take the file makes the caller's own open fail with its message.
        if (ClaimName(candidate) != Claim::Taken)
            return candidate;
        Leases::Instance().Release(candidate);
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

void SweepOrphanedTempFiles(const std::string& tempPath)
{
    if (tempPath.empty())
        return;
    const std::string folder = WithSlash(tempPath);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(kLeasePrefix) || !name.ends_with(".lst"))
            continue;
        const std::string path = entry.path().string();
        FileHandle lease(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        // Locked: its process is still running (this one included).
        if (lease.Get() < 0 || ::flock(lease.Get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        for (const std::string& file : ListedFiles(lease.Get(), folder))
            RemoveWaveWithPeak(file);
        ::unlink(path.c_str());
    }
}

void ReleaseTempFile(const std::string& path)
{
    Leases::Instance().Release(path);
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
