/*
 * Keeps a list of wave files with their playing times and stores it as a binary file: a header
 * with signature, date and time, then records of fixed size. Loading goes from CPlaylist::Load
 * through ReadPlaylistFile and ReadEntries to DecodeEntry; saving goes from Save through
 * WritePlaylistFile to EncodePlaylist, which uses the same offsets. CPlaylist holds the entries,
 * their total time and a modified flag, and its editing methods must keep the three in step. The
 * free functions only return results, while the CPlaylist methods that take a Prompter also tell
 * the user about failures.
 */
#include "core/tools/PlaylistFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include "core/platform/Prompter.h"
#include "core/platform/AtomicFile.h"
#include "core/wave/CWaveFile.h"
#include "core/wave/FileBytes.h"

namespace faceton {

namespace {

// The first two offsets count from the start of the header, the next two from the start of a
// record. Reader and writer share the record offsets, so changing one makes existing files
// unreadable.
constexpr size_t kDateOffset = 32;
constexpr size_t kTimeOffset = 42;
constexpr size_t kSizeOffset = 516;
constexpr size_t kTimeMsOffset = 520;
// Entries read per file access.
constexpr size_t kEntriesPerRead = 64;

// One record; false when its path has no terminator.
bool DecodeEntry(const uint8_t* record, PlaylistEntry& entry)
{
    const void* end = std::memchr(record, 0, kPlaylistPathBytes);
    if (!end)
        return false;
    entry.path.assign(reinterpret_cast<const char*>(record), static_cast<const uint8_t*>(end) - record);
    entry.dataBytes = GetLe32(record + kSizeOffset);
    entry.playMs = static_cast<int32_t>(GetLe32(record + kTimeMsOffset));
    return true;
}

bool HasSignature(const uint8_t* header)
{
    const size_t length = std::strlen(kPlaylistSignature);
    // The terminator is compared as well, so a longer text that merely begins with the signature
    // is refused.
    return std::memcmp(header, kPlaylistSignature, length + 1) == 0;
}

PlaylistRead ReadEntries(int fd, uint64_t fileBytes, std::vector<PlaylistEntry>& entries)
{
    uint8_t header[kPlaylistHeaderBytes];
    if (!ReadAllAt(fd, header, sizeof header, 0) || !HasSignature(header))
        return PlaylistRead::BadFile;
    // Rounds down, so an incomplete record at the end of the file is ignored.
    const uint64_t count = (fileBytes - kPlaylistHeaderBytes) / kPlaylistEntryBytes;
    // Checked before the reserve, so that the size of a damaged or foreign file cannot demand a
    // huge allocation.
    if (count > kMaxPlaylistEntries)
        return PlaylistRead::BadFile;
    entries.reserve(static_cast<size_t>(count));
    std::vector<uint8_t> block(kEntriesPerRead * kPlaylistEntryBytes);
    for (uint64_t first = 0; first < count; first += kEntriesPerRead) {
        const int64_t offset = static_cast<int64_t>(kPlaylistHeaderBytes + first * kPlaylistEntryBytes);
        const int64_t got = ReadSomeAt(fd, block.data(), block.size(), offset);
        if (got < 0)
            return PlaylistRead::BadFile;
        // A file that shrank since its size was taken simply ends the list there.
        const uint64_t whole = std::min<uint64_t>(static_cast<uint64_t>(got) / kPlaylistEntryBytes, count - first);
        // The count is capped at count - first, so bytes added to the file after its size was
        // taken are not read as entries.
        for (uint64_t i = 0; i < whole; ++i) {
            PlaylistEntry entry;
            if (!DecodeEntry(block.data() + i * kPlaylistEntryBytes, entry))
                return PlaylistRead::BadFile;
            entries.push_back(std::move(entry));
        }
        if (whole < kEntriesPerRead)
            break;
    }
    return PlaylistRead::Ok;
}

// Writes text with its terminator at offset of the header.
void PutText(std::vector<uint8_t>& bytes, size_t offset, const char* text)
{
    std::memcpy(bytes.data() + offset, text, std::strlen(text) + 1);
}

} // namespace

// Playing time of 16-bit samples, hence the factor 2 for bytes per sample: 1764000 bytes of stereo
// at 44100 Hz are 176400 bytes per second, so 10000 ms. The product needs 64 bits, since dataBytes
// * 1000 soon exceeds 32. The cap at the largest int32_t matters only when channels times rate is
// below 1000. Zero channels or a zero rate give 0 instead of a division by zero.
int32_t PlayingTimeMs(uint32_t dataBytes, uint32_t channels, uint32_t samplesPerSec)
{
    if (channels == 0 || samplesPerSec == 0)
        return 0;
    const uint64_t ms = uint64_t {dataBytes} * 1000 / (uint64_t {channels} * samplesPerSec * 2);
    return static_cast<int32_t>(std::min<uint64_t>(ms, std::numeric_limits<int32_t>::max()));
}

// Minutes are not carried into hours, so 3600000 ms gives "60:00.000". The remainder is at most
// 59999 ms, so the seconds never round up to 60.
std::string FormatPlaylistTime(int64_t ms)
{
    char text[64];
    // Six places for the seconds, so that they keep their leading zero ("02:05.500").
    std::snprintf(text, sizeof text, "%02lld:%06.3f", static_cast<long long>(ms / 60000),
        static_cast<double>(ms % 60000) * 0.001);
    return text;
}

PlaylistRead ReadPlaylistFile(const std::string& path, std::vector<PlaylistEntry>& entries)
{
    entries.clear();
    // O_NONBLOCK: a pipe under the name must not stall the open; it is refused below.
    FileHandle fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status { };
    if (fd.Get() < 0 || ::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        return PlaylistRead::CannotOpen;
    const auto fileBytes = static_cast<uint64_t>(status.st_size);
    // A file shorter than one record counts as an empty list, and its signature is not looked at.
    if (fileBytes < kPlaylistEntryBytes)
        return PlaylistRead::Ok;
    const PlaylistRead result = ReadEntries(fd.Get(), fileBytes, entries);
    // Records decoded before the bad one are dropped too, so a caller gets a whole list or none.
    if (result != PlaylistRead::Ok)
        entries.clear();
    return result;
}

// Builds the complete file image in memory. An empty result means that an entry cannot be stored;
// an empty list still yields a header, so the two cannot be confused.
std::vector<uint8_t> EncodePlaylist(const std::vector<PlaylistEntry>& entries, std::time_t when)
{
    // The zero fill supplies each path's terminator and clears the bytes that no field covers.
    std::vector<uint8_t> bytes(kPlaylistHeaderBytes + entries.size() * kPlaylistEntryBytes, 0);
    std::tm local { };
    localtime_r(&when, &local);
    char date[16];
    char time[16];
    // Held to two digits each, so that no field can run into the next.
    std::snprintf(date, sizeof date, "%02d/%02d/%02d", (local.tm_mon + 1) % 100, local.tm_mday % 100,
        (local.tm_year % 100 + 100) % 100);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", local.tm_hour % 100, local.tm_min % 100,
        local.tm_sec % 100);
    PutText(bytes, 0, kPlaylistSignature);
    PutText(bytes, kDateOffset, date);
    PutText(bytes, kTimeOffset, time);
    uint8_t* record = bytes.data() + kPlaylistHeaderBytes;
    for (const PlaylistEntry& entry : entries) {
        // DecodeEntry needs a terminator within kPlaylistPathBytes and stops at the first one, so
        // a longer path would make the file unreadable and one with an embedded zero would come
        // back shortened.
        if (entry.path.size() >= kPlaylistPathBytes || entry.path.find('\0') != std::string::npos)
            return {};
        std::memcpy(record, entry.path.data(), entry.path.size());
        PutLe32(record + kSizeOffset, entry.dataBytes);
        PutLe32(record + kTimeMsOffset, static_cast<uint32_t>(entry.playMs));
        record += kPlaylistEntryBytes;
    }
    return bytes;
}

bool WritePlaylistFile(const std::string& path, const std::vector<PlaylistEntry>& entries, std::time_t when)
{
    const std::vector<uint8_t> bytes = EncodePlaylist(entries, when);
    // A refused encoding ends here, before the existing file is touched.
    return !bytes.empty() && ReplaceFileContents(path, bytes.data(), bytes.size());
}

void CPlaylist::Clear()
{
    entries_.clear();
    totalMs_ = 0;
    modified_ = false;
}

PlaylistRead CPlaylist::Load(const std::string& path, Prompter& prompter)
{
    // The old list is gone even when loading fails; the total then stays 0, because a failed read
    // leaves no entries.
    Clear();
    const PlaylistRead result = ReadPlaylistFile(path, entries_);
    if (result == PlaylistRead::CannotOpen)
        prompter.ShowMessage(CWaveFile::ErrorText(WaveErrOpen), "", MsgIcon::Warning);
    else if (result == PlaylistRead::BadFile)
        prompter.ShowMessage(kPlaylistBadFileText, "", MsgIcon::Warning);
    for (const PlaylistEntry& entry : entries_)
        totalMs_ += entry.playMs;
    return result;
}

bool CPlaylist::AddFile(const std::string& wavePath, Prompter& prompter)
{
    std::error_code ec;
    // Stored as an absolute path, so that the entry does not depend on the working directory at
    // the time of loading. The length check below therefore applies to this form, not to the name
    // passed in.
    const std::string full = std::filesystem::absolute(wavePath, ec).string();
    WaveInfo info;
    if (ec || CWaveFile::GetWaveInfo(full, info, nullptr) != WaveOk) {
        prompter.ShowMessage(kPlaylistBadFileText, "", MsgIcon::Warning);
        return false;
    }
    if (full.size() >= kPlaylistPathBytes) {
        prompter.ShowMessage(kPlaylistPathTooLongText, "", MsgIcon::Warning);
        return false;
    }
    const int32_t ms = PlayingTimeMs(info.dataBytes, static_cast<uint32_t>(info.channels), info.samplesPerSec);
    entries_.push_back({full, info.dataBytes, ms});
    totalMs_ += ms;
    modified_ = true;
    return true;
}

// Stops at the first file refused, so the user sees one message; the files added before it stay in
// the list.
bool CPlaylist::AddFiles(const std::vector<std::string>& wavePaths, Prompter& prompter)
{
    for (const std::string& path : wavePaths)
        if (!AddFile(path, prompter))
            return false;
    return true;
}

bool CPlaylist::Remove(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= entries_.size())
        return false;
    // Must come before the erase, while the index still names the entry being removed.
    totalMs_ -= entries_[static_cast<size_t>(index)].playMs;
    entries_.erase(entries_.begin() + index);
    modified_ = true;
    return true;
}

