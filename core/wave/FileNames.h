#pragma once
// Names of temporary wave files and of numbered copies beside a file. The routines only choose a
// name, except ReserveTempWaveName, which also claims it.

#include <cstdint>
#include <string>

namespace faceton {

class Prompter;

// Candidates tried before a routine gives up.
constexpr int kNameCandidates = 999;

// Shown when the temporary folder setting is empty.
inline constexpr const char* kNoTempFolderText
    = "FEHLER: Es ist kein Ordner für temporäre Dateien eingestellt. Bitte legen Sie ihn im Dialog "
      "Einstellungen fest.";

// "<tempPath>/kxtmp<n>.wav" for the lowest n in 1..999 whose file does not exist ("/" added when
// tempPath does not end in one). When all exist, shows "Cannot generate a new temporary
// filename." (caption "File Error", when a prompter is given) and returns an empty string, so
// that no caller overwrites an existing file. An empty tempPath is refused the same way, with
// kNoTempFolderText.
[[nodiscard]] std::string MakeTempWaveName(const std::string& tempPath, Prompter* prompter);

// As MakeTempWaveName, but the name is taken at once by creating an empty file exclusively, so
// that two documents or two processes working at the same time never share a temporary file.
// The caller writes the file (an empty file opens for writing as a new one) and deletes it.
// When the folder cannot take a file, the name is returned unclaimed and the caller's own open
// reports the failure.
[[nodiscard]] std::string ReserveTempWaveName(const std::string& tempPath, Prompter* prompter);

// Temporary files claimed by ReserveTempWaveName are listed in a lease file in their folder that
// the process keeps locked while it runs. A process killed before it could delete its files leaves
// the lease unlocked; the next process that looks finds them through it and removes them.
// Removes the files of every lease in tempPath whose process is gone.
void SweepOrphanedTempFiles(const std::string& tempPath);
// The claimed file path is no longer this process's to clean up: it was deleted, or it was handed
// over to something that outlives the process (the journal of an edit names it).
void ReleaseTempFile(const std::string& path);

// The first free name beside path whose base name ends in a number: the base name is cut to 249
// bytes (never inside a UTF-8 character), its trailing digits are taken as the start number and
// removed, the start is raised to minimum (at least 1), and up to 999 numbers from there are
// tried. "take7.wav" gives "take7.wav" when free, else "take8.wav" and so on. Returns an empty
// string when every candidate exists.
[[nodiscard]] std::string MakeNumberedName(const std::string& path, int minimum);

// tempPath, a "/" when it does not end in one, and name.
std::string InTempDirectory(const std::string& tempPath, const std::string& name);

} // namespace faceton
