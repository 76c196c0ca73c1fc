#pragma once
// An INI file read once and kept while the file on disk stays the same: same file identity, size
// and modification time. Every writer replaces the file by a rename, which changes its identity,
// so another instance's writes are seen at the next read. Reading the whole file for every value
// made a large settings or presets file slow to work with.

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "core/platform/IniDocument.h"

namespace faceton {

class IniFileCache {
public:
    explicit IniFileCache(std::filesystem::path file);

    // The value or keys as the file now stands (see IniDocument); a missing file reads as empty,
    // and so does a file that exists but cannot be read.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    std::vector<std::string> Keys(std::string_view section) const;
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

    // The document as the file now stands, or nothing when it exists but cannot be read.
    const IniDocument* Current() const;

    std::filesystem::path file_;
    mutable std::optional<Snapshot> snapshot_;
};

} // namespace faceton
