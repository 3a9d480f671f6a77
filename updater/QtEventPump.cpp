/*
 * Drives the Qt event loop for waiting code; the unconnected 50 ms timer only wakes WaitForEvents,
 * so a wait ends soon even when idle.
 */
#include "updater/QtEventPump.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace vl::updater {

QtEventPump::QtEventPump()
{
    tick_.setInterval(50);
    tick_.start();
}

void QtEventPump::RunPending()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtEventPump::WaitForEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

} // namespace vl::updater
