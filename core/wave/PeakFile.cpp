#include "core/wave/PeakFile.h"
#include "core/wave/FileNames.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/platform/Prompter.h"
#include "core/platform/WorkProgress.h"
#include "core/wave/CWaveFile.h"
#include "core/wave/FileBytes.h"

namespace faceton {

const std::array<uint8_t, kPeakSignatureBytes> kPeakSignature
    = {0x42, 0x1F, 0x07, 0xF6, 0x0A, 0x32, 0xD3, 0x11, 0xB0, 0x64, 0x82, 0xD9, 0x1B, 0xE8, 0xD7, 0x4D};

namespace {

// Older layouts share the identifier's last bytes; its first three fields tell them apart.
constexpr size_t kSignatureCompared = 8;
// Wave bytes read per portion: whole entries, about this many bytes.
constexpr size_t kPortionTarget = 256 * 1024;
// Entries collected before they are written.
constexpr size_t kOutputValues = 4096;

std::vector<uint8_t> HeaderBytes(const PeakMarkerTable& markers)
{
    std::vector<uint8_t> header(kPeakBodyOffset);
    std::copy(kPeakSignature.begin(), kPeakSignature.end(), header.begin());
    uint8_t* at = header.data() + kPeakSignatureBytes;
    for (const PeakMarker& marker : markers.entries) {
        PutLe32(at, marker.position);
        std::memcpy(at + 4, marker.label.data(), kMarkerLabelBytes);
        at += kMarkerEntryBytes;
    }
    PutLe32(at, static_cast<uint32_t>(markers.count));
    return header;
}

// Magnitude of one value on the 24-bit scale, read as the wave reader reads it.
template<int Bytes> int32_t Magnitude(const uint8_t* p)
{
    const int32_t v = DecodeValue<Bytes>(p);
    return v < 0 ? -v : v;
}

static_assert(kPeakDecimation % 8 == 0, "a group is whole sets of lanes");

// Per-channel maxima of groups of whole entries in a row, entry by entry into maxima. seed holds
// the magnitudes of the frame before the first group and returns those of the last group's last
// frame, so that each entry takes in the frame before it. Eight independent lanes, a multiple of
// both channel counts, keep the loop free of per-value channel bookkeeping: lane j holds channel
// j & (channels - 1).
template<int Bytes>
void GroupMaxima(const uint8_t* data, size_t groups, int channels, int32_t* seed, int32_t* maxima)
{
    const int groupValues = kPeakDecimation * channels;
    const size_t groupBytes = static_cast<size_t>(groupValues) * Bytes;
    for (size_t g = 0; g < groups; ++g, maxima += channels) {
        const uint8_t* values = data + g * groupBytes;
        int32_t lanes[8];
        for (int j = 0; j < 8; ++j)
            lanes[j] = seed[j & (channels - 1)];
        for (int i = 0; i < groupValues; i += 8)
            for (int j = 0; j < 8; ++j)
                lanes[j] = std::max(lanes[j], Magnitude<Bytes>(values + (i + j) * Bytes));
        std::copy(lanes, lanes + channels, maxima);
        for (int j = channels; j < 8; ++j)
            maxima[j & (channels - 1)] = std::max(maxima[j & (channels - 1)], lanes[j]);
        for (int c = 0; c < channels; ++c)
            seed[c] = Magnitude<Bytes>(values + groupBytes - static_cast<size_t>(channels - c) * Bytes);
    }
}

using Lanes16 = int16_t __attribute__((vector_size(16)));
constexpr size_t kStepBytes = 5 * sizeof(Lanes16);
static_assert(kPeakDecimation * sizeof(int16_t) % kStepBytes == 0, "a group is whole steps");

Lanes16 Max(Lanes16 a, Lanes16 b)
{
    return a > b ? a : b;
}
Lanes16 Min(Lanes16 a, Lanes16 b)
{
    return a < b ? a : b;
}

// Folds the lanes of one channel together: lanes 0 and 1 end up with the left and right extreme
// (mono: lane 0 with the only one).
template<typename Fold> Lanes16 FoldLanes(Lanes16 v, int channels, Fold fold)
{
    v = fold(v, __builtin_shufflevector(v, v, 4, 5, 6, 7, 0, 1, 2, 3));
    v = fold(v, __builtin_shufflevector(v, v, 2, 3, 0, 1, 6, 7, 4, 5));
    return channels == 1 ? fold(v, __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6)) : v;
}

// 16-bit data, the common case, stay in 16 bits: the largest and the smallest value of a channel
// give its magnitude without widening every value. The frame before a group enters through the
// smallest value: its magnitude as a negative value (-32 768 still fits).
void GroupMaxima16(const uint8_t* data, size_t groups, int channels, int32_t* seed, int32_t* maxima)
{
    const size_t groupBytes = static_cast<size_t>(kPeakDecimation) * channels * 2;
    for (size_t g = 0; g < groups; ++g, maxima += channels) {
        const uint8_t* values = data + g * groupBytes;
        Lanes16 high = {};
        Lanes16 low;
        for (int j = 0; j < 8; ++j)
            low[j] = static_cast<int16_t>(-(seed[j & (channels - 1)] >> 8));
        // Five vectors a step (a group is 25 or 50 of them) keep the loop's own work small.
        for (size_t i = 0; i < groupBytes; i += kStepBytes) {
            for (size_t k = 0; k < kStepBytes; k += sizeof(Lanes16)) {
                Lanes16 v;
                std::memcpy(&v, values + i + k, sizeof v);
                high = Max(high, v);
                low = Min(low, v);
            }
        }
        high = FoldLanes(high, channels, Max);
        low = FoldLanes(low, channels, Min);
        for (int c = 0; c < channels; ++c) {
            maxima[c] = std::max<int32_t>(high[c], -low[c]) * 256;
            seed[c] = Magnitude<2>(values + groupBytes - static_cast<size_t>(channels - c) * 2);
        }
    }
}

using GroupMaximaFn = void (*)(const uint8_t*, size_t, int, int32_t*, int32_t*);

GroupMaximaFn GroupMaximaFor(int bytesPerValue)
{
    switch (bytesPerValue) {
    case 1:
        return GroupMaxima<1>;
    case 2:
        // Vector lanes hold values in the file's byte order only on little-endian machines.
        if constexpr (std::endian::native == std::endian::little)
            return GroupMaxima16;
        return GroupMaxima<2>;
    case 3:
        return GroupMaxima<3>;
    default:
        return GroupMaxima<4>;
    }
}

// Collects entries and writes them to the body in runs.
class EntryWriter {
public:
    EntryWriter(int fd, uint64_t firstEntry, int channels, std::vector<uint8_t>& buffer)
        : fd_(fd)
        , offset_(kPeakBodyOffset + static_cast<int64_t>(firstEntry) * channels * 2)
        , buffer_(buffer)
    {
    }

