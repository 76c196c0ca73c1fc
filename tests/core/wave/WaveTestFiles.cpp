/*
 * Round-trips sample values through CWaveFile: a test builds a format, writes values one by one,
 * reads them back block by block and compares them with what the chosen depth can hold.
 */
#include "WaveTestFiles.h"

#include <algorithm>

namespace faceton::test {

WaveFormat PcmFormat(int channels, uint32_t rate, int bits)
{
    WaveFormat f;
    f.formatTag = 1;
    f.channels = static_cast<uint16_t>(channels);
    f.samplesPerSec = rate;
    // Depths round up to whole bytes: 20 bits in stereo give 2 * ((20 + 7) / 8) = 6 bytes per
    // frame.
    f.blockAlign = static_cast<uint16_t>(channels * ((bits + 7) / 8));
    f.avgBytesPerSec = rate * f.blockAlign;
    f.bitsPerSample = static_cast<uint16_t>(bits);
    return f;
}

bool WriteWaveValues(const std::string& path, const WaveFormat& format, const std::vector<int32_t>& values)
{
    CWaveFile wave;
    if (wave.OpenWrite(path, format, WaveWriteMode::New) != WaveOk || !wave.StartBufferedWrite())
        return false;
    bool ok = true;
    for (int32_t v : values)
        ok = ok && wave.PutSample(v) == 1;
    // FinishWrite stands left of the && so that it runs even after a failed PutSample.
    ok = wave.FinishWrite() && ok;
    wave.Close();
    return ok;
}

int ReadWaveValues(const std::string& path, std::vector<int32_t>& values)
{
    CWaveFile wave;
    const int code = wave.OpenRead(path);
    if (code != WaveOk)
        return code;
    while (wave.ReadSamples(kBlockValues) > 0)
        values.insert(values.end(), wave.BlockBegin(), wave.BlockEnd());
    wave.Close();
    return WaveOk;
}

int32_t Quantized(int bits, int32_t value)
{
    const int32_t v = std::clamp(value, kSampleMin, kSampleMax);
    switch (bits) {
    case 8:
        // The shift rounds down, not towards zero: -1 becomes -65536, while 65535 becomes 0.
        return (v >> 16) * 65536;
    case 16:
        return (v >> 8) * 256;
    default:
        return v;
    }
}

} // namespace faceton::test
