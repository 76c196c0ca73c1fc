// Throughput of the continuous noise filter in multiples of real time, for every FFT size, over
// 44.1 kHz stereo 16-bit files of one and ten minutes read with ReadBlock and written with
// PutSample, with the peak resident memory of each run (it must not grow with the file length).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/filters/restore/CContinuousNoiseFilter.h"
#include "core/filters/restore/NoiseProfile.h"
#include "core/wave/CWaveFile.h"

namespace faceton {
namespace {

constexpr uint32_t kRate = 44100;

WaveFormat StereoCd()
{
    WaveFormat format;
    format.channels = 2;
    format.samplesPerSec = kRate;
    format.bitsPerSample = 16;
    format.blockAlign = 4;
    format.avgBytesPerSec = kRate * 4;
    return format;
}

std::string SourcePath(int minutes)
{
    return (std::filesystem::temp_directory_path()
        / ("faceton_bench_continuous_" + std::to_string(minutes) + "min.wav"))
        .string();
}

std::string DestinationPath()
{
    return (std::filesystem::temp_directory_path() / "faceton_bench_continuous_out.wav").string();
}

// Hiss with a tone in the left channel after the first two seconds.
bool MakeSource(int minutes)
{
    const auto path = SourcePath(minutes);
    if (std::filesystem::exists(path))
        return true;
    CWaveFile wave;
    if (wave.OpenWrite(path, StereoCd(), WaveWriteMode::New) != WaveOk)
        return false;
    std::mt19937 rng(1);
    std::normal_distribution<double> hiss(0.0, 20000.0);
    const uint64_t frames = uint64_t {kRate} * 60 * minutes;
    for (uint64_t i = 0; i < frames; ++i) {
        const double tone
            = i > 2 * kRate ? 1500000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * i / kRate) : 0.0;
        if (!wave.PutSample(static_cast<int32_t>(hiss(rng) + tone))
            || !wave.PutSample(static_cast<int32_t>(hiss(rng))))
            return false;
    }
    return wave.FinishWrite();
}

// Peak resident memory since the last reset, in MiB.
double PeakResidentMiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

void ResetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Filters the whole source once; false on a file error.
bool FilterFile(const std::string& sourcePath, const NoiseProfile& profile, int32_t fftIndex)
{
    CWaveFile source;
    CWaveFile destination;
    if (source.OpenRead(sourcePath) != WaveOk
        || destination.OpenWrite(DestinationPath(), source.Format(), WaveWriteMode::New) != WaveOk)
        return false;
    CContinuousNoiseFilter filter;
    filter.SetParams({20, 200, 50, fftIndex, 0, 0, 0, 0, 0, 0, 0});
    ApplyNoiseProfile(profile, filter);
    if (filter.Prepare(source, destination) == 0)
        return false;
    ReadCursor cursor {0, source.DataBytes()};
    while (source.ReadBlock(filter.GetLookBack(), filter.GetLookAhead(), cursor) == 0)
        if (filter.ProcessBlock(source, destination) == 0)
            return false;
    filter.Finish(source, destination);
    return destination.FinishWrite();
}

void BM_ContinuousNoise(benchmark::State& state)
{
    const int minutes = static_cast<int>(state.range(0));
    const auto fftIndex = static_cast<int32_t>(state.range(1));
    const int bands = NoiseBandsForIndex(fftIndex);
    if (!MakeSource(minutes)) {
        state.SkipWithError("cannot write the source file");
        return;
    }
    NoiseProfile profile;
    if (CaptureNoiseProfile(SourcePath(minutes), 0, 2 * kRate * 4, bands, profile)
        != NoiseCaptureStatus::Ok) {
        state.SkipWithError("noise capture failed");
        return;
    }
    ResetPeakResident();
    double wallSeconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!FilterFile(SourcePath(minutes), profile, fftIndex)) {
            state.SkipWithError("filter run failed");
            return;
        }
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["fft"] = bands;
    // The machine is shared: processor time shows what the filter costs, wall time what a user waits.
    state.counters["x_realtime_cpu"]
        = benchmark::Counter(60.0 * minutes, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["x_realtime_wall"]
        = 60.0 * minutes * static_cast<double>(state.iterations()) / wallSeconds;
    state.counters["peak_rss_MiB"] = PeakResidentMiB();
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

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (int minutes : {1, 10})
        std::filesystem::remove(faceton::SourcePath(minutes));
    std::filesystem::remove(faceton::DestinationPath());
    return 0;
}
