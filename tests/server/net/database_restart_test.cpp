// The server when PostgreSQL ends every connection it had (a restart): the requests after it
// are answered as if nothing happened.
#include "server_test_database.h"
#include "server_test_frames.h"
#include "wire_test_client.h"

using namespace servertest;

namespace {

QCborMap anaCredentials()
{
    QCborMap arguments;
    arguments.insert(QLatin1String("email"), QStringLiteral("ana@example.test"));
    arguments.insert(QLatin1String("password"), QStringLiteral("long enough 1234"));
    return arguments;
}

docdb::Map counterAt(qint64 value)
{
    return docdb::Map{{QStringLiteral("n"), docdb::Value(value)}};
}

class DatabaseRestartTest : public NamedServerTest {
protected:
    std::unique_ptr<WireTestClient> connect()
    {
        auto client = std::make_unique<WireTestClient>();
        EXPECT_TRUE(client->open(m_server->url()));
        return client;
    }
};

TEST_F(DatabaseRestartTest, EveryRequestAfterTheDatabaseEndedTheServersConnectionsIsAnswered)
{
    auto device = connect();
    connect()->ok(QStringLiteral("createAccount"), anaCredentials());
    const QString path = QStringLiteral("shops/s1");
    device->ok(QStringLiteral("commit"), setArguments(path, counterAt(1)));
    device->ok(QStringLiteral("listen"), listenArguments(1, path));

    ASSERT_TRUE(endConnectionsOf(m_admin, m_applicationName));

    // Each request may land on another worker: every one of them had its connection ended.
    const auto read = docdb::wire::decodeDocument(device->ok(QStringLiteral("get"), pathArguments(path)));
    ASSERT_TRUE(read.data);
    EXPECT_EQ(read.data->value(QStringLiteral("n")).toInteger(), 1);
    QCborMap query;
    query.insert(QLatin1String("query"), docdb::wire::encodeQuery(docdb::Query{QStringLiteral("shops")}));
    EXPECT_EQ(documentsOf(device->ok(QStringLiteral("query"), query)).size(), 1);
    EXPECT_EQ(documentsOf(device->ok(QStringLiteral("listen"), listenArguments(2, QStringLiteral("shops/s2")))).size(), 1);
    const QCborMap applied = device->ok(QStringLiteral("commit"), setArguments(path, counterAt(2))).toMap();
    EXPECT_TRUE(applied.value(QLatin1String("applied")).toBool());
    // Account work, which never runs twice, gets through as well.
    EXPECT_TRUE(device->ok(QStringLiteral("signIn"), anaCredentials()).toMap().contains(QLatin1String("secret")));

    // The listener opened before still hears the change: the doorbell's connection came back too.
    const auto pushed = device->nextPush();
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pushed->value(QLatin1String("listen")).toInteger(), 1);
    EXPECT_EQ(documentsOf(*pushed).value(0).data.value_or(docdb::Map{}).value(QStringLiteral("n")).toInteger(), 2);
}

} // namespace
