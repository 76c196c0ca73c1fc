// The waveform panel's display loads on a ten-minute 16-bit stereo file: the whole file from the
// peak file, and the longest view still read from the wave itself. Peak memory is reported so
// that it can be seen not to follow the file size.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "BenchSupport.h"
#include "core/doc/CWaveDisplay.h"
#include "core/platform/Services.h"
#include "support/TempDir.h"

namespace {

using namespace faceton;

constexpr uint32_t kDataBytes = 600u * 176400u;  // ten minutes at 44.1 kHz stereo
// The longest view read from the wave: just under 100 samples per display value.
constexpr uint32_t kDirectViewBytes = 409598u * 2u;

struct Bench {
    Bench()
    {
        if (!bench::WriteStaircaseWave(path, kDataBytes) || panel.Open(path, true) != 0)
            std::abort();
    }

    test::TempDir folder;
    std::string path = folder.File("long.wav");
    bench::SilentPrompter prompter;
    HeadlessPump pump;
    ManualClock clock;
    CSettingsStore settings{"/nonexistent/faceton-bench.ini"};
    CPrivateProfile presets{"/nonexistent/faceton-bench-presets.ini"};
    Services services{prompter, pump, clock, settings, presets, AppSettings{}};
    CWaveDisplay panel{services};
};

Bench& Shared()
{
    static Bench bench;
    return bench;
}

void ReportMemory(benchmark::State& state)
{
    state.counters["peak_rss_MiB"] = bench::PeakResidentMiB();
}

void BM_ReloadWholeFileFromPeakFile(benchmark::State& state)
{
    CWaveDisplay& panel = Shared().panel;
    for (auto _ : state) {
        panel.Reload(0, 0);
        benchmark::DoNotOptimize(panel.DisplayBuffer().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDataBytes);
    ReportMemory(state);
}
BENCHMARK(BM_ReloadWholeFileFromPeakFile)->Unit(benchmark::kMillisecond);

void BM_ReloadLongestDirectView(benchmark::State& state)
{
    CWaveDisplay& panel = Shared().panel;
    for (auto _ : state) {
        panel.Reload(kDataBytes / 2, kDataBytes / 2 + kDirectViewBytes);
        benchmark::DoNotOptimize(panel.DisplayBuffer().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDirectViewBytes);
    ReportMemory(state);
}
BENCHMARK(BM_ReloadLongestDirectView)->Unit(benchmark::kMillisecond);

void BM_RebuildWholePeakFile(benchmark::State& state)
{
    CWaveDisplay& panel = Shared().panel;
    for (auto _ : state)
        benchmark::DoNotOptimize(panel.RebuildPeakFile(0, 0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDataBytes);
    ReportMemory(state);
}
BENCHMARK(BM_RebuildWholePeakFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
