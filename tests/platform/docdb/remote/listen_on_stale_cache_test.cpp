/*
 * Plays one device twice over the same cache directory against a scripted server. The first store
 * shows an open table and is destroyed; the second starts after the server has closed that table
 * and must end up showing none. On the way, the first read of the table fails and the connection
 * drops, so the result depends on what the store asks for after reconnecting.
 */
#include "fake_document_server.h"

#include "platform/docdb/remote/remote_document_store.h"
#include "platform/docdb/remote/remote_link.h"
#include "platform/docdb/wire/wire_codec.h"
#include "tests/support/wait_limit.h"

#include <QCborArray>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using docdb::Map;
using docdb::Value;
using docdb::remote::RemoteDocumentStore;
using docdb::remote::RemoteLink;

namespace {

const QString kTable = QStringLiteral("tables/t1");

// Listens to the open tables; `heard` gets their paths at each answer.
void listenToOpenTables(RemoteDocumentStore &store, const std::function<void(QStringList)> &heard,
                        docdb::ListenerRegistration &registration)
{
    registration = store.listenQuery(
        docdb::Query{QStringLiteral("tables")}.where(QStringLiteral("isClosed"), docdb::FilterOp::Equal, false), {},
        [heard](const docdb::QuerySnapshot &snapshot) {
            QStringList paths;
            for (const auto &doc : snapshot.docs)
                paths.append(doc.path);
            heard(paths);
        });
}

// A device stopped while another closed a table it showed open. Restarted, the server's whole
// answer no longer names the table, so the device reads it again; the link breaks first. The
// next connection must not listen "since" that answer, which would never name the table again.
TEST(RemoteListenOnAStaleCache, ADocumentLeftOutIsReadAgainOnTheNextConnection)
{
    QTemporaryDir cache;
    FakeDocumentServer fake;
    // Switches the listen answer from one open table at sequence 1 to an empty list at sequence 5.
    bool closedOnServer = false;
    int gets = 0;
    fake.handler = [&](const QCborMap &request) -> FakeDocumentServer::Answer {
        const QString op = request.value(QStringLiteral("op")).toString();
        if (op == QStringLiteral("listen")) {
            QCborArray docs;
            if (!closedOnServer)
                docs.append(docdb::wire::encodeDocument({kTable, 1, Map{{"isClosed", Value(false)}}}));
            return {QCborMap{{QStringLiteral("docs"), docs},
                             {QStringLiteral("seq"), closedOnServer ? 5 : 1},
                             {QStringLiteral("complete"), !request.contains(QStringLiteral("since"))}},
                    {},
                    false};
        }
        // The counter moves for "get" requests alone. The first fails; the second makes it 2 and
        // falls through to the closed table at revision 2.
        if (op == QStringLiteral("get") && ++gets == 1)
            return {{},
                    QCborMap{{QStringLiteral("code"), QStringLiteral("unavailable")},
                             {QStringLiteral("message"), QStringLiteral("gone")}},
                    false};
        if (op == QStringLiteral("get"))
            return {docdb::wire::encodeDocument({kTable, 2, Map{{"isClosed", Value(true)}}}), {}, false};
        return {QCborValue(QCborValue::Null), {}, false};
    };
    // Runs after the error has been written, so the device hears "unavailable" and then loses the
    // connection.
    fake.answered = [&](const QCborMap &request) {
        if (request.value(QStringLiteral("op")).toString() == QStringLiteral("get") && gets == 1)
            fake.closeClients();
    };

    QStringList shown;
    {
        // The inner scope ends the first store and link before the second pair opens the same
        // cache.
        auto link = std::make_shared<RemoteLink>(docdb::remote::LinkOptions{fake.url(), {}});
        RemoteDocumentStore store(docdb::remote::RemoteStoreOptions{link, fake.url(), cache.path()});
        docdb::ListenerRegistration listening;
        listenToOpenTables(store, [&shown](QStringList paths) { shown = paths; }, listening);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown == QStringList{kTable}; }, testsupport::kWaitLimitMs));
        listening.remove();
    }

    closedOnServer = true;
    // A marker no snapshot here can produce, so a timeout without any callback shows up plainly in
    // the failure message.
    shown = {QStringLiteral("nothing heard yet")};
    auto link = std::make_shared<RemoteLink>(docdb::remote::LinkOptions{fake.url(), {}});
    RemoteDocumentStore store(docdb::remote::RemoteStoreOptions{link, fake.url(), cache.path()});
    docdb::ListenerRegistration listening;
    listenToOpenTables(store, [&shown](QStringList paths) { shown = paths; }, listening);
    // The closed table no longer matches the filter, which leaves the list empty.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.isEmpty(); }, testsupport::kWaitLimitMs)) << shown.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(gets, 2);
    // One connection for the first store and at least two for the second: before and after the
    // break.
    EXPECT_GE(fake.connections, 3);
}

} // namespace
