/*
 * Holds the message texts and captions for presets and for the processing run as compile-time
 * string constants. In FilterRun.cpp, Run::Warn shows most of the run's texts under
 * kProgramCaption, and WarnAboutDestination first puts the destination path in place of "%1". A
 * few constants are aliases of texts from WaveMessages.h, so a change there shows up here too.
 */
#pragma once
// The texts the filter framework shows, each in one place. "%1" and "%s" are replaced by the
// caller.

#include "core/wave/WaveMessages.h"

namespace faceton::msg {

// Caption of the numbered messages, which carry the program's name.
inline constexpr const char* kProgramCaption = "Faceton";

// CreateFilter shows this when the requested type id has no row in the filter table.
inline constexpr const char* kNoFilterSelected
    = "FEHLER: Kein Filter selektiert. Bitte nochmals ausführen."; // 14

// Presets.
inline constexpr const char* kPresetNameCaption = "Preset Name";
inline constexpr const char* kPresetNameLabel = "Geben Sie einen Namen für dieses Preset ein:";
inline constexpr const char* kEnterPresetName
    = "Geben Sie einen Namen ein mit dem die Eistellungen abgespeichert werden."; // 32830
inline constexpr const char* kSettingExistsCaption = "Setting Exists";
// The preset's name takes the place of "%1", so a reworded text must keep that mark.
inline constexpr const char* kPresetExists
    = "Das Preset  %1 existiert bereits, soll dieses überschrieben werden? "; // 289
inline constexpr const char* kDefaultNotDeletable
    = "Die Grundeinstellung kann nicht gelöscht werden."; // 32832
inline constexpr const char* kDeleteSettingCaption = "Delete Setting";
inline constexpr const char* kPresetNotFound = "Das Preset  %1  konnte nicht gefunden werden."; // 291
inline constexpr const char* kDeletePresetCaption = "Delete preset";
inline constexpr const char* kConfirmDeletePreset
    = "Sind Sie sicher, daß das Preset %1 gelöscht werden soll?"; // 290

// The processing run.
inline constexpr const char* kCannotReadSource = kCannotReadWaveText; // 121
inline constexpr const char* kFileExistsCaption = "File exists";
// ConfirmDestination cuts the text at "%s" and inserts the path there, so the mark must stay. The
// question comes up just for an existing file when the run is neither a preview nor in sync mode,
// and No is the default answer.
inline constexpr const char* kOverwriteDestination
    = "The destination file alreadys exists, do you want to overwrite %s";
inline constexpr const char* kNeedsMonoInput
    = "Die Quelldatei ist eine Stereodatei. Für die selektierte Konvertierung ist ein Mono Eingang "
      "erforderlich."; // 280
inline constexpr const char* kNeedsStereoInput
    = "Die Quelldatei ist eine Monodatei. Für die selektierte Konvertierung ist ein Stereo Eingang "
      "erforderlich."; // 279
// Shown when channel count or sample rate differ from the run's output. A different sample width
// is accepted, as the sync run then writes in the destination's own format.
inline constexpr const char* kIncompatibleDestination
    = "Die Zieldatai ist inkompatibel zu dieser Filtereinstellung. Dies kann an einer unterschiedlichen "
      "Anzahl von Spuren liegen. Bitte schließen Sie die Zieldatei und versuchen Sie es erneut."; // 333
// Asked when the destination's data end before the range starts, compared in frames: a start at
// frame 1000 in a file of 600 frames asks, in one of 1000 frames it does not. Yes moves the write
// start to the end of the data.
inline constexpr const char* kDestinationTooShort
    = "Die Zieldatei ist nicht lang genug, um dieses Filter im Sync Modus zu betreiben. Wollen Sie den "
      "gefilterten Bereich an das Ende der Datei anhängen?"; // 278
// Covers a source without data, a range start at or past the end of the data, and a failed seek in
// the source or in a sync destination.
inline constexpr const char* kPositionNotFound
    = "FEHLER: Kann die spezifizierte Position in der Wavedatei nicht finden. Die Datei ist eventuell "
      "beschädigt."; // 33065
inline constexpr const char* kUnknownError = "Unknown error";
inline constexpr const char* kUnknownErrorCaption = "Kavix32";
// Also the fallback for a filter that could not be made or whose Prepare failed without giving a
// text of its own.
inline constexpr const char* kNoMemory = kNoMemoryText; // 124
inline constexpr const char* kCannotWriteDestination = kCannotWriteWaveText; // 186
inline constexpr const char* kBuildingEnvelope = "Bitte warten, die Hüllkurve wird erzeugt..."; // 193

// Why a destination cannot be written, each failure with its own text ("%1" = the path).
// The destination names the source itself, through another name, a hard link or a symbolic link.
inline constexpr const char* kDestinationIsSource
    = "FEHLER: Die Zieldatei ist die Quelldatei selbst. Bitte wählen Sie eine andere Zieldatei.";
inline constexpr const char* kDestinationIsFolder
    = "FEHLER: Das Ziel %1 ist ein Ordner und keine Datei. Bitte wählen Sie einen Dateinamen.";
// Chosen for ENOENT and ENOTDIR.
inline constexpr const char* kDestinationFolderMissing
    = "FEHLER: Der Ordner für die Zieldatei %1 existiert nicht.";
inline constexpr const char* kDestinationNotWritable
    = "FEHLER: Keine Berechtigung, die Zieldatei %1 zu schreiben. Bitte prüfen Sie die Rechte der Datei "
      "und ihres Ordners.";
// Used for an existing target that is neither a file nor a folder, such as a device or pipe, and
// for error codes without a text of their own.
inline constexpr const char* kDestinationNotCreated
    = "FEHLER: Die Zieldatei %1 kann nicht angelegt oder geöffnet werden.";
// Shown when the finished replacement file could not take the destination's name; the Run
// destructor then removes the replacement.
inline constexpr const char* kDestinationNotReplaced
    = "FEHLER: Das Ergebnis konnte nicht unter dem Namen %1 gespeichert werden. Die bisherige Datei ist "
      "unverändert.";
// Comes either before anything is written, when the computed end exceeds kMaxWaveDataBytes, or
// after the writer has stopped at that limit. A speed change can meet just the second case, since
// its output length does not follow from the range.
inline constexpr const char* kDestinationTooLarge
    = "FEHLER: Die Zieldatei %1 würde größer als 4 GB, mehr Daten kann eine Wavedatei nicht aufnehmen. "
      "Bitte filtern Sie einen kleineren Bereich.";

} // namespace faceton::msg
