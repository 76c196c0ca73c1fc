// Editing and envelope building on a 1 GB wave file, each next to the plain file operation that
// bounds it: a copy the way cp makes one (the whole file, or only the tail a cut moves) and a plain
// read. Peak memory is reported so that it can be seen not to follow the file size.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchSupport.h"
#include "core/wave/PeakFile.h"
#include "core/wave/RangeOps.h"
#include "support/TempDir.h"

namespace {

using namespace faceton;

constexpr uint32_t kDataBytes = 1u << 30;
constexpr uint32_t kMiddle = kDataBytes / 2;
constexpr uint32_t kClipBytes = 1u << 20;
// The span a paste over or a mix rewrites in place.
constexpr uint32_t kSpanBytes = 64u << 20;
constexpr size_t kCopyBuffer = 128 * 1024; // what cp uses

using bench::SilentPrompter;

// The files of the run; removed when the program ends.
const test::TempDir& Work()
{
    static const test::TempDir folder;
    return folder;
}

// A 16-bit stereo staircase of dataBytes.
void WriteWave(const std::string& path, uint32_t dataBytes)
{
    if (!bench::WriteStaircaseWave(path, dataBytes))
        std::abort();
}

const std::string& BigWave()
{
    static const std::string path = [] {
        const std::string p = Work().File("big.wav");
        WriteWave(p, kDataBytes);
        WriteWave(Work().File("clip.wav"), kClipBytes);
        WriteWave(Work().File("span.wav"), kSpanBytes);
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
        PlainCopy(wave, Work().File("copy.wav"), 0);
    std::filesystem::remove(Work().File("copy.wav"));
    ReportMemory(state);
}

void BM_PlainCopyOfTail(benchmark::State& state)
{
    const std::string& wave = BigWave();
    for (auto _ : state)
        PlainCopy(wave, Work().File("tail.wav"), 44 + kMiddle + kClipBytes);
    std::filesystem::remove(Work().File("tail.wav"));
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
        if (!InsertWave(wave, kMiddle, Work().File("clip.wav"), Work().Path(), prompter))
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
        if (!InsertWave(wave, kMiddle, Work().File("clip.wav"), Work().Path(), prompter))
            state.SkipWithError("insert failed");
        state.PauseTiming();
        if (!CutWaveRange(wave, kMiddle, kMiddle + kClipBytes, prompter))
            state.SkipWithError("cut failed");
        state.ResumeTiming();
    }
    ReportMemory(state);
}

// Scales the whole file in place, the work of a normalisation.
void BM_ScaleWholeFile(benchmark::State& state)
{
    const std::string& wave = BigWave();
    SilentPrompter prompter;
    for (auto _ : state)
        if (!ScaleWaveRange(wave, 0, kDataBytes, 0.999, 0.999, ScaleMode::Ramp, prompter))
            state.SkipWithError("scale failed");
    ReportMemory(state);
}

// Pastes a 64 MiB clip over the middle of the file: the rewrite in place and its journal.
void BM_PasteOverInTheMiddle(benchmark::State& state)
{
    const std::string& wave = BigWave();
    SilentPrompter prompter;
    for (auto _ : state)
        if (!CopyWaveRange(Work().File("span.wav"), wave, 0, 0, kMiddle, kMiddle + kSpanBytes, prompter))
            state.SkipWithError("paste over failed");
    ReportMemory(state);
}

// Mixes a 64 MiB clip into the middle of the file.
void BM_MixInTheMiddle(benchmark::State& state)
{
    const std::string& wave = BigWave();
    SilentPrompter prompter;
    for (auto _ : state)
        if (!MixWaveRange(
                Work().File("span.wav"), wave, 0, 0, kMiddle, kMiddle + kSpanBytes, 50, 50, prompter))
            state.SkipWithError("mix failed");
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

BENCHMARK(BM_PlainCopyOfFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PlainCopyOfTail)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CutInTheMiddle)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_InsertInTheMiddle)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ScaleWholeFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PasteOverInTheMiddle)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_MixInTheMiddle)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PeakRebuildOfFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
