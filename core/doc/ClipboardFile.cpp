/*
 * Deletes the held wave and its peak file before taking another path; the same path stays.
 */
#include "core/doc/ClipboardFile.h"

#include "core/wave/PeakFile.h"

namespace faceton {

void ClipboardFile::Set(const std::string& path)
{
    if (path != path_)
        Clear();
    path_ = path;
}

void ClipboardFile::Clear()
{
    if (!path_.empty())
        RemoveWaveWithPeak(path_);
    path_.clear();
}

} // namespace faceton
