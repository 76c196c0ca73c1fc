#pragma once
// Device notifications (buffer played, input buffer filled, device closed or lost) reach the
// user-interface thread through this queue. Audio threads never call into the program: they
// leave their notices in lock-free rings of their own (a NotificationSource), and the UI thread
// collects them whenever its pump drains the queue.

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace faceton {

// Something that has notifications waiting for the user-interface thread (an open device).
class NotificationSource {
public:
    virtual ~NotificationSource() = default;
    // Delivers at most one waiting notification on the calling (user-interface) thread; false
    // when none was waiting. The handler may close the source: an implementation touches
    // nothing of itself after calling it.
    virtual bool DeliverOne() = 0;
};

class NotificationQueue {
public:
    // Registers / unregisters a source; user-interface thread only. Removing a source drops its
    // undelivered notifications.
    void Add(NotificationSource* source);
    void Remove(NotificationSource* source);
    // Queues a call to run on the user-interface thread at the next drain. Any thread except an
    // audio callback (it locks).
    void Post(std::function<void()> call);
    // Runs the posted calls and every source's waiting notifications, in arrival order per
    // source; user-interface thread only. Returns the number delivered. Handlers may add and
    // remove sources or post further calls (those run in a later drain).
    int Drain();
    // Drains; when nothing was waiting, sleeps in short steps until something arrives or
    // timeoutMs passes. Returns the number delivered.
    int WaitAndDrain(int timeoutMs);

private:
    std::mutex postLock_;
    std::vector<std::function<void()>> posted_;
    std::vector<NotificationSource*> sources_;
};

} // namespace faceton
