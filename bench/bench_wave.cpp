// Wave file throughput: a 10-minute 44.1 kHz stereo 16-bit file read block by block and written
// value by value into a new file, against a plain byte copy of the same file in the same run.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/wave/CWaveFile.h"

namespace {

using faceton::CWaveFile;

constexpr uint32_t kRate = 44100;
constexpr uint32_t kSeconds = 600;
constexpr uint32_t kDataBytes = kRate * kSeconds * 4;

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

std::string TempName(const char* what)
{
    return (std::filesystem::temp_directory_path()
        / ("faceton-bench-" + std::string(what) + "-" + std::to_string(::getpid()) + ".wav"))
        .string();
}

void Put(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The source file, made once for the whole run and deleted at its end.
class SourceFile {
public:
    SourceFile()
        : path_(TempName("source"))
    {
        File f(std::fopen(path_.c_str(), "wb"));
        if (!f)
            return;
        std::vector<uint8_t> header;
        for (const char* tag : {"RIFF"})
            header.insert(header.end(), tag, tag + 4);
        Put(header, 36 + kDataBytes, 4);
        for (char c : std::string("WAVEfmt "))
            header.push_back(static_cast<uint8_t>(c));
        Put(header, 16, 4);
        Put(header, 1, 2);
        Put(header, 2, 2);
        Put(header, kRate, 4);
        Put(header, kRate * 4, 4);
        Put(header, 4, 2);
        Put(header, 16, 2);
        for (char c : std::string("data"))
            header.push_back(static_cast<uint8_t>(c));
        Put(header, kDataBytes, 4);
        bool ok = std::fwrite(header.data(), 1, header.size(), f.get()) == header.size();
        // Music-like content: two sines with a little noise, different per channel.
        std::vector<uint8_t> second;
        uint32_t noise = 1;
        for (uint32_t s = 0; ok && s < kSeconds; ++s) {
            second.clear();
            for (uint32_t i = 0; i < kRate; ++i) {
                const double t = (s * double(kRate) + i) / kRate;
                noise = noise * 1664525u + 1013904223u;
                const int jitter = static_cast<int>(noise >> 24) - 128;
                Put(second,
                    static_cast<uint16_t>(static_cast<int>(12000 * std::sin(2 * M_PI * 440 * t)) + jitter),
                    2);
                Put(second,
                    static_cast<uint16_t>(static_cast<int>(9000 * std::sin(2 * M_PI * 97 * t)) - jitter), 2);
            }
            ok = std::fwrite(second.data(), 1, second.size(), f.get()) == second.size();
        }
        ok_ = ok && std::fflush(f.get()) == 0;
    }
    ~SourceFile() { std::filesystem::remove(path_); }

    const std::string& Path() const { return path_; }
    bool Ok() const { return ok_; }

private:
    std::string path_;
    bool ok_ = false;
};

const SourceFile* gSource = nullptr;

// Removes the copy made by one iteration.
class OutputFile {
public:
    OutputFile()
        : path_(TempName("copy"))
    {
    }
    ~OutputFile() { std::filesystem::remove(path_); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

void BM_PlainByteCopy(benchmark::State& state)
{
    std::vector<char> buffer(64 * 1024);
    for (auto _ : state) {
        OutputFile out;
        File in(std::fopen(gSource->Path().c_str(), "rb"));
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
    const int context = static_cast<int>(state.range(0));
    CWaveFile source;
    CWaveFile destination;
    for (auto _ : state) {
        OutputFile out;
        if (source.OpenRead(gSource->Path()) != faceton::WaveOk
            || destination.OpenWrite(out.Path(), source.Format(), faceton::WaveWriteMode::New)
                != faceton::WaveOk) {
            state.SkipWithError("cannot open the files");
            break;
        }
        faceton::ReadCursor cursor;
        cursor.end = source.DataBytes();
        while (source.ReadBlock(context, context, cursor) == 0) {
            const int32_t* end = source.BlockEnd();
            for (const int32_t* p = source.BlockBegin(); p != end; ++p)
                destination.PutSample(*p);
        }
        if (!destination.FinishWrite())
            state.SkipWithError("write failed");
        destination.Close();
        source.Close();
    }
    state.SetBytesProcessed(state.iterations() * int64_t {kDataBytes});
}

void BM_ReadBlockOnly(benchmark::State& state)
{
    CWaveFile source;
    int64_t sum = 0;
    for (auto _ : state) {
        if (source.OpenRead(gSource->Path()) != faceton::WaveOk) {
            state.SkipWithError("cannot open the source");
            break;
        }
        faceton::ReadCursor cursor;
        cursor.end = source.DataBytes();
        while (source.ReadBlock(0, 0, cursor) == 0)
            sum += source.BlockBegin()[0];
        source.Close();
    }
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(state.iterations() * int64_t {kDataBytes});
}

void BM_PutSampleOnly(benchmark::State& state)
{
    CWaveFile destination;
    faceton::WaveFormat format; // 44.1 kHz stereo 16 bit
    for (auto _ : state) {
        OutputFile out;
        if (destination.OpenWrite(out.Path(), format, faceton::WaveWriteMode::New) != faceton::WaveOk) {
            state.SkipWithError("cannot create the copy");
            break;
        }
        for (uint32_t i = 0; i < kDataBytes / 2; ++i)
            destination.PutSample(static_cast<int32_t>(i & 0xFFFF) << 7);
        destination.FinishWrite();
        destination.Close();
    }
    state.SetBytesProcessed(state.iterations() * int64_t {kDataBytes});
}

BENCHMARK(BM_PlainByteCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
// 0: no context; 4096: a block of history and look-ahead, as the widest filters ask.
BENCHMARK(BM_ReadBlockPutSample)->Arg(0)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadBlockOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PutSampleOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SourceFile source;
    if (!source.Ok()) {
        std::fprintf(stderr, "cannot write the source file %s\n", source.Path().c_str());
        return 1;
    }
    gSource = &source;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
