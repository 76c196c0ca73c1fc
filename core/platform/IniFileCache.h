#pragma once
// An INI file read once and kept while the file on disk stays the same: same file identity, size
// and modification time. Every writer replaces the file by a rename, which changes its identity,
// so another instance's writes are seen at the next read. Reading the whole file for every value
// made a large settings or presets file slow to work with.

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/types.h>

#include "core/platform/IniDocument.h"

namespace faceton {

class IniFileCache {
public:
    explicit IniFileCache(std::filesystem::path file);

    // The document as the file now stands; a missing file reads as empty. Nothing when the file
    // exists but cannot be read.
    const IniDocument* Current() const;
    // Applies change to the file as it is now, not to the kept copy (what is written must build on
    // the file as it is), and saves it. False, with the file as it was, when the file cannot be
    // read, change refuses or the file cannot be written.
    bool Rewrite(const std::function<bool(IniDocument&)>& change);

    const std::filesystem::path& File() const { return file_; }

private:
    struct Snapshot {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
        timespec modified {};
        IniDocument document;
    };

    std::filesystem::path file_;
    mutable std::optional<Snapshot> snapshot_;
};

} // namespace faceton
