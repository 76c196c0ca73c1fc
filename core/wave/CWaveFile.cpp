#include "core/wave/CWaveFile.h"
#include "core/wave/WaveMessages.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "core/platform/MessagePump.h"
#include "core/platform/Prompter.h"
#include "core/wave/FileBytes.h"

namespace faceton {

namespace {

constexpr int kHeaderBytes = 44;
// A file made of nothing but tiny chunks would otherwise keep the walk busy for minutes.
constexpr int kMaxChunksWalked = 100000;

// Zero-filled storage that costs nothing until it is used: the memory is taken at the first access,
// and calloc takes large blocks straight from the system's zero pages where a vector writes every
// byte when it is made. Most wave files are opened only to read their header, or only to be
// written, and a file object carries some megabytes of buffers for every use.
template<typename T> class ZeroedArray {
public:
    explicit ZeroedArray(size_t count)
        : size_(count)
    {
    }
    T* data() const
    {
        if (!data_) {
            data_.reset(static_cast<T*>(std::calloc(size_, sizeof(T))));
            if (!data_)
                throw std::bad_alloc();
        }
        return data_.get();
    }
    size_t size() const { return size_; }

private:
    struct Free {
        void operator()(T* p) const { std::free(p); }
    };
    mutable std::unique_ptr<T, Free> data_;
    size_t size_;
};

template<int Bytes> void DecodeAll(const uint8_t* p, int32_t* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = DecodeValue<Bytes>(p + i * Bytes);
}

// Samples are converted by the size of their container, 32-bit containers scaled down to 24 bits
// on reading and up again on writing. One loop per depth keeps the conversion of a block free of
// branches.
void DecodeValues(const uint8_t* p, int32_t* out, size_t count, int bytes)
{
    switch (bytes) {
    case 1:
        return DecodeAll<1>(p, out, count);
    case 2:
        return DecodeAll<2>(p, out, count);
    case 3:
        return DecodeAll<3>(p, out, count);
    default:
        return DecodeAll<4>(p, out, count);
    }
}

// The inverse of DecodeValues, for values already on the scale.
void EncodeValues(const int32_t* in, uint8_t* p, size_t count, int bytes)
{
    switch (bytes) {
    case 1:
        for (size_t i = 0; i < count; ++i)
            p[i] = static_cast<uint8_t>((in[i] >> 16) + 128);
        break;
    case 2:
        if constexpr (std::endian::native == std::endian::little) {
            for (size_t i = 0; i < count; ++i) {
                const int16_t v = static_cast<int16_t>(in[i] >> 8);
                std::memcpy(p + 2 * i, &v, 2);
            }
        } else {
            for (size_t i = 0; i < count; ++i, p += 2)
                PutLe16(p, static_cast<uint32_t>(in[i] >> 8));
        }
        break;
    case 3:
        for (size_t i = 0; i < count; ++i, p += 3) {
            p[0] = static_cast<uint8_t>(in[i]);
            p[1] = static_cast<uint8_t>(in[i] >> 8);
            p[2] = static_cast<uint8_t>(in[i] >> 16);
        }
        break;
    default:
        for (size_t i = 0; i < count; ++i, p += 4)
            PutLe32(p, static_cast<uint32_t>(in[i]) << 8);
        break;
    }
}

constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagExtensible = 0xFFFE;
// The extensible header: cbSize, valid bits, channel mask and the sub-format identifier after the
// 16 classic bytes.
constexpr uint32_t kExtensibleFmtBytes = 40;
constexpr uint8_t kPcmSubFormat[16]
    = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Most recording programs describe PCM of more than 16 bits with the extensible header. It is the
// same data when its sub-format is PCM and every bit of the container is valid; anything else
// (float, a narrower valid depth, more channels) stays unsupported.
bool IsPlainPcmExtensible(const uint8_t* f, uint32_t size)
{
    if (size < kExtensibleFmtBytes || GetLe16(f + 16) < 22)
        return false;
    const uint16_t channels = GetLe16(f + 2);
    const uint16_t bits = GetLe16(f + 14);
    return (channels == 1 || channels == 2) && GetLe16(f + 18) == bits
        && std::memcmp(f + 24, kPcmSubFormat, sizeof kPcmSubFormat) == 0;
}

void Normalise(WaveFormat& f)
{
    const int bytes = (f.bitsPerSample + 7) / 8;
    f.blockAlign = static_cast<uint16_t>(f.channels * bytes);
    f.avgBytesPerSec = f.samplesPerSec * f.blockAlign;
}

const char* TextOf(int code)
{
    switch (code) {
    case 104:
        return "Interner Fehler: Kontaktieren Sie den Trevanne Support. ";
    case 107:
        return "FEHLER: Beim Zugriff auf die Wavedatei ist ein Speicherfehler aufgetreten.";
    case 108:
        return "FEHLER: Kann die Datei nicht öffnen. Diese wird eventuell von einem anderen Programm "
               "genutzt oder ist defekt.";
    case 110:
        return "FEHLER: Diese Wavedatei enthält ein nicht unterstütztes Format.";
    case 112:
        return "FEHLER: Dieser Dateityp wird nicht unterstützt.";
    case 113:
        return "FEHLER: Die Wavedatei wurde in einer Auflösung aufgenommen, die nicht von Kavix "
               "unterstützt wird. Kavix  unterstützt Dateien, die eine Auflöung von 16 Bit haben.";
    case 115:
        return kCannotWriteWaveText;
    case 116:
        return "FEHLER: In dieser Wavedatei steht das Format hinter den Audiodaten. Sie kann gelesen, "
               "aber nicht direkt bearbeitet werden. Filtern oder kopieren Sie sie zuerst in eine neue "
               "Datei.";
    case 117:
        return "FEHLER: Die Wavedatei ist schreibgeschützt und kann nicht verändert werden. Prüfen Sie "
               "die Dateirechte.";
    default:
        return "FEHLER: Konnte die gewählte Datei nicht öffnen. Beim Zugriff auf die Datei ist ein Fehler "
               "aufgetreten.";
    }
}

} // namespace

struct CWaveFile::Impl {
    Impl(int blockCapacity, int historyCapacity, PutBuffer& putBuffer)
        : blockCap(std::max(1, blockCapacity))
        , historyCap(std::min(blockCap, std::max(1, historyCapacity)))
        , samples(static_cast<size_t>(blockCap + historyCap + 4) * 16)
        , raw(samples.size() * sizeof(int32_t))
        , begin(8 * static_cast<size_t>(historyCap))
        , read(begin)
        , end(begin)
        , limit(begin + static_cast<size_t>(blockCap))
        , io(kIoBytes)
        , pending(kIoBytes)
        , put(putBuffer)
    {
        put.flags = &ownFlags;
    }

