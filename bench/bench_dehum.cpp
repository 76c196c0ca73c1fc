// How many times faster than real time the hum removal filters a 44.1 kHz stereo 16-bit file on
// one core: hum with seven harmonics at the default number of lines and at the most it takes, and
// a buzz whose every line is there.

#include <cmath>
#include <memory>
#include <random>

#include "BenchSupport.h"
#include "core/filters/restore/CDehumFilter.h"

namespace faceton {
namespace {

using bench::kRate;

// Music-like tones and noise over 50 Hz hum (drifting slowly) with its harmonics.
const bench::SourceWave& Source()
{
    static const bench::SourceWave source("dehum-source.wav", bench::kSourceSeconds,
        [gen = std::mt19937(1), noise = std::uniform_int_distribution<int32_t>(-40000, 40000), phase = 0.0](
            int64_t i) mutable {
            const double t = static_cast<double>(i) / kRate;
            phase += 2 * M_PI * (50 + 0.05 * std::sin(2 * M_PI * t / 60)) / kRate;
            double hum = 0;
            for (int n = 1; n <= 7; ++n)
                hum += 200000 * std::sin(n * phase + n);
            const double music
                = 1500000 * std::sin(2 * M_PI * 220 * t) + 800000 * std::sin(2 * M_PI * 1375 * t);
            return std::pair {static_cast<int32_t>(music + hum) + noise(gen),
                static_cast<int32_t>(0.7 * music + hum) + noise(gen)};
        });
    return source;
}

// Buzz: a sawtooth at 60 Hz, which has every harmonic, so that every line is made.
const bench::SourceWave& BuzzSource()
{
    static const bench::SourceWave source("dehum-buzz.wav", bench::kSourceSeconds,
        [gen = std::mt19937(2), noise = std::uniform_int_distribution<int32_t>(-40000, 40000)](
            int64_t i) mutable {
            const double cycles = 60.0 * static_cast<double>(i) / kRate;
            const double buzz = 400000 * (2 * (cycles - std::floor(cycles)) - 1);
            const double music = 1500000 * std::sin(2 * M_PI * 220 * static_cast<double>(i) / kRate);
            return std::pair {static_cast<int32_t>(music + buzz) + noise(gen),
                static_cast<int32_t>(0.7 * music + buzz) + noise(gen)};
        });
    return source;
}

// Arguments: the number of lines removed; 1 for the buzz source (every line present).
void Dehum(benchmark::State& state)
{
    const bool buzz = state.range(1) != 0;
    const bench::SourceWave& source = buzz ? BuzzSource() : Source();
    if (!source.ReadyFor(state))
        return;
    const bench::TempFile destination("dehum-destination.wav");
    bench::MeasureRealTime(state, bench::kSourceSeconds, [&] {
        CDehumFilter filter;
        filter.SetParams({buzz ? 6000 : 5000, static_cast<int32_t>(state.range(0)), 10, 1});
        return bench::RunOverFile(&filter, source.Path(), destination.Path());
    });
}
BENCHMARK(Dehum)
    ->ArgNames({"lines", "buzz"})
    ->Args({20, 0})
    ->Args({CDehumFilter::kMaxHarmonics, 0})
    ->Args({CDehumFilter::kMaxHarmonics, 1})
    ->Unit(benchmark::kSecond)
    ->Iterations(2)
    ->UseRealTime();

} // namespace
} // namespace faceton

BENCHMARK_MAIN();
