#pragma once
// The message pump of the window: waiting events run during long work, the wait cursor shows,
// status texts reach the status bar at once, and the audio notifications are delivered here on
// the user-interface thread.

#include <functional>
#include <string>

#include "core/platform/MessagePump.h"

class QtMessagePump : public faceton::MessagePump {
public:
    void DispatchPending() override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void ShowStatusText(const std::string& text) override;

    // Where status texts go (the main window's message pane); none: they are dropped.
    void SetStatusSink(std::function<void(const std::string&)> sink) { statusSink_ = std::move(sink); }

    // Delivers the queued audio notifications; also called by the main window when idle.
    void DeliverAudioNotifications();

private:

    std::function<void(const std::string&)> statusSink_;
    int waitDepth_ = 0;
};
