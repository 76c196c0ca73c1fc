/*
 * Makes the 16-bit stereo waves the benchmarks read, pushes them through a filter into a second
 * file, and turns the time spent into x-real-time counters. SourceWave fills its file in the
 * constructor and keeps only a success flag, which ReadyFor turns into a benchmark error.
 * RunOverFile does one complete pass; MeasureRealTime times such a pass as a callback and knows
 * nothing of files. File failures come back as false rather than as exceptions.
 */
#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace faceton::bench {

namespace {

// Counts the time of all threads of the process, so work on several threads can add up faster than
// the wall clock.
double ProcessorSeconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

} // namespace

WaveFormat CdStereo()
{
    WaveFormat format;
    format.channels = 2;
    format.samplesPerSec = kRate;
    format.bitsPerSample = 16;
    // Two channels of two bytes each make 4 bytes a frame, hence 44100 * 4 = 176400 bytes per
    // second below.
    format.blockAlign = 4;
    format.avgBytesPerSec = kRate * 4;
    return format;
}

TempFile::TempFile(const std::string& name)
    : path_((
        std::filesystem::temp_directory_path() / ("faceton-bench-" + std::to_string(::getpid()) + "-" + name))
                .string())
{
}

TempFile::~TempFile()
{
    // The overload with an error code does not throw on a failed removal, which matters in a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

SourceWave::SourceWave(const std::string& name, double seconds, const FrameMaker& frame)
    : TempFile(name)
{
    CWaveFile wave;
    // An early return leaves ok_ false, so a partly written source is never reported as ready.
    if (wave.OpenWrite(Path(), CdStereo(), WaveWriteMode::New) != WaveOk)
        return;
    const auto frames = static_cast<int64_t>(seconds * kRate);
    for (int64_t i = 0; i < frames; ++i) {
        const auto [left, right] = frame(i);
        if (wave.PutSample(left) == 0 || wave.PutSample(right) == 0)
            return;
    }
    ok_ = wave.FinishWrite();
}

bool SourceWave::ReadyFor(benchmark::State& state) const
{
    if (!ok_)
        state.SkipWithError("cannot write the source file");
    return ok_;
}

bool WriteStaircaseWave(const std::string& path, uint32_t dataBytes)
{
    CWaveFile file;
    if (file.OpenWrite(path, CdStereo(), WaveWriteMode::New, false) != WaveOk)
        return false;
    std::vector<int16_t> portion(64 * 1024);
    int16_t value = 0;
    // The offset is 64 bits wide because the last step may pass the 32-bit range when dataBytes is
    // close to 4 GiB.
    for (uint64_t at = 0; at < dataBytes; at += portion.size() * sizeof(int16_t)) {
        for (int16_t& v : portion)
            v = value++;
        // Cuts the last portion: 300000 bytes go out as 131072, 131072 and 37856.
        const auto bytes = std::min<uint64_t>(portion.size() * sizeof(int16_t), dataBytes - at);
        if (!file.WriteBytes(static_cast<uint32_t>(at), portion.data(), static_cast<size_t>(bytes)))
            return false;
    }
    return file.FinishWrite();
}

MsgAnswer SilentPrompter::Message(const MessageRequest& request)
{
    std::fprintf(stderr, "%s\n", request.text.c_str());
    return request.defaultAnswer;
}

bool RunOverFile(
    CAudioFilter* filter, const std::string& sourcePath, const std::string& destinationPath, int context)
{
    CWaveFile source;
    CWaveFile destination;
    // The source is opened first because the destination takes over its format.
    if (source.OpenRead(sourcePath) != WaveOk
        || destination.OpenWrite(destinationPath, source.Format(), WaveWriteMode::New) != WaveOk)
        return false;
    if (filter && filter->Prepare(source, destination) == 0)
        return false;
    const int lookBack = filter ? filter->GetLookBack() : context;
    const int lookAhead = filter ? filter->GetLookAhead() : context;
    ReadCursor cursor;
    cursor.end = source.DataBytes();
    while (source.ReadBlock(lookBack, lookAhead, cursor) == 0) {
        if (filter) {
            if (filter->ProcessBlock(source, destination) == 0)
                return false;
            continue;
        }
        const int32_t* end = source.BlockEnd();
        for (const int32_t* p = source.BlockBegin(); p != end; ++p) {
            if (destination.PutSample(*p) == 0)
                return false;
        }
    }
    // Finish runs while the destination is still open for writing; FinishWrite has to come last.
    if (filter && filter->Finish(source, destination) == 0)
        return false;
    return destination.FinishWrite();
}

void MeasureRealTime(benchmark::State& state, double audioSeconds, const std::function<bool()>& runOnce)
{
    double wallSeconds = 0.0;
    double processorSeconds = 0.0;
    for (auto _ : state) {
        const auto wallStart = std::chrono::steady_clock::now();
        const double processorStart = ProcessorSeconds();
        if (!runOnce()) {
            state.SkipWithError("run failed");
            return;
        }
        processorSeconds += ProcessorSeconds() - processorStart;
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    }
    // Two iterations over 600 s make 1200 s of audio; 8 s of processor time then gives 150.
    const double audio = audioSeconds * static_cast<double>(state.iterations());
    state.counters["x_realtime_cpu"] = audio / processorSeconds;
    state.counters["x_realtime_wall"] = audio / wallSeconds;
}

double PeakResidentMiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // The figure is in kB and stod stops at the unit, so 20480 kB becomes 20 MiB.
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0.0;
}

void ResetPeakResident()
{
    // Writing 5 here makes Linux set the peak back to the current resident size.
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace faceton::bench
