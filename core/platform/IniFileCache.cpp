/*
 * Reads go through Current, which compares the file's stat data with the snapshot and loads the
 * file again only when they differ; Rewrite always loads afresh. Const reads refill the mutable
 * snapshot without a lock, so calls on one instance must not overlap across threads.
 */
#include "core/platform/IniFileCache.h"

#include <cerrno>
#include <sys/stat.h>

namespace faceton {

IniFileCache::IniFileCache(std::filesystem::path file)
    : file_(std::move(file))
{
}

// The returned pointer holds only until the next Current or Rewrite, which may drop the snapshot.
const IniDocument* IniFileCache::Current() const
{
    struct stat st { };
    if (::stat(file_.c_str(), &st) != 0) {
        static const IniDocument kEmpty;
        snapshot_.reset();
        return errno == ENOENT ? &kEmpty : nullptr;
    }
    if (snapshot_ && snapshot_->device == st.st_dev && snapshot_->inode == st.st_ino
        && snapshot_->size == st.st_size && snapshot_->modified.tv_sec == st.st_mtim.tv_sec
        && snapshot_->modified.tv_nsec == st.st_mtim.tv_nsec)
        return &snapshot_->document;
    // The stat was taken before this load, so a file replaced in between is kept under its old
    // identity and loaded again at the next read.
    auto document = IniDocument::Load(file_);
    if (!document) {
        snapshot_.reset();
        return nullptr;
    }
    snapshot_ = Snapshot {st.st_dev, st.st_ino, st.st_size, st.st_mtim, std::move(*document)};
    return &snapshot_->document;
}

std::optional<std::string> IniFileCache::Get(std::string_view section, std::string_view key) const
{
    const IniDocument* doc = Current();
    return doc ? doc->Get(section, key) : std::nullopt;
}

std::vector<std::string> IniFileCache::Keys(std::string_view section) const
{
    const IniDocument* doc = Current();
    return doc ? doc->Keys(section) : std::vector<std::string>();
}

bool IniFileCache::Rewrite(const std::function<bool(IniDocument&)>& change)
{
    snapshot_.reset();
    auto document = IniDocument::Load(file_);
    return document && change(*document) && document->Save(file_);
}

} // namespace faceton
