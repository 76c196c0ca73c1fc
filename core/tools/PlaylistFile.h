#pragma once
// Playlists (".wls"): an ordered list of wave files, stored as a 192-byte header followed by one
// 524-byte record per file. CPlaylist is the list the playlist editor and the command line work
// on; the free functions are its file format.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace faceton {

class Prompter;

inline constexpr const char* kPlaylistSignature = "Kavix WaveList Ver 1.00 1997";
constexpr size_t kPlaylistHeaderBytes = 192;
constexpr size_t kPlaylistEntryBytes = 524;
// Bytes of an entry's path field, terminator included.
constexpr size_t kPlaylistPathBytes = 512;
// More entries than anyone lists by hand; a longer file is taken for a damaged one rather than
// read into memory.
constexpr size_t kMaxPlaylistEntries = 100000;

inline constexpr const char* kPlaylistBadFileText = "FEHLER: Unkorrekter Dateityp oder beschädigte Datei.";
inline constexpr const char* kPlaylistEmptyNameText = "Listen Name kann nicht leer bleiben.";
inline constexpr const char* kPlaylistModifiedQuestion
    = "Die Playliste wurde modifiziert. Wollen Sie die Änderungen abspeichern?";
inline constexpr const char* kPlaylistPathTooLongText
    = "FEHLER: Der Dateiname ist zu lang für eine Playliste (höchstens 511 Bytes).";
// The editor's texts for list play and listening.
inline constexpr const char* kPlayListCaption = "Liste spielen";
inline constexpr const char* kStopListCaption = "Liste stoppen";
inline constexpr const char* kSelectFileFirstText = "Wählen Sie zuerst eine Datei.";
inline constexpr const char* kAuditionCaption = "Audition file";
// File dialog filters of the editor.
inline constexpr const char* kPlaylistFilter = "Wave Playlist (*.wls)|*.wls|All files (*.*)|*.*||";
inline constexpr const char* kPlaylistWaveFilter = "Wave file (*.wav)|*.wav|All files (*.*)|*.*||";

struct PlaylistEntry {
    std::string path;        // full path of the wave file, at most 511 bytes
    uint32_t dataBytes = 0;  // size of its "data" chunk
    int32_t playMs = 0;      // playing time, see PlayingTimeMs
};

enum class PlaylistRead {
    Ok,
    CannotOpen,  // missing, unreadable, or not a regular file
    BadFile,     // wrong header, or damaged beyond the header
};

// trunc(dataBytes × 1000 / (channels × rate × 2)): reckoned as 16-bit samples whatever the file's
// depth; 0 when channels or rate is 0; held to the int32 range.
int32_t PlayingTimeMs(uint32_t dataBytes, uint32_t channels, uint32_t samplesPerSec);

// Minutes and seconds with milliseconds, as the editor shows the total ("02:05.500").
std::string FormatPlaylistTime(int64_t ms);

// Reads a playlist file. A file shorter than one entry is an empty list without further checks.
// Entries are read until the file ends; a path without its terminator, or more than
// kMaxPlaylistEntries entries, make the file BadFile. entries is empty unless Ok.
[[nodiscard]] PlaylistRead ReadPlaylistFile(const std::string& path, std::vector<PlaylistEntry>& entries);

// The bytes of a playlist saved at the local time when. Empty when an entry's path does not fit.
std::vector<uint8_t> EncodePlaylist(const std::vector<PlaylistEntry>& entries, std::time_t when);

// Writes the playlist, replacing the file in one step (see ReplaceFileContents). False when a path
// does not fit or the file cannot be written; the old file is then unchanged.
[[nodiscard]] bool WritePlaylistFile(
    const std::string& path, const std::vector<PlaylistEntry>& entries, std::time_t when);

// The playlist editor's list: entries in display order, their total time and the modified flag.
// Operations that fail show their message through the prompter.
class CPlaylist {
public:
    // Replaces the list by the file's. A file that cannot be opened shows the open-failure text
    // and returns CannotOpen; a wrong or damaged one shows kPlaylistBadFileText and returns
    // BadFile. The list is empty and unmodified unless Ok.
    [[nodiscard]] PlaylistRead Load(const std::string& path, Prompter& prompter);

    // Appends a wave file (its path made absolute). A header that cannot be read shows
    // kPlaylistBadFileText, a path too long for an entry kPlaylistPathTooLongText; false then.
    [[nodiscard]] bool AddFile(const std::string& wavePath, Prompter& prompter);
    // Appends files in order; the first that cannot be added stops the rest.
    [[nodiscard]] bool AddFiles(const std::vector<std::string>& wavePaths, Prompter& prompter);
    // Removes entry index; false (nothing changed) for an index outside the list.
    bool Remove(int index);
    // Swap the entry with its neighbour; false (nothing changed, not modified) at the list's end.
    bool MoveUp(int index);
    bool MoveDown(int index);

    // Saves the list with the time of saving when. An empty name shows kPlaylistEmptyNameText,
    // a failed write kPlaylistBadFileText (the list stays modified).
    [[nodiscard]] bool Save(const std::string& path, Prompter& prompter, std::time_t when = std::time(nullptr));
    // Before closing: asks kPlaylistModifiedQuestion when the list is modified and saves on Yes.
    // True unless the save failed.
    [[nodiscard]] bool OfferSave(
        const std::string& path, Prompter& prompter, std::time_t when = std::time(nullptr));

    const std::vector<PlaylistEntry>& Entries() const { return entries_; }
    int64_t TotalMs() const { return totalMs_; }
    bool Modified() const { return modified_; }

private:
    void Clear();

    std::vector<PlaylistEntry> entries_;
    int64_t totalMs_ = 0;
    bool modified_ = false;
};

} // namespace faceton
