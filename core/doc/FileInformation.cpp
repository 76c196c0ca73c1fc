/*
 * Reads the wave header once and turns it, the path and the file system's modification time into
 * label and value texts, building every row even when the header cannot be read.
 */
#include "core/doc/FileInformation.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>

#include "core/wave/CWaveFile.h"

namespace faceton {

namespace {

std::string Printf(const char* format, auto... values)
{
    // Text beyond 63 characters is cut off.
    char text[64];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

std::string ModificationTime(const std::string& path)
{
    struct stat st { };
    // A failed stat leaves the row's value blank.
    if (::stat(path.c_str(), &st) != 0)
        return {};
    std::tm local {};
    localtime_r(&st.st_mtime, &local);
    char text[128];
    // strftime returns 0 when the text does not fit, and the buffer must not be read then.
    return std::strftime(text, sizeof text, "%x, %X", &local) > 0 ? text : std::string();
}

// Minutes and seconds with milliseconds, "%02d:%05.3f".
std::string Duration(const WaveInfo& info)
{
    const int64_t bytesPerSecond = int64_t {info.blockAlign} * info.samplesPerSec;
    // The product needs 64 bits, as it passes 32 bits at about 4.3 MB of data. A zero byte rate
    // gives a length of 0 instead of a division by zero.
    const int64_t ms = bytesPerSecond > 0 ? int64_t {info.dataBytes} * 1000 / bytesPerSecond : 0;
    // 13230000 bytes at 176400 bytes per second are 75000 ms, shown as 01:15.000. Minutes run on
    // past 59, as there is no hours field.
    return Printf("%02d:%05.3f", static_cast<int>(ms / 60000), static_cast<double>(ms % 60000) / 1000.0);
}

} // namespace

std::vector<std::pair<std::string, std::string>> FileInformation(const std::string& path, Prompter& prompter)
{
    const std::filesystem::path file(path);
    std::string folder = file.parent_path().string();
    // A bare file name keeps an empty folder here, and the root is not given a second slash.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    WaveInfo info;
    const bool readable = CWaveFile::GetWaveInfo(path, info, &prompter) == WaveOk;
    return {
        {"Dateiname:", file.filename().string()},
        {"Pfadname:", folder},
        {"Dateigröße:", Printf("%ld bytes", static_cast<long>(info.dataBytes))},
        {"Länge:", readable ? Duration(info) : "Error Reading File"},
        {"Kanäle:", info.channels == 2 ? "Stereo" : "Mono"},
        {"Sample Rate:", Printf("%ld", static_cast<long>(info.samplesPerSec))},
        {"Bits pro Sample:", Printf("%d", info.bitsPerSample)},
        {"Zuletzt modifiziert am:", ModificationTime(path)},
    };
}

} // namespace faceton