    int blockCap;
    int historyCap;
    ZeroedArray<int32_t> samples;
    bool samplesUsed = false; // anything but zeros may stand in samples
    ZeroedArray<uint8_t> raw;
    // Data bytes [rawStart, rawStart + rawBytes) that raw holds for ReadBlock; emptied by every
    // other use of raw and by every write.
    static constexpr int64_t kReadAheadBytes = 65536;
    int64_t rawStart = 0;
    size_t rawBytes = 0;
    size_t begin, read, end, limit;

    WaveFormat format;
    int fd = -1;
    bool writable = false;
    bool created = false; // made by OpenWrite New: its sizes are always written
    bool formatAfterData = false; // a change of the data size would cut the format off
    int64_t dataOffset = 0;
    uint32_t dataBytes = 0;
    uint32_t originalEnd = 0; // data size when an existing file was opened for writing
    int64_t pos = 0; // current position, relative to the first data byte
    bool lastBlock = false;

    WaveOutput output = WaveOutput::File;
    PlaySink* playSink = nullptr;
    RunFlags ownFlags;

    // Write buffer of PutSample: the values before put.next are pending for data position
    // ioStart and are converted into io when written. ioSize is 0 until StartBufferedWrite, then
    // the bytes of whole frames of about 64 KB: fewer, larger writes keep long runs near the
    // speed of a plain file copy.
    static constexpr size_t kIoBytes = 65536;
    ZeroedArray<uint8_t> io;
    ZeroedArray<int32_t> pending;
    size_t ioSize = 0;
    int64_t ioStart = 0;
    // After a failed write nothing more is written: later data must not land where the lost
    // bytes belonged.
    bool writeFailed = false;
    PutBuffer& put;
    int bytesPerValue = 2;

