/*
 * Draws a progress line that a background thread refreshes, and keeps other output from mixing
 * with it. Reports from the work store a percentage, and one mutex covers drawing, erasing and
 * foreign output once the thread runs. ProgressOutputGuard swaps a stream's buffer for one that
 * passes text through Interrupt. The line's own stream must therefore not write through a guarded
 * buffer, as drawing would then try to lock the same mutex again.
 */
#include "cli/ProgressLine.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace faceton::cli {

ProgressLine::ProgressLine(std::ostream& out, std::string label, bool enabled)
    : out_(out)
    , label_(std::move(label))
{
    // Without a thread Enabled() is false, and that is what turns off reports and the output
    // guards.
    if (!enabled)
        return;
    Draw();
    // A thread of its own keeps the time moving while the work reports nothing.
    thread_ = std::thread([this] { Run(); });
}

ProgressLine::~ProgressLine()
{
    if (!thread_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    // Joined without holding the mutex, which the thread needs to leave its wait; after that the
    // line can be erased without a lock.
    thread_.join();
    // What follows starts on a clean line.
    Erase();
}

void ProgressLine::Report(uint64_t done, uint64_t total)
{
    if (!thread_.joinable() || total == 0)
        return;
    const int percent = static_cast<int>(std::min(done, total) * 100 / total);
    // Redraws just when the whole percentage changes, so frequent reports mostly cost one atomic
    // exchange and no lock.
    if (percent_.exchange(percent, std::memory_order_relaxed) == percent)
        return;
    std::lock_guard lock(mutex_);
    Draw();
}

void ProgressLine::Interrupt(const std::function<void()>& print)
{
    // Held while print runs, so print must not call Interrupt or Report on this line: the mutex is
    // not recursive.
    std::lock_guard lock(mutex_);
    Erase();
    print();
    // Drawn again at the next refresh, below what was printed.
}

std::string ProgressLine::Text(const std::string& label, int percent, std::chrono::seconds elapsed)
{
    char time[48];
    std::snprintf(time, sizeof time, "%lld:%02lld", static_cast<long long>(elapsed.count() / 60),
        static_cast<long long>(elapsed.count() % 60));
    return label + (percent >= 0 ? "  " + std::to_string(percent) + " %" : std::string()) + "  " + time;
}

// Expects the mutex to be held, except in the constructor, where no thread exists yet.
void ProgressLine::Draw()
{
    const auto elapsed
        = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start_);
    const std::string text = Text(label_, percent_.load(std::memory_order_relaxed), elapsed);
    // A shorter text than the last one leaves no remains of it.
    const size_t pad = drawn_ > text.size() ? drawn_ - text.size() : 0;
    out_ << '\r' << text << std::string(pad, ' ') << std::flush;
    drawn_ = text.size();
}

void ProgressLine::Erase()
{
    if (drawn_ == 0)
        return;
    out_ << '\r' << std::string(drawn_, ' ') << '\r' << std::flush;
    drawn_ = 0;
}

void ProgressLine::Run()
{
    std::unique_lock lock(mutex_);
    // The wait releases the mutex between refreshes and holds it again for Draw; a set stop_ ends
    // the loop without another drawing.
    while (!wake_.wait_for(lock, kRefresh, [this] { return stop_; }))
        Draw();
}

class ProgressOutputGuard::Buffer : public std::streambuf {
public:
    Buffer(ProgressLine& line, std::streambuf* target)
        : line_(line)
        , target_(target)
    {
    }

protected:
    int overflow(int c) override
    {
        if (c == traits_type::eof())
            return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        // Has no buffer of its own: text goes to the target and is flushed under the line's lock,
        // so it appears before the progress is drawn again.
        std::streamsize written = 0;
        line_.Interrupt([&] {
            written = target_->sputn(text, count);
            target_->pubsync();
        });
        return written;
    }
    int sync() override { return target_->pubsync(); }

private:
    ProgressLine& line_;
    std::streambuf* target_;
};

ProgressOutputGuard::ProgressOutputGuard(ProgressLine& line, std::ostream& stream)
    : stream_(stream)
    , original_(stream.rdbuf())
{
    if (line.Enabled()) {
        buffer_ = std::make_unique<Buffer>(line, original_);
        stream_.rdbuf(buffer_.get());
    }
}

ProgressOutputGuard::~ProgressOutputGuard()
{
    // Must happen before buffer_ is destroyed, or the stream would keep a pointer to a dead
    // buffer.
    stream_.rdbuf(original_);
}

ProgressSourceScope::ProgressSourceScope(MessagePump& pump, ProgressPump::Source source)
    : pump_(dynamic_cast<ProgressPump*>(&pump))
{
    if (pump_)
        pump_->source = std::move(source);
}

ProgressSourceScope::~ProgressSourceScope()
{
    if (pump_)
        pump_->source = nullptr;
}

bool ProgressWanted(bool quiet, int fd)
{
    return !quiet && ::isatty(fd) == 1;
}

} // namespace faceton::cli
