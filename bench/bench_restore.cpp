// Throughput of the restoration filters in multiples of real time: a 10-minute 44.1 kHz stereo
// 16-bit file read block by block and written value by value, as a run does.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

#include "core/filters/restore/CHarmonicRejectFilter.h"
#include "core/filters/restore/CImpulseFilter.h"
#include "core/wave/CWaveFile.h"

namespace faceton {
namespace {

constexpr uint32_t kRate = 44100;
constexpr double kSeconds = 600;

WaveFormat StereoCd()
{
    WaveFormat format;
    format.channels = 2;
    format.samplesPerSec = kRate;
    format.bitsPerSample = 16;
    format.blockAlign = 4;
    format.avgBytesPerSec = kRate * 4;
    return format;
}

// The source: tones, noise and 50 Hz hum, with a click every few hundred milliseconds.
class SourceFile {
public:
    SourceFile()
        : path_(std::filesystem::temp_directory_path()
            / ("faceton-bench-restore-" + std::to_string(::getpid()) + ".wav"))
    {
        CWaveFile wave;
        if (wave.OpenWrite(path_.string(), StereoCd(), WaveWriteMode::New) != WaveOk)
            return;
        std::mt19937 gen(1);
        std::uniform_int_distribution<int32_t> noise(-40000, 40000);
        const auto frames = static_cast<int64_t>(kSeconds * kRate);
        for (int64_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double music = 1500000 * std::sin(2 * M_PI * 220 * t)
                + 800000 * std::sin(2 * M_PI * 1375 * t) + 300000 * std::sin(2 * M_PI * 50 * t);
            const int32_t click = i % 9973 == 0 ? 5000000 : 0;
            wave.PutSample(static_cast<int32_t>(music) + noise(gen) + click);
            wave.PutSample(static_cast<int32_t>(0.7 * music) + noise(gen) - click / 2);
        }
        ok_ = wave.FinishWrite();
    }
    ~SourceFile() { std::filesystem::remove(path_); }

    bool ok() const { return ok_; }
    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
    bool ok_ = false;
};

const SourceFile& Source()
{
    static const SourceFile file;
    return file;
}

// One run over the whole file; false when something failed.
bool RunOnce(CAudioFilter& filter, const std::string& destinationPath)
{
    CWaveFile source;
    CWaveFile destination;
    if (source.OpenRead(Source().path()) != WaveOk
        || destination.OpenWrite(destinationPath, source.Format(), WaveWriteMode::New) != WaveOk)
        return false;
    ReadCursor cursor;
    cursor.end = source.DataBytes();
    filter.Prepare(source, destination);
    const int lookBack = filter.GetLookBack();
    const int lookAhead = filter.GetLookAhead();
    while (source.ReadBlock(lookBack, lookAhead, cursor) == 0) {
        if (!filter.ProcessBlock(source, destination))
            return false;
    }
    filter.Finish(source, destination);
    return destination.FinishWrite();
}

template<class Filter> void RunFilter(benchmark::State& state, const FilterParams& params)
{
    if (!Source().ok()) {
        state.SkipWithError("cannot write the source file");
        return;
    }
    const std::string destination = Source().path() + ".out.wav";
    for (auto _ : state) {
        auto filter = std::make_unique<Filter>();
        filter->SetParams(params);
        if (!RunOnce(*filter, destination)) {
            state.SkipWithError("run failed");
            break;
        }
    }
    std::filesystem::remove(destination);
    state.counters["x_realtime"]
        = benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// P3 record type, P6 precision; dialog defaults otherwise.
void Impulse(benchmark::State& state)
{
    const auto type = static_cast<int32_t>(state.range(0));
    const auto precision = static_cast<int32_t>(state.range(1));
    RunFilter<CImpulseFilter>(state, {8000, 7, type, 0, 1, precision});
}
BENCHMARK(Impulse)
    ->ArgNames({"type", "precise"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kSecond)
    ->Iterations(2)
    ->UseRealTime();

void HarmonicReject(benchmark::State& state)
{
    RunFilter<CHarmonicRejectFilter>(state, {500, 50, 15, 0, 0});
}
BENCHMARK(HarmonicReject)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

} // namespace
} // namespace faceton

BENCHMARK_MAIN();
