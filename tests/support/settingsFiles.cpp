/*
 * Moves whole files between disk and strings without newline translation and lists a folder as one
 * newline-terminated name per line.
 */
#include "support/settingsFiles.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

namespace faceton::test {

std::string ReadText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const std::filesystem::path& file, const std::string& text)
{
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before returning.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

std::string ListFolder(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order.
    std::sort(names.begin(), names.end());
    std::string list;
    for (const auto& name : names)
        list += name + "\n";
    return list;
}

} // namespace faceton::test
