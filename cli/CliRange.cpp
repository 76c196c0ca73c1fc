/*
 * Checks typed ranges and positions against the data size of a wave file and lowers them to frame
 * boundaries. The resolvers return an empty string on success, else the reason that RefuseRange
 * prints.
 */
#include "cli/CliRange.h"

#include <algorithm>
#include <iostream>

#include "core/wave/CWaveFile.h"

namespace faceton::cli {

bool ExtentOf(const std::string& path, DataExtent& extent)
{
    WaveInfo info;
    if (CWaveFile::GetWaveInfo(path, info, nullptr) != WaveOk)
        return false;
    extent.dataBytes = info.dataBytes;
    // At least 1, because the resolvers take remainders by it.
    extent.blockAlign = std::max<uint32_t>(1, info.blockAlign);
    return true;
}

std::string ResolveRange(ByteRange& range, const DataExtent& extent)
{
    const uint32_t end = range.end == 0 ? extent.dataBytes : range.end;
    if (range.start > end)
        return "das Ende liegt vor dem Anfang";
    if (end > extent.dataBytes)
        return "die Daten sind nur " + std::to_string(extent.dataBytes) + " Bytes lang";
    // With frames of 4 bytes, 10:21 becomes 8:20, while 5:7 becomes 4:4 and is refused below as
    // empty.
    range.start -= range.start % extent.blockAlign;
    range.end = end - end % extent.blockAlign;
    if (range.start == range.end)
        return "der Bereich enthält keinen ganzen Frame";
    return {};
}

std::string ResolvePosition(uint32_t& position, const DataExtent& extent)
{
    if (position > extent.dataBytes)
        return "die Daten sind nur " + std::to_string(extent.dataBytes) + " Bytes lang";
    position -= position % extent.blockAlign;
    return {};
}

int RefuseRange(const std::string& text, const std::string& reason, bool position)
{
    std::cerr << (position ? "Ungültige Position " : "Ungültiger Bereich ") << text << ": " << reason << "\n";
    return kExitBadUsage;
}

} // namespace faceton::cli
