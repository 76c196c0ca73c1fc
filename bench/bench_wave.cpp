// Wave file throughput: a 10-minute 44.1 kHz stereo 16-bit file read block by block and written
// value by value into a new file, against a plain byte copy of the same file in the same run.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchSupport.h"

namespace {

using faceton::CWaveFile;
using faceton::bench::kRate;

constexpr auto kDataBytes = static_cast<uint32_t>(kRate * faceton::bench::kSourceSeconds * 4);

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Music-like content: two sines with a little noise, different per channel; made once for the
// whole run and deleted at its end.
const faceton::bench::SourceWave& Source()
{
    static const faceton::bench::SourceWave source(
        "wave-source.wav", faceton::bench::kSourceSeconds, [noise = 1u](int64_t i) mutable {
            const double t = static_cast<double>(i) / kRate;
            noise = noise * 1664525u + 1013904223u;
            const int jitter = static_cast<int>(noise >> 24) - 128;
            // 16-bit values, placed on the 24-bit scale so that they are written as they are.
            const int left = static_cast<int>(12000 * std::sin(2 * M_PI * 440 * t)) + jitter;
            const int right = static_cast<int>(9000 * std::sin(2 * M_PI * 97 * t)) - jitter;
            return std::pair {left * 256, right * 256};
        });
    return source;
}

void BM_PlainByteCopy(benchmark::State& state)
{
    if (!Source().ReadyFor(state))
        return;
    std::vector<char> buffer(64 * 1024);
    for (auto _ : state) {
        const faceton::bench::TempFile out("wave-copy.wav");
        File in(std::fopen(Source().Path().c_str(), "rb"));
        File copy(std::fopen(out.Path().c_str(), "wb"));
        if (!in || !copy) {
            state.SkipWithError("cannot open the files");
            break;
        }
        size_t n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), in.get())) > 0)
            if (std::fwrite(buffer.data(), 1, n, copy.get()) != n) {
                state.SkipWithError("write failed");
                break;
            }
        copy.reset();
    }
    state.SetBytesProcessed(state.iterations() * int64_t {kDataBytes});
}

void BM_ReadBlockPutSample(benchmark::State& state)
{
    if (!Source().ReadyFor(state))
        return;
    const int context = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const faceton::bench::TempFile out("wave-copy.wav");
        if (!faceton::bench::RunOverFile(nullptr, Source().Path(), out.Path(), context)) {
            state.SkipWithError("copy failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t {kDataBytes});
}

void BM_ReadBlockOnly(benchmark::State& state)
{
    if (!Source().ReadyFor(state))
        return;
    CWaveFile source;
    int64_t sum = 0;
    for (auto _ : state) {
        if (source.OpenRead(Source().Path()) != faceton::WaveOk) {
            state.SkipWithError("cannot open the source");
            break;
        }
        faceton::ReadCursor cursor;
        cursor.end = source.DataBytes();
        while (source.ReadBlock(0, 0, cursor) == 0)
            sum += source.BlockBegin()[0];
        static_cast<void>(source.Close()); // only read
    }
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(state.iterations() * int64_t {kDataBytes});
}

void BM_PutSampleOnly(benchmark::State& state)
{
    CWaveFile destination;
    faceton::WaveFormat format; // 44.1 kHz stereo 16 bit
    for (auto _ : state) {
        const faceton::bench::TempFile out("wave-copy.wav");
        if (destination.OpenWrite(out.Path(), format, faceton::WaveWriteMode::New) != faceton::WaveOk) {
            state.SkipWithError("cannot create the copy");
            break;
        }
        for (uint32_t i = 0; i < kDataBytes / 2; ++i)
            destination.PutSample(static_cast<int32_t>(i & 0xFFFF) << 7);
        if (!destination.FinishWrite() || !destination.Close()) {
            state.SkipWithError("writing failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t {kDataBytes});
}

BENCHMARK(BM_PlainByteCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
// 0: no context; 4096: a block of history and look-ahead, as the widest filters ask.
BENCHMARK(BM_ReadBlockPutSample)->Arg(0)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadBlockOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PutSampleOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
