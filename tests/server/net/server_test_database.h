#pragma once

#include "support/document_server_process.h"

#include "platform/docdb/postgres/pg_connection.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace servertest {

// Handles this thread's events until the condition holds; false when it never did.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 20000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return condition();
}

// A name for one server's database connections, unlike those of other tests.
inline QString uniqueApplicationName()
{
    return QStringLiteral("srvtest_%1").arg(QRandomGenerator::global()->generate64(), 0, 36);
}

// How many backends of that application name wait for a lock.
inline qint64 backendsWaitingForALock(docdb::PgConnection &admin, const QString &applicationName)
{
    return admin
        .exec("SELECT count(*) FROM pg_stat_activity WHERE application_name = $1 AND wait_event_type = 'Lock'",
              {applicationName.toUtf8()})
        .int64(0, 0);
}

// Ends every database connection of that application name, as a restart of PostgreSQL does,
// and waits until they are gone; false when they did not go.
inline bool endConnectionsOf(docdb::PgConnection &admin, const QString &applicationName)
{
    const QByteArray pids = admin
                                .exec("SELECT coalesce(array_agg(pid), '{}') FROM pg_stat_activity WHERE application_name = $1",
                                      {applicationName.toUtf8()})
                                .bytes(0, 0)
                                .toByteArray();
    admin.exec("SELECT pg_terminate_backend(pid) FROM unnest($1::int[]) AS pid", {pids});
    return waitUntil([&] {
        return admin.exec("SELECT count(*) FROM pg_stat_activity WHERE pid = ANY($1::int[])", {pids}).int64(0, 0) == 0;
    });
}

// A server with open rules whose database connections a test can tell apart, and a
// connection of the test's own to the same database.
class NamedServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        using testsupport::DocumentServerProcess;
        ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
        DocumentServerProcess::Options options;
        options.openRules = true;
        options.applicationName = m_applicationName;
        m_server = std::make_unique<DocumentServerProcess>(options);
        m_admin.connect();
    }

    const QString m_applicationName = uniqueApplicationName();
    docdb::PgConnection m_admin{testsupport::DocumentServerProcess::databaseUrl(), QString()};
    std::unique_ptr<testsupport::DocumentServerProcess> m_server;
};

} // namespace servertest
