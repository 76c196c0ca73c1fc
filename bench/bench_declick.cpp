// Throughput of the model-based click repair in multiples of real time: a 10-minute 44.1 kHz
// stereo 16-bit file read block by block and written value by value, as a run does.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

#include "BenchSupport.h"
#include "core/filters/restore/CDeclickFilter.h"

namespace faceton {
namespace {

using bench::kRate;

// Tones over noise with a click of 1 to 40 samples every `spacing` frames: a few per second is a
// worn record, a few hundred per second is crackle.
bench::FrameMaker ClickyMusic(int spacing)
{
    return [gen = std::mt19937(1), noise = std::uniform_int_distribution<int32_t>(-40000, 40000), spacing](
               int64_t i) mutable {
        const double t = static_cast<double>(i) / kRate;
        const double music = 1500000 * std::sin(2 * M_PI * 220 * t) + 800000 * std::sin(2 * M_PI * 1375 * t)
            + 400000 * std::sin(2 * M_PI * 3150 * t + std::sin(2 * M_PI * 4 * t));
        const int64_t phase = i % spacing;
        const int64_t width = 1 + (i / spacing) % 40;
        const int32_t click = phase < width ? ((i / spacing) % 2 ? 4000000 : -3000000) : 0;
        return std::pair {static_cast<int32_t>(music) + noise(gen) + click,
            static_cast<int32_t>(0.7 * music) + noise(gen) - click / 2};
    };
}

const bench::SourceWave& Worn()
{
    static const bench::SourceWave source("declick-worn.wav", bench::kSourceSeconds, ClickyMusic(11025));
    return source;
}

const bench::SourceWave& Crackle()
{
    static const bench::SourceWave source("declick-crackle.wav", bench::kSourceSeconds, ClickyMusic(300));
    return source;
}

void Run(benchmark::State& state, const bench::SourceWave& source)
{
    if (!source.ReadyFor(state))
        return;
    const bench::TempFile destination("declick-destination.wav");
    bench::MeasureRealTime(state, bench::kSourceSeconds, [&] {
        CDeclickFilter filter; // its defaults
        return bench::RunOverFile(&filter, source.Path(), destination.Path());
    });
}

void DeclickWorn(benchmark::State& state)
{
    Run(state, Worn());
}
BENCHMARK(DeclickWorn)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

void DeclickCrackle(benchmark::State& state)
{
    Run(state, Crackle());
}
BENCHMARK(DeclickCrackle)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

} // namespace
} // namespace faceton

BENCHMARK_MAIN();
