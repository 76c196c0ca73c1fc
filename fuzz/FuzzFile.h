#pragma once
// Writes the fuzzer's input to a private file, since the parsers under test read files. The files
// go to memory (/dev/shm) where there is such a folder: a disk's file system would hold a target
// to a few hundred inputs a second.

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace faceton::fuzz {

// A path of this process's own for the given suffix.
inline std::string ScratchPath(const char* suffix)
{
    struct stat st { };
    const char* folder = ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
    return std::string(folder) + "/faceton-fuzz-" + std::to_string(::getpid()) + suffix;
}

inline std::string WriteInput(const uint8_t* data, size_t size, const char* suffix)
{
    const std::string path = ScratchPath(suffix);
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

} // namespace faceton::fuzz
