#pragma once
// The peak file beside a wave file: its marker table and its envelope, one 16-bit peak per
// channel for every 200 frames, so that long ranges draw without reading the samples.
//
// Layout, little-endian: 16-byte signature; 100 markers of 260 bytes (uint32 data position,
// 256-byte zero-terminated label); int32 marker count; then the body, entry k (frames
// 200k .. 200k+199, and for k > 0 also frame 200k-1) at kPeakBodyOffset + k * channels * 2.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace faceton {

class Prompter;

constexpr int kMaxMarkers = 100;
constexpr int kMarkerLabelBytes = 256;
constexpr int kPeakDecimation = 200; // frames per entry
constexpr int64_t kPeakSignatureBytes = 16;
constexpr int64_t kMarkerEntryBytes = 4 + kMarkerLabelBytes;
constexpr int64_t kPeakCountOffset = kPeakSignatureBytes + kMaxMarkers * kMarkerEntryBytes; // 26 016
constexpr int64_t kPeakBodyOffset = kPeakCountOffset + 4; // 26 020

extern const std::array<uint8_t, kPeakSignatureBytes> kPeakSignature;

struct PeakMarker {
    uint32_t position = 0; // byte offset into the wave's "data" chunk
    std::array<char, kMarkerLabelBytes> label {};

    // The label up to its terminating zero (at most 255 characters).
    std::string LabelText() const;
    void SetLabel(const std::string& text);
};

struct PeakMarkerTable {
    std::array<PeakMarker, kMaxMarkers> entries {};
    int32_t count = 0; // 0 .. kMaxMarkers
};

// The wave path with ".pkf" in place of the extension of its file name; appended when the file
// name has no extension (or only a leading dot).
std::string PeakFileName(const std::string& wavePath);

// Deletes a wave file and its peak file (a missing peak file is no error). True when the wave
// file is gone. Callers use it to tidy up temporary and replaced files, where a file left behind
// loses nothing; so its result may be ignored.
bool RemoveWaveWithPeak(const std::string& wavePath);

// Writes the header (signature, markers, count) and the envelope of the data byte range
// [start, end) of the wave file into its peak file; (0, 0) is the whole file. The range is
// widened to whole entries plus one entry on each side; the last, incomplete entry of the data is
// never written; a rebuild that reaches the end of the data also ends the peak file there. A
// missing or foreign peak file is made anew for the whole file. The new content is written to a
// new file that then replaces the old one (a link at the peak name is replaced, not followed);
// a peak name that is the wave file itself is refused (-1). peakValue, when
// given, receives the largest magnitude (24-bit scale) of the entries written and, when the
// rebuild reaches the end of the data, of the last frames too few for an entry.
// Returns 0, -1 when memory or the peak file is not available, else the wave file's
// WaveErrorCode. Callers honour the "no peak files" setting themselves.
[[nodiscard]] int RebuildPeakFile(const std::string& wavePath, const std::string& peakPath,
    const PeakMarkerTable& markers, uint32_t start, uint32_t end, int32_t* peakValue = nullptr);

// Rewrites signature, marker table and count of the existing peak file of a wave file; the body
// stays, and so does its modification time, so that an envelope older than its wave is still
// rebuilt when the file is next shown. False (nothing written) when there is no such file or it
// is not a regular file of this layout: a foreign file must not pass for the wave's envelope.
[[nodiscard]] bool WritePeakHeader(const std::string& wavePath, const std::string& peakPath, const PeakMarkerTable& markers);

enum class PeakOpenResult { Ok, CannotOpen, OldSignature };

// Reads a peak file: the header once on opening, then entries on demand.
class PeakFileReader {
public:
    PeakFileReader() = default;
    ~PeakFileReader() { Close(); }
    PeakFileReader(const PeakFileReader&) = delete;
    PeakFileReader& operator=(const PeakFileReader&) = delete;

    // Opens the file and reads its markers (a count outside 0..100 reads as 0). A file with a
    // signature of an older layout is reported through the prompter, when given, and closed.
    [[nodiscard]] PeakOpenResult Open(
        const std::string& peakPath, PeakMarkerTable& markers, Prompter* prompter);
    void Close();

    // Reads up to count entries from entry first on, channels int16 values each, into out;
    // returns the entries read (fewer at the end of the file, -1 on an error).
    int64_t ReadEntries(uint64_t first, int channels, int16_t* out, size_t count);

    // The entry that holds a data byte position.
    static uint64_t EntryOf(uint32_t position, int blockAlign)
    {
        return position / (static_cast<uint64_t>(blockAlign) * kPeakDecimation);
    }

private:
    int fd_ = -1;
};

} // namespace faceton
