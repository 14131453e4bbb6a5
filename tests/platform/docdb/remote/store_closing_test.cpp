#include "cloud_error_code.h"
#include "fake_document_server.h"

#include "platform/docdb/remote/remote_document_store.h"
#include "platform/docdb/remote/remote_link.h"
#include "platform/docdb/wire/wire_codec.h"

#include "support/run_task.h"
#include "tests/support/wait_limit.h"

#include <QCborArray>
#include <QTest>

#include <gtest/gtest.h>

using docdb::Map;
using docdb::Value;
using docdb::remote::RemoteDocumentStore;
using docdb::remote::RemoteLink;
using testsupport::runTask;

namespace {

const QString tablePath = QStringLiteral("tables/t1");

QCborValue table(qint64 revision)
{
    return docdb::wire::encodeDocument(docdb::wire::WireDocument{tablePath, revision, Map{{"covers", Value(revision)}}});
}

// Answers reads and listens for one table; a commit is answered only when the test says,
// so that it is still on its way when the store is closed.
struct TableServer {
    TableServer()
    {
        fake.handler = [this](const QCborMap &request) -> FakeDocumentServer::Answer {
            const QString op = request.value(QStringLiteral("op")).toString();
            if (op == QStringLiteral("get"))
                return {table(1), {}, false};
            if (op == QStringLiteral("listen")) {
                listenId = request.value(QStringLiteral("listen")).toInteger();
                return {QCborMap{{QStringLiteral("docs"), QCborArray{table(1)}}, {QStringLiteral("seq"), 1}}, {}, false};
            }
            if (op == QStringLiteral("commit")) {
                commitId = request.value(QStringLiteral("id"));
                return {{}, {}, true};
            }
            return {QCborValue(QCborValue::Null), {}, false};
        };
    }
    void pushChange()
    {
        fake.push(QCborMap{{QStringLiteral("push"), QStringLiteral("docs")},
                           {QStringLiteral("listen"), listenId},
                           {QStringLiteral("seq"), 2},
                           {QStringLiteral("docs"), QCborArray{table(2)}}});
    }

    void answerCommit()
    {
        const QCborMap applied{{QStringLiteral("applied"), true},
                               {QStringLiteral("again"), false},
                               {QStringLiteral("time"), docdb::wire::encodeValue(Value(docdb::Timestamp{1'000'000}))},
                               {QStringLiteral("seq"), 2},
                               {QStringLiteral("docs"), QCborArray{table(2)}}};
        fake.push(QCborMap{{QStringLiteral("id"), commitId}, {QStringLiteral("ok"), applied}});
    }

    FakeDocumentServer fake;
    qint64 listenId = -1;
    QCborValue commitId;
};

// A store closed by its user from wherever the link hands over (an answer, or a push heard
// before the store hears it), with a listener and a commit still going, and the link with
// it or not: the commit fails as "unavailable" (its late answer finds the store gone), and
// nothing of the store or the link is touched after.
TEST(RemoteStoreClosing, AStoreMayBeClosedFromAnAnswerOrAPush)
{
    for (const bool fromPush : {false, true}) {
        for (const bool withTheLink : {false, true}) {
            SCOPED_TRACE(std::string(fromPush ? "push" : "answer") + (withTheLink ? ", with the link" : ", alone"));
            TableServer server;
            auto link = std::make_shared<RemoteLink>(docdb::remote::LinkOptions{server.fake.url(), {}});
            QObject receiver;
            std::unique_ptr<RemoteDocumentStore> store;
            bool closed = false;
            const auto close = [&] {
                store.reset();
                if (withTheLink)
                    link.reset();
                closed = true;
            };
            if (fromPush) // connected before the store: heard first
                QObject::connect(link.get(), &RemoteLink::pushed, &receiver, close);
            store = std::make_unique<RemoteDocumentStore>(docdb::remote::RemoteStoreOptions{link, server.fake.url(), {}});
            ASSERT_TRUE(QTest::qWaitFor([&] { return link->isConnected(); }, testsupport::kWaitLimitMs));

            int snapshots = 0;
            const docdb::ListenerRegistration listening =
                store->listenDocument(tablePath, {}, [&](const docdb::DocumentSnapshot &) { ++snapshots; });
            ASSERT_TRUE(QTest::qWaitFor([&] { return snapshots > 0; }, testsupport::kWaitLimitMs));
            auto committing = store->set(tablePath, Map{{"covers", Value(9)}});
            const auto readThenClose = [&]() -> QCoro::Task<void> {
                co_await store->getDocument(tablePath);
                close();
            };
            ASSERT_TRUE(QTest::qWaitFor([&] { return server.commitId.isInteger(); }, testsupport::kWaitLimitMs));
            if (fromPush)
                server.pushChange();
            else
                readThenClose();
            ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, testsupport::kWaitLimitMs));

            if (withTheLink) {
                EXPECT_EQ(errorCode([&] { runTask(std::move(committing)); }), docdb::codes::unavailable);
                continue;
            }
            server.answerCommit();
            EXPECT_EQ(errorCode([&] { runTask(std::move(committing)); }), docdb::codes::unavailable);
            // The link goes on: a round trip runs whatever the closing left queued.
            EXPECT_TRUE(runTask(link->call(QStringLiteral("get"))).isMap());
        }
    }
}

} // namespace
