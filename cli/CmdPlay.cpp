/*
 * Plays one wave file, or a byte range of it, a chosen number of times and shows position and
 * level bars on stderr meanwhile. The arguments are parsed first, then the header is read, the
 * audio session set up and the range checked, and playback starts only after all of these have
 * passed. Each pass starts the transport and dispatches session events until the cursor timer no
 * longer runs. The level sink keeps the last peaks for the position line, and the interrupt
 * handler shares a flag with the pass loop.
 */
#include "cli/CmdPlay.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <iostream>

#include "cli/AudioSession.h"
#include "cli/CliRange.h"
#include "core/audio/AudioMessages.h"
#include "core/audio/TransportCommands.h"

namespace faceton::cli {

namespace {

// The play cursor of a window moves every 80 ms; so does the printed position.
constexpr auto kCursorPeriod = std::chrono::milliseconds(80);
constexpr int kMeterWidth = 20;

struct PlayOptions {
    std::string file;
    ByteRange range; // as typed; an end of 0 reaches to the end of the data
    // Kept beside the parsed numbers so that a refusal can quote what was typed; the default
    // matches a range over the whole data.
    std::string rangeText = "0:0";
    int passes = 1;
    std::optional<uint32_t> device;
};

int ParsePlayArgs(const Args& args, PlayOptions& o)
{
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (const int taken = TakeDeviceOption(args, i, o.device)) {
            if (taken < 0)
                return kExitBadUsage;
        } else if (a == "--range" && hasValue) {
            o.rangeText = args[++i];
            if (!ParseRange(o.rangeText, o.range.start, o.range.end))
                return RefuseRange(o.rangeText, "Bereich S:E erwartet");
        } else if (a == "--loop" && hasValue) {
            const std::string& text = args[++i];
            // The whole text must be a number: "3x" stops before its end, a value too large for
            // int sets ec, and "0" fails the lower bound.
            const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), o.passes);
            if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || o.passes < 1) {
                std::cerr << "--loop erwartet eine Anzahl Durchläufe ab 1: " << text << "\n";
                return kExitBadUsage;
            }
        } else if (a.starts_with("-")) {
            // An option whose value is missing also lands here, because hasValue is false when it
            // is the last argument.
            std::cerr << "Unbekannte oder unvollständige Option: " << a << "\n";
            return kExitBadUsage;
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 1) {
        std::cerr << "Aufruf: faceton-cli " << kPlayUsage << "\n";
        return kExitBadUsage;
    }
    o.file = positional[0];
    return 0;
}

// The text meter: the levels of the last finished buffer as bars on the dB-free linear scale of
// the meter bar.
class TextMeter : public LevelSink {
public:
    void ShowLevels(int32_t left, int32_t right, uint32_t) override
    {
        left_ = left;
        right_ = right;
    }
    std::string Bars() const { return "L " + Bar(left_) + " R " + Bar(right_); }

private:
    static std::string Bar(int32_t peak)
    {
        // Widening to 64 bits keeps the product from overflowing. A peak equal to kStartFullScale
        // gives 20 lit cells, a higher one stays at 20 and a negative one gives 0.
        const auto lit = static_cast<size_t>(std::clamp<int64_t>(int64_t(peak) * kMeterWidth / kStartFullScale, 0, kMeterWidth));
        std::string bar(kMeterWidth + 2, '.');
        bar.front() = '[';
        bar.back() = ']';
        // Replaces as many characters as it inserts, so the bar stays 22 long; 20 lit cells end at
        // index 20, just before the closing bracket.
        bar.replace(1, lit, lit, '#');
        return bar;
    }

    int32_t left_ = 0;
    int32_t right_ = 0;
};

void PrintPosition(uint32_t position, const WaveInfo& info, const TextMeter& meter, bool terminal)
{
    // The integer division counts whole frames before the rate turns them into time: position
    // 176400 with 4-byte frames at 44100 Hz is 44100 frames, or 1.0 s. A zero rate or frame size
    // gives 0 instead of a division by zero.
    const double seconds = info.samplesPerSec && info.blockAlign
        ? static_cast<double>(position / info.blockAlign) / info.samplesPerSec
        : 0.0;
    const int minutes = static_cast<int>(seconds / 60);
    char line[160];
    std::snprintf(line, sizeof line, "%10u  %02d:%05.2f  %s", position, minutes, seconds - minutes * 60.0,
        meter.Bars().c_str());
    std::cerr << (terminal ? "\r" : "") << line << (terminal ? "" : "\n") << std::flush;
}

} // namespace

int CmdPlay(Services& services, const Args& args)
{
    PlayOptions o;
    if (const int code = ParsePlayArgs(args, o))
        return code;
    WaveInfo info;
    if (const int error = CWaveFile::GetWaveInfo(o.file, info, &services.prompter))
        return error;
    AudioSession session(services);
    if (o.device)
        session.services.app.devOut = static_cast<int32_t>(*o.device);
    TextMeter meter;
    session.player.SetLevelSink(&meter);
    TransportContext t {session.player, *session.audio, session.transport, session.run, services.prompter};
    bool stopped = false;
    // The flag is needed besides the stop: stopping ends the current pass, but without the flag
    // the loop would start the next one.
    session.OnInterrupt([&] {
        bool loop = false;
        TransportStop(t, loop);
        stopped = true;
    });
    CatchInterrupt();

    ByteRange range = o.range;
    // Works on a copy of the typed range, and an empty text means it was accepted. The request
    // below must be built from this copy, after the check.
    if (const std::string problem
        = ResolveRange(range, {info.dataBytes, static_cast<uint32_t>(info.blockAlign)});
        !problem.empty())
        return RefuseRange(o.rangeText, problem);
    const PlayRequest request {o.file, range.start, range.end};
    const bool terminal = isatty(STDERR_FILENO) != 0;
    for (int pass = 0; pass < o.passes && !stopped; ++pass) {
        TransportStart(t, request);
        if (!session.player.IsOpen())
            return session.player.Failed() || session.audio->OutputCount() == 0 ? kExitDeviceFailed
                                                                                : kExitNotDone;
        auto next = std::chrono::steady_clock::now();
        // The first position shows at once: a fast device may have played everything before the
        // first wait returns.
        while (PlayCursorTimerRuns(session.transport)) {
            if (std::chrono::steady_clock::now() >= next) {
                PrintPosition(session.player.GetPlayPosition(), info, meter, terminal);
                // Advancing from the planned time keeps a steady 80 ms grid: a wake-up at 95 ms
                // prints the position due at 80, and the next stays due at 160.
                next += kCursorPeriod;
            }
            session.WaitAndDispatch();
        }
        // Checked after each pass, so a device failure ends the command instead of starting
        // another pass.
        if (session.player.Failed())
            return kExitDeviceFailed;
    }
    if (terminal)
        std::cerr << "\n";
    return stopped ? kExitNotDone : 0;
}

} // namespace faceton::cli
