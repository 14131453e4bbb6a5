/*
 * Checks that a document listener recovers from a refused listen while its connection stays up.
 * The scripted server refuses the first listen with an error and answers the next with the
 * document. The test waits for the value to arrive, then uses the counts of listens and
 * connections to show that the second request came without a reconnect.
 */
#include "fake_document_server.h"

#include "platform/docdb/remote/remote_document_store.h"
#include "platform/docdb/remote/remote_link.h"
#include "platform/docdb/wire/wire_codec.h"
#include "tests/support/wait_limit.h"

#include <QCborArray>
#include <QTest>

#include <gtest/gtest.h>

using docdb::Map;
using docdb::Value;
using docdb::remote::RemoteDocumentStore;
using docdb::remote::RemoteLink;

namespace {

const QString followedTable = QStringLiteral("tables/t1");

// The server is up but its database restarts: the first listen is answered "unavailable"
// on a connection that stays open, so no reconnection will listen again for the device.
TEST(RemoteListenWhileTheDatabaseIsDown, TheListenerAsksAgainAndHearsTheServer)
{
    FakeDocumentServer fake;
    int listens = 0;
    fake.handler = [&listens](const QCborMap &request) -> FakeDocumentServer::Answer {
        const QString op = request.value(QStringLiteral("op")).toString();
        if (op != QStringLiteral("listen"))
            return {QCborValue(QCborValue::Null), {}, false};
        // Counts listens alone, since other operations have returned above.
        if (++listens == 1)
            return {{},
                    QCborMap{{QStringLiteral("code"), QStringLiteral("unavailable")},
                             {QStringLiteral("message"), QStringLiteral("Cannot reach the PostgreSQL server")}},
                    false};
        const docdb::wire::WireDocument table{followedTable, 1, Map{{"covers", Value(4)}}};
        return {QCborMap{{QStringLiteral("docs"), QCborArray{docdb::wire::encodeDocument(table)}},
                         {QStringLiteral("seq"), 1}},
                {},
                false};
    };
    auto link = std::make_shared<RemoteLink>(docdb::remote::LinkOptions{fake.url(), {}});
    RemoteDocumentStore store(docdb::remote::RemoteStoreOptions{link, fake.url(), {}});
    // Waits for the link first, so that the listen goes out on a connection already open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return link->isConnected(); }, testsupport::kWaitLimitMs));

    // Stays empty until a snapshot has the document, so a snapshot saying it does not exist cannot
    // pass for a value.
    std::optional<qint64> covers;
    const docdb::ListenerRegistration listening =
        store.listenDocument(followedTable, {}, [&covers](const docdb::DocumentSnapshot &snapshot) {
            if (snapshot.exists)
                covers = snapshot.data.value(QStringLiteral("covers")).toInteger();
        });
    EXPECT_TRUE(QTest::qWaitFor([&] { return covers == 4; }, testsupport::kWaitLimitMs));
    EXPECT_EQ(listens, 2);
    // Still the first connection: the second listen was a repeat on the same socket.
    EXPECT_EQ(fake.connections, 1);
}

} // namespace