    bool Add(int32_t magnitude)
    {
        // The magnitude of a full-scale negative value, 32 768, keeps its bit pattern 8000 hex.
        PutLe16(buffer_.data() + used_, static_cast<uint32_t>(magnitude >> 8));
        used_ += 2;
        return used_ < buffer_.size() || Flush();
    }

    bool Flush()
    {
        const bool ok = WriteAllAt(fd_, buffer_.data(), used_, offset_);
        offset_ += static_cast<int64_t>(used_);
        used_ = 0;
        return ok;
    }

    int64_t End() const { return offset_ + static_cast<int64_t>(used_); }

private:
    int fd_;
    int64_t offset_;
    std::vector<uint8_t>& buffer_;
    size_t used_ = 0;
};

// A peak file is never changed where it stands: the new content goes into a new file beside it,
// which then takes its name. A symbolic link planted at the peak name is thereby replaced, not
// followed, and a reader never sees a half-written file.
class PeakReplacement {
public:
    explicit PeakReplacement(const std::string& peakPath)
        : peakPath_(peakPath)
        , newPath_(peakPath + ".XXXXXX")
    {
        fd_ = ::mkstemp(newPath_.data());
        if (fd_ >= 0)
            ::fchmod(fd_, 0644);
    }
    ~PeakReplacement()
    {
        if (fd_ >= 0) {
            ::close(fd_);
            ::unlink(newPath_.c_str());
        }
    }
    PeakReplacement(const PeakReplacement&) = delete;
    PeakReplacement& operator=(const PeakReplacement&) = delete;

