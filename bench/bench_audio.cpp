// The sound path's own costs on the Null back end (as fast as it goes, no sound card): the
// processor time a filter preview takes per second of audio, the playback engine's overhead in
// file play, and the time from the play command until the device holds its first buffers.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <random>

#include "BenchSupport.h"
#include "core/audio/NullAudio.h"
#include "core/audio/PlayEngine.h"
#include "core/filters/CreateFilter.h"
#include "core/filters/FilterRun.h"
#include "core/filters/restore/CContinuousNoiseFilter.h"
#include "core/filters/restore/CImpulseFilter.h"
#include "core/filters/restore/NoiseCurve.h"
#include "core/filters/restore/NoiseProfile.h"
#include "core/platform/Services.h"
#include "support/TempDir.h"

namespace faceton {
namespace {

using bench::kRate;
constexpr double kSeconds = 60;

double ProcessSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// Hiss in both channels with a tone and a click every second in the left one.
const bench::SourceWave& Source()
{
    static const bench::SourceWave source("audio-source.wav", kSeconds,
        [rng = std::mt19937(3), hiss = std::normal_distribution<double>(0.0, 20000.0)](int64_t i) mutable {
            double left = hiss(rng) + 1500000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * i / kRate);
            if (i % kRate == 100)
                left += 4000000.0;
            return std::pair {static_cast<int32_t>(left), static_cast<int32_t>(hiss(rng))};
        });
    return source;
}

// Real services in a temporary folder, the Null back end, the engine on top.
struct AudioBench {
    AudioBench(bool realTime)
        : settings(folder.File("settings.ini"))
        , presets(folder.File("presets.ini"))
        , services {prompter, pump, clock, settings, presets, AppSettings {}}
        , audio(queue, [realTime] {
            NullAudioOptions o;
            o.realTime = realTime;
            return o;
        }())
        , engine(services, audio, transport, run)
    {
        services.app.loopPreview = 0;
    }

    // Runs body and reports its processor time (all threads) per second of audio in percent.
    void MeasureCpu(benchmark::State& state, const std::function<bool()>& body)
    {
        double cpu = 0;
        int runs = 0;
        for (auto _ : state) {
            const double before = ProcessSeconds();
            if (!body()) {
                state.SkipWithError("the run failed");
                return;
            }
            cpu += ProcessSeconds() - before;
            ++runs;
        }
        state.counters["cpu_pct_of_one_core"] = 100.0 * cpu / (runs * kSeconds);
    }

    const test::TempDir folder;
    bench::SilentPrompter prompter;
    NotificationQueue queue;
    HeadlessPump pump {&queue};
    SystemClock clock;
    CSettingsStore settings;
    CPrivateProfile presets;
    Services services;
    TransportState transport = TransportState::Stopped;
    RunState run;
    CNullAudioService audio;
    PlayEngine engine;
};

bool Preview(AudioBench& b, int32_t typeId, const FilterParams& params, const FilterFactory& factory)
{
    RunContext ctx {b.services, b.run, b.transport, &b.engine, nullptr, factory};
    b.run.channelMode = 3;
    b.run.rangeStart = 0;
    b.run.rangeEnd = 0;
    b.run.liveParams = params;
    return ExecuteRun(ctx, Source().Path(), "", true, typeId, nullptr) == RunEnded && !b.engine.Failed()
        && b.engine.Finished();
}

void BM_PreviewContinuousFft2048(benchmark::State& state)
{
    if (!Source().ReadyFor(state))
        return;
    constexpr int32_t kFft2048 = 3; // N = 2^(3 + 8)
    NoiseProfile profile;
    if (CaptureNoiseProfile(Source().Path(), 0, 2 * kRate * 4, NoiseBandsForIndex(kFft2048), profile)
        != NoiseCaptureStatus::Ok) {
        state.SkipWithError("noise capture failed");
        return;
    }
    AudioBench b(false);
    const FilterFactory factory = [&](int32_t, const FilterEnvironment& env, Prompter&) {
        auto filter = std::make_unique<CContinuousNoiseFilter>(env);
        ApplyNoiseProfile(profile, *filter);
        return std::unique_ptr<CAudioFilter>(std::move(filter));
    };
    b.MeasureCpu(state, [&] { return Preview(b, 8, {20, 200, 50, kFft2048, 0, 0, 0, 0, 0, 0, 0}, factory); });
}
BENCHMARK(BM_PreviewContinuousFft2048)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PreviewImpulse(benchmark::State& state)
{
    if (!Source().ReadyFor(state))
        return;
    const FilterParams params = DefaultParams(CImpulseFilter::Params());
    AudioBench b(false);
    b.MeasureCpu(state, [&] { return Preview(b, 15, params, {}); });
}
BENCHMARK(BM_PreviewImpulse)->Unit(benchmark::kMillisecond)->Iterations(2);

// Everything the engine does to play a file apart from the sound card: reading, queuing, the
// notifications and their refills, the meter's peaks.
void BM_FilePlayEngineOverhead(benchmark::State& state)
{
    if (!Source().ReadyFor(state))
        return;
    AudioBench b(false);
    struct Meter : LevelSink {
        void ShowLevels(int32_t l, int32_t r, uint32_t) override { sum += l + r; }
        int64_t sum = 0;
    } meter;
    b.engine.SetLevelSink(&meter);
    b.MeasureCpu(state, [&] {
        if (b.engine.PlayFileRange(Source().Path(), 0, 0) != 0)
            return false;
        b.transport = TransportState::Playing;
        while (b.transport == TransportState::Playing)
            b.pump.WaitAndDispatch();
        return b.engine.Finished();
    });
}
BENCHMARK(BM_FilePlayEngineOverhead)->Unit(benchmark::kMillisecond)->Iterations(3);

// From the play command until the paused device holds its buffers and is released.
void BM_PlayCommandToFirstBuffer(benchmark::State& state)
{
    if (!Source().ReadyFor(state))
        return;
    AudioBench b(true);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (b.engine.PlayFileRange(Source().Path(), 0, 0) != 0) {
            state.SkipWithError("play failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        b.engine.StopPlayback();
    }
}
BENCHMARK(BM_PlayCommandToFirstBuffer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

} // namespace
} // namespace faceton

BENCHMARK_MAIN();
