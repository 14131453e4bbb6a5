// The server's memory after large answers: what an answer took goes back to the system once
// sent, so that the server's resident memory follows what it keeps (its document cache), not
// the largest read it ever served.
#include "support/document_server_process.h"
#include "support/pg_bulk_rows.h"
#include "support/run_task.h"

#include "platform/docdb/postgres/pg_connection.h"
#include "platform/docdb/remote/remote_link.h"
#include "platform/docdb/wire/wire_codec.h"

#include <QCborMap>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

using testsupport::DocumentServerProcess;

namespace {

// The server's resident memory in MB, as the system counts it (its peak since the last
// forgetPeak() with "VmHWM:").
double residentMegabytes(qint64 pid, const QByteArray &field = "VmRSS:")
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return -1;
}

bool forgetPeak(qint64 pid)
{
    QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(pid));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

class ServerMemoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef __SANITIZE_ADDRESS__
        GTEST_SKIP() << "The sanitizer's allocator keeps freed blocks in quarantine: resident memory says nothing here.";
#endif
        ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
        DocumentServerProcess::Options options;
        options.openRules = true;
        m_server = std::make_unique<DocumentServerProcess>(options);
        docdb::remote::LinkOptions link;
        link.url = m_server->url();
        m_link = std::make_shared<docdb::remote::RemoteLink>(link);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_link->isConnected(); }, 20000));
    }

    // `count` closed sessions of about 6 KB each, written straight into the server's table.
    void keepSessions(const QString &collection, int count)
    {
        docdb::PgConnection admin(DocumentServerProcess::databaseUrl(), QString());
        testsupport::BulkRows rows(admin);
        const QByteArray documents = '"' + m_server->schema().toUtf8() + "\".documents";
        rows.insert(1, count,
                    ("INSERT INTO " + documents + " (path, collection, doc_id, revision, data, fields)"
                     " SELECT $3 || '/s' || g, $3, 's' || g, 1, d,"
                     " jsonb_build_object('isClosed', true, 'n', g)"
                     " FROM generate_series($1::int, $2::int) g,"
                     " LATERAL (SELECT jsonb_build_object('isClosed', true, 'n', g, 'lines',"
                     "  (SELECT jsonb_agg(jsonb_build_object('id', 'l' || g || '-' || i, 'name', 'Plat du jour ' || i,"
                     "   'note', repeat(md5((g * 100 + i)::text), 4), 'price', 12.5 + i)) FROM generate_series(1, 24) i))"
                     "  AS d) j")
                        .constData(),
                    {collection.toUtf8()});
        rows.exec(("ANALYZE " + documents).constData());
    }

    // Asks the server for every document of the collection, as a device does.
    qsizetype askAll(const QString &collection)
    {
        const QCborMap arguments{{QStringLiteral("query"), docdb::wire::encodeQuery(docdb::Query{collection})}};
        const QCborValue answer = testsupport::runTask(m_link->call(QStringLiteral("query"), arguments));
        return docdb::wire::decodeDocuments(answer.toMap().value(QStringLiteral("docs"))).size();
    }

    std::unique_ptr<DocumentServerProcess> m_server;
    std::shared_ptr<docdb::remote::RemoteLink> m_link;
};

// Before, the allocator kept the peak of every worker's largest answer: 2,500 sessions asked
// by four devices at once left the server about 80 MB above its start for good.
TEST_F(ServerMemoryTest, MemoryOfLargeAnswersGoesBackOnceTheyAreSent)
{
    const QString small = QStringLiteral("restaurants/r1/tables");
    const QString large = QStringLiteral("restaurants/r1/room_orders");
    keepSessions(small, 5);
    keepSessions(large, 2500);
    ASSERT_EQ(askAll(small), 5);
    const double before = residentMegabytes(m_server->processId());
    ASSERT_GT(before, 0);

    // Several at once, so that every worker of the pool makes one.
    std::vector<std::shared_ptr<docdb::remote::RemoteLink>> devices;
    for (int i = 0; i < 4; ++i) {
        docdb::remote::LinkOptions link;
        link.url = m_server->url();
        devices.push_back(std::make_shared<docdb::remote::RemoteLink>(link));
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::all_of(devices.begin(), devices.end(), [](const auto &d) { return d->isConnected(); }); },
        20000));
    const QCborMap arguments{{QStringLiteral("query"), docdb::wire::encodeQuery(docdb::Query{large})}};
    std::vector<QCoro::Task<QCborValue>> asked;
    for (const auto &device : devices)
        asked.push_back(device->call(QStringLiteral("query"), arguments));
    for (auto &answer : asked) {
        const QCborValue documents = testsupport::runTask(std::move(answer));
        ASSERT_EQ(docdb::wire::decodeDocuments(documents.toMap().value(QStringLiteral("docs"))).size(), 2500);
    }
    ASSERT_EQ(askAll(small), 5);
    QTest::qWait(200);
    const double after = residentMegabytes(m_server->processId());
    // Each answer is about 16 MB. The server keeps at most a quarter of its document cache
    // (32 MB by estimate) of what it read for them: about 25 MB above its start here, against
    // 180 MB when the allocator kept every worker's peak.
    EXPECT_LT(after - before, 60.0) << "resident " << before << " MB before, " << after << " MB after";
}

// The documents of an answer are encoded once on the worker and written to the connection from
// those bytes. Before, the answer was copied whole four more times on its way (the array, the
// map around it, the frame around that, the socket's frame), two of them alive at once.
TEST_F(ServerMemoryTest, AnAnswerIsHeldOnceOnItsWayToTheDevice)
{
    const QString large = QStringLiteral("restaurants/r1/room_orders");
    keepSessions(large, 4000);
    // Once first: what the server keeps of the read (its caches) is then in place.
    ASSERT_EQ(askAll(large), 4000);
    QTest::qWait(200);
    const qint64 pid = m_server->processId();
    const double before = residentMegabytes(pid);
    ASSERT_TRUE(forgetPeak(pid));

    ASSERT_EQ(askAll(large), 4000);
    const double peak = residentMegabytes(pid, "VmHWM:");
    // The answer is about 25 MB: 16-19 MB above the start here (once it, and a read batch's
    // rows), 34 MB before.
    EXPECT_LT(peak - before, 26.0) << "resident " << before << " MB before, peak " << peak << " MB";
}

} // namespace
