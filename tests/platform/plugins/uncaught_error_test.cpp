/*
 * Checks that the process-wide handler for uncaught errors runs on the application thread. A
 * report made on that thread arrives at once, while one from a worker waits for the event loop.
 */
#include "platform/plugins/uncaught_error.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

namespace {

TEST(UncaughtErrorHook, ReportsFromAnyThreadArriveOnTheApplicationThread)
{
    QStringList received;
    QList<QThread *> threads;
    plugins::setUncaughtErrorHandler([&](const QString &text) {
        received.append(text);
        threads.append(QThread::currentThread());
    });

    plugins::reportUncaughtError(QStringLiteral("from the UI thread"));
    std::unique_ptr<QThread> worker(QThread::create([] { plugins::reportUncaughtError(QStringLiteral("from a worker")); }));
    worker->start();
    worker->wait();
    // The worker has finished, yet its report is still queued because no events have been
    // processed since.
    EXPECT_EQ(received, QStringList{QStringLiteral("from the UI thread")});

    QCoreApplication::processEvents();
    // The handler captures this test's locals by reference, so it must be gone before they are.
    plugins::setUncaughtErrorHandler({});

    EXPECT_EQ(received, (QStringList{QStringLiteral("from the UI thread"), QStringLiteral("from a worker")}));
    for (QThread *thread : threads)
        EXPECT_EQ(thread, QCoreApplication::instance()->thread());
}

} // namespace
