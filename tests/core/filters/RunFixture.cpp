/*
 * Drives a filter run with a scripted filter and a recording player in place of the real ones. The
 * fixture hands the run a factory that builds the filter around the fixture's own script, so what
 * the filter saw can still be read after the run has destroyed it. Script and player share the
 * fixture's run state, through which either can raise the cancel flag in the middle of a block.
 */
#include "RunFixture.h"

#include <algorithm>
#include <new>

namespace faceton::test {

ScriptedFilter::ScriptedFilter(const FilterEnvironment& env, FilterScript& script)
    : CAudioFilter(env)
    , script_(script)
{
    typeId_ = 19;
    sectionBase_ = "Scripted";
}

ScriptedFilter::~ScriptedFilter()
{
    // Logged in the script, which must outlive the filter, so that a test can check when the
    // filter was released.
    script_.calls.push_back("~");
}

int32_t ScriptedFilter::GetLookAhead()
{
    script_.calls.push_back("GetLookAhead");
    return script_.lookAhead;
}

int32_t ScriptedFilter::GetLookBack()
{
    script_.calls.push_back("GetLookBack");
    return script_.lookBack;
}

int ScriptedFilter::SetParams(const FilterParams& values)
{
    script_.calls.push_back("SetParams");
    script_.params = values;
    return CAudioFilter::SetParams(values);
}

int ScriptedFilter::Prepare(CWaveFile& source, CWaveFile&)
{
    script_.calls.push_back("Prepare");
    script_.bypass = bypass_;
    script_.keepResidue = keepResidue_;
    script_.channels = source.Format().channels;
    script_.samplesPerSec = source.Format().samplesPerSec;
    // Thrown only after the settings above are recorded, so a test can still see what reached the
    // filter.
    if (script_.throwInPrepare)
        throw std::bad_alloc();
    if (!script_.folder.empty())
        script_.folderAtPrepare = FolderEntries(script_.folder);
    prepareFailure_ = script_.prepareFailure;
    return script_.prepareResult;
}

int ScriptedFilter::ProcessBlock(CWaveFile& source, CWaveFile& destination)
{
    // The number is taken before anything can fail, so a refused block is counted too, and so is
    // its click below.
    const int block = script_.blocks++;
    script_.calls.push_back("ProcessBlock");
    if (env_.status)
        ++env_.status->clicks;
    if (block == script_.failAtBlock)
        return 0;
    const int32_t* begin = source.BlockBegin();
    const int32_t* end = source.BlockEnd();
    // Cancel is raised midway: in a block of 100 values it is set just before value 50 is written,
    // and the other half still follows. With an empty block or with writes off, the loop never
    // gets there.
    const int32_t* half = begin + (end - begin) / 2;
    for (const int32_t* v = begin; v != end && script_.writes; ++v) {
        if (v == half && block == script_.cancelAtBlock && script_.state)
            script_.state->flags.cancel = true;
        // The product is formed in 64 bits because a large sample times the percentage can exceed
        // 32 bits. Division drops the fraction: -3 at 50 percent gives -1.
        int32_t out = params_[0] ? static_cast<int32_t>(int64_t {*v} * params_[0] / 100) : *v;
        if (keepResidue_)
            out = 0;
        // Tested last so that bypass wins when both flags are set.
        if (bypass_)
            out = *v;
        if (destination.PutSample(out) == 0)
            return 0;
    }
    // Reached only by blocks that complete; the total becomes the marker position in Finish.
    valuesSeen_ += static_cast<uint32_t>(end - begin);
    return 1;
}

int ScriptedFilter::Finish(CWaveFile&, CWaveFile& destination)
{
    script_.calls.push_back("Finish");
    for (int i = 0; i < script_.extraValuesInFinish; ++i)
        destination.PutSample(0);
    if (env_.markers)
        env_.markers->AddMarker(valuesSeen_);
    return 1;
}

int TestPlayer::OpenPlayStream(const WaveFormat& f, uint32_t bytes)
{
    format = f;
    length = bytes;
    if (openResult == 0)
        transport_ = TransportState::Playing;
    return openResult;
}

int TestPlayer::QueuePlayBlock(CWaveFile& wave, bool final)
{
    // Numbers count accepted blocks only, so a refused block keeps its number if it is offered
    // again.
    const int block = static_cast<int>(blockSizes.size());
    // Comes before the refusal test, so the block that triggers the cancel is itself refused and
    // never recorded as played.
    if (block == cancelAtBlock)
        state_.flags.cancel = true;
    if (block == refuseBlock || state_.flags.cancel)
        return 0;
    played.insert(played.end(), wave.BlockBegin(), wave.BlockEnd());
    blockSizes.push_back(static_cast<size_t>(wave.BlockEnd() - wave.BlockBegin()));
    // The final block also answers 0 although it was played; finalSeen tells this end from a
    // refusal.
    if (final) {
        finalSeen = true;
        transport_ = TransportState::Stopped; // the last buffer has played
        return 0;
    }
    return 1;
}

void TestPlayer::StopPlayback()
{
    ++stops;
    transport_ = TransportState::Stopped;
}

// The factory captures this fixture and uses its script at the time of the call, so a test can set
// the script up after construction.
RunFixture::RunFixture()
    : settings(dir.Path() / "settings.ini")
    , presets(dir.Path() / "presets.ini")
    , services {prompter, pump, clock, settings, presets, AppSettings {}}
    , ctx {services, state, transport, nullptr, nullptr,
          [this](int32_t, const FilterEnvironment& env, Prompter&) -> std::unique_ptr<CAudioFilter> {
              return std::make_unique<ScriptedFilter>(env, script);
          }}
{
    services.app.tempPath = dir.Path().string();
    script.state = &state;
}

std::string RunFixture::MakeWave(const std::string& name, uint16_t channels, const std::vector<uint8_t>& data)
{
    const std::string path = dir.File(name);
    WriteWave(path, WaveLayout {channels, 16, 44100}, data);
    return path;
}

int RunFixture::Run(int32_t typeId, bool preview, int32_t channelMode, FilterRequester* requester)
{
    return RunFilter(ctx, &doc, typeId, requester, preview, channelMode, params);
}

std::string RunFixture::Messages() const
{
    std::string all;
    for (const auto& text : prompter.Texts())
        all += text + "\n";
    return all;
}

} // namespace faceton::test
