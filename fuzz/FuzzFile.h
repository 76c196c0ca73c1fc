#pragma once
// Writes the fuzzer's input to a private file, since the parsers under test read files.

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace faceton::fuzz {

inline std::string WriteInput(const uint8_t* data, size_t size, const char* suffix)
{
    const std::string path = "/tmp/faceton-fuzz-" + std::to_string(::getpid()) + suffix;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

}  // namespace faceton::fuzz
