// Editing and envelope building on a 1 GB wave file, each next to the plain file operation that
// bounds it: a copy the way cp makes one (the whole file, or only the tail a cut moves) and a plain
// read. Peak memory is reported so that it can be seen not to follow the file size.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchSupport.h"
#include "core/platform/Prompter.h"
#include "core/wave/PeakFile.h"
#include "core/wave/RangeOps.h"
#include "core/wave/WaveDataFile.h"

namespace {

using namespace faceton;

constexpr uint32_t kDataBytes = 1u << 30;
constexpr uint32_t kMiddle = kDataBytes / 2;
constexpr uint32_t kClipBytes = 1u << 20;
constexpr size_t kCopyBuffer = 128 * 1024; // what cp uses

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

const std::string& Folder()
{
    static const std::string folder = [] {
        char name[] = "/tmp/faceton-bench-XXXXXX";
        return std::string(::mkdtemp(name));
    }();
    return folder;
}

std::string InFolder(const char* name)
{
    return Folder() + "/" + name;
}

// A 16-bit stereo staircase of dataBytes, written once per process.
void WriteWave(const std::string& path, uint32_t dataBytes)
{
    WaveFormat format;
    WaveDataFile file;
    if (file.Create(path, format) != WaveOk)
        std::abort();
    std::vector<int16_t> block(kCopyBuffer / 2);
    for (uint64_t at = 0, value = 0; at < dataBytes; at += kCopyBuffer) {
        for (int16_t& v : block)
            v = static_cast<int16_t>(value++);
        if (!file.Write(at, block.data(), std::min<uint64_t>(kCopyBuffer, dataBytes - at)))
            std::abort();
    }
    if (!file.SetDataBytes(dataBytes))
        std::abort();
}

const std::string& BigWave()
{
    static const std::string path = [] {
        const std::string p = InFolder("big.wav");
        WriteWave(p, kDataBytes);
        WriteWave(InFolder("clip.wav"), kClipBytes);
        return p;
    }();
    return path;
}

// Copies bytes from offset on to a new file with a cp-sized buffer.
void PlainCopy(const std::string& from, const std::string& to, off_t offset)
{
    const int in = ::open(from.c_str(), O_RDONLY);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char> buffer(kCopyBuffer);
    for (ssize_t n; (n = ::pread(in, buffer.data(), buffer.size(), offset)) > 0; offset += n)
        if (::write(out, buffer.data(), static_cast<size_t>(n)) != n)
            std::abort();
    ::close(in);
    ::close(out);
}

void ReportMemory(benchmark::State& state)
{
    state.counters["peak_rss_MiB"] = faceton::bench::PeakResidentMiB();
    state.counters["fileMB"] = kDataBytes / 1048576.0;
}

void BM_PlainCopyOfFile(benchmark::State& state)
{
    const std::string& wave = BigWave();
    for (auto _ : state)
        PlainCopy(wave, InFolder("copy.wav"), 0);
    std::filesystem::remove(InFolder("copy.wav"));
    ReportMemory(state);
}

void BM_PlainCopyOfTail(benchmark::State& state)
{
    const std::string& wave = BigWave();
    for (auto _ : state)
        PlainCopy(wave, InFolder("tail.wav"), 44 + kMiddle + kClipBytes);
    std::filesystem::remove(InFolder("tail.wav"));
    ReportMemory(state);
}

void BM_PlainRead(benchmark::State& state)
{
    const std::string& wave = BigWave();
    std::vector<char> buffer(kCopyBuffer);
    for (auto _ : state) {
        const int in = ::open(wave.c_str(), O_RDONLY);
        while (::read(in, buffer.data(), buffer.size()) > 0) { }
        ::close(in);
    }
    ReportMemory(state);
}

// Cuts a clip out of the middle (timed) and puts it back (not timed).
void BM_CutInTheMiddle(benchmark::State& state)
{
    const std::string& wave = BigWave();
    SilentPrompter prompter;
    for (auto _ : state) {
        if (!CutWaveRange(wave, kMiddle, kMiddle + kClipBytes, prompter))
            state.SkipWithError("cut failed");
        state.PauseTiming();
        if (!InsertWave(wave, kMiddle, InFolder("clip.wav"), Folder(), prompter))
            state.SkipWithError("insert failed");
        state.ResumeTiming();
    }
    ReportMemory(state);
}

// Inserts a clip in the middle (timed) and cuts it out again (not timed).
void BM_InsertInTheMiddle(benchmark::State& state)
{
    const std::string& wave = BigWave();
    SilentPrompter prompter;
    for (auto _ : state) {
        if (!InsertWave(wave, kMiddle, InFolder("clip.wav"), Folder(), prompter))
            state.SkipWithError("insert failed");
        state.PauseTiming();
        if (!CutWaveRange(wave, kMiddle, kMiddle + kClipBytes, prompter))
            state.SkipWithError("cut failed");
        state.ResumeTiming();
    }
    ReportMemory(state);
}

void BM_PeakRebuildOfFile(benchmark::State& state)
{
    const std::string& wave = BigWave();
    for (auto _ : state)
        if (RebuildPeakFile(wave, PeakFileName(wave), PeakMarkerTable {}, 0, 0) != 0)
            state.SkipWithError("rebuild failed");
    ReportMemory(state);
}

void BM_Cleanup(benchmark::State& state)
{
    for (auto _ : state) { }
    std::filesystem::remove_all(Folder());
}

BENCHMARK(BM_PlainCopyOfFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PlainCopyOfTail)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CutInTheMiddle)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_InsertInTheMiddle)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PeakRebuildOfFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Cleanup)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
