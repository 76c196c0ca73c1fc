#include "core/wave/CWaveFile.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/platform/MessagePump.h"
#include "core/platform/Prompter.h"

namespace faceton {

namespace {

constexpr uint32_t kMaxDataBytes = 0xFFFFFFFFu - 64;  // the RIFF size field must still fit
constexpr int kHeaderBytes = 44;
// A file made of nothing but tiny chunks would otherwise keep the walk busy for minutes.
constexpr int kMaxChunksWalked = 100000;

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
void Put16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v)
{
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

// Samples are converted by the size of their container: odd depths (12, 20 bits ...) are stored
// left-justified, so reading the container at its full depth gives the right scale. 32-bit
// containers are scaled down to 24 bits on reading and up again on writing.
int32_t DecodeValue(const uint8_t* p, int bytes)
{
    switch (bytes) {
    case 1:
        return (static_cast<int32_t>(p[0]) - 128) * 65536;
    case 2:
        return static_cast<int16_t>(Get16(p)) * 256;
    case 3:
        return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                    static_cast<uint32_t>(p[2]) << 24) >> 8;
    default:
        return static_cast<int32_t>(Get32(p)) >> 8;
    }
}

void EncodeValue(uint8_t* p, int32_t v, int bytes)
{
    switch (bytes) {
    case 1:
        p[0] = static_cast<uint8_t>((v >> 16) + 128);
        break;
    case 2:
        Put16(p, static_cast<uint32_t>(v >> 8));
        break;
    case 3:
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
        break;
    default:
        Put32(p, static_cast<uint32_t>(v) << 8);
        break;
    }
}

bool ReadAll(int fd, void* buffer, size_t bytes, int64_t offset)
{
    auto* p = static_cast<uint8_t*>(buffer);
    while (bytes > 0) {
        const ssize_t n = ::pread(fd, p, bytes, offset);
        if (n <= 0)
            return false;
        p += n;
        bytes -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

bool WriteAll(int fd, const void* buffer, size_t bytes, int64_t offset)
{
    const auto* p = static_cast<const uint8_t*>(buffer);
    while (bytes > 0) {
        const ssize_t n = ::pwrite(fd, p, bytes, offset);
        if (n <= 0)
            return false;
        p += n;
        bytes -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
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
        return "FEHLER: Kann die Datei nicht öffnen. Diese wird eventuell von einem anderen Programm genutzt oder "
               "ist defekt.";
    case 110:
        return "FEHLER: Diese Wavedatei enthält ein nicht unterstütztes Format.";
    case 112:
        return "FEHLER: Dieser Dateityp wird nicht unterstützt.";
    case 113:
        return "FEHLER: Die Wavedatei wurde in einer Auflösung aufgenommen, die nicht von Kavix unterstützt wird. "
               "Kavix  unterstützt Dateien, die eine Auflöung von 16 Bit haben.";
    case 115:
        return "FEHLER: Kann nicht in spezifizierte Wavedatei schreiben. Stellen Sie sicher, daß genug freier "
               "Festplattenplatz vorhanden ist. ";
    default:
        return "FEHLER: Konnte die gewählte Datei nicht öffnen. Beim Zugriff auf die Datei ist ein Fehler "
               "aufgetreten.";
    }
}

}  // namespace

struct CWaveFile::Impl {
    Impl(int blockCapacity, int historyCapacity)
        : blockCap(std::max(1, blockCapacity)),
          historyCap(std::min(blockCap, std::max(1, historyCapacity))),
          samples(static_cast<size_t>(blockCap + historyCap + 4) * 16, 0),
          raw(samples.size() * sizeof(int32_t), 0),
          begin(8 * static_cast<size_t>(historyCap)),
          read(begin),
          end(begin),
          limit(begin + static_cast<size_t>(blockCap))
    {
    }

    int blockCap;
    int historyCap;
    std::vector<int32_t> samples;
    std::vector<uint8_t> raw;
    size_t begin, read, end, limit;

    WaveFormat format;
    int fd = -1;
    bool writable = false;
    bool created = false;  // made by OpenWrite New: its sizes are always written
    int64_t dataOffset = 0;
    uint32_t dataBytes = 0;
    uint32_t originalEnd = 0;  // data size when an existing file was opened for writing
    int64_t pos = 0;           // current position, relative to the first data byte
    bool lastBlock = false;

    WaveOutput output = WaveOutput::File;
    PlaySink* playSink = nullptr;
    RunFlags ownFlags;
    RunFlags* flags = &ownFlags;

    // Write buffer of PutSample: bytes collected for file position bufferStart.
    std::vector<uint8_t> io;
    size_t ioUsed = 0;
    int64_t ioStart = 0;
    int bytesPerValue = 2;

    int OpenExisting(const std::string& path, bool writableOpen);
    int ParseChunks();
    int WriteNewHeader();
    bool FlushIo();
    void Reset();
    size_t ReadValues(size_t at, size_t count);
};

void CWaveFile::Impl::Reset()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    writable = created = false;
    dataOffset = 0;
    dataBytes = originalEnd = 0;
    pos = 0;
    read = end = begin;
    lastBlock = false;
    io.clear();
    ioUsed = 0;
}

int CWaveFile::Impl::ParseChunks()
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return WaveErrOpen;
    const int64_t fileSize = st.st_size;
    uint8_t head[12];
    if (fileSize < 12 || !ReadAll(fd, head, 12, 0) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return WaveErrFormat;

    bool haveFormat = false;
    bool haveData = false;
    int64_t at = 12;
    for (int walked = 0; at + 8 <= fileSize && walked < kMaxChunksWalked && !(haveFormat && haveData); ++walked) {
        uint8_t chunk[8];
        if (!ReadAll(fd, chunk, 8, at))
            return WaveErrFormat;
        const uint32_t size = Get32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !haveFormat) {
            uint8_t f[16];
            if (size < 16 || !ReadAll(fd, f, 16, at + 8))
                return WaveErrFormat;
            format.formatTag = Get16(f);
            format.channels = Get16(f + 2);
            format.samplesPerSec = Get32(f + 4);
            format.blockAlign = Get16(f + 12);
            format.bitsPerSample = Get16(f + 14);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0 && !haveData) {
            dataOffset = at + 8;
            // A size that runs past the end of the file is taken as what the file holds.
            dataBytes = static_cast<uint32_t>(std::min<int64_t>(size, fileSize - dataOffset));
            haveData = true;
        }
        at += 8 + static_cast<int64_t>(size) + (size & 1);
    }
    if (!haveFormat || format.formatTag != 1)
        return WaveErrFormat;
    if (format.bitsPerSample < 8 || format.bitsPerSample > 32)
        return WaveErrDepth;
    if (format.channels != 1 && format.channels != 2)
        return WaveErrFormat;
    if (!haveData)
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
    fd = ::open(path.c_str(), (writableOpen ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    struct stat st {};
    // A folder opens for reading here but is no file to read.
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Reset();
        return WaveErrOpen;
    }
    const int code = ParseChunks();
    if (code != WaveOk) {
        Reset();
        return code;
    }
    writable = writableOpen;
    std::fill(samples.begin(), samples.end(), 0);
    return WaveOk;
}

int CWaveFile::Impl::WriteNewHeader()
{
    uint8_t h[kHeaderBytes];
    std::memcpy(h, "RIFF", 4);
    Put32(h + 4, kHeaderBytes - 8);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, format.formatTag);
    Put16(h + 22, format.channels);
    Put32(h + 24, format.samplesPerSec);
    Put32(h + 28, format.avgBytesPerSec);
    Put16(h + 32, format.blockAlign);
    Put16(h + 34, format.bitsPerSample);
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, 0);
    if (!WriteAll(fd, h, sizeof h, 0))
        return WaveErrWrite;
    dataOffset = kHeaderBytes;
    dataBytes = 0;
    created = true;
    return WaveOk;
}

