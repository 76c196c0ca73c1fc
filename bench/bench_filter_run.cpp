// The processing run's own cost in multiples of real time: a filter that passes every value
// through, over ten minutes of 44.1 kHz stereo 16-bit audio, file to file, with the status
// figures ticking as the status display's timer would.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "core/filters/CRunStatus.h"
#include "core/filters/FilterRun.h"
#include "core/platform/Services.h"
#include "core/wave/CWaveFile.h"

namespace faceton {
namespace {

constexpr double kSeconds = 600;
constexpr uint32_t kRate = 44100;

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

class SilentPrompter : public Prompter {
public:
    MsgAnswer Message(const MessageRequest& request) override { return request.defaultAnswer; }
    std::vector<std::string> AskOpenFileNames(const FileDialogRequest&) override { return {}; }
    std::optional<std::string> AskSaveFileName(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<std::string> AskText(const TextRequest&) override { return std::nullopt; }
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

std::filesystem::path Folder()
{
    return std::filesystem::temp_directory_path() / ("faceton-bench-run-" + std::to_string(getpid()));
}

void BM_RunPassThrough(benchmark::State& st)
{
    const auto folder = Folder();
    std::filesystem::create_directories(folder);
    const std::string source = (folder / "source.wav").string();
    const std::string destination = (folder / "destination.wav").string();
    {
        CWaveFile wave;
        WaveFormat format;
        wave.OpenWrite(source, format, WaveWriteMode::New);
        const auto values = static_cast<int64_t>(kSeconds * kRate * 2);
        for (int64_t i = 0; i < values; ++i)
            wave.PutSample(static_cast<int32_t>((i * 2654435761u) & 0xFFFF00) - 0x800000);
        wave.FinishWrite();
    }

    SilentPrompter prompter;
    SystemClock clock;
    RunState state;
    TickingPump pump(state, clock);
    CSettingsStore settings(folder / "settings.ini");
    CPrivateProfile presets(folder / "presets.ini");
    Services services {prompter, pump, clock, settings, presets, AppSettings {}};
    TransportState transport = TransportState::Stopped;
    RunContext ctx {services, state, transport, nullptr, nullptr,
        [](int32_t, const FilterEnvironment& env, Prompter&) -> std::unique_ptr<CAudioFilter> {
            return std::make_unique<PassThrough>(env);
        }};
    for (auto _ : st) {
        state.channelMode = 3;
        state.rangeStart = 0;
        state.rangeEnd = 0;
        std::filesystem::remove(destination);
        if (ExecuteRun(ctx, source, destination, false, 19, nullptr) != 0)
            st.SkipWithError("run failed");
    }
    st.counters["x_realtime"]
        = benchmark::Counter(kSeconds * static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_RunPassThrough)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace faceton

BENCHMARK_MAIN();