    int OpenExisting(const std::string& path, bool writableOpen);
    int ParseChunks();
    int WriteNewHeader();
    size_t IoUsed() const
    {
        return ioSize == 0
            ? 0
            : static_cast<size_t>(put.next - pending.data()) * static_cast<size_t>(bytesPerValue);
    }
    void ResetRoom();
    // The largest data size in whole frames: the last frame must not be cut by the cap.
    uint32_t MaxDataBytes() const
    {
        const uint32_t frame = std::max<uint32_t>(1, format.blockAlign);
        return kMaxWaveDataBytes - kMaxWaveDataBytes % frame;
    }
    bool FlushIo();
    bool WriteSizes(int64_t fileEnd);
    bool EndWithData();
    void MoveTo(int64_t position);
    void Reset();
    size_t LoadRaw(int64_t position, size_t bytes, bool readAhead, size_t& offset);
    size_t ReadValues(size_t at, size_t count, bool readAhead);
};

// Gives PutSample's inline path the room it may fill: none unless buffered writing to a file,
// and never past the largest data size a RIFF file can describe.
void CWaveFile::Impl::ResetRoom()
{
    if (ioSize == 0) {
        put.next = put.end = nullptr;
        return;
    }
    put.next = pending.data();
    size_t room = 0;
    if (output == WaveOutput::File && fd >= 0 && writable && !writeFailed)
        room = static_cast<size_t>(
            std::clamp<int64_t>(int64_t {MaxDataBytes()} - ioStart, 0, int64_t(ioSize)));
    put.end = put.next + room / static_cast<size_t>(bytesPerValue);
}

void CWaveFile::Impl::Reset()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    writable = created = writeFailed = formatAfterData = false;
    dataOffset = 0;
    dataBytes = originalEnd = 0;
    pos = ioStart = 0;
    read = end = begin;
    lastBlock = false;
    rawBytes = 0;
    ioSize = 0;
    ResetRoom();
}

int CWaveFile::Impl::ParseChunks()
{
    struct stat st { };
    if (::fstat(fd, &st) != 0)
        return WaveErrOpen;
    const int64_t fileSize = st.st_size;
    uint8_t head[12];
    if (fileSize < 12 || !ReadAllAt(fd, head, 12, 0) || std::memcmp(head, "RIFF", 4) != 0
        || std::memcmp(head + 8, "WAVE", 4) != 0)
        return WaveErrFormat;

    bool haveFormat = false;
    bool haveData = false;
    int64_t at = 12;
    for (int walked = 0; at + 8 <= fileSize && walked < kMaxChunksWalked && !(haveFormat && haveData);
         ++walked) {
        uint8_t chunk[8];
        if (!ReadAllAt(fd, chunk, 8, at))
            return WaveErrFormat;
        const uint32_t size = GetLe32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !haveFormat) {
            uint8_t f[kExtensibleFmtBytes];
            const uint32_t taken = std::min(size, kExtensibleFmtBytes);
            if (size < 16 || !ReadAllAt(fd, f, taken, at + 8))
                return WaveErrFormat;
            format.formatTag = GetLe16(f);
            // Taken as plain PCM, which is also how the program writes it.
            if (format.formatTag == kTagExtensible && IsPlainPcmExtensible(f, taken))
                format.formatTag = kTagPcm;
            format.channels = GetLe16(f + 2);
            format.samplesPerSec = GetLe32(f + 4);
            format.blockAlign = GetLe16(f + 12);
            format.bitsPerSample = GetLe16(f + 14);
            haveFormat = true;
            formatAfterData = haveData;
        } else if (std::memcmp(chunk, "data", 4) == 0 && !haveData) {
            dataOffset = at + 8;
            // A size that runs past the end of the file is taken as what the file holds.
            dataBytes = static_cast<uint32_t>(std::min<int64_t>(size, fileSize - dataOffset));
            haveData = true;
        }
        at += 8 + static_cast<int64_t>(size) + (size & 1);
    }
    if (!haveFormat || format.formatTag != kTagPcm)
        return WaveErrFormat;
    if (format.bitsPerSample < 8 || format.bitsPerSample > 32)
        return WaveErrDepth;
    if (format.channels != 1 && format.channels != 2)
        return WaveErrFormat;
    // Without a rate there is no time: every length and filter coefficient would be void.
    if (!haveData || format.samplesPerSec == 0)
        return WaveErrFormat;
    // Frames are read as channels x container bytes whatever the header claims: a damaged
    // block align (0, say) must not decide how positions are rounded.
    Normalise(format);
    bytesPerValue = (format.bitsPerSample + 7) / 8;
    dataBytes -= dataBytes % format.blockAlign;
    return WaveOk;
}

