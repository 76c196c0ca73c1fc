// Throughput of the continuous noise filter in multiples of real time, for every FFT size, over
// 44.1 kHz stereo 16-bit files of one and ten minutes read with ReadBlock and written with
// PutSample, with the peak resident memory of each run (it must not grow with the file length).

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "BenchSupport.h"
#include "core/filters/restore/CContinuousNoiseFilter.h"
#include "core/filters/restore/NoiseProfile.h"

namespace faceton {
namespace {

using bench::kRate;

// Hiss with a tone in the left channel after the first two seconds, made once per length.
const bench::SourceWave& Source(int minutes)
{
    static std::map<int, std::unique_ptr<bench::SourceWave>> sources;
    auto& source = sources[minutes];
    if (!source) {
        source = std::make_unique<bench::SourceWave>("continuous-" + std::to_string(minutes) + "min.wav",
            60.0 * minutes,
            [rng = std::mt19937(1), hiss = std::normal_distribution<double>(0.0, 20000.0)](
                int64_t i) mutable {
                const double tone
                    = i > 2 * kRate ? 1500000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * i / kRate) : 0.0;
                const auto left = static_cast<int32_t>(hiss(rng) + tone);
                return std::pair {left, static_cast<int32_t>(hiss(rng))};
            });
    }
    return *source;
}

void BM_ContinuousNoise(benchmark::State& state)
{
    const int minutes = static_cast<int>(state.range(0));
    const auto fftIndex = static_cast<int32_t>(state.range(1));
    const int bands = NoiseBandsForIndex(fftIndex);
    const bench::SourceWave& source = Source(minutes);
    if (!source.ReadyFor(state))
        return;
    NoiseProfile profile;
    if (CaptureNoiseProfile(source.Path(), 0, 2 * kRate * 4, bands, profile) != NoiseCaptureStatus::Ok) {
        state.SkipWithError("noise capture failed");
        return;
    }
    const bench::TempFile destination("continuous-out.wav");
    bench::ResetPeakResident();
    bench::MeasureRealTime(state, 60.0 * minutes, [&] {
        CContinuousNoiseFilter filter;
        filter.SetParams({20, 200, 50, fftIndex, 0, 0, 0, 0, 0, 0, 0});
        ApplyNoiseProfile(profile, filter);
        return bench::RunOverFile(&filter, source.Path(), destination.Path());
    });
    state.counters["fft"] = bands;
    state.counters["peak_rss_MiB"] = bench::PeakResidentMiB();
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int minutes : {1, 10})
        for (int index = 0; index <= 5; ++index)
            b->Args({minutes, index});
}

BENCHMARK(BM_ContinuousNoise)
    ->Apply(Sizes)
    ->ArgNames({"minutes", "fft_index"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
} // namespace faceton

BENCHMARK_MAIN();
