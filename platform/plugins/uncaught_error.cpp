/*
 * Passes error texts to one process-wide handler, or to the Qt warning log while none is set.
 */
#include "platform/plugins/uncaught_error.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

namespace plugins {
namespace {

UncaughtErrorHandler &currentHandler()
{
    static UncaughtErrorHandler handler;
    return handler;
}

void deliver(const QString &errorText)
{
    if (const auto &handler = currentHandler())
        handler(errorText);
    else
        qWarning().noquote() << "Uncaught error:" << errorText;
}

} // namespace

void setUncaughtErrorHandler(UncaughtErrorHandler handler)
{
    currentHandler() = std::move(handler);
}

void reportUncaughtError(const QString &errorText)
{
    auto *app = QCoreApplication::instance();
    // Other threads queue a copy of the text and return before it is delivered; with no
    // application object, delivery happens directly on the calling thread.
    if (app && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(app, [errorText] { deliver(errorText); }, Qt::QueuedConnection);
        return;
    }
    deliver(errorText);
}

} // namespace plugins