bool CPlaylist::MoveUp(int index)
{
    if (index <= 0 || static_cast<size_t>(index) >= entries_.size())
        return false;
    std::swap(entries_[static_cast<size_t>(index)], entries_[static_cast<size_t>(index) - 1]);
    modified_ = true;
    return true;
}

bool CPlaylist::MoveDown(int index)
{
    // Moving an entry down is the same swap as moving its successor up: index 0 becomes MoveUp(1).
    // The sign is tested first, because the cast would turn a negative index into a huge one.
    return index >= 0 && static_cast<size_t>(index) + 1 < entries_.size() && MoveUp(index + 1);
}

bool CPlaylist::Save(const std::string& path, Prompter& prompter, std::time_t when)
{
    if (path.empty()) {
        prompter.ShowMessage(kPlaylistEmptyNameText, "", MsgIcon::Warning);
        return false;
    }
    if (!WritePlaylistFile(path, entries_, when)) {
        prompter.ShowMessage(kPlaylistBadFileText, "", MsgIcon::Warning);
        return false;
    }
    // Reached only after a successful write, so a failed save leaves the list marked as modified
    // and OfferSave asks again.
    modified_ = false;
    return true;
}

// True means the caller may go on: nothing was modified, the user did not answer yes, or the save
// succeeded. Declining keeps the modified flag set. False comes only from a save that failed.
bool CPlaylist::OfferSave(const std::string& path, Prompter& prompter, std::time_t when)
{
    if (!modified_ || prompter.AskYesNo(kPlaylistModifiedQuestion, "") != MsgAnswer::Yes)
        return true;
    return Save(path, prompter, when);
}

} // namespace faceton
