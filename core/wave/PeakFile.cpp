#include "core/wave/PeakFile.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/platform/Prompter.h"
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

// Opens the peak file for a rebuild from the entry of start on. A file that is missing, not
// writable, of another layout or too short to hold the entries before start is made anew, and
// then the rebuild covers the whole file (start becomes 0).
int OpenForRebuild(const std::string& peakPath, int64_t startOffset, uint32_t& start)
{
    int fd = ::open(peakPath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st { };
        uint8_t signature[kSignatureCompared];
        if (::fstat(fd, &st) == 0 && st.st_size >= startOffset
            && ReadAllAt(fd, signature, sizeof signature, 0)
            && std::equal(signature, signature + kSignatureCompared, kPeakSignature.begin()))
            return fd;
        ::close(fd);
    }
    start = 0;
    return ::open(peakPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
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
    return !std::filesystem::exists(wavePath, error);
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

    const uint64_t firstEntry = start / groupBytes;
    FileHandle peak(
        OpenForRebuild(peakPath, kPeakBodyOffset + static_cast<int64_t>(firstEntry) * channels * 2, start));
    if (peak.Get() < 0)
        return -1;
    const std::vector<uint8_t> header = HeaderBytes(markers);
    if (!WriteAllAt(peak.Get(), header.data(), header.size(), 0))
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

    EntryWriter writer(peak.Get(), start / groupBytes, channels, output);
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
    }
    if (!writer.Flush())
        return -1;
    // After a cut the old entries past the new end must not stay behind.
    if (last == size && ::ftruncate(peak.Get(), writer.End()) != 0)
        return -1;
    if (peakValue)
        *peakValue = largest;
    return 0;
}

bool WritePeakHeader(const std::string& peakPath, const PeakMarkerTable& markers)
{
    FileHandle peak(::open(peakPath.c_str(), O_WRONLY | O_CLOEXEC));
    if (peak.Get() < 0)
        return false;
    const std::vector<uint8_t> header = HeaderBytes(markers);
    return WriteAllAt(peak.Get(), header.data(), header.size(), 0);
}

PeakOpenResult PeakFileReader::Open(const std::string& peakPath, PeakMarkerTable& markers, Prompter* prompter)
{
    Close();
    fd_ = ::open(peakPath.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<uint8_t> header(kPeakBodyOffset);
    if (fd_ < 0 || !ReadAllAt(fd_, header.data(), header.size(), 0)) {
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
