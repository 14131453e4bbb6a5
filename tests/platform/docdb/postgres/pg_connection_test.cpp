// Prepared statements of PgConnection on a real PostgreSQL server (skipped when
// ORVANEL_TEST_PG_URL is not set).
#include "pg_test_schema.h"

#include "platform/docdb/cloud_error.h"
#include "platform/docdb/postgres/pg_connection.h"

#include <gtest/gtest.h>

using docdb::PgConnection;

namespace {

// Each test gets a connection of its own. Prepared statements and temporary tables belong to the
// server session, so nothing one test leaves there is seen by the next.
class PgConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp() also keeps the test body from running, so the tests can count on an
        // open connection.
        if (pgtest::serverUrl().isEmpty())
            GTEST_SKIP() << "ORVANEL_TEST_PG_URL is not set: no PostgreSQL server";
        connection.connect();
    }

    // How many times the server holds this exact statement text prepared for the connection.
    qint64 serverCopies(const char *sql)
    {
        // pg_prepared_statements lists the current session's statements only. This query may be
        // listed as well, but its text differs from the one asked for and does not add to the
        // count.
        return connection.exec("SELECT count(*) FROM pg_prepared_statements WHERE statement = $1", {QByteArray(sql)})
            .int64(0, 0);
    }

    PgConnection connection{pgtest::serverUrl(), QString()};
};

constexpr const char *addOne = "SELECT $1::int + 1";

TEST_F(PgConnectionTest, RunsEachStatementTextPreparedOnceWithItsOwnValues)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(connection.exec(addOne, {QByteArray::number(i)}).int64(0, 0), i + 1);
    // A default PgParam goes out as SQL NULL, and "t" is PostgreSQL's text form of true.
    EXPECT_TRUE(connection.exec("SELECT $1::text IS NULL", {docdb::PgParam()}).bytes(0, 0) == "t");
    EXPECT_EQ(serverCopies(addOne), 1);
}

TEST_F(PgConnectionTest, PreparesAgainAfterReconnecting)
{
    EXPECT_EQ(connection.exec(addOne, {"1"}).int64(0, 0), 2);
    connection.disconnect();
    // The server forgets prepared statements when the session ends. A count left over here would
    // make the next exec() use a statement the new session has never seen.
    EXPECT_EQ(connection.preparedStatementCount(), 0);
    connection.connect();
    EXPECT_EQ(connection.exec(addOne, {"2"}).int64(0, 0), 3);
    EXPECT_EQ(serverCopies(addOne), 1);
}

TEST_F(PgConnectionTest, PreparesAgainAStatementTheServerDropped)
{
    EXPECT_EQ(connection.exec(addOne, {"1"}).int64(0, 0), 2);
    // Drops the statements on the server without the connection's own record of them being told;
    // the next exec() must recover by preparing again.
    connection.execScript("DEALLOCATE ALL");
    EXPECT_EQ(connection.exec(addOne, {"5"}).int64(0, 0), 6);
}

// Another server process may upgrade a table or function this connection's statements read.
TEST_F(PgConnectionTest, FollowsAChangeOfTheColumnsAStatementAnswers)
{
    const char *readAll = "SELECT * FROM pg_temp.items";
    connection.execScript("CREATE TEMP TABLE items (a int); INSERT INTO items VALUES (1)");
    EXPECT_EQ(PQnfields(connection.exec(readAll).raw()), 1);
    // PostgreSQL refuses to run a prepared statement whose result columns have changed. Outside a
    // transaction exec() has to get over that by itself, and the caller just sees two columns.
    connection.execScript("ALTER TABLE pg_temp.items ADD COLUMN b int");
    EXPECT_EQ(PQnfields(connection.exec(readAll).raw()), 2);

    // Inside a transaction the failed statement ends it, as any error does; the next runs.
    connection.execScript("ALTER TABLE pg_temp.items ADD COLUMN c int");
    EXPECT_THROW(connection.transaction([&] { connection.exec(readAll); }), docdb::CloudError);
    EXPECT_EQ(PQnfields(connection.exec(readAll).raw()), 3);
}

TEST_F(PgConnectionTest, KeepsABoundedNumberOfStatements)
{
    // Ten more texts than the bound, each distinct and so needing a statement of its own: for i =
    // 7, "SELECT 7 + $1::int" with 1 gives 8.
    const qsizetype count = PgConnection::maxPreparedStatements + 10;
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArray sql = "SELECT " + QByteArray::number(i) + " + $1::int";
        ASSERT_EQ(connection.exec(sql.constData(), {"1"}).int64(0, 0), i + 1);
    }
    EXPECT_LE(connection.preparedStatementCount(), PgConnection::maxPreparedStatements);
    // The extra one leaves room for the counting query itself.
    EXPECT_LE(connection.exec("SELECT count(*) FROM pg_prepared_statements").int64(0, 0),
              PgConnection::maxPreparedStatements + 1);
}

TEST_F(PgConnectionTest, ReportsAStatementThatCannotBePrepared)
{
    EXPECT_THROW(connection.exec("SELEC 1"), docdb::CloudError);
    // 42601 is PostgreSQL's code for a syntax error. The failed text must leave no entry behind,
    // and the connection must go on working.
    EXPECT_EQ(connection.lastSqlState(), "42601");
    EXPECT_EQ(connection.preparedStatementCount(), 0);
    EXPECT_EQ(connection.exec(addOne, {"1"}).int64(0, 0), 2);
}

} // namespace
