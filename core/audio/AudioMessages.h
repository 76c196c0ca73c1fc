/*
 * Supplies the captions and message texts that the engines pass to the prompter's ShowMessage,
 * text first and caption second. Some names are aliases of texts from the wave messages, so a
 * failed read, a failed write or a lack of memory is worded the same there and here. The others
 * are literals of their own, some German and some English.
 */
#pragma once
// The texts the playback and recording engines and the transport commands show.

#include "core/wave/WaveMessages.h"

namespace faceton::msg {

inline constexpr const char* kAudioCaption = "Faceton";
inline constexpr const char* kWaveOpenDeviceCaption = "Wave open device";
inline constexpr const char* kPlayCaption = "Play";

// Adjacent literals are joined without a separator, so the space at the end of a part is needed to
// keep the words apart.
inline constexpr const char* kNoOutputDevice
    = "FEHLER: Konnte kein Audiogerät zur Wiedergabe in diesem System finden. Stellen Sie sicher, daß der "
      "Treiber Ihrer Soundkarte richtig installiert ist."; // 33067
inline constexpr const char* kNoFileToPlay
    = "FEHLER: Kann die Datei nicht abspielen. Die Wavedatei durch Anklicken aktivieren."; // 33068
inline constexpr const char* kNoInputDevice
    = "Konnte kein Audiogerät zum Aufnehmen finden. I/O Geräte Auswahl im Menü Bearbeiten."; // 33023
// PlayEngine shows this when the seek to the start of the range fails, and when the first fill
// meets a read error or gets no data at all.
inline constexpr const char* kPlayCannotRead = kCannotReadWaveText; // 121
// Shown when the blocks of a stream cannot be allocated; a file range that fails at the same step
// shows kPlayNoMemory.
inline constexpr const char* kStreamNoMemory = kNoMemoryText; // 124
inline constexpr const char* kPlayNoMemory = "FEHLER: Konnte keinen Speicher für die Play Buffer zuordnen."; // 126
inline constexpr const char* kRecordHardwareError
    = "FEHLER: Beim Einstellen der Aufnahmehardware ist ein Fehler aufgetreten."; // 128
inline constexpr const char* kRecordCannotWrite = kCannotWriteWaveText; // 186
inline constexpr const char* kInputInUse
    = "Der gewählte Audioeingang wird bereits benutzt. Bitte schließen Sie alle Programme, die möglicherweise "
      "diesen Eingang verwenden und versuchen Sie es nochmal."; // 188
inline constexpr const char* kInputBadId
    = "Die ID des gewählten Audioeingangs existiert nicht auf diesem System. Überprüfen Sie die Einstellungen "
      "in der I/O Geräte Auswahl. "; // 190
inline constexpr const char* kInputNoDriver
    = "Der Treiber für dieses Audiogerät ist nicht geladen. Bitte überprüfen Sie die Systemsteuerung und "
      "stellen Sie sicher daß dieses Gerät ordnungsgemäß funktioniert. "; // 191
inline constexpr const char* kInputBadFormat
    = "Der gewählte Audioeingang unterstützt dieses Format nicht. Ändern Sie die Abtastrate oder die "
      "Auflösung."; // 275
// This text and kWriteFailed appear just while the first buffers of a file are queued; later
// refills and streamed blocks end playback without them.
inline constexpr const char* kPrepareFailed = "Play Error: Could not prepare buffers for playing";
inline constexpr const char* kWriteFailed = "Play Error: Could not add a buffer for playing";

// Our own: the device vanished while it played or recorded (unplugged, sound server gone).
inline constexpr const char* kOutputLost
    = "FEHLER: Das Audiogerät zur Wiedergabe ist nicht mehr verfügbar. Die Wiedergabe wurde beendet.";
inline constexpr const char* kInputLost
    = "FEHLER: Das Audiogerät zur Aufnahme ist nicht mehr verfügbar. Die Aufnahme wurde beendet; das bisher "
      "Aufgenommene ist erhalten.";

} // namespace faceton::msg
