#pragma once
// Progress of long work on a terminal: one line on stderr, rewritten in place with the share done
// (where the work lets it be known) and the time gone by, and cleared when the work ends. Scripts
// that read stderr from a file or a pipe see nothing of it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>

#include "core/platform/MessagePump.h"

namespace faceton::cli {

class ProgressLine {
public:
    static constexpr std::chrono::milliseconds kRefresh {200};

    // Draws to out while it lives; does nothing at all when not enabled.
    ProgressLine(std::ostream& out, std::string label, bool enabled);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // The work has done done of total units; called from the working thread, as often as it likes.
    void Report(uint64_t done, uint64_t total);
    // Runs print (which writes to the same stream) on a line of its own; the progress follows.
    void Interrupt(const std::function<void()>& print);

    bool Enabled() const { return thread_.joinable(); }

    // "label  42 %  0:07", without the share while none is known.
    static std::string Text(const std::string& label, int percent, std::chrono::seconds elapsed);

private:
    void Draw();
    void Erase();
    void Run();

    std::ostream& out_;
    const std::string label_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::atomic<int> percent_ {-1};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    size_t drawn_ = 0; // length of the text on the line
    std::thread thread_;
};

// What a command prints on another stream while it lives (its results on stdout, the same
// terminal) starts on a clean line instead of behind the progress.
class ProgressOutputGuard {
public:
    ProgressOutputGuard(ProgressLine& line, std::ostream& stream);
    ~ProgressOutputGuard();
    ProgressOutputGuard(const ProgressOutputGuard&) = delete;
    ProgressOutputGuard& operator=(const ProgressOutputGuard&) = delete;

private:
    class Buffer;
    std::ostream& stream_;
    std::streambuf* original_;
    std::unique_ptr<Buffer> buffer_;
};

// The command line's pump. Long work that lets waiting events run once per block (a filter run)
// shows its share done through the source a command sets.
class ProgressPump : public HeadlessPump {
public:
    using Source = std::function<std::pair<uint64_t, uint64_t>()>; // done, total

    void DispatchPending() override
    {
        HeadlessPump::DispatchPending();
        if (line && source) {
            const auto [done, total] = source();
            line->Report(done, total);
        }
    }

    ProgressLine* line = nullptr;
    Source source;
};

// Sets the progress source of the command line's pump for the lifetime of the scope; nothing when
// pump is another pump.
class ProgressSourceScope {
public:
    ProgressSourceScope(MessagePump& pump, ProgressPump::Source source);
    ~ProgressSourceScope();
    ProgressSourceScope(const ProgressSourceScope&) = delete;
    ProgressSourceScope& operator=(const ProgressSourceScope&) = delete;

private:
    ProgressPump* pump_;
};

// Whether progress is shown on fd: a terminal, and not turned off with --quiet.
bool ProgressWanted(bool quiet, int fd);

} // namespace faceton::cli
