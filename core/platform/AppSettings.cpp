/*
 * Turns stored settings into the values the program holds in memory, and finds the folders it
 * starts from. ReadAppSettings makes a single pass over the store, using ReadColour and
 * ParseWarningFlags for the values that need more than a plain read. LastFolder derives a
 * directory from the stored path, and GoToLastFolder changes the process-wide current directory to
 * it.
 */
#include "core/platform/AppSettings.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "core/platform/SettingsStore.h"

namespace faceton {

namespace {

// Each component is a separate integer key. MakeColour keeps only the low byte, so a stored 256
// counts as 0 and -1 as 255.
uint32_t ReadColour(const CSettingsStore& store, const ColourSetting& colour)
{
    return MakeColour(static_cast<uint32_t>(store.GetProfileInt(colour.red)),
        static_cast<uint32_t>(store.GetProfileInt(colour.green)),
        static_cast<uint32_t>(store.GetProfileInt(colour.blue)));
}

} // namespace

uint32_t ParseWarningFlags(const std::string& text)
{
    // strtoul of a 64-bit unsigned long would cut a large number to its low bits instead of
    // saturating, so the magnitude is parsed wide and limited here.
    const char* p = text.c_str();
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    // strtoull skips blanks and takes a sign of its own, so without this test "--5" would be
    // parsed as a negative number. Here it gives 0.
    if (!std::isalnum(static_cast<unsigned char>(*p)))
        return 0;
    errno = 0;
    const unsigned long long magnitude = std::strtoull(p, nullptr, 0);
    // Saturation comes before the sign is applied, so "-99999999999" also gives 0xFFFFFFFF.
    if (errno == ERANGE || magnitude > 0xFFFFFFFFull)
        return 0xFFFFFFFFu;
    const auto value = static_cast<uint32_t>(magnitude);
    // Unsigned subtraction wraps, so "-1" becomes 0xFFFFFFFF and "-2" becomes 0xFFFFFFFE.
    return negative ? 0u - value : value;
}

AppSettings ReadAppSettings(const CSettingsStore& s, const std::string& programFolder)
{
    using namespace settings;
    AppSettings a;
    a.tempPath = s.GetProfileString(kTempPath.section, kTempPath.key, programFolder);
    // Fewer than one buffer could never play; more than the engine holds are taken as its limit.
    a.preRollBuffs = std::clamp(s.GetProfileInt(kPreRollBuffs), 1, kPreRollBuffsLimit);
    a.cleanDisp = s.GetProfileInt(kCleanDisp);
    a.loopPreview = s.GetProfileInt(kLoopPreview);
    a.autoSaveDefault = s.GetProfileInt(kAutoSaveDefault);
    a.dontUsePeakFile = s.GetProfileInt(kDontUsePeakFile);
    a.devIn = s.GetProfileInt(kDevIn);
    a.devOut = s.GetProfileInt(kDevOut);
    // Widened before the multiplication, since the product may not fit in 32 bits.
    a.dispLimit = int64_t {s.GetProfileInt(kDispLimit)} * kDispLimitUnit;
    a.nudge = s.GetProfileInt(kNudge);
    a.reactionTime = s.GetProfileInt(kReactionTime);
    a.bkColor = ReadColour(s, kBkColor);
    a.fgColor = ReadColour(s, kFgColor);
    a.warningFlags = ParseWarningFlags(s.GetProfileString(kWarningFlags));
    return a;
}

std::string LastFolder(const CSettingsStore& store)
{
    const std::string last = store.GetProfileString(settings::kLastPath);
    const auto slash = last.rfind('/');
    if (slash == std::string::npos)
        return {};
    // For "/song.wav" the slash is at index 0 and the substring would be empty, which callers read
    // as no folder, so the root is returned explicitly.
    return slash == 0 ? "/" : last.substr(0, slash);
}

void GoToLastFolder(const CSettingsStore& store)
{
    const std::string folder = LastFolder(store);
    if (folder.empty())
        return;
    std::error_code ec;
    // The error_code overload does not throw for a folder that is gone, and the code is
    // deliberately dropped.
    std::filesystem::current_path(folder, ec);
}

std::string ProgramFolder()
{
    std::error_code ec;
    // The link names the executable itself, so its parent is the folder. If it cannot be read, the
    // current directory stands in.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::filesystem::current_path(ec).string();
    return exe.parent_path().string();
}

} // namespace faceton
