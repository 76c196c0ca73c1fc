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
    if (waitDepth_++ == 0)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtMessagePump::EndWaitCursor()
{
    if (waitDepth_ > 0 && --waitDepth_ == 0)
        QApplication::restoreOverrideCursor();
}

void QtMessagePump::ShowStatusText(const std::string& text)
{
    if (statusSink_)
        statusSink_(text);
}