int CWaveFile::Impl::OpenExisting(const std::string& path, bool writableOpen)
{
    Reset();
    // Not blocking, so that a FIFO is refused below instead of waiting for a writer forever.
    fd = ::open(path.c_str(), (writableOpen ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const bool readOnly = writableOpen && (errno == EACCES || errno == EROFS || errno == EPERM);
        Reset();
        return readOnly ? WaveErrReadOnly : WaveErrOpen;
    }
    struct stat st { };
    // A folder opens for reading here but is no file to read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, 0) != 0) {
        Reset();
        return WaveErrOpen;
    }
    int code = ParseChunks();
    // Editing in place ends the file with its data; a format chunk behind them would be lost.
    if (code == WaveOk && writableOpen && formatAfterData)
        code = WaveErrInPlace;
    if (code != WaveOk) {
        Reset();
        return code;
    }
    writable = writableOpen;
    // Only data that grow past this end are written as new sizes on closing: a file opened to
    // change values in place keeps its header and the chunks after its data.
    originalEnd = dataBytes;
    // A reused object must not hand a new file the old one's history.
    if (samplesUsed)
        std::fill(samples.data(), samples.data() + samples.size(), 0);
    samplesUsed = false;
    return WaveOk;
}

int CWaveFile::Impl::WriteNewHeader()
{
    uint8_t h[kHeaderBytes];
    std::memcpy(h, "RIFF", 4);
    PutLe32(h + 4, kHeaderBytes - 8);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    PutLe32(h + 16, 16);
    PutLe16(h + 20, format.formatTag);
    PutLe16(h + 22, format.channels);
    PutLe32(h + 24, format.samplesPerSec);
    PutLe32(h + 28, format.avgBytesPerSec);
    PutLe16(h + 32, format.blockAlign);
    PutLe16(h + 34, format.bitsPerSample);
    std::memcpy(h + 36, "data", 4);
    PutLe32(h + 40, 0);
    if (!WriteAllAt(fd, h, sizeof h, 0))
        return WaveErrWrite;
    dataOffset = kHeaderBytes;
    dataBytes = 0;
    created = true;
    return WaveOk;
}

// Writes the "data" size and, from the file's end, the "RIFF" size.
bool CWaveFile::Impl::WriteSizes(int64_t fileEnd)
{
    uint8_t size[4];
    PutLe32(size, dataBytes);
    bool ok = WriteAllAt(fd, size, 4, dataOffset - 4);
    PutLe32(size, static_cast<uint32_t>(std::min<int64_t>(fileEnd - 8, 0xFFFFFFFFll)));
    ok = WriteAllAt(fd, size, 4, 4) && ok;
    originalEnd = dataBytes;
    created = false;
    return ok;
}

// Ends the file with the data and the pad byte an odd size needs, dropping whatever followed,
// and writes the sizes.
bool CWaveFile::Impl::EndWithData()
{
    int64_t fileEnd = dataOffset + dataBytes;
    bool ok = true;
    if (dataBytes & 1) {
        const uint8_t pad = 0;
        ok = WriteAllAt(fd, &pad, 1, fileEnd);
        ++fileEnd;
    }
    ok = ::ftruncate(fd, fileEnd) == 0 && ok;
    return WriteSizes(fileEnd) && ok;
}

bool CWaveFile::Impl::FlushIo()
{
    const size_t used = IoUsed();
    if (used == 0)
        return true;
    rawBytes = 0;
    EncodeValues(pending.data(), io.data(), used / static_cast<size_t>(bytesPerValue), bytesPerValue);
    const bool ok = !writeFailed && WriteAllAt(fd, io.data(), used, dataOffset + ioStart);
    if (ok) {
        ioStart += static_cast<int64_t>(used);
        pos = ioStart;
        dataBytes = static_cast<uint32_t>(std::max<int64_t>(dataBytes, ioStart));
    } else {
        writeFailed = true;
    }
    ResetRoom();
    return ok;
}

