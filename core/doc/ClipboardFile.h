#pragma once
// The clipboard file: one temporary wave file per process holding the last copied range. The
// front end builds one and hands it to every document; whether it holds data decides whether the
// paste commands are enabled.

#include <string>

namespace faceton {

class ClipboardFile {
public:
    ClipboardFile() = default;
    // The program ends: the file goes.
    ~ClipboardFile() { Clear(); }
    ClipboardFile(const ClipboardFile&) = delete;
    ClipboardFile& operator=(const ClipboardFile&) = delete;

    bool HasData() const { return !path_.empty(); }
    // Empty while nothing is copied.
    const std::string& Path() const { return path_; }
    // Takes over a file just written with the copied range; the previous one is deleted.
    void Set(const std::string& path);
    // Deletes the file and forgets it.
    void Clear();

private:
    std::string path_;
};

} // namespace faceton
