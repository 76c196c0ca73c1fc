// Throughput of the denoise filter in multiples of real time on one core, for the transform
// sizes a user picks, over a 44.1 kHz stereo 16-bit file of one minute (hiss, with a tone in the
// left channel after the first two seconds) read with ReadBlock and written with PutSample.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

#include "BenchSupport.h"
#include "core/filters/restore/CDenoiseFilter.h"
#include "core/filters/restore/NoiseProfile.h"

namespace faceton {
namespace {

using bench::kRate;

constexpr double kSeconds = 60.0;

const bench::SourceWave& Source()
{
    static const auto source = std::make_unique<bench::SourceWave>("denoise-1min.wav", kSeconds,
        [rng = std::mt19937(1), hiss = std::normal_distribution<double>(0.0, 20000.0)](int64_t i) mutable {
            const double tone
                = i > 2 * kRate ? 1500000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * i / kRate) : 0.0;
            const auto left = static_cast<int32_t>(hiss(rng) + tone);
            return std::pair {left, static_cast<int32_t>(hiss(rng))};
        });
    return *source;
}

void BM_Denoise(benchmark::State& state)
{
    const auto fftIndex = static_cast<int32_t>(state.range(0));
    const bench::SourceWave& source = Source();
    if (!source.ReadyFor(state))
        return;
    FilterParams params = DefaultParams(CDenoiseFilter::Params());
    params[kDenoiseFftIndex] = fftIndex;
    NoiseProfile profile;
    const int bands = NoiseProfileBands(CDenoiseFilter::kTypeId, params);
    if (CaptureNoiseProfile(source.Path(), 0, 2 * kRate * 4, bands, profile) != NoiseCaptureStatus::Ok) {
        state.SkipWithError("noise capture failed");
        return;
    }
    const bench::TempFile destination("denoise-out.wav");
    bench::MeasureRealTime(state, kSeconds, [&] {
        CDenoiseFilter filter;
        filter.SetParams(params);
        ApplyNoiseProfile(profile, filter);
        return bench::RunOverFile(&filter, source.Path(), destination.Path());
    });
    state.counters["fft"] = 2 * bands;
}

BENCHMARK(BM_Denoise)->DenseRange(0, 3)->ArgName("fft_index")->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace faceton

BENCHMARK_MAIN();
