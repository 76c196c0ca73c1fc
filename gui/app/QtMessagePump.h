#pragma once
// The message pump of the window: waiting events run during long work, the wait cursor shows,
// status texts reach the status bar at once (with the share of the work done while the wait
// cursor shows), and the audio notifications are delivered here on the user-interface thread.

#include <functional>
#include <optional>
#include <string>

#include <QTimer>

#include "core/platform/MessagePump.h"
#include "core/platform/NotificationQueue.h"
#include "core/platform/WorkProgress.h"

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

    void ShowShare(int percent);

    std::function<void(const std::string&)> statusSink_;
    int waitDepth_ = 0;
    std::string status_; // the text shown last, without a share
    int sharePercent_ = -1; // the share behind it; -1: none
    std::optional<faceton::WorkProgress> share_; // listens while the wait cursor shows
};
