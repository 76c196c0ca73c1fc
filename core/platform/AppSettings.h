#pragma once
// The settings read once at start-up and held in memory.

#include <cstdint>
#include <string>

namespace faceton {

class CSettingsStore;

struct AppSettings {
    std::string tempPath;           // temporary directory, no trailing separator guaranteed
    int32_t preRollBuffs = 7;       // output buffer count, at most 51
    int32_t cleanDisp = 1;
    int32_t loopPreview = 1;
    int32_t autoSaveDefault = 0;
    int32_t dontUsePeakFile = 0;
    int32_t devIn = 0;
    int32_t devOut = 0;
    // Display limit in bytes. Held in 64 bits: the dialog allows 5000 MB, which does not fit 32.
    int64_t dispLimit = 3'000'000;
    int32_t nudge = 100;
    int32_t reactionTime = 100;
    uint32_t bkColor = 255 | 255 << 8 | 192 << 16;  // red in the lowest byte
    uint32_t fgColor = 255 | 255 << 8 | 0 << 16;
    uint32_t warningFlags = 0xFFFFFFFFu;
    std::string presetsFile = "KavixmoPresets.INI";
};

// Reads the start-up values; programFolder is the default of the temporary directory.
AppSettings ReadAppSettings(const CSettingsStore& store, const std::string& programFolder);

// Makes the folder of "KAVIX"/"LastPath" the current directory so the next file dialog opens
// there. A missing or stale value changes nothing and is not an error.
void GoToLastFolder(const CSettingsStore& store);

}  // namespace faceton

namespace faceton {
// Folder of the running executable, without a trailing separator.
std::string ProgramFolder();
}  // namespace faceton
