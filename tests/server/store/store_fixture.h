/*
 * Gives store tests a PostgreSQL schema per test, a database object bound to it, and short
 * builders for writes and commit requests. SetUp creates the schema, then a worker on it, then the
 * tables; the accessors dereference both objects, so they are valid only once SetUp has run
 * without skipping. Further workers share the schema but have their own connection, which lets a
 * test run commits against each other.
 */
#pragma once

#include "server/store/document_database.h"
#include "tests/platform/docdb/postgres/pg_test_schema.h"

#include "platform/docdb/cloud_error.h"
#include "platform/docdb/postgres/pg_connection.h"

#include <gtest/gtest.h>

#include <QUuid>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

namespace storetest {

// A DocumentDatabase over its own connection, as each worker thread of the server holds one.
struct Worker {
    explicit Worker(const QString &schema) : connection(pgtest::serverUrl(), schema), database(connection, schema)
    {
        // Both members are built before this runs, so the database object receives a connection
        // that is not yet open.
        connection.connect();
    }
    // Must stay declared before `database`, whose constructor takes it; members are also destroyed
    // in reverse order.
    docdb::PgConnection connection;
    server::DocumentDatabase database;
};

// The default ID is evaluated anew at each call, so equal writes still form separate commits. Pass
// a fixed ID, or reuse the request, to test a repeated commit.
inline server::CommitRequest request(QList<docdb::Write> writes, QList<docdb::ReadVersion> preconditions = {},
                                     QString commitId = QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    return server::CommitRequest{std::move(commitId), std::move(writes), std::move(preconditions)};
}
inline void allowAll(const QList<server::PlannedWrite> &) {}

inline qint64 databaseClock(docdb::PgConnection &connection)
{
    // clock_timestamp() advances even inside a transaction, unlike now(). Seconds become whole
    // microseconds: 1.5 s gives 1500000.
    return connection.exec("SELECT (extract(epoch FROM clock_timestamp()) * 1000000)::bigint").int64(0, 0);
}

// Whether the backend `pid` comes to wait for a lock (checked for up to 20 s).
inline bool waitsForALock(docdb::PgConnection &admin, int pid)
{
    for (int tries = 0; tries < 2000; ++tries) {
        // Needs a connection other than the one being watched, since a blocked backend cannot
        // answer queries.
        if (admin.exec("SELECT count(*) FROM pg_stat_activity WHERE pid = $1 AND wait_event_type = 'Lock'",
                       {QByteArray::number(pid)})
                .int64(0, 0)
            == 1)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Every test on a fresh schema of its own.
class DocumentDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (pgtest::serverUrl().isEmpty())
            GTEST_SKIP() << "ORVANEL_TEST_PG_URL is not set: no PostgreSQL server";
        schema.emplace(QStringLiteral("store"));
        worker = std::make_unique<Worker>(schema->name());
        worker->database.ensureSchema();
    }
    void TearDown() override
    {
        // Also runs after a skipped SetUp, when both resets do nothing. The worker goes first so
        // that its connection object does not outlive the schema object.
        worker.reset();
        schema.reset();
    }

    server::DocumentDatabase &db() { return worker->database; }
    // Does not call ensureSchema(): the tables come from SetUp.
    std::unique_ptr<Worker> newWorker() const { return std::make_unique<Worker>(schema->name()); }
    docdb::PgConnection &admin() { return schema->admin(); }
    QByteArray table(const char *name) const { return schema->name().toUtf8() + '.' + name; }

    server::CommitResult commit(QList<docdb::Write> writes, QList<docdb::ReadVersion> preconditions = {})
    {
        return db().commit(request(std::move(writes), std::move(preconditions)), allowAll);
    }
    server::StoredDocument get(const QString &path) { return db().read({path}).value(0); }

    std::optional<pgtest::TestSchema> schema;
    std::unique_ptr<Worker> worker;
};

inline docdb::Write set(const QString &path, const docdb::Map &data)
{
    return docdb::Write{docdb::Write::Kind::Set, path, data};
}
inline docdb::Write update(const QString &path, const docdb::Map &data)
{
    return docdb::Write{docdb::Write::Kind::Update, path, data};
}
inline docdb::Write merge(const QString &path, const docdb::Map &data)
{
    return docdb::Write{docdb::Write::Kind::Merge, path, data};
}
inline docdb::Write remove(const QString &path)
{
    return docdb::Write{docdb::Write::Kind::Delete, path, {}};
}

} // namespace storetest
