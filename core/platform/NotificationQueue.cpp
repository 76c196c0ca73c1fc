/*
 * Posted calls come in under postLock_, while sources_ has no lock and belongs to the draining
 * thread. Drain runs the posted calls first, then empties one source after another. WaitAndDrain
 * repeats Drain until something is delivered or the time is up.
 */
#include "core/platform/NotificationQueue.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace faceton {

void NotificationQueue::Add(NotificationSource* source)
{
    if (std::find(sources_.begin(), sources_.end(), source) == sources_.end())
        sources_.push_back(source);
}

void NotificationQueue::Remove(NotificationSource* source)
{
    sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

void NotificationQueue::Post(std::function<void()> call)
{
    std::lock_guard lock(postLock_);
    posted_.push_back(std::move(call));
}

int NotificationQueue::Drain()
{
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard lock(postLock_);
        // With the list swapped out, the calls run after the lock is released, so a call may
        // itself Post without deadlock.
        calls.swap(posted_);
    }
    int delivered = 0;
    for (auto& call : calls) {
        call();
        ++delivered;
    }
    // A handler may close any source, so each one is looked up again before it is asked.
    const std::vector<NotificationSource*> snapshot = sources_;
    for (NotificationSource* source : snapshot) {
        auto registered = [&] { return std::find(sources_.begin(), sources_.end(), source) != sources_.end(); };
        while (registered() && source->DeliverOne())
            ++delivered;
    }
    return delivered;
}

int NotificationQueue::WaitAndDrain(int timeoutMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Draining comes before the deadline check, so a timeout of 0 still drains once.
        if (const int delivered = Drain())
            return delivered;
        if (std::chrono::steady_clock::now() >= until)
            return 0;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

} // namespace faceton
