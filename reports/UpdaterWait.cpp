/*
 * Gives UpdaterLink window-friendly hooks: each wait runs a short local event loop, and the busy
 * cursor is set and restored around the whole wait.
 */
#include "reports/UpdaterWait.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

namespace vl {

reports::UpdaterLinkHooks WindowUpdaterHooks(reports::ProcessStarter& starter)
{
    reports::UpdaterLinkHooks hooks{starter, {}, {}};
    hooks.waitAMoment = [] {
        QEventLoop loop;
        // The local loop quits after 50 ms, so repaints and input are handled between looks.
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    };
    hooks.busy = [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    return hooks;
}

} // namespace vl