bool CWaveFile::Impl::FlushIo()
{
    if (ioUsed == 0)
        return true;
    const bool ok = WriteAll(fd, io.data(), ioUsed, dataOffset + ioStart);
    if (ok) {
        ioStart += static_cast<int64_t>(ioUsed);
        pos = ioStart;
        dataBytes = static_cast<uint32_t>(std::max<int64_t>(dataBytes, ioStart));
    }
    ioUsed = 0;
    return ok;
}

size_t CWaveFile::Impl::ReadValues(size_t at, size_t count)
{
    const int64_t available = std::max<int64_t>(0, int64_t{dataBytes} - pos);
    const size_t bytes = static_cast<size_t>(
        std::min<int64_t>(available, static_cast<int64_t>(count * bytesPerValue)));
    const size_t wanted = bytes - bytes % bytesPerValue;
    size_t got = 0;
    while (got < wanted) {
        const ssize_t n = ::pread(fd, raw.data() + got, wanted - got, dataOffset + pos + static_cast<int64_t>(got));
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    const size_t values = got / bytesPerValue;
    for (size_t i = 0; i < values; ++i)
        samples[at + i] = DecodeValue(raw.data() + i * bytesPerValue, bytesPerValue);
    return values;
}

CWaveFile::CWaveFile(int blockCapacity, int historyCapacity)
    : d_(std::make_unique<Impl>(blockCapacity, historyCapacity))
{
}

CWaveFile::~CWaveFile() { Close(); }

int CWaveFile::OpenRead(const std::string& path, WaveOpenMode mode)
{
    return d_->OpenExisting(path, mode == WaveOpenMode::ReadWrite);
}

int CWaveFile::OpenWrite(const std::string& path, const WaveFormat& format, WaveWriteMode mode, bool ioBuffer)
{
    Close();
    WaveFormat wanted = format;
    Normalise(wanted);
    if (mode != WaveWriteMode::New && ::access(path.c_str(), F_OK) == 0) {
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
        d_->pos = mode == WaveWriteMode::Append ? d_->dataBytes : 0;
    } else {
        d_->Reset();
        if (wanted.channels < 1 || wanted.channels > 2 || wanted.bitsPerSample < 8 || wanted.bitsPerSample > 32)
            return WaveErrFormat;
        d_->format = wanted;
        d_->bytesPerValue = (wanted.bitsPerSample + 7) / 8;
        d_->fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (d_->fd < 0 || d_->WriteNewHeader() != WaveOk) {
            d_->Reset();
            return WaveErrWrite;
        }
        d_->writable = true;
    }
    if (ioBuffer)
        StartBufferedWrite();
    return WaveOk;
}

void CWaveFile::Close()
{
    if (d_->fd >= 0 && d_->writable && (d_->ioUsed > 0 || d_->created || d_->dataBytes > d_->originalEnd))
        FinishWrite(false);
    d_->Reset();
}

bool CWaveFile::IsOpen() const { return d_->fd >= 0; }

int64_t CWaveFile::Seek(int64_t offset, SeekOrigin origin)
{
    if (d_->fd < 0 || !d_->FlushIo())
        return -1;
    int64_t target = offset;
    if (origin == SeekOrigin::Current)
        target = d_->pos + offset;
    else if (origin == SeekOrigin::End)
        target = int64_t{d_->dataBytes} + offset;
    if (target < 0 || target > kMaxDataBytes)
        return -1;
    d_->pos = target;
    d_->ioStart = target;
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

int CWaveFile::BytesPerValue() const { return d_->bytesPerValue; }

int CWaveFile::ReadSamples(int count)
{
    Impl& d = *d_;
    if (d.fd < 0 || count <= 0)
        return -1;
    const size_t room = d.samples.size() - d.begin;
    const size_t values = d.ReadValues(d.begin, std::min<size_t>(static_cast<size_t>(count), room));
    d.read = d.begin;
    d.end = d.begin + values;
    const int bytes = static_cast<int>(values * d.bytesPerValue);
    d.pos += bytes;
    d.ioStart = d.pos;
    return bytes;
}

int CWaveFile::WriteSamples(int bytes)
{
    Impl& d = *d_;
    if (d.fd < 0 || !d.writable || bytes < 0 || !d.FlushIo())
        return -1;
    const size_t values = std::min<size_t>(static_cast<size_t>(bytes) / d.bytesPerValue, d.samples.size() - d.begin);
    if (d.pos + static_cast<int64_t>(values * d.bytesPerValue) > kMaxDataBytes)
        return -1;
    for (size_t i = 0; i < values; ++i)
        EncodeValue(d.raw.data() + i * d.bytesPerValue, d.samples[d.begin + i], d.bytesPerValue);
    const size_t n = values * d.bytesPerValue;
    if (!WriteAll(d.fd, d.raw.data(), n, d.dataOffset + d.pos))
        return -1;
    d.pos += static_cast<int64_t>(n);
    d.ioStart = d.pos;
    d.dataBytes = static_cast<uint32_t>(std::max<int64_t>(d.dataBytes, d.pos));
    return static_cast<int>(n);
}

int CWaveFile::ReadBlock(int lookBack, int lookAhead, ReadCursor& cursor)
{
    Impl& d = *d_;
    if (cursor.pump)
        cursor.pump->DispatchPending();
    if (d.fd < 0)
        return 1;
    if (cursor.position >= cursor.end) {
        if (!cursor.loop || d.flags->cancel)
            return 1;
        cursor.position = cursor.loopStart;
        d.pos = cursor.loopStart;
    }
    // The history may reach back at most to the start of the buffer, the look-ahead at most to its end.
    const size_t back = std::min<size_t>(std::max(0, lookBack), d.begin);
    const size_t ahead =
        std::min<size_t>(std::max(0, lookAhead), d.samples.size() - d.begin - static_cast<size_t>(d.blockCap));
    std::memmove(&d.samples[d.begin - back], &d.samples[d.end - back], back * sizeof(int32_t));

    d.pos = cursor.position;
    const size_t wanted = static_cast<size_t>(d.blockCap) + ahead;
    const size_t got = d.ReadValues(d.begin, wanted);
    // Past the end of the data the look-ahead reads silence, never stale values.
    std::fill(d.samples.begin() + static_cast<std::ptrdiff_t>(d.begin + got),
              d.samples.begin() + static_cast<std::ptrdiff_t>(d.begin + wanted), 0);
    const uint32_t left = (cursor.end - cursor.position) / static_cast<uint32_t>(d.bytesPerValue);
    const size_t values = std::min({got, static_cast<size_t>(d.blockCap), static_cast<size_t>(left)});
    if (values == 0) {
        d.end = d.begin;
        return 1;
    }
    d.read = d.begin;
    d.end = d.begin + values;
    cursor.position += static_cast<uint32_t>(values * d.bytesPerValue);
    d.pos = cursor.position;
    // A range that runs past the data ends with the data.
    d.lastBlock = cursor.position >= cursor.end || d.pos >= d.dataBytes;
    d.ioStart = d.pos;
    return d.flags->cancel ? 1 : 0;
}

int32_t* CWaveFile::BlockBegin() { return d_->samples.data() + d_->begin; }
int32_t* CWaveFile::BlockEnd() { return d_->samples.data() + d_->end; }
bool CWaveFile::IsLastBlock() const { return d_->lastBlock; }

int CWaveFile::PutSample(int32_t value)
{
    Impl& d = *d_;
    if (value > kSampleMax) {
        value = kSampleMax;
        d.flags->clip = true;
    } else if (value < kSampleMin) {
        value = kSampleMin;
        d.flags->clip = true;
    }
    if (d.output == WaveOutput::Play) {
        if (d.end >= d.limit) {
            if (d.playSink && d.playSink->QueuePlayBlock(*this, false) == 0)
                return 0;
            d.end = d.begin;
        }
        d.samples[d.end++] = value;
        return 1;
    }
    if (d.flags->cancel)
        return 1;
    if (d.fd < 0 || !d.writable)
        return 0;
    if (d.io.empty())
        StartBufferedWrite();
    if (d.ioUsed + d.bytesPerValue > d.io.size() && !d.FlushIo())
        return 0;
    if (d.ioStart + static_cast<int64_t>(d.ioUsed + d.bytesPerValue) > kMaxDataBytes)
        return 0;
    EncodeValue(d.io.data() + d.ioUsed, value, d.bytesPerValue);
    d.ioUsed += d.bytesPerValue;
    return 1;
}

bool CWaveFile::PutSilence(double seconds)
{
    Impl& d = *d_;
    if (d.fd < 0 || !d.writable || seconds < 0)
        return false;
    if (d.io.empty())
        StartBufferedWrite();
    const uint64_t frames = static_cast<uint64_t>(seconds * d.format.samplesPerSec);
    uint64_t bytes = frames * d.format.blockAlign;
    if (bytes > kMaxDataBytes - static_cast<uint64_t>(d.pos)) {
        Close();
        return false;
    }
    const uint8_t silence = d.bytesPerValue == 1 ? 128 : 0;
    bool ok = d.FlushIo();
    while (ok && bytes > 0) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(bytes, d.io.size()));
        std::memset(d.io.data(), silence, n);
        d.ioUsed = n;
        ok = d.FlushIo();
        bytes -= n;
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
    d.io.assign(align * (8192 / align), 0);
    d.ioUsed = 0;
    d.ioStart = d.pos;
    return true;
}

bool CWaveFile::FinishWrite(bool rewriteSizes)
{
    Impl& d = *d_;
    if (d.fd < 0 || !d.writable)
        return false;
    bool ok = d.FlushIo();
    // Sizes left as they were would hide the grown part of the data from every reader.
    const bool grew = d.dataBytes > d.originalEnd;
    if (!d.created && !rewriteSizes && !grew)
        return ok;
    // A grown data chunk has overwritten whatever chunks followed it: the file ends with the data.
    int64_t fileEnd = d.dataOffset + d.dataBytes;
    if (d.created || grew) {
        if (d.dataBytes & 1) {
            const uint8_t pad = 0;
            ok = WriteAll(d.fd, &pad, 1, fileEnd) && ok;
            ++fileEnd;
        }
        ok = ::ftruncate(d.fd, fileEnd) == 0 && ok;
    } else {
        struct stat st {};
        ok = ::fstat(d.fd, &st) == 0 && ok;
        fileEnd = st.st_size;
    }
    uint8_t size[4];
    Put32(size, d.dataBytes);
    ok = WriteAll(d.fd, size, 4, d.dataOffset - 4) && ok;
    Put32(size, static_cast<uint32_t>(std::min<int64_t>(fileEnd - 8, 0xFFFFFFFFll)));
    ok = WriteAll(d.fd, size, 4, 4) && ok;
    d.originalEnd = d.dataBytes;
    d.created = false;
    return ok;
}

void CWaveFile::SetFormat(const WaveFormat& format)
{
    d_->format = format;
    Normalise(d_->format);
    d_->bytesPerValue = (d_->format.bitsPerSample + 7) / 8;
}

const WaveFormat& CWaveFile::Format() const { return d_->format; }
uint32_t CWaveFile::DataBytes() const
{
    if (d_->ioUsed == 0)
        return d_->dataBytes;
    return static_cast<uint32_t>(std::max<int64_t>(d_->dataBytes, d_->ioStart + static_cast<int64_t>(d_->ioUsed)));
}

void CWaveFile::SetOutput(WaveOutput output)
{
    d_->output = output;
    d_->end = d_->begin;
}
void CWaveFile::SetPlaySink(PlaySink* sink) { d_->playSink = sink; }
void CWaveFile::AttachRunFlags(RunFlags* flags) { d_->flags = flags ? flags : &d_->ownFlags; }
RunFlags& CWaveFile::Flags() { return *d_->flags; }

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

std::string CWaveFile::ErrorText(int code) { return TextOf(code); }

int CWaveFile::ReportFileError(int code, Prompter& prompter)
{
    if (code != 0)
        prompter.ShowMessage(TextOf(code), "File Error", MsgIcon::Warning);
    return code;
}

}  // namespace faceton