// Moves the file position; pending output must have been flushed.
void CWaveFile::Impl::MoveTo(int64_t position)
{
    pos = ioStart = position;
    ResetRoom();
}

// Makes raw hold the data bytes [position, position + bytes) and returns where they start in it
// and how many of them the file had. With readAhead, raw keeps what it holds beyond them (and
// reads at least kReadAheadBytes when it must read), so that a run's blocks cost few system calls.
size_t CWaveFile::Impl::LoadRaw(int64_t position, size_t bytes, bool readAhead, size_t& offset)
{
    if (readAhead && position >= rawStart && position + int64_t(bytes) <= rawStart + int64_t(rawBytes)) {
        offset = static_cast<size_t>(position - rawStart);
        return bytes;
    }
    size_t wanted = bytes;
    if (readAhead) {
        const int64_t available = std::max<int64_t>(0, int64_t {dataBytes} - position);
        wanted = static_cast<size_t>(std::min<int64_t>(
            {available, int64_t(raw.size()), std::max<int64_t>(int64_t(bytes), kReadAheadBytes)}));
    }
    const auto got = static_cast<size_t>(
        std::max<int64_t>(0, ReadSomeAt(fd, raw.data(), wanted, dataOffset + position)));
    rawStart = position;
    rawBytes = readAhead ? got : 0;
    offset = 0;
    return std::min(got, bytes);
}

size_t CWaveFile::Impl::ReadValues(size_t at, size_t count, bool readAhead)
{
    const int64_t available = std::max<int64_t>(0, int64_t {dataBytes} - pos);
    const size_t bytes
        = static_cast<size_t>(std::min<int64_t>(available, static_cast<int64_t>(count * bytesPerValue)));
    size_t offset = 0;
    const size_t got = LoadRaw(pos, bytes - bytes % bytesPerValue, readAhead, offset);
    const size_t values = got / bytesPerValue;
    samplesUsed = true;
    DecodeValues(raw.data() + offset, samples.data() + at, values, bytesPerValue);
    return values;
}

CWaveFile::CWaveFile(int blockCapacity, int historyCapacity)
    : d_(std::make_unique<Impl>(blockCapacity, historyCapacity, put_))
{
}

CWaveFile::~CWaveFile()
{
    // Whoever wrote the file has finished it and reported the outcome; here only the descriptor goes.
    static_cast<void>(Close());
}

int CWaveFile::OpenRead(const std::string& path, WaveOpenMode mode)
{
    // A file still open here has been finished by its writer already.
    static_cast<void>(Close());
    return d_->OpenExisting(path, mode == WaveOpenMode::ReadWrite);
}

int CWaveFile::OpenWrite(const std::string& path, const WaveFormat& format, WaveWriteMode mode, bool ioBuffer)
{
    static_cast<void>(Close()); // as in OpenRead
    WaveFormat wanted = format;
    Normalise(wanted);
    // An empty file is a name claimed for a new file (a reserved temporary name): it has no
    // format to keep.
    struct stat st { };
    const bool claimedName = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
    if (mode != WaveWriteMode::New && ::access(path.c_str(), F_OK) == 0 && !claimedName) {
        const int code = d_->OpenExisting(path, true);
        if (code == WaveErrOpen)
            return WaveErrWrite;
        if (code != WaveOk)
            return code;
        if (d_->format.channels != wanted.channels || d_->format.samplesPerSec != wanted.samplesPerSec) {
            d_->Reset();
            return WaveErrFormat;
        }
        d_->originalEnd = d_->dataBytes;
        d_->MoveTo(mode == WaveWriteMode::Append ? d_->dataBytes : 0);
    } else {
        d_->Reset();
        if (wanted.channels < 1 || wanted.channels > 2 || wanted.bitsPerSample < 8
            || wanted.bitsPerSample > 32)
            return WaveErrFormat;
        d_->format = wanted;
        d_->bytesPerValue = (wanted.bitsPerSample + 7) / 8;
        // Not blocking and only onto a regular file: a FIFO or device at the name is no wave file.
        d_->fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0644);
        struct stat made { };
        if (d_->fd < 0 || ::fstat(d_->fd, &made) != 0 || !S_ISREG(made.st_mode) || ::fcntl(d_->fd, F_SETFL, 0) != 0
            || d_->WriteNewHeader() != WaveOk) {
            d_->Reset();
            return WaveErrWrite;
        }
        d_->writable = true;
    }
    if (ioBuffer)
        StartBufferedWrite();
    return WaveOk;
}

