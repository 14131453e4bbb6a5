#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

namespace testsupport {

// Runs the event loop of this thread until a pass finds nothing to do (posted events,
// due timers and ready sockets included), instead of waiting a fixed time
// before checking that nothing happened. Work still on another thread is not waited for:
// finish it first (a coroutine awaited to its end, or a read through the same store).
inline void drainEvents()
{
    auto *dispatcher = QAbstractEventDispatcher::instance();
    for (int quietPasses = 0; quietPasses < 2;) {
        QCoreApplication::sendPostedEvents();
        const bool worked = dispatcher->processEvents(QEventLoop::AllEvents);
        quietPasses = worked ? 0 : quietPasses + 1;
    }
}

} // namespace testsupport
