#include "core/doc/WaveFileTransfer.h"

#include <filesystem>
#include <system_error>

#include "core/platform/Prompter.h"
#include "core/wave/PeakFile.h"

namespace faceton {

namespace fs = std::filesystem;

namespace {

enum class Transfer { Copy, Move };

bool Exists(const std::string& path)
{
    std::error_code error;
    return fs::exists(path, error);
}

// Copies a file; a copy that fails half-way is removed so no truncated file is left behind.
bool CopyFile(const std::string& from, const std::string& to, std::error_code& error)
{
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    if (error) {
        std::error_code ignored;
        fs::remove(to, ignored);
    }
    return !error;
}

bool MoveFile(const std::string& from, const std::string& to, std::error_code& error)
{
    fs::rename(from, to, error);
    if (error != std::errc::cross_device_link)
        return !error;
    error.clear();
    if (!CopyFile(from, to, error))
        return false;
    fs::remove(from, error);
    return true;
}

// Brings the peak file along; a missing one is no error, and a peak file left beside to by an
// earlier file of that name must not describe the new one.
void TransferPeakFile(const std::string& from, const std::string& to, Transfer kind)
{
    const std::string fromPeak = PeakFileName(from);
    const std::string toPeak = PeakFileName(to);
    std::error_code error;
    fs::remove(toPeak, error);
    if (!Exists(fromPeak))
        return;
    if (kind == Transfer::Copy)
        CopyFile(fromPeak, toPeak, error);
    else
        MoveFile(fromPeak, toPeak, error);
}

bool TransferWithPeak(const std::string& from, const std::string& to, Transfer kind, Prompter& prompter)
{
    if (SamePath(from, to))
        return true;
    if (Exists(to)) {
        const std::string question = kind == Transfer::Copy
            ? "The file " + to + " already exists, Do you want to overwrite it?"
            : FormatPercent1("Die Datei %1 existiert bereits, soll diese überschrieben werden? ", to);
        if (prompter.AskYesNo(question, "File Replace", MsgIcon::Question, MsgAnswer::No) != MsgAnswer::Yes)
            return false;
    }
    // The copy or the rename replaces the old file itself: a rename that fails leaves it as it was.
    std::error_code error;
    const bool done = kind == Transfer::Copy ? CopyFile(from, to, error) : MoveFile(from, to, error);
    if (!done) {
        std::error_code ignored;
        if (!Exists(to))
            fs::remove(PeakFileName(to), ignored);
        prompter.ShowMessage(
            error.message(), kind == Transfer::Copy ? "File Error" : "File Move Error", MsgIcon::Error);
        return false;
    }
    TransferPeakFile(from, to, kind);
    return true;
}

} // namespace

bool SamePath(const std::string& a, const std::string& b)
{
    std::error_code error;
    const bool same = fs::equivalent(a, b, error);
    return error ? a == b : same;
}

bool CopyWaveFileWithPeak(const std::string& from, const std::string& to, Prompter& prompter)
{
    return TransferWithPeak(from, to, Transfer::Copy, prompter);
}

bool MoveWaveFileWithPeak(const std::string& from, const std::string& to, Prompter& prompter)
{
    return TransferWithPeak(from, to, Transfer::Move, prompter);
}

} // namespace faceton
