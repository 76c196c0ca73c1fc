#include "gui/app/QtMessagePump.h"

#include <QApplication>
#include <QCursor>

void QtMessagePump::DispatchPending()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    DeliverAudioNotifications();
}

void QtMessagePump::DeliverAudioNotifications()
{
    // WIRING POINT (sound engine): deliver the queued "buffer done", "input data" and "device
    // closed" notifications of core/audio here, on the user-interface thread, e.g.
    //     engine.Notifications().Drain();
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
