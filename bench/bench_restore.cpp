// Throughput of the restoration filters in multiples of real time: a 10-minute 44.1 kHz stereo
// 16-bit file read block by block and written value by value, as a run does.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

#include "BenchSupport.h"
#include "core/filters/restore/CHarmonicRejectFilter.h"
#include "core/filters/restore/CImpulseFilter.h"

namespace faceton {
namespace {

using bench::kRate;

// The source: tones, noise and 50 Hz hum, with a click every few hundred milliseconds.
const bench::SourceWave& Source()
{
    static const bench::SourceWave source("restore-source.wav", bench::kSourceSeconds,
        [gen = std::mt19937(1), noise = std::uniform_int_distribution<int32_t>(-40000, 40000)](
            int64_t i) mutable {
            const double t = static_cast<double>(i) / kRate;
            const double music = 1500000 * std::sin(2 * M_PI * 220 * t)
                + 800000 * std::sin(2 * M_PI * 1375 * t) + 300000 * std::sin(2 * M_PI * 50 * t);
            const int32_t click = i % 9973 == 0 ? 5000000 : 0;
            const int32_t left = static_cast<int32_t>(music) + noise(gen) + click;
            return std::pair {left, static_cast<int32_t>(0.7 * music) + noise(gen) - click / 2};
        });
    return source;
}

template<class Filter> void RunFilter(benchmark::State& state, const FilterParams& params)
{
    if (!Source().ReadyFor(state))
        return;
    const bench::TempFile destination("restore-destination.wav");
    bench::MeasureRealTime(state, bench::kSourceSeconds, [&] {
        auto filter = std::make_unique<Filter>();
        filter->SetParams(params);
        return bench::RunOverFile(filter.get(), Source().Path(), destination.Path());
    });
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
