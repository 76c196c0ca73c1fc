#pragma once
// Writes the fuzzer's input to a private file, since the parsers under test read files. The files
// go to memory (/dev/shm) where there is such a folder: a disk's file system would hold a target
// to a few hundred inputs a second.

#include <cstdint>
#include <cstdio>
#include <ctime>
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

// Each input gets a modification time of its own. Readers keep a file they read while its
// identity, size and time stay the same, and the same path, rewritten within one tick of the
// file system's clock, would otherwise show them the previous input.
inline std::string WriteInput(const uint8_t* data, size_t size, const char* suffix)
{
    static long long inputs = 0;
    const std::string path = ScratchPath(suffix);
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fflush(f);
        ++inputs;
        const timespec times[2] = {{0, UTIME_OMIT}, {inputs / 1000000000, inputs % 1000000000}};
        ::futimens(::fileno(f), times);
        std::fclose(f);
    }
    return path;
}

} // namespace faceton::fuzz
