// Opens arbitrary bytes as a wave file and reads every block of it, then appends to it.
#include "core/wave/CWaveFile.h"
#include "fuzz/FuzzFile.h"

using namespace faceton;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::WriteInput(data, size, ".wav");
    // One object for every input: its buffers are large, and a reopened object must not carry
    // anything over from the file before.
    static CWaveFile wave;
    if (wave.OpenRead(path) == WaveOk) {
        ReadCursor cursor;
        cursor.end = wave.DataBytes();
        while (wave.ReadBlock(1024, 1024, cursor) == 0) {
        }
        static_cast<void>(wave.Close()); // only read
        WaveFormat format = wave.Format();
        if (wave.OpenWrite(path, format, WaveWriteMode::Append) == WaveOk) {
            for (int i = 0; i < 100; ++i)
                wave.PutSample(i * 1000);
            (void)wave.FinishWrite(true); // the fuzzer looks for crashes, not for the outcome
        }
    }
    std::remove(path.c_str());
    return 0;
}
