#pragma once
// Preparing a recording for CD: cutting it into one file per marked segment, and raising the
// selection's level so that the file's loudest sample reaches full scale.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace faceton {

class CKavixDoc;

// The split's question whether the original file is kept, and the start of the question that
// lists the new files and offers a playlist of them.
inline constexpr const char* kKeepOriginalQuestion = "Originaldatei behalten ? (Hinweis: Für diesen Vorgang "
                                                     "ist der doppelte Festplattenplatz erforderlich.) ";
inline constexpr const char* kCreatedFilesHeading = "Die folgenden Dateien wurden angelegt:";

// "&Datei zerstückeln": one new file per segment between the markers, each opened in a new
// window. Asks whether to keep the original; when not, the file itself is cut up and its first
// segment renamed. created receives the new files in file order (also those made before a
// failure). Returns 1 when every segment was written.
[[nodiscard]] int SplitAtMarkers(CKavixDoc& document, std::vector<std::string>* created = nullptr);

// Shown when the file holds nothing but silence.
inline constexpr const char* kNothingToNormalizeText
    = "Die Datei enthält nur Stille. Es gibt nichts zu normalisieren.";

// "&Gain Normalize..." (no target level: asks first, aims at 0 dB) and "Gain Normalize
// &Skalierung..." (target level in dB from its dialog). fullScale is the largest value of the
// level computations on the 24-bit scale. Returns 1 when the selection was scaled or there was
// nothing to scale.
[[nodiscard]] int GainNormalize(CKavixDoc& document, std::optional<double> targetDb, int32_t fullScale);

} // namespace faceton
