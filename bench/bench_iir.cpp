// Throughput of the recursive filters and the dynamic noise filter in x-real-time: ten minutes of
// 44.1 kHz stereo 16-bit audio read from a wave file in blocks and written to another wave file
// value by value, as a filter run does.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

#include "BenchSupport.h"
#include "core/filters/eq/CBandPassFilter.h"
#include "core/filters/eq/CHighPassFilter.h"
#include "core/filters/eq/CLowPassFilter.h"
#include "core/filters/eq/CNotchFilter.h"
#include "core/filters/restore/CDynamicNoiseFilter.h"

namespace faceton {
namespace {

using bench::kRate;

// Music-like material: a tone under noise whose level swells and falls every few seconds, so the
// dynamic filter's cut-off keeps moving.
const bench::SourceWave& Source()
{
    static const bench::SourceWave source("iir-source.wav", bench::kSourceSeconds,
        [random = std::mt19937(1), noise = std::uniform_real_distribution<double>(-1.0, 1.0)](
            int64_t i) mutable {
            const double t = static_cast<double>(i) / kRate;
            const double level = 0.5 + 0.45 * std::sin(2.0 * M_PI * t / 7.0);
            const double tone = 0.3 * std::sin(2.0 * M_PI * 440.0 * t);
            const auto left = static_cast<int32_t>(level * (tone + 0.2 * noise(random)) * 8388607.0);
            return std::pair {left, static_cast<int32_t>(level * (tone + 0.2 * noise(random)) * 8388607.0)};
        });
    return source;
}

using Maker = std::unique_ptr<CAudioFilter> (*)();

template<class Filter> std::unique_ptr<CAudioFilter> Make()
{
    return std::make_unique<Filter>(FilterEnvironment {});
}

// Runs make()'s filter (none: a plain copy) over the source once per iteration.
void Measure(benchmark::State& state, Maker make, const FilterParams& params)
{
    if (!Source().ReadyFor(state))
        return;
    const bench::TempFile destination("iir-destination.wav");
    bench::MeasureRealTime(state, bench::kSourceSeconds, [&] {
        const auto filter = make ? make() : nullptr;
        if (filter)
            filter->SetParams(params);
        return bench::RunOverFile(filter.get(), Source().Path(), destination.Path());
    });
}

void BM_Filter(benchmark::State& state, Maker make, FilterParams params)
{
    Measure(state, make, params);
}
void BM_ReadWriteOnly(benchmark::State& state)
{
    Measure(state, nullptr, {});
}

void Configure(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->Iterations(3);
}

BENCHMARK(BM_ReadWriteOnly)->Apply(Configure);
BENCHMARK_CAPTURE(BM_Filter, LowPass6dB, Make<CLowPassFilter>, FilterParams {0, 3000})->Apply(Configure);
BENCHMARK_CAPTURE(BM_Filter, LowPass18dB, Make<CLowPassFilter>, FilterParams {2, 3000})->Apply(Configure);
BENCHMARK_CAPTURE(BM_Filter, HighPass12dB, Make<CHighPassFilter>, FilterParams {1, 200})->Apply(Configure);
BENCHMARK_CAPTURE(BM_Filter, HighPass18dB, Make<CHighPassFilter>, FilterParams {2, 200})->Apply(Configure);
BENCHMARK_CAPTURE(BM_Filter, BandPass18dB, Make<CBandPassFilter>, FilterParams {2, 300, 3000})
    ->Apply(Configure);
BENCHMARK_CAPTURE(BM_Filter, Notch, Make<CNotchFilter>, FilterParams {0, 1000, 50, 0})->Apply(Configure);
BENCHMARK_CAPTURE(
    BM_Filter, DynamicNoise, Make<CDynamicNoiseFilter>, FilterParams {1000, 1000, 50, 100, 0, 0, 0})
    ->Apply(Configure);
BENCHMARK_CAPTURE(
    BM_Filter, DynamicNoiseEnhancer, Make<CDynamicNoiseFilter>, FilterParams {1000, 1000, 50, 100, 0, 60, 1})
    ->Apply(Configure);

} // namespace
} // namespace faceton

BENCHMARK_MAIN();
