// Throughput of the four effect filters in multiples of real time, over ten minutes of 44.1 kHz
// stereo 16-bit audio read with ReadBlock and written with PutSample, as the processing run does.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "BenchSupport.h"
#include "core/filters/effects/CFileConversionFilter.h"
#include "core/filters/eq/CGraphicEqFilter.h"
#include "core/filters/effects/CReverbFilter.h"
#include "core/filters/effects/CSpeedFilter.h"

namespace faceton {
namespace {

using bench::kRate;

// Ten minutes of two tones and a little noise, made once and removed when the program ends.
const bench::SourceWave& Source()
{
    static const bench::SourceWave source(
        "effects-source.wav", bench::kSourceSeconds, [seed = 1u](int64_t i) mutable {
            seed = seed * 1664525u + 1013904223u;
            const double t = static_cast<double>(i) / kRate;
            const double noise = static_cast<int32_t>(seed >> 16) - 32768;
            return std::pair {static_cast<int32_t>(2e6 * std::sin(2 * M_PI * 220 * t) + 4 * noise),
                static_cast<int32_t>(2e6 * std::sin(2 * M_PI * 330 * t) + 4 * noise)};
        });
    return source;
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
    if (!Source().ReadyFor(state))
        return;
    const bench::TempFile destination("effects-destination.wav");
    bench::MeasureRealTime(state, bench::kSourceSeconds, [&] {
        auto filter = make();
        return bench::RunOverFile(filter.get(), Source().Path(), destination.Path());
    });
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
