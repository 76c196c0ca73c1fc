#pragma once
// Long operations run on the user-interface thread and let waiting events run through this
// interface between portions of work.

#include <string>

namespace faceton {

class MessagePump {
public:
    virtual ~MessagePump() = default;

    // Lets waiting user-interface events and queued device notifications run.
    virtual void DispatchPending() = 0;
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

// A pump for headless use: nothing to dispatch, no cursor; status texts are kept for whoever asks.
class HeadlessPump : public MessagePump {
public:
    void DispatchPending() override {}
    void BeginWaitCursor() override { ++waitDepth; }
    void EndWaitCursor() override { --waitDepth; }
    void ShowStatusText(const std::string& text) override { lastStatus = text; }

    int waitDepth = 0;
    std::string lastStatus;
};

}  // namespace faceton