    int Fd() const { return fd_; }

    // Gives the new file the peak name; false (the old file stays) when that fails.
    bool Commit()
    {
        const bool closed = ::close(fd_) == 0;
        fd_ = -1;
        if (closed && ::rename(newPath_.c_str(), peakPath_.c_str()) == 0)
            return true;
        ::unlink(newPath_.c_str());
        return false;
    }

private:
    std::string peakPath_;
    std::string newPath_;
    int fd_ = -1;
};

// Opens a peak file for reading without following a link and without waiting on a FIFO; -1 unless
// it is a regular file whose first bytes are this layout's signature. size receives its length.
int OpenOwnPeakFile(const std::string& peakPath, int64_t& size)
{
    FileHandle fd(::open(peakPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st { };
    uint8_t signature[kSignatureCompared];
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)
        || !ReadAllAt(fd.Get(), signature, sizeof signature, 0)
        || !std::equal(signature, signature + kSignatureCompared, kPeakSignature.begin()))
        return -1;
    size = st.st_size;
    return fd.Release();
}

// Copies the first bytes of one file into another.
bool CopyPrefix(int from, int to, int64_t bytes)
{
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(bytes, 1 << 20)));
    for (int64_t at = 0; at < bytes;) {
        const auto n = static_cast<size_t>(std::min<int64_t>(bytes - at, int64_t(buffer.size())));
        if (!ReadAllAt(from, buffer.data(), n, at) || !WriteAllAt(to, buffer.data(), n, at))
            return false;
        at += static_cast<int64_t>(n);
    }
    return true;
}

// Fills the replacement with the entries of the old peak file that a rebuild from start on keeps.
// An old file that is missing, not our own, or too short to hold the entries before start is not
// taken over, and then the rebuild covers the whole file (start becomes 0).
void TakeOverEntries(const std::string& peakPath, int replacement, int64_t startOffset, uint32_t& start)
{
    int64_t size = 0;
    FileHandle old(OpenOwnPeakFile(peakPath, size));
    if (old.Get() < 0 || size < startOffset || !CopyPrefix(old.Get(), replacement, size))
        start = 0;
}

// The peak name is the wave file itself (a wave file named *.pkf), or another name for it.
bool NamesTheWave(const std::string& wavePath, const std::string& peakPath)
{
    std::error_code error;
    return wavePath == peakPath || std::filesystem::equivalent(wavePath, peakPath, error);
}

int32_t LargestMagnitude(const uint8_t* data, size_t bytes, int bytesPerValue)
{
    int32_t largest = 0;
    for (size_t at = 0; at + static_cast<size_t>(bytesPerValue) <= bytes; at += static_cast<size_t>(bytesPerValue)) {
        switch (bytesPerValue) {
        case 1:
            largest = std::max(largest, Magnitude<1>(data + at));
            break;
        case 2:
            largest = std::max(largest, Magnitude<2>(data + at));
            break;
        case 3:
            largest = std::max(largest, Magnitude<3>(data + at));
            break;
        default:
            largest = std::max(largest, Magnitude<4>(data + at));
            break;
        }
    }
    return largest;
}

bool ReadExactly(CWaveFile& wave, uint32_t position, uint8_t* buffer, size_t bytes)
{
    return wave.ReadBytes(position, buffer, bytes) == static_cast<int64_t>(bytes);
}

} // namespace

std::string PeakMarker::LabelText() const
{
    return std::string(label.data(), std::find(label.begin(), label.end() - 1, '\0'));
}

