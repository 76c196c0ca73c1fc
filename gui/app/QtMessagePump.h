#pragma once
// The message pump of the window: waiting events run during long work, the wait cursor shows,
// status texts reach the status bar at once, and the audio notifications are delivered here on
// the user-interface thread.

#include <functional>
#include <string>

#include <QTimer>

#include "core/platform/MessagePump.h"
#include "core/platform/NotificationQueue.h"

class QtMessagePump : public faceton::MessagePump {
public:
    void DispatchPending() override;
    // Lets events run, then waits a moment for the sound card (a run waiting for a free buffer).
    void WaitAndDispatch() override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void ShowStatusText(const std::string& text) override;

    // Where status texts go (the main window's message pane); none: they are dropped.
    void SetStatusSink(std::function<void(const std::string&)> sink) { statusSink_ = std::move(sink); }

    // The queue of the sound card's notifications; delivered every few milliseconds while the
    // program is idle and at every dispatch. None: nothing to deliver.
    void SetNotifications(faceton::NotificationQueue* queue);
    void DeliverAudioNotifications();

private:
    faceton::NotificationQueue* notifications_ = nullptr;
    QTimer deliveryTimer_;

    std::function<void(const std::string&)> statusSink_;
    int waitDepth_ = 0;
};
