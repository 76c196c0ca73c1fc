#pragma once
// Texts about wave files that the storage layer, the filter run and the panels all show.

namespace faceton {

inline constexpr const char* kCannotReadWaveText
    = "FEHLER: Kann die Wavedatei nicht lesen. Bitte prüfen Sie, ob der Dateiname korrekt ist und daß die "
      "Datei nicht durch ein anderes Programm bereits genutzt wird.";
inline constexpr const char* kCannotWriteWaveText
    = "FEHLER: Kann nicht in spezifizierte Wavedatei schreiben. Stellen Sie sicher, daß genug freier "
      "Festplattenplatz vorhanden ist. ";
inline constexpr const char* kNoMemoryText
    = "FEHLER: Konnte keinen Speicher für die internen Arrays zuordnen. Bitte schließen Sie alle anderen "
      "Programme und versuchen Sie es nochmal. ";

} // namespace faceton