void PeakMarker::SetLabel(const std::string& text)
{
    label.fill('\0');
    std::copy_n(text.begin(), std::min<size_t>(text.size(), kMarkerLabelBytes - 1), label.begin());
}

std::string PeakFileName(const std::string& wavePath)
{
    const size_t nameStart = wavePath.find_last_of('/') + 1; // npos + 1 == 0
    const size_t dot = wavePath.find_last_of('.');
    if (dot == std::string::npos || dot <= nameStart)
        return wavePath + ".pkf";
    return wavePath.substr(0, dot) + ".pkf";
}

bool RemoveWaveWithPeak(const std::string& wavePath)
{
    std::error_code error;
    std::filesystem::remove(PeakFileName(wavePath), error);
    std::filesystem::remove(wavePath, error);
    const bool gone = !std::filesystem::exists(wavePath, error);
    if (gone)
        ReleaseTempFile(wavePath);
    return gone;
}

int RebuildPeakFile(const std::string& wavePath, const std::string& peakPath, const PeakMarkerTable& markers,
    uint32_t start, uint32_t end, int32_t* peakValue)
{
    // Only bytes are read: the sample buffers stay small.
    CWaveFile wave(kPeakDecimation, kPeakDecimation);
    if (const int code = wave.OpenRead(wavePath); code != WaveOk)
        return code;
    const int channels = wave.Format().channels;
    const uint32_t groupBytes = wave.Format().blockAlign * uint32_t {kPeakDecimation};
    const uint32_t size = wave.DataBytes();

    // Entries are whole groups: the range grows to the groups it touches, plus one on each side.
    if (end == 0 || end > size)
        end = size;
    start -= start % groupBytes;
    start = start >= groupBytes ? start - groupBytes : 0;
    const uint32_t last = static_cast<uint32_t>(std::min<uint64_t>(uint64_t {end} + groupBytes, size));

    const size_t groupsPerPortion = std::max<size_t>(1, kPortionTarget / groupBytes);
    std::vector<uint8_t> portion;
    std::vector<int32_t> maxima;
    std::vector<uint8_t> output;
    try {
        portion.resize(groupsPerPortion * groupBytes);
        maxima.resize(groupsPerPortion * channels);
        output.resize(kOutputValues * 2);
    } catch (const std::bad_alloc&) {
        return -1;
    }

    if (NamesTheWave(wavePath, peakPath))
        return -1;
    PeakReplacement peak(peakPath);
    if (peak.Fd() < 0)
        return -1;
    const uint64_t firstEntry = start / groupBytes;
    TakeOverEntries(peakPath, peak.Fd(), kPeakBodyOffset + static_cast<int64_t>(firstEntry) * channels * 2, start);
    const std::vector<uint8_t> header = HeaderBytes(markers);
    if (!WriteAllAt(peak.Fd(), header.data(), header.size(), 0))
        return -1;

    const GroupMaximaFn groupMaxima = GroupMaximaFor(wave.BytesPerValue());
    // Every entry but the file's first also covers the frame before its group: the first entry
    // rebuilt takes in the frame before start, as a rebuild of the whole file would.
    int32_t seed[2] = {};
    if (start > 0) {
        if (!ReadExactly(wave, start - groupBytes, portion.data(), groupBytes))
            return -1;
        groupMaxima(portion.data(), 1, channels, seed, maxima.data());
    }

    EntryWriter writer(peak.Fd(), start / groupBytes, channels, output);
    int32_t largest = 0;
    for (uint64_t group = 0, groups = (last - start) / groupBytes; group < groups;) {
        const size_t count = static_cast<size_t>(std::min<uint64_t>(groupsPerPortion, groups - group));
        if (!ReadExactly(
                wave, static_cast<uint32_t>(start + group * groupBytes), portion.data(), count * groupBytes))
            return -1;
        groupMaxima(portion.data(), count, channels, seed, maxima.data());
        for (size_t i = 0; i < count * channels; ++i) {
            largest = std::max(largest, maxima[i]);
            if (!writer.Add(maxima[i]))
                return -1;
        }
        group += count;
        WorkProgress::Report(group, groups);
    }
    if (!writer.Flush())
        return -1;
    // After a cut the old entries past the new end must not stay behind.
    if (last == size && ::ftruncate(peak.Fd(), writer.End()) != 0)
        return -1;
    // The last frames of the data, too few for an entry, still count for the peak: gain
    // normalisation scales by it, and a loud sample at the very end must not clip.
    if (last == size) {
        const uint32_t tail = start + static_cast<uint32_t>((last - start) / groupBytes * groupBytes);
        if (!ReadExactly(wave, tail, portion.data(), size - tail))
            return -1;
        largest = std::max(largest, LargestMagnitude(portion.data(), size - tail, wave.BytesPerValue()));
    }
    if (!peak.Commit())
        return -1;
    if (peakValue)
        *peakValue = largest;
    return 0;
}

