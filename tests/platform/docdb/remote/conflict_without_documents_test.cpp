/*
 * Runs one counter transaction three times against a scripted server that holds a single document
 * in plain fields. The server accepts a commit whose expected revision matches its own, and
 * otherwise answers with a bare conflict flag. The test changes those fields directly between
 * transactions, then checks both the value read and the list of operations the store sent. That
 * list tells a transaction fed from memory apart from one that had to ask the server.
 */
#include "fake_document_server.h"

#include "platform/docdb/remote/remote_document_store.h"
#include "platform/docdb/remote/remote_link.h"
#include "platform/docdb/wire/wire_codec.h"

#include "support/run_task.h"

#include <QTest>

#include <gtest/gtest.h>

using docdb::Map;
using docdb::Transaction;
using docdb::Value;
using docdb::wire::WireDocument;
using testsupport::runTask;

namespace {

// A server that answers a conflict without the current documents (as the first servers of
// the protocol did): one counter document, changed behind the device's back by the test.
struct OneDocumentServer {
    OneDocumentServer()
    {
        fake.handler = [this](const QCborMap &request) -> FakeDocumentServer::Answer {
            const QString op = request.value(QStringLiteral("op")).toString();
            if (op == QStringLiteral("get"))
                return {docdb::wire::encodeDocument(stored()), {}, false};
            if (op != QStringLiteral("commit"))
                return {QCborValue(QCborValue::Null), {}, false};
            // One precondition and one write are looked at, which is enough for a one-document
            // transaction. With no precondition the lookup yields 0, which matches no revision
            // here, since they start at 1.
            const QCborMap precondition = request.value(QStringLiteral("preconditions")).toArray().at(0).toMap();
            if (precondition.value(QStringLiteral("rev")).toInteger() != revision)
                return {QCborMap{{QStringLiteral("conflict"), true}}, {}, false};
            const docdb::Write write = docdb::wire::decodeWrites(request.value(QStringLiteral("writes"))).at(0);
            // The revision goes up before the document is encoded, so the answer carries the new
            // state: a commit of n = 2 on revision 1 returns revision 2.
            ++revision;
            n = write.data.value("n").toInteger();
            const QCborArray documents{docdb::wire::encodeDocument(stored())};
            return {QCborMap{{QStringLiteral("applied"), true},
                             {QStringLiteral("again"), false},
                             {QStringLiteral("time"), docdb::wire::encodeValue(Value(docdb::Timestamp{1'000'000}))},
                             {QStringLiteral("seq"), revision},
                             {QStringLiteral("docs"), documents}},
                    {},
                    false};
        };
    }
    WireDocument stored() const { return WireDocument{path, revision, Map{{"n", Value(n)}}}; }
    // `from` is an index into the request list, taken before the step under test, so the opening
    // exchange is left out.
    QStringList opsSince(qsizetype from) const
    {
        QStringList ops;
        for (qsizetype i = from; i < fake.requests.size(); ++i)
            ops.append(fake.requests[i].value(QStringLiteral("op")).toString());
        return ops;
    }

    const QString path = QStringLiteral("tables/t1");
    qint64 revision = 1;
    qint64 n = 1;
    // Declared last so that it is destroyed first: its handler reads the fields above through
    // `this`.
    FakeDocumentServer fake;
};

TEST(ConflictWithoutDocuments, TheRerunReadsTheServerAndLandsOnTheCurrentValue)
{
    OneDocumentServer server;
    docdb::remote::RemoteStoreOptions options;
    options.link = std::make_shared<docdb::remote::RemoteLink>(docdb::remote::LinkOptions{server.fake.url(), {}});
    options.serverUrl = server.fake.url();
    docdb::remote::RemoteDocumentStore store(options);
    const QString path = server.path;
    // Gives back the value read by the run that landed, not the value written.
    auto addOne = [&store, path] {
        return runTask(store.runTransaction([path](Transaction &tx) -> QCoro::Task<qint64> {
            const qint64 n = (co_await tx.get(path)).data.value("n").toInteger();
            tx.set(path, Map{{"n", Value(n + 1)}});
            co_return n;
        }));
    };
    EXPECT_EQ(addOne(), 1);
    qsizetype heard = server.fake.requests.size();
    EXPECT_EQ(addOne(), 2); // remembered
    EXPECT_EQ(server.opsSince(heard), QStringList({"commit"}));

    // The device last saw revision 3 with n = 3. Its commit is refused against revision 7, the
    // read brings 40, and the second commit lands 41 as revision 8.
    server.revision = 7; // changed elsewhere
    server.n = 40;
    heard = server.fake.requests.size();
    EXPECT_EQ(addOne(), 40);
    EXPECT_EQ(server.opsSince(heard), QStringList({"commit", "get", "commit"}));
    EXPECT_EQ(server.n, 41);
}

} // namespace
