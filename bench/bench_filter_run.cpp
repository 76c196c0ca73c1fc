// The processing run's own cost in multiples of real time: a filter that passes every value
// through, over ten minutes of 44.1 kHz stereo 16-bit audio, file to file, with the status
// figures ticking as the status display's timer would.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "core/filters/CRunStatus.h"
#include "core/filters/FilterRun.h"
#include "core/platform/Services.h"
#include "core/wave/CWaveFile.h"
#include "support/TempDir.h"

namespace faceton {
namespace {

class PassThrough : public CAudioFilter {
public:
    using CAudioFilter::CAudioFilter;
    int Prepare(CWaveFile&, CWaveFile&) override { return 1; }
    int Finish(CWaveFile&, CWaveFile&) override { return 1; }
    int ProcessBlock(CWaveFile& source, CWaveFile& destination) override
    {
        for (const int32_t* v = source.BlockBegin(); v != source.BlockEnd(); ++v)
            if (destination.PutSample(*v) == 0)
                return 0;
        return 1;
    }
};

// Ticks the status figures every 1200 ms of the clock, as the display's timer does.
class TickingPump : public HeadlessPump {
public:
    TickingPump(const RunState& state, const Clock& clock)
        : state_(state)
        , clock_(clock)
    {
    }
    void DispatchPending() override
    {
        if (state_.statusDialog && clock_.TickCount() - lastTick_ >= CRunStatus::kTimerMs) {
            state_.statusDialog->Tick();
            lastTick_ = clock_.TickCount();
        }
    }

private:
    const RunState& state_;
    const Clock& clock_;
    uint32_t lastTick_ = 0;
};

// Values spread over the whole scale in both channels.
const bench::SourceWave& Source()
{
    static const bench::SourceWave source("run-source.wav", bench::kSourceSeconds, [](int64_t frame) {
        const auto value
            = [](int64_t i) { return static_cast<int32_t>((i * 2654435761u) & 0xFFFF00) - 0x800000; };
        return std::pair {value(2 * frame), value(2 * frame + 1)};
    });
    return source;
}

void BM_RunPassThrough(benchmark::State& st)
{
    if (!Source().ReadyFor(st))
        return;
    const test::TempDir folder;
    const std::string destination = folder.File("destination.wav");
    bench::SilentPrompter prompter;
    SystemClock clock;
    RunState state;
    TickingPump pump(state, clock);
    CSettingsStore settings(folder.File("settings.ini"));
    CPrivateProfile presets(folder.File("presets.ini"));
    Services services {prompter, pump, clock, settings, presets, AppSettings {}};
    TransportState transport = TransportState::Stopped;
    RunContext ctx {services, state, transport, nullptr, nullptr,
        [](int32_t, const FilterEnvironment& env, Prompter&) -> std::unique_ptr<CAudioFilter> {
            return std::make_unique<PassThrough>(env);
        }};
    bench::MeasureRealTime(st, bench::kSourceSeconds, [&] {
        state.channelMode = 3;
        state.rangeStart = 0;
        state.rangeEnd = 0;
        std::filesystem::remove(destination);
        return ExecuteRun(ctx, Source().Path(), destination, false, 19, nullptr) == 0;
    });
}
BENCHMARK(BM_RunPassThrough)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace faceton

BENCHMARK_MAIN();
