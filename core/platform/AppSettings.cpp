#include "core/platform/AppSettings.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "core/platform/SettingsStore.h"

namespace faceton {

namespace {

uint32_t AssembleColour(const CSettingsStore& s, const char* r, const char* g, const char* b, int dr, int dg,
                        int db)
{
    const auto channel = [&](const char* key, int def) {
        return static_cast<uint32_t>(s.GetProfileInt("KAVIX", key, def)) & 0xFF;
    };
    return channel(r, dr) | channel(g, dg) << 8 | channel(b, db) << 16;
}

// Unsigned with automatic base: 0x hexadecimal, leading 0 octal, else decimal.
uint32_t ParseFlags(const std::string& text)
{
    return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 0));
}

}  // namespace

AppSettings ReadAppSettings(const CSettingsStore& s, const std::string& programFolder)
{
    AppSettings a;
    a.tempPath = s.GetProfileString("kavixpaths", "TempPath", programFolder);
    a.preRollBuffs = std::min(s.GetProfileInt("KAVIX", "PreRollBuffs", 7), 51);
    a.cleanDisp = s.GetProfileInt("KAVIX", "CleanDisp", 1);
    a.loopPreview = s.GetProfileInt("KAVIX", "LoopPreview", 1);
    a.autoSaveDefault = s.GetProfileInt("KAVIX", "AutoSaveDefault", 0);
    a.dontUsePeakFile = s.GetProfileInt("KAVIX", "DontUsePeakFile", 0);
    a.devIn = s.GetProfileInt("KAVIX", "DevIn", 0);
    a.devOut = s.GetProfileInt("KAVIX", "DevOut", 0);
    a.dispLimit = int64_t{s.GetProfileInt("KAVIX", "DispLimit", 3)} * 1'000'000;
    a.nudge = s.GetProfileInt("KAVIX", "Nudge", 100);
    a.reactionTime = s.GetProfileInt("KAVIX", "ReactionTime", 100);
    a.bkColor = AssembleColour(s, "BkColorR", "BkColorG", "BkColorB", 255, 255, 192);
    a.fgColor = AssembleColour(s, "FgColorR", "FgColorG", "FgColorB", 255, 255, 0);
    a.warningFlags = ParseFlags(s.GetProfileString("KAVIX", "WarningFlags", "0xFFFFFFFF"));
    return a;
}

void GoToLastFolder(const CSettingsStore& store)
{
    const std::filesystem::path last = store.GetProfileString("KAVIX", "LastPath", "");
    if (last.empty())
        return;
    std::error_code ec;
    std::filesystem::current_path(last.parent_path(), ec);
}

std::string ProgramFolder()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::filesystem::current_path(ec).string();
    return exe.parent_path().string();
}

}  // namespace faceton
