#pragma once
// Converting an MP3 file into a 16-bit PCM wave file, so that it can be opened as a source.

#include <optional>
#include <string>

namespace faceton {

struct Services;

inline constexpr const char* kConvertMp3FailedText = "FEHLER:  MP3 Datei in eine Wavedatei konvertieren.";
inline constexpr const char* kConvertingMp3Status = "Bitte warten. Konvertiere MP3 nach Wave.";
inline constexpr const char* kOpenSourceFilter = "Wave File (*.wav)|*.wav|MP3 audio (*.mp3)|*.mp3|All files (*.*)|*.*||";

// Decodes mp3Path into a new wave file at wavePath. When a writable file of that name exists,
// a free numbered name is taken instead ("Song.wav" -> "Song1.wav"); when the file cannot be
// made there (a read-only folder or medium), it is made in tempPath. wavePath receives the
// name written. Returns 0, or -1 when the MP3 file cannot be read, holds no frame, or no wave
// file can be written; no wave file is left behind then. Reports nothing itself.
[[nodiscard]] int ConvertMp3(const std::string& mp3Path, std::string& wavePath, const std::string& tempPath);

// Whether the open command takes path for an MP3 file: its extension is "mp3" in any case.
bool IsMp3Path(const std::string& path);
// The converter's first choice of name: path without its extension, plus ".wav".
std::string Mp3WaveName(const std::string& mp3Path);

// The open command's MP3 branch: converts with the wait cursor and the status text, and shows
// kConvertMp3FailedText on failure. The wave file to open instead, or nothing.
[[nodiscard]] std::optional<std::string> ConvertMp3ForOpening(const std::string& mp3Path, Services& services);

} // namespace faceton