bool CWaveFile::Close()
{
    Impl& d = *d_;
    bool finished = true;
    if (d.fd >= 0 && d.writable && (d.IoUsed() > 0 || d.created || d.dataBytes > d.originalEnd))
        finished = FinishWrite(false);
    d.Reset();
    return finished;
}

bool CWaveFile::IsOpen() const
{
    return d_->fd >= 0;
}

bool CWaveFile::Created() const
{
    return d_->created;
}

int64_t CWaveFile::Seek(int64_t offset, SeekOrigin origin)
{
    Impl& d = *d_;
    if (d.fd < 0 || !d.FlushIo())
        return -1;
    int64_t target = offset;
    if (origin == SeekOrigin::Current)
        target = d.pos + offset;
    else if (origin == SeekOrigin::End)
        target = int64_t {d.dataBytes} + offset;
    if (target < 0 || target > kMaxWaveDataBytes)
        return -1;
    d.MoveTo(target);
    return target;
}

uint32_t CWaveFile::AlignToBlock(uint32_t position) const
{
    const uint32_t align = std::max<uint32_t>(1, d_->format.blockAlign);
    return position - position % align;
}

void CWaveFile::AlignToBlock(uint32_t& start, uint32_t& end) const
{
    start = AlignToBlock(start);
    end = AlignToBlock(end);
}

int CWaveFile::BytesPerValue() const
{
    return d_->bytesPerValue;
}

int CWaveFile::ReadSamples(int count)
{
    Impl& d = *d_;
    if (d.fd < 0 || count <= 0 || !d.FlushIo())
        return -1;
    const size_t room = d.samples.size() - d.begin;
    const size_t values = d.ReadValues(d.begin, std::min<size_t>(static_cast<size_t>(count), room), false);
    d.read = d.begin;
    d.end = d.begin + values;
    const int bytes = static_cast<int>(values * d.bytesPerValue);
    d.MoveTo(d.pos + bytes);
    return bytes;
}

int CWaveFile::WriteSamples(int bytes)
{
    Impl& d = *d_;
    if (d.fd < 0 || !d.writable || d.writeFailed || bytes < 0 || !d.FlushIo())
        return -1;
    const size_t values
        = std::min<size_t>(static_cast<size_t>(bytes) / d.bytesPerValue, d.samples.size() - d.begin);
    if (d.pos + static_cast<int64_t>(values * d.bytesPerValue) > d.MaxDataBytes())
        return -1;
    d.rawBytes = 0;
    EncodeValues(d.samples.data() + d.begin, d.raw.data(), values, d.bytesPerValue);
    const size_t n = values * d.bytesPerValue;
    if (!WriteAllAt(d.fd, d.raw.data(), n, d.dataOffset + d.pos)) {
        d.writeFailed = true;
        return -1;
    }
    d.dataBytes = static_cast<uint32_t>(std::max<int64_t>(d.dataBytes, d.pos + static_cast<int64_t>(n)));
    d.MoveTo(d.pos + static_cast<int64_t>(n));
    return static_cast<int>(n);
}

