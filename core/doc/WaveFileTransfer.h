#pragma once
// Copying and moving a wave file together with its peak file, asking before an existing file is
// replaced and reporting the system's error text when the file system refuses.

#include <string>

namespace faceton {

class Prompter;

// True when both paths name one file (the same file reached by two paths included), or, when
// either does not exist, when the texts are equal.
bool SamePath(const std::string& a, const std::string& b);

// Copies from to to, then the peak file. An existing to is replaced only after "File Replace"
// is answered Yes. A failed copy is reported (caption "File Error") and leaves no partial file.
// Returns true when to holds the copy (also when both name one file).
[[nodiscard]] bool CopyWaveFileWithPeak(const std::string& from, const std::string& to, Prompter& prompter);

// Moves from to to, then the peak file; across file systems by copying and deleting. Asks as
// CopyWaveFileWithPeak with its own text; failures are reported with caption "File Move Error".
[[nodiscard]] bool MoveWaveFileWithPeak(const std::string& from, const std::string& to, Prompter& prompter);

} // namespace faceton