bool WritePeakHeader(const std::string& wavePath, const std::string& peakPath, const PeakMarkerTable& markers)
{
    if (NamesTheWave(wavePath, peakPath))
        return false;
    int64_t size = 0;
    FileHandle old(OpenOwnPeakFile(peakPath, size));
    struct stat st { };
    if (old.Get() < 0 || size < kPeakBodyOffset || ::fstat(old.Get(), &st) != 0)
        return false;
    PeakReplacement peak(peakPath);
    const std::vector<uint8_t> header = HeaderBytes(markers);
    // The envelope keeps its age: a new header must not make one older than its wave file pass
    // for current.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    return peak.Fd() >= 0 && CopyPrefix(old.Get(), peak.Fd(), size)
        && WriteAllAt(peak.Fd(), header.data(), header.size(), 0) && ::futimens(peak.Fd(), times) == 0
        && peak.Commit();
}

PeakOpenResult PeakFileReader::Open(const std::string& peakPath, PeakMarkerTable& markers, Prompter* prompter)
{
    Close();
    // Not blocking: a FIFO at the peak name must not hang the program.
    fd_ = ::open(peakPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    std::vector<uint8_t> header(kPeakBodyOffset);
    struct stat st { };
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)
        || !ReadAllAt(fd_, header.data(), header.size(), 0)) {
        Close();
        return PeakOpenResult::CannotOpen;
    }
    if (!std::equal(header.begin(), header.begin() + kSignatureCompared, kPeakSignature.begin())) {
        Close();
        if (prompter)
            prompter->ShowMessage(
                "Eine alte Hüllkurve wurde erkannt. Bitte erzeugen Sie eine neue Hüllkurve mit dem "
                "Befehl \"Hüllkurve erzeugen\" im Ansicht Menü.",
                "", MsgIcon::Warning);
        return PeakOpenResult::OldSignature;
    }
    const uint8_t* at = header.data() + kPeakSignatureBytes;
    for (PeakMarker& marker : markers.entries) {
        marker.position = GetLe32(at);
        std::memcpy(marker.label.data(), at + 4, kMarkerLabelBytes);
        at += kMarkerEntryBytes;
    }
    const auto count = static_cast<int32_t>(GetLe32(at));
    markers.count = count >= 0 && count <= kMaxMarkers ? count : 0;
    return PeakOpenResult::Ok;
}

void PeakFileReader::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

int64_t PeakFileReader::ReadEntries(uint64_t first, int channels, int16_t* out, size_t count)
{
    if (fd_ < 0 || channels < 1)
        return -1;
    const size_t entryBytes = static_cast<size_t>(channels) * 2;
    std::vector<uint8_t> bytes(count * entryBytes);
    const int64_t read = ReadSomeAt(
        fd_, bytes.data(), bytes.size(), kPeakBodyOffset + static_cast<int64_t>(first * entryBytes));
    if (read < 0)
        return -1;
    const auto got = static_cast<size_t>(read);
    const size_t values = got / entryBytes * channels;
    for (size_t i = 0; i < values; ++i)
        out[i] = static_cast<int16_t>(GetLe16(bytes.data() + 2 * i));
    return static_cast<int64_t>(got / entryBytes);
}

} // namespace faceton
