#include "core/tools/ConvertMp3.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/platform/Services.h"
#include "core/platform/WorkProgress.h"
#include "core/tools/Mp3Decoder.h"
#include "core/wave/CWaveFile.h"
#include "core/wave/FileBytes.h"
#include "core/wave/FileNames.h"

namespace faceton {

namespace {

constexpr size_t kReadBlock = 8192;
constexpr size_t kBufferBytes = 16384;
// The buffer is refilled when this many unconsumed bytes or fewer remain.
constexpr size_t kRefillAt = 1000;
constexpr size_t kTagHeaderBytes = 10;
// Free-format headers whose length the first-frame search tries to find; after that many
// failures they are passed over, so that a file of unconfirmed headers costs no more than one
// of plain bytes.
constexpr int kFreeFormatGuesses = 16;

// Where the search for the first frame starts: behind an ID3v2.3 tag, 10 bytes in for a tag of
// any other version (which is not skipped), else at the start.
int64_t AudioStart(int fd)
{
    uint8_t tag[kTagHeaderBytes];
    if (ReadSomeAt(fd, tag, sizeof tag, 0) != static_cast<int64_t>(sizeof tag) || std::memcmp(tag, "ID3", 3) != 0)
        return 0;
    if (tag[3] != 3)
        return kTagHeaderBytes;
    const uint32_t size = static_cast<uint32_t>(tag[6] & 0x7F) << 21 | static_cast<uint32_t>(tag[7] & 0x7F) << 14
        | static_cast<uint32_t>(tag[8] & 0x7F) << 7 | static_cast<uint32_t>(tag[9] & 0x7F);
    return static_cast<int64_t>(kTagHeaderBytes) + size;
}

struct FirstFrame {
    int64_t offset = 0;
    Mp3Header header;
    int length = 0;
    int freeBytes = 0;
};

// The first valid frame header at or after start, each looked at with up to kReadBlock bytes
// from it. The file is read once, in a window that moves on as the search does.
bool FindFirstFrame(int fd, int64_t start, FirstFrame& first)
{
    std::array<uint8_t, kBufferBytes> window;
    int64_t windowStart = start;
    size_t windowBytes = 0;
    bool atEnd = false;
    int guesses = 0;
    for (int64_t p = start;;) {
        if (p + static_cast<int64_t>(kReadBlock) > windowStart + static_cast<int64_t>(windowBytes) && !atEnd) {
            const int64_t got = ReadSomeAt(fd, window.data(), window.size(), p);
            if (got < 0)
                return false;
            windowStart = p;
            windowBytes = static_cast<size_t>(got);
            atEnd = windowBytes < window.size();
        }
        const auto from = static_cast<size_t>(p - windowStart);
        const size_t end = std::min(windowBytes, from + kReadBlock);
        const size_t i = FindMp3Sync(window.data(), from, end);
        if (i == end) {
            // The last byte may begin a sync that the next window completes.
            if (atEnd && end == windowBytes)
                return false;
            p = windowStart + static_cast<int64_t>(std::max(end - 1, from + 1));
            continue;
        }
        const size_t available = std::min(windowBytes - i, kReadBlock);
        int freeBytes = 0;
        const bool guess = guesses < kFreeFormatGuesses;
        const int length = ParseFrameHeader(window.data() + i, available, first.header, guess ? 0 : -1, &freeBytes);
        Mp3Header seen;
        if (length == 0 && guess && DecodeMp3Header(window.data() + i, available, seen) && seen.bitrateIndex == 0)
            ++guesses;
        if (length > kMp3HeaderBytes) {
            first.offset = windowStart + static_cast<int64_t>(i);
            first.length = length;
            first.freeBytes = freeBytes;
            return true;
        }
        p = windowStart + static_cast<int64_t>(i) + 1;
    }
}

bool NameTaken(const std::string& path)
{
    struct stat status { };
    return ::lstat(path.c_str(), &status) == 0;
}

std::string FileName(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);  // npos + 1 == 0: no folder
}

// A name beside path that no file has yet: path itself when free, else the next numbered one.
std::string FreeName(const std::string& path)
{
    return NameTaken(path) ? MakeNumberedName(path, 1) : path;
}

// Creates the wave file at a free name (wavePath receives it): beside the MP3 file, or in the
// temporary folder when it cannot be made there. A name already taken by something that is not
// a writable file goes to the temporary folder at once, so that nothing is written through a link
// or over a file that was not ours.
bool CreateWave(CWaveFile& wave, std::string& wavePath, const WaveFormat& format, const std::string& tempPath)
{
    std::string name = wavePath;
    struct stat status { };
    bool tryHere = true;
    if (::lstat(name.c_str(), &status) == 0) {
        tryHere = S_ISREG(status.st_mode) && ::access(name.c_str(), W_OK) == 0;
        if (tryHere)
            name = MakeNumberedName(name, 1);
    }
    if (tryHere && !name.empty()) {
        const int code = wave.OpenWrite(name, format, WaveWriteMode::New);
        if (code == WaveOk) {
            wavePath = name;
            return true;
        }
        ::unlink(name.c_str());
        if (code != WaveErrWrite)
            return false;
    }
    name = FreeName(InTempDirectory(tempPath, FileName(wavePath)));
    if (name.empty())
        return false;
    if (wave.OpenWrite(name, format, WaveWriteMode::New) != WaveOk) {
        ::unlink(name.c_str());
        return false;
    }
    wavePath = name;
    return true;
}

// The input side of the decoding: unconsumed bytes at the front of a buffer that is topped up
// to kReadBlock bytes from the file.
class FrameBuffer {
public:
    FrameBuffer(int fd, int64_t offset)
        : fd_(fd)
        , next_(offset)
    {
    }

