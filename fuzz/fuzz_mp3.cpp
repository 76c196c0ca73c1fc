// Converts arbitrary bytes as an MP3 file, and parses them as frame headers.
#include <unistd.h>

#include "core/tools/ConvertMp3.h"
#include "core/tools/Mp3Frame.h"
#include "core/wave/CWaveFile.h"
#include "fuzz/FuzzFile.h"

using namespace faceton;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Mp3Header header;
    int freeBytes = 0;
    ParseFrameHeader(data, size, header, 0, &freeBytes);
    FindMp3Sync(data, 0, size);

    const std::string path = fuzz::WriteInput(data, size, ".mp3");
    std::string wave = fuzz::ScratchPath("-out.wav"); // the conversion may name another file
    if (ConvertMp3(path, wave, "/tmp") == 0) {
        WaveInfo info;
        // A conversion that reports success has written a readable wave of whole frames.
        if (CWaveFile::GetWaveInfo(wave, info, nullptr) != WaveOk || info.bitsPerSample != 16
            || info.dataBytes % static_cast<uint32_t>(info.blockAlign) != 0)
            __builtin_trap();
        std::remove(wave.c_str());
    }
    std::remove(path.c_str());
    return 0;
}
