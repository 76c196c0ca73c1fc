#pragma once
// Long operations run on the user-interface thread and let waiting events run through this
// interface between portions of work.

#include <string>

#include "core/platform/NotificationQueue.h"

namespace faceton {

class MessagePump {
public:
    virtual ~MessagePump() = default;

    // Lets waiting user-interface events and queued device notifications run.
    virtual void DispatchPending() = 0;
    // Waits a short while for the next event or device notification, then lets what arrived
    // run; for loops that can do nothing until the device has played a buffer.
    virtual void WaitAndDispatch() { DispatchPending(); }
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    // Puts a text into the status bar at once.
    virtual void ShowStatusText(const std::string& text) = 0;
};

// Shows the wait cursor for the lifetime of the scope.
class WaitCursorScope {
public:
    explicit WaitCursorScope(MessagePump& pump) : pump_(pump) { pump_.BeginWaitCursor(); }
    ~WaitCursorScope() { pump_.EndWaitCursor(); }
    WaitCursorScope(const WaitCursorScope&) = delete;
    WaitCursorScope& operator=(const WaitCursorScope&) = delete;

private:
    MessagePump& pump_;
};

// A pump for headless use: no window events, no cursor; device notifications come from the queue
// it is given, and status texts are kept for whoever asks.
class HeadlessPump : public MessagePump {
public:
    HeadlessPump() = default;
    explicit HeadlessPump(NotificationQueue* notifications) : queue(notifications) {}

    void DispatchPending() override
    {
        if (queue)
            queue->Drain();
    }
    void WaitAndDispatch() override
    {
        if (queue)
            queue->WaitAndDrain(kWaitSliceMs);
    }
    void BeginWaitCursor() override { ++waitDepth; }
    void EndWaitCursor() override { --waitDepth; }
    void ShowStatusText(const std::string& text) override { lastStatus = text; }

    static constexpr int kWaitSliceMs = 20;
    NotificationQueue* queue = nullptr;  // none: nothing to drain
    int waitDepth = 0;
    std::string lastStatus;
};

}  // namespace faceton