    // Moves the unconsumed bytes to the front and reads up to kReadBlock. False on a read error.
    bool Fill()
    {
        std::memmove(bytes_.data(), bytes_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
        if (end_ >= kReadBlock)
            return true;
        const int64_t got = ReadSomeAt(fd_, bytes_.data() + end_, kReadBlock - end_, next_);
        if (got < 0)
            return false;
        atEnd_ = got == 0;
        end_ += static_cast<size_t>(got);
        next_ += got;
        return true;
    }

    const uint8_t* Data() const { return bytes_.data() + begin_; }
    size_t Unconsumed() const { return end_ - begin_; }
    // The file position of the first unconsumed byte.
    uint64_t Offset() const { return static_cast<uint64_t>(next_) - Unconsumed(); }
    bool AtEnd() const { return atEnd_; }
    void Consume(size_t bytes) { begin_ += bytes; }
    // Skips one byte and what follows up to the next sync, keeping a last byte that may begin one.
    void SkipToNextSync()
    {
        const size_t sync = FindMp3Sync(bytes_.data(), begin_ + 1, end_);
        begin_ = sync == end_ ? std::max(begin_ + 1, end_ - 1) : sync;
    }

private:
    int fd_;
    int64_t next_;
    std::array<uint8_t, kBufferBytes> bytes_ {};
    size_t begin_ = 0;
    size_t end_ = 0;
    bool atEnd_ = false;
};

bool WritePcm(CWaveFile& wave, const int16_t* pcm, size_t bytes)
{
    for (size_t i = 0; i < bytes / 2; ++i)
        if (!wave.PutSample(pcm[i] * 256))
            return false;
    return true;
}

// Decodes every frame from the first on into the wave file. False on a read or write error,
// and when not a single frame could be decoded: a header alone is no audio.
bool DecodeFrames(int fd, const FirstFrame& first, CMp3Decoder& decoder, CWaveFile& wave)
{
    FrameBuffer input(fd, first.offset);
    std::array<int16_t, kMaxFramePcmBytes / 2> pcm;
    bool decoded = false;
    const auto fileBytes = static_cast<uint64_t>(std::max<off_t>(::lseek(fd, 0, SEEK_END), 0));
    for (;;) {
        if (input.Unconsumed() <= kRefillAt && !input.AtEnd()) {
            if (!input.Fill())
                return false;
            continue;
        }
        if (input.Unconsumed() < static_cast<size_t>(kMp3HeaderBytes))
            return decoded;
        const FrameDecode frame = decoder.DecodeFrame(input.Data(), input.Unconsumed(), pcm.data());
        switch (frame.result) {
        case FrameResult::Decoded:
            if (!WritePcm(wave, pcm.data(), frame.produced))
                return false;
            input.Consume(frame.consumed);
            decoded = true;
            WorkProgress::Report(input.Offset(), fileBytes);
            break;
        case FrameResult::Incomplete:
            // A frame cut off by the end of the file is left out.
            if (input.AtEnd())
                return decoded;
            if (!input.Fill())
                return false;
            break;
        case FrameResult::NotAFrame:
        case FrameResult::Damaged:
            input.SkipToNextSync();
            break;
        }
    }
}

WaveFormat PcmFormat(const Mp3OutputInfo& info)
{
    WaveFormat format;
    format.formatTag = 1;
    format.channels = static_cast<uint16_t>(info.channels);
    format.samplesPerSec = static_cast<uint32_t>(info.sampleRate);
    format.blockAlign = static_cast<uint16_t>(info.channels * 2);
    format.avgBytesPerSec = format.samplesPerSec * format.blockAlign;
    format.bitsPerSample = 16;
    return format;
}

} // namespace

int ConvertMp3(const std::string& mp3Path, std::string& wavePath, const std::string& tempPath)
{
    // O_NONBLOCK: a pipe under the name must not stall the open; it is refused below.
    FileHandle mp3(::open(mp3Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status { };
    if (mp3.Get() < 0 || ::fstat(mp3.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    FirstFrame first;
    CMp3Decoder decoder;
    if (!FindFirstFrame(mp3.Get(), AudioStart(mp3.Get()), first)
        || !decoder.InitDecoder(first.header, first.length, first.freeBytes))
        return -1;
    CWaveFile wave;
    std::string name = wavePath;
    if (!CreateWave(wave, name, PcmFormat(decoder.DecoderOutputInfo()), tempPath))
        return -1;
    bool done = DecodeFrames(mp3.Get(), first, decoder, wave) && wave.FinishWrite();
    done = wave.Close() && done;
    if (!done) {
        ::unlink(name.c_str());
        return -1;
    }
    wavePath = name;
    return 0;
}

bool IsMp3Path(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return false;
    const std::string extension = path.substr(dot + 1);
    return extension.size() == 3 && (extension[0] | 0x20) == 'm' && (extension[1] | 0x20) == 'p' && extension[2] == '3';
}

std::string Mp3WaveName(const std::string& mp3Path)
{
    const size_t nameStart = mp3Path.rfind('/') + 1;  // npos + 1 == 0: no folder
    const size_t dot = mp3Path.rfind('.');
    const size_t stem = dot == std::string::npos || dot < nameStart ? mp3Path.size() : dot;
    return mp3Path.substr(0, stem) + ".wav";
}

std::optional<std::string> ConvertMp3ForOpening(const std::string& mp3Path, Services& services)
{
    std::string wavePath = Mp3WaveName(mp3Path);
    int result = -1;
    {
        WaitCursorScope wait(services.pump);
        services.pump.ShowStatusText(kConvertingMp3Status);
        result = ConvertMp3(mp3Path, wavePath, services.app.tempPath);
    }
    if (result != 0) {
        services.prompter.ShowMessage(kConvertMp3FailedText, "", MsgIcon::Warning);
        return std::nullopt;
    }
    return wavePath;
}

} // namespace faceton
