/*
 * Runs pending Qt events on request and drains the audio notification queue, both after those
 * events and from a repeating timer. Wait-cursor calls may nest; only the outermost pair changes
 * the cursor and holds share_. While that exists, its callback appends a percentage to the last
 * status text.
 */
#include "gui/app/QtMessagePump.h"

#include <QApplication>
#include <QCursor>

void QtMessagePump::DispatchPending()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    DeliverAudioNotifications();
}

namespace {

// Short enough that a buffer's level reaches the meter while it is heard.
constexpr int kDeliveryMs = 10;
// The longest a waiting run sleeps for the sound card before it lets events run again.
constexpr int kWaitSliceMs = 5;

} // namespace

void QtMessagePump::WaitAndDispatch()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (notifications_)
        notifications_->WaitAndDrain(kWaitSliceMs);
}

void QtMessagePump::SetNotifications(faceton::NotificationQueue* queue)
{
    notifications_ = queue;
    // Without this, setting a second queue would add another connection and drain it twice per
    // tick.
    deliveryTimer_.disconnect();
    deliveryTimer_.stop();
    if (!queue)
        return;
    QObject::connect(&deliveryTimer_, &QTimer::timeout, [this] { DeliverAudioNotifications(); });
    deliveryTimer_.start(kDeliveryMs);
}

void QtMessagePump::DeliverAudioNotifications()
{
    if (notifications_)
        notifications_->Drain();
}

void QtMessagePump::BeginWaitCursor()
{
    if (waitDepth_++ > 0)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    share_.emplace(
        [this](uint64_t done, uint64_t total) { ShowShare(static_cast<int>(done * 100 / total)); });
}

void QtMessagePump::EndWaitCursor()
{
    if (waitDepth_ == 0 || --waitDepth_ > 0)
        return;
    share_.reset();
    QApplication::restoreOverrideCursor();
    // The value -1 means no percentage is on display, so the plain text is still showing.
    if (sharePercent_ >= 0)
        ShowStatusText(status_);
}

void QtMessagePump::ShowStatusText(const std::string& text)
{
    status_ = text;
    sharePercent_ = -1;
    if (statusSink_)
        statusSink_(text);
}

void QtMessagePump::ShowShare(int percent)
{
    // Whole percentages repeat, for example 100 and 101 of 1000 both give 10, and the sink is
    // spared the duplicates.
    if (percent == sharePercent_)
        return;
    sharePercent_ = percent;
    if (statusSink_)
        statusSink_(status_ + " " + std::to_string(percent) + " %");
}
