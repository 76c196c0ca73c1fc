#pragma once
// The settings read once at start-up and held in memory.

#include <cstdint>
#include <string>

#include "core/platform/SettingsKeys.h"

namespace faceton {

class CSettingsStore;

// Red in the lowest byte, then green, then blue.
constexpr uint32_t MakeColour(uint32_t red, uint32_t green, uint32_t blue)
{
    return (red & 0xFF) | (green & 0xFF) << 8 | (blue & 0xFF) << 16;
}

constexpr uint32_t DefaultColour(const ColourSetting& colour)
{
    return MakeColour(static_cast<uint32_t>(colour.red.defaultValue),
        static_cast<uint32_t>(colour.green.defaultValue), static_cast<uint32_t>(colour.blue.defaultValue));
}

struct AppSettings {
    std::string tempPath; // temporary directory as stored; it may or may not end in "/"
    int32_t preRollBuffs = settings::kPreRollBuffs.defaultValue; // output buffers, 1..51
    int32_t cleanDisp = settings::kCleanDisp.defaultValue;
    int32_t loopPreview = settings::kLoopPreview.defaultValue;
    int32_t autoSaveDefault = settings::kAutoSaveDefault.defaultValue;
    int32_t dontUsePeakFile = settings::kDontUsePeakFile.defaultValue;
    int32_t devIn = settings::kDevIn.defaultValue;
    int32_t devOut = settings::kDevOut.defaultValue;
    // Display limit in bytes. Held in 64 bits: the dialog allows 5000 MB, which overflows 32.
    int64_t dispLimit = settings::kDispLimit.defaultValue * settings::kDispLimitUnit;
    int32_t nudge = settings::kNudge.defaultValue;
    int32_t reactionTime = settings::kReactionTime.defaultValue;
    uint32_t bkColor = DefaultColour(settings::kBkColor);
    uint32_t fgColor = DefaultColour(settings::kFgColor);
    uint32_t warningFlags = 0xFFFFFFFFu; // settings::kWarningFlags' default, parsed
    std::string presetsFile {settings::kPresetsFileName};
};

// Reads the start-up values; programFolder is the default of the temporary directory.
AppSettings ReadAppSettings(const CSettingsStore& store, const std::string& programFolder);

// The warning flags text as an unsigned 32-bit number with automatic base (0x hexadecimal,
// leading 0 octal, else decimal). Text that is not a number gives 0; a number beyond 32 bits
// gives 0xFFFFFFFF; a leading "-" negates modulo 2^32.
uint32_t ParseWarningFlags(const std::string& text);

// The folder of "KAVIX"/"LastPath" (the path up to its last "/"); empty when none is stored.
std::string LastFolder(const CSettingsStore& store);
// Makes LastFolder the current directory so the next file dialog opens there. A missing or
// stale value changes nothing and is not an error.
void GoToLastFolder(const CSettingsStore& store);

// Folder of the running executable, without a trailing separator.
std::string ProgramFolder();

} // namespace faceton
