// The waveform panel's display loads on a ten-minute 16-bit stereo file: the whole file from the
// peak file, and the longest view still read from the wave itself. Peak memory is reported so
// that it can be seen not to follow the file size.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "core/doc/CWaveDisplay.h"
#include "core/platform/Services.h"
#include "core/wave/WaveDataFile.h"

namespace {

using namespace faceton;

constexpr uint32_t kDataBytes = 600u * 176400u;  // ten minutes at 44.1 kHz stereo
// The longest view read from the wave: just under 100 samples per display value.
constexpr uint32_t kDirectViewBytes = 409598u * 2u;

class SilentPrompter : public Prompter {
public:
    MsgAnswer Message(const MessageRequest& request) override
    {
        std::fprintf(stderr, "%s\n", request.text.c_str());
        return request.defaultAnswer;
    }
    std::vector<std::string> AskOpenFileNames(const FileDialogRequest&) override { return {}; }
    std::optional<std::string> AskSaveFileName(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<std::string> AskText(const TextRequest&) override { return std::nullopt; }
};

struct Bench {
    Bench()
    {
        char name[] = "/tmp/faceton-bench-XXXXXX";
        folder = ::mkdtemp(name);
        path = folder + "/long.wav";
        WaveDataFile file;
        if (file.Create(path, WaveFormat{}) != WaveOk)
            std::abort();
        std::vector<int16_t> portion(1 << 18);
        for (uint64_t written = 0; written < kDataBytes; written += portion.size() * 2) {
            for (size_t i = 0; i < portion.size(); ++i)
                portion[i] = static_cast<int16_t>(written / 2 + i);
            file.Write(written, portion.data(), portion.size() * 2);
        }
        file.SetDataBytes(kDataBytes);
        file.Close();
        if (panel.Open(path, true) != 0)
            std::abort();
    }
    ~Bench() { std::filesystem::remove_all(folder); }

    std::string folder;
    std::string path;
    SilentPrompter prompter;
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
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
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
