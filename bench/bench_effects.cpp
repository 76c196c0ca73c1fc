// Throughput of the four effect filters in multiples of real time, over ten minutes of 44.1 kHz
// stereo 16-bit audio read with ReadBlock and written with PutSample, as the processing run does.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "core/filters/eq/CFileConversionFilter.h"
#include "core/filters/eq/CGraphicEqFilter.h"
#include "core/filters/eq/CReverbFilter.h"
#include "core/filters/eq/CSpeedFilter.h"
#include "core/wave/CWaveFile.h"

namespace faceton {
namespace {

constexpr double kSeconds = 600;
constexpr uint32_t kRate = 44100;

std::string TempPath(const char* name)
{
    return (std::filesystem::temp_directory_path()
        / (std::string("faceton-bench-") + std::to_string(getpid()) + "-" + name))
        .string();
}

WaveFormat Stereo16()
{
    WaveFormat format;
    format.channels = 2;
    format.samplesPerSec = kRate;
    format.bitsPerSample = 16;
    format.blockAlign = 4;
    format.avgBytesPerSec = kRate * 4;
    return format;
}

// Ten minutes of two tones and a little noise, made once and removed when the program ends.
class SourceFile {
public:
    SourceFile()
        : path_(TempPath("source.wav"))
    {
        CWaveFile wave;
        if (wave.OpenWrite(path_, Stereo16(), WaveWriteMode::New) != WaveOk)
            return;
        uint32_t seed = 1;
        const auto frames = static_cast<int64_t>(kSeconds * kRate);
        for (int64_t i = 0; i < frames; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const double t = static_cast<double>(i) / kRate;
            const double noise = static_cast<int32_t>(seed >> 16) - 32768;
            wave.PutSample(static_cast<int32_t>(2e6 * std::sin(2 * M_PI * 220 * t) + 4 * noise));
            wave.PutSample(static_cast<int32_t>(2e6 * std::sin(2 * M_PI * 330 * t) + 4 * noise));
        }
        ok_ = wave.FinishWrite();
    }
    ~SourceFile() { std::filesystem::remove(path_); }
    const std::string& Path() const { return path_; }
    bool Ok() const { return ok_; }

private:
    std::string path_;
    bool ok_ = false;
};

const SourceFile& Source()
{
    static const SourceFile source;
    return source;
}

// One run: Prepare, every block, Finish, the destination finished. Returns false on a failure.
bool RunOnce(CAudioFilter& filter, const std::string& sourcePath, const std::string& destinationPath)
{
    CWaveFile source, destination;
    if (source.OpenRead(sourcePath) != WaveOk
        || destination.OpenWrite(destinationPath, source.Format(), WaveWriteMode::New) != WaveOk)
        return false;
    ReadCursor cursor;
    cursor.end = source.DataBytes();
    filter.Prepare(source, destination);
    const int32_t lookBack = filter.GetLookBack();
    const int32_t lookAhead = filter.GetLookAhead();
    while (source.ReadBlock(lookBack, lookAhead, cursor) == 0) {
        if (filter.ProcessBlock(source, destination) == 0)
            return false;
    }
    filter.Finish(source, destination);
    return destination.FinishWrite();
}

std::unique_ptr<CAudioFilter> MakeEq()
{
    auto eq = std::make_unique<CGraphicEqFilter>();
    eq->SetParams({30, 40, 50, 60, 50, 45, 55, 40, 60, 70, 55});
    return eq;
}

std::unique_ptr<CAudioFilter> MakeReverb()
{
    auto reverb = std::make_unique<CReverbFilter>();
    reverb->SetParams({40, 70, 3, 2, 50});
    return reverb;
}

std::unique_ptr<CAudioFilter> MakeSpeed()
{
    auto speed = std::make_unique<CSpeedFilter>();
    speed->SetParams({-2000, 3000, 0, 250, 0, 750, 0});
    return speed;
}

std::unique_ptr<CAudioFilter> MakeConversion()
{
    auto conversion = std::make_unique<CFileConversionFilter>();
    conversion->SetParams({-30, -30, 150, 8, 0, 1});
    conversion->SetChannelMode(8);
    return conversion;
}

void BM_Effect(benchmark::State& state, std::unique_ptr<CAudioFilter> (*make)())
{
    if (!Source().Ok()) {
        state.SkipWithError("source file cannot be written");
        return;
    }
    const std::string destination = TempPath("destination.wav");
    for (auto _ : state) {
        auto filter = make();
        if (!RunOnce(*filter, Source().Path(), destination)) {
            state.SkipWithError("run failed");
            break;
        }
    }
    std::filesystem::remove(destination);
    state.counters["x_realtime"]
        = benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(BM_Effect, GraphicEqualizer, MakeEq)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK_CAPTURE(BM_Effect, Reverb, MakeReverb)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);
BENCHMARK_CAPTURE(BM_Effect, SpeedChange, MakeSpeed)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);
BENCHMARK_CAPTURE(BM_Effect, FileConversion, MakeConversion)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(2);

} // namespace
} // namespace faceton

BENCHMARK_MAIN();
