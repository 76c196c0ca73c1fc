// Throughput of the recursive filters and the dynamic noise filter in x-real-time: ten minutes of
// 44.1 kHz stereo 16-bit audio read from a wave file in blocks and written to another wave file
// value by value, as a filter run does.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

#include "core/filters/eq/CBandPassFilter.h"
#include "core/filters/eq/CHighPassFilter.h"
#include "core/filters/eq/CLowPassFilter.h"
#include "core/filters/eq/CNotchFilter.h"
#include "core/filters/restore/CDynamicNoiseFilter.h"
#include "core/wave/CWaveFile.h"

namespace faceton {
namespace {

constexpr double kSeconds = 600.0;
constexpr uint32_t kRate = 44100;

const std::string& SourcePath()
{
    static const std::string path = "/tmp/faceton_bench_iir_" + std::to_string(::getpid()) + "_source.wav";
    return path;
}

const std::string& DestinationPath()
{
    static const std::string path
        = "/tmp/faceton_bench_iir_" + std::to_string(::getpid()) + "_destination.wav";
    return path;
}

WaveFormat CdFormat()
{
    WaveFormat f;
    f.channels = 2;
    f.samplesPerSec = kRate;
    f.bitsPerSample = 16;
    f.blockAlign = 4;
    f.avgBytesPerSec = kRate * 4;
    return f;
}

// Music-like material: a tone under noise whose level swells and falls every few seconds, so the
// dynamic filter's cut-off keeps moving.
bool WriteSource()
{
    CWaveFile wave;
    if (wave.OpenWrite(SourcePath(), CdFormat(), WaveWriteMode::New) != WaveOk)
        return false;
    std::mt19937 random(1);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    const auto frames = static_cast<int64_t>(kSeconds * kRate);
    for (int64_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double level = 0.5 + 0.45 * std::sin(2.0 * M_PI * t / 7.0);
        const double tone = 0.3 * std::sin(2.0 * M_PI * 440.0 * t);
        for (int ch = 0; ch < 2; ++ch) {
            const double v = level * (tone + 0.2 * noise(random)) * 8388607.0;
            if (wave.PutSample(static_cast<int32_t>(v)) == 0)
                return false;
        }
    }
    const bool ok = wave.FinishWrite();
    wave.Close();
    return ok;
}

// One pass over the whole source; filter none copies the blocks unchanged.
bool RunOnce(CAudioFilter* filter)
{
    CWaveFile source;
    CWaveFile destination;
    if (source.OpenRead(SourcePath()) != WaveOk
        || destination.OpenWrite(DestinationPath(), source.Format(), WaveWriteMode::New) != WaveOk)
        return false;
    ReadCursor cursor;
    cursor.end = source.DataBytes();
    int lookBack = 0, lookAhead = 0;
    if (filter) {
        filter->Prepare(source, destination);
        lookBack = filter->GetLookBack();
        lookAhead = filter->GetLookAhead();
    }
    while (source.ReadBlock(lookBack, lookAhead, cursor) == 0) {
        if (filter) {
            if (filter->ProcessBlock(source, destination) == 0)
                return false;
        } else {
            for (const int32_t* p = source.BlockBegin(); p < source.BlockEnd(); ++p)
                if (destination.PutSample(*p) == 0)
                    return false;
        }
    }
    if (filter)
        filter->Finish(source, destination);
    return destination.FinishWrite();
}

using Maker = std::unique_ptr<CAudioFilter> (*)();

template<class Filter>
std::unique_ptr<CAudioFilter> Make()
{
    return std::make_unique<Filter>(FilterEnvironment{});
}

// Runs make()'s filter (none: a plain copy) over the source once per iteration.
void Measure(benchmark::State& state, Maker make, const FilterParams& params)
{
    double wallSeconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto filter = make ? make() : nullptr;
        if (filter)
            filter->SetParams(params);
        if (!RunOnce(filter.get())) {
            state.SkipWithError("run failed");
            return;
        }
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The machine is shared: processor time shows what the filter costs, wall time what a user waits.
    state.counters["x_realtime_cpu"]
        = benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["x_realtime_wall"] = kSeconds * static_cast<double>(state.iterations()) / wallSeconds;
}

void BM_Filter(benchmark::State& state, Maker make, FilterParams params) { Measure(state, make, params); }
void BM_ReadWriteOnly(benchmark::State& state) { Measure(state, nullptr, {}); }

void Configure(benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->Iterations(3); }

BENCHMARK(BM_ReadWriteOnly)->Apply(Configure);
BENCHMARK_CAPTURE(BM_Filter, LowPass6dB, Make<CLowPassFilter>, FilterParams{0, 3000})->Apply(Configure);
BENCHMARK_CAPTURE(BM_Filter, LowPass18dB, Make<CLowPassFilter>, FilterParams{2, 3000})->Apply(Configure);
BENCHMARK_CAPTURE(BM_Filter, HighPass12dB, Make<CHighPassFilter>, FilterParams{1, 200})->Apply(Configure);
BENCHMARK_CAPTURE(BM_Filter, HighPass18dB, Make<CHighPassFilter>, FilterParams{2, 200})->Apply(Configure);
BENCHMARK_CAPTURE(BM_Filter, BandPass18dB, Make<CBandPassFilter>, FilterParams{2, 300, 3000})
    ->Apply(Configure);
BENCHMARK_CAPTURE(BM_Filter, Notch, Make<CNotchFilter>, FilterParams{0, 1000, 50, 0})->Apply(Configure);
BENCHMARK_CAPTURE(BM_Filter, DynamicNoise, Make<CDynamicNoiseFilter>,
                  FilterParams{1000, 1000, 50, 100, 0, 0, 0})
    ->Apply(Configure);
BENCHMARK_CAPTURE(BM_Filter, DynamicNoiseEnhancer, Make<CDynamicNoiseFilter>,
                  FilterParams{1000, 1000, 50, 100, 0, 60, 1})
    ->Apply(Configure);

}  // namespace
}  // namespace faceton

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!faceton::WriteSource()) {
        std::fprintf(stderr, "cannot write %s\n", faceton::SourcePath().c_str());
        std::remove(faceton::SourcePath().c_str());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(faceton::SourcePath().c_str());
    std::remove(faceton::DestinationPath().c_str());
    return 0;
}