int CWaveFile::ReadBlock(int lookBack, int lookAhead, ReadCursor& cursor)
{
    Impl& d = *d_;
    if (cursor.pump)
        cursor.pump->DispatchPending();
    if (d.fd < 0 || !d.FlushIo())
        return 1;
    if (cursor.position >= cursor.end) {
        if (!cursor.loop || put_.flags->cancel)
            return 1;
        cursor.position = cursor.loopStart;
    }
    // The history may reach back at most to the start of the buffer, the look-ahead at most to its end.
    const size_t back = std::min<size_t>(std::max(0, lookBack), d.begin);
    const size_t ahead = std::min<size_t>(
        std::max(0, lookAhead), d.samples.size() - d.begin - static_cast<size_t>(d.blockCap));
    d.samplesUsed = true;
    std::memmove(d.samples.data() + d.begin - back, d.samples.data() + d.end - back, back * sizeof(int32_t));

    d.pos = cursor.position;
    const size_t wanted = static_cast<size_t>(d.blockCap) + ahead;
    const size_t got = d.ReadValues(d.begin, wanted, true);
    // Past the end of the data the look-ahead reads silence, never stale values.
    std::fill(d.samples.data() + d.begin + got, d.samples.data() + d.begin + wanted, 0);
    const uint32_t left = (cursor.end - cursor.position) / static_cast<uint32_t>(d.bytesPerValue);
    const size_t values = std::min({got, static_cast<size_t>(d.blockCap), static_cast<size_t>(left)});
    if (values == 0) {
        d.end = d.begin;
        return 1;
    }
    d.read = d.begin;
    d.end = d.begin + values;
    cursor.position += static_cast<uint32_t>(values * d.bytesPerValue);
    d.MoveTo(cursor.position);
    // A range that runs past the data ends with the data.
    d.lastBlock = cursor.position >= cursor.end || d.pos >= d.dataBytes;
    return put_.flags->cancel ? 1 : 0;
}

int32_t* CWaveFile::BlockBegin()
{
    d_->samplesUsed = true; // the caller may write into the block
    return d_->samples.data() + d_->begin;
}
int32_t* CWaveFile::BlockEnd()
{
    return d_->samples.data() + d_->end;
}
bool CWaveFile::IsLastBlock() const
{
    return d_->lastBlock;
}

// The way of a value that PutSample's inline path cannot take: clipping, play mode, a cancelled
// run, a full or missing write buffer.
int CWaveFile::PutSampleFull(int32_t value)
{
    Impl& d = *d_;
    if (value > kSampleMax) {
        value = kSampleMax;
        put_.flags->clip = true;
    } else if (value < kSampleMin) {
        value = kSampleMin;
        put_.flags->clip = true;
    }
    if (d.output == WaveOutput::Play) {
        if (d.end >= d.limit) {
            if (d.playSink && d.playSink->QueuePlayBlock(*this, false) == 0)
                return 0;
            d.end = d.begin;
        }
        d.samplesUsed = true;
        d.samples.data()[d.end++] = value;
        return 1;
    }
    if (put_.flags->cancel)
        return 1;
    if (d.fd < 0 || !d.writable || d.writeFailed)
        return 0;
    if (d.ioSize == 0 && !StartBufferedWrite())
        return 0;
    // No room after flushing: the data have reached the largest size a RIFF file can hold.
    if (put_.next == put_.end && (!d.FlushIo() || put_.next == put_.end))
        return 0;
    *put_.next++ = value;
    return 1;
}

bool CWaveFile::PutSilence(double seconds)
{
    Impl& d = *d_;
    if (d.fd < 0 || !d.writable || !(seconds >= 0))
        return false;
    if (d.ioSize == 0)
        StartBufferedWrite();
    // To the nearest frame: 0.3 s at 44 100 Hz is 13 229.999... in floating point.
    const double frames = std::round(seconds * d.format.samplesPerSec);
    if (!d.FlushIo() || frames * d.format.blockAlign > double(d.MaxDataBytes() - d.pos)) {
        // The write has failed already: that is what the caller reports.
        static_cast<void>(Close());
        return false;
    }
    uint64_t values = static_cast<uint64_t>(frames) * d.format.channels;
    const size_t capacity = d.ioSize / static_cast<size_t>(d.bytesPerValue);
    std::fill(d.pending.data(), d.pending.data() + capacity, 0);
    bool ok = true;
    while (ok && values > 0) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(values, capacity));
        put_.next = d.pending.data() + n;
        ok = d.FlushIo();
        values -= n;
    }
    ok = FinishWrite(false) && ok;
    d.Reset();
    return ok;
}

bool CWaveFile::StartBufferedWrite()
{
    Impl& d = *d_;
    if (!d.FlushIo())
        return false;
    const size_t align = std::max<size_t>(1, d.format.blockAlign);
    d.ioSize = align * (Impl::kIoBytes / align);
    d.MoveTo(d.pos);
    return true;
}

