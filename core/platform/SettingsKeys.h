#pragma once
// Every key of the settings store with its section, type and default. Code that reads or writes
// a setting names one of these constants, so that sections, keys, defaults and dialog ranges are
// spelled in this one place.

#include <cstdint>
#include <limits>
#include <string_view>

namespace faceton {

// An integer value. low..high is what the settings dialog accepts for it; the whole range of
// int32 where the dialog has no number field for the value.
struct IntSetting {
    std::string_view section;
    std::string_view key;
    int32_t defaultValue;
    int32_t low = std::numeric_limits<int32_t>::min();
    int32_t high = std::numeric_limits<int32_t>::max();
};

struct StringSetting {
    std::string_view section;
    std::string_view key;
    std::string_view defaultValue; // empty where the value has no default
};

// A colour kept as three keys of 0..255 each.
struct ColourSetting {
    IntSetting red;
    IntSetting green;
    IntSetting blue;
};

namespace settings {

// Temporary directory of every temporary wave file. Its default, the program's own folder, is
// known only at run time (ProgramFolder()), so the default here is empty.
inline constexpr StringSetting kTempPath {"kavixpaths", "TempPath", ""};

// Full path of the last file opened, saved or deleted; file dialogs open in its folder. Read
// each time it is needed.
inline constexpr StringSetting kLastPath {"KAVIX", "LastPath", ""};

// Audio output buffers. Start-up takes anything above kPreRollBuffsLimit as that limit, while
// the dialog accepts 2..50.
inline constexpr IntSetting kPreRollBuffs {"KAVIX", "PreRollBuffs", 7, 2, 50};
inline constexpr int32_t kPreRollBuffsLimit = 51;

inline constexpr IntSetting kCleanDisp {"KAVIX", "CleanDisp", 1};
inline constexpr IntSetting kLoopPreview {"KAVIX", "LoopPreview", 1};
inline constexpr IntSetting kAutoSaveDefault {"KAVIX", "AutoSaveDefault", 0};
inline constexpr IntSetting kDontUsePeakFile {"KAVIX", "DontUsePeakFile", 0};
inline constexpr IntSetting kDevIn {"KAVIX", "DevIn", 0};
inline constexpr IntSetting kDevOut {"KAVIX", "DevOut", 0};

// Display limit, stored in MB and held in memory as bytes (kDispLimitUnit bytes per MB).
inline constexpr IntSetting kDispLimit {"KAVIX", "DispLimit", 3, 0, 5000};
inline constexpr int64_t kDispLimitUnit = 1'000'000;

// Selection step of the arrow keys in samples (the dialog's spin buttons stop at 32767).
inline constexpr IntSetting kNudge {"KAVIX", "Nudge", 100, 1, 65535};
// Milliseconds taken off the play position when a marker is set while playing.
inline constexpr IntSetting kReactionTime {"KAVIX", "ReactionTime", 100, 0, 1000};

// Background and marking colour of the wave panels.
inline constexpr ColourSetting kBkColor {{"KAVIX", "BkColorR", 255, 0, 255},
    {"KAVIX", "BkColorG", 255, 0, 255}, {"KAVIX", "BkColorB", 192, 0, 255}};
inline constexpr ColourSetting kFgColor {
    {"KAVIX", "FgColorR", 255, 0, 255}, {"KAVIX", "FgColorG", 255, 0, 255}, {"KAVIX", "FgColorB", 0, 0, 255}};

// Bit set of optional warnings, kept as text and read as an unsigned number with automatic
// base (0x hexadecimal, leading 0 octal, else decimal).
inline constexpr StringSetting kWarningFlags {"KAVIX", "WarningFlags", "0xFFFFFFFF"};
// Warn after a speed change in sync mode.
inline constexpr uint32_t kWarnSpeedChangeInSync = 2;

// Undo records per document; read each time a document is made.
inline constexpr IntSetting kMaxUndoLevs {"KAVIX", "MaxUndoLevs", 10, 1, 50};
// Sync mode of every new document; written when the user toggles it.
inline constexpr IntSetting kSyncMode {"KAVIX", "SYNCMODE", 1};
inline constexpr IntSetting kSyncHScroll {"KAVIX", "SyncHScroll", 1};
// CD block size in bytes; read only, no dialog.
inline constexpr IntSetting kCDBlockSize {"KAVIX", "CDBlockSize", 2352};
inline constexpr IntSetting kShowSourcePeak {"KAVIX", "ShowSourcePeak", 1};
inline constexpr IntSetting kShowDestPeak {"KAVIX", "ShowDestPeak", 1};

// Recording format.
inline constexpr IntSetting kCustomRate {"KAVIX", "CustomRate", 48000};
inline constexpr IntSetting kRecordRate {"KAVIX", "RecordRate", 1};
inline constexpr IntSetting kRecordStereo {"KAVIX", "RecordStereo", 0};
inline constexpr IntSetting kRecordBits {"KAVIX", "RecordBits", 16};

// Length of inserted silence in seconds, written with "%g".
inline constexpr StringSetting kSilenceLength {"Kavix", "SilenceLength", "3.0"};
// Where silence goes: 0 start of file, 1 end of file, 2 selection start.
inline constexpr IntSetting kSilencePaste {"Kavix", "SilencePaste", 0};

inline constexpr IntSetting kMarkSilenceThresh {"MarkSilence", "Thresh", -40};
inline constexpr IntSetting kMarkSilenceLength {"MarkSilence", "Length", 30};
inline constexpr IntSetting kLastGain {"GainNormalize", "LastGain", 0};

inline constexpr IntSetting kImpulseTrackFreq {"Impulse", "TrackFreq", 7000};
inline constexpr IntSetting kImpulseThreshold {"Impulse2", "Threshold", 1000};
inline constexpr IntSetting kImpulseTracking {"Impulse2", "Tracking", 50};

// Time display: open at exit, and its position.
inline constexpr IntSetting kDispWindowLastState {"DispWindow", "LastState", 0};
inline constexpr IntSetting kDispWindowLastXPos {"DispWindow", "LastXPos", -1};
inline constexpr IntSetting kDispWindowLastYPos {"DispWindow", "LastYPos", -1};

// Main window placement.
inline constexpr StringSetting kWindowPos {"Settings", "WindowPos", ""};
// Docking state of the tool bars, one section per bar named after this one.
inline constexpr std::string_view kToolbarPositionSection = "ToolbarPosition";

// The most recently opened source files: keys "File1" .. "File4".
inline constexpr std::string_view kRecentFileSection = "Recent File List";
inline constexpr std::string_view kRecentFileKeyFormat = "File%d";
inline constexpr int kRecentFileCount = 4;

// Tip of the day.
inline constexpr IntSetting kTipStartUp {"Tip", "StartUp", 0};
inline constexpr IntSetting kTipFilePos {"Tip", "FilePos", 0};
inline constexpr StringSetting kTipTimeStamp {"Tip", "TimeStamp", ""};

// The presets file, kept in the folder of the settings file.
inline constexpr std::string_view kPresetsFileName = "KavixmoPresets.INI";

} // namespace settings

} // namespace faceton