bool CWaveFile::FinishWrite(bool rewriteSizes)
{
    Impl& d = *d_;
    if (d.fd < 0 || !d.writable)
        return false;
    const bool ok = d.FlushIo() && !d.writeFailed;
    // Sizes left as they were would hide the grown part of the data from every reader.
    const bool grew = d.dataBytes > d.originalEnd;
    // A grown data chunk has overwritten whatever chunks followed it: the file ends with the data.
    if (d.created || grew)
        return d.EndWithData() && ok;
    if (!rewriteSizes)
        return ok;
    struct stat st { };
    return ::fstat(d.fd, &st) == 0 && d.WriteSizes(st.st_size) && ok;
}

int64_t CWaveFile::DataOffset() const
{
    return d_->dataOffset;
}

int64_t CWaveFile::ReadBytes(uint32_t position, void* buffer, size_t count)
{
    Impl& d = *d_;
    if (d.fd < 0 || !d.FlushIo())
        return -1;
    const size_t available = position < d.dataBytes ? d.dataBytes - position : 0;
    return ReadSomeAt(d.fd, buffer, std::min(count, available), d.dataOffset + position);
}

bool CWaveFile::WriteBytes(uint32_t position, const void* buffer, size_t count)
{
    Impl& d = *d_;
    if (d.fd < 0 || !d.writable || d.writeFailed || !d.FlushIo()
        || uint64_t {position} + count > d.MaxDataBytes())
        return false;
    d.rawBytes = 0;
    if (!WriteAllAt(d.fd, buffer, count, d.dataOffset + position)) {
        d.writeFailed = true;
        return false;
    }
    d.dataBytes = std::max(d.dataBytes, static_cast<uint32_t>(position + count));
    return true;
}

bool CWaveFile::SetDataBytes(uint32_t bytes)
{
    Impl& d = *d_;
    if (d.fd < 0 || !d.writable || d.writeFailed || !d.FlushIo() || bytes > d.dataBytes)
        return false;
    d.rawBytes = 0;
    d.dataBytes = bytes;
    return d.EndWithData();
}

void CWaveFile::SetFormat(const WaveFormat& format)
{
    d_->format = format;
    Normalise(d_->format);
    d_->bytesPerValue = (d_->format.bitsPerSample + 7) / 8;
    d_->ResetRoom();
}

const WaveFormat& CWaveFile::Format() const
{
    return d_->format;
}
uint32_t CWaveFile::DataBytes() const
{
    const Impl& d = *d_;
    // A position sought past the end is no data until something is written there.
    const size_t pending = d.IoUsed();
    return pending == 0 ? d.dataBytes
                        : static_cast<uint32_t>(std::max<int64_t>(d.dataBytes, d.ioStart + int64_t(pending)));
}

void CWaveFile::SetOutput(WaveOutput output)
{
    Impl& d = *d_;
    d.FlushIo();
    d.output = output;
    d.end = d.begin;
    d.ResetRoom();
}
void CWaveFile::SetPlaySink(PlaySink* sink)
{
    d_->playSink = sink;
}
void CWaveFile::AttachRunFlags(RunFlags* flags)
{
    put_.flags = flags ? flags : &d_->ownFlags;
}
RunFlags& CWaveFile::Flags()
{
    return *put_.flags;
}

int CWaveFile::GetWaveInfo(const std::string& path, WaveInfo& info, Prompter* prompter)
{
    CWaveFile wave(16, 16);
    const int code = wave.OpenRead(path);
    if (code != WaveOk)
        return prompter ? ReportFileError(code, *prompter) : code;
    const WaveFormat& f = wave.Format();
    info.dataBytes = wave.DataBytes();
    info.channels = f.channels;
    info.samplesPerSec = f.samplesPerSec;
    info.blockAlign = f.blockAlign;
    info.bitsPerSample = f.bitsPerSample;
    return WaveOk;
}

std::string CWaveFile::ErrorText(int code)
{
    return TextOf(code);
}

int CWaveFile::ReportFileError(int code, Prompter& prompter)
{
    if (code != 0)
        prompter.ShowMessage(TextOf(code), "File Error", MsgIcon::Warning);
    return code;
}

void EncodeSampleValues(const int32_t* values, uint8_t* bytes, size_t count, int bytesPerValue)
{
    EncodeValues(values, bytes, count, bytesPerValue);
}

} // namespace faceton
