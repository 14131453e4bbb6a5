// Document store figures on PostgreSQL: a read-modify-write transaction of a
// 2 KB order beside the same work done with bare libpq, and the delay of a
// commit made through one connection to reach a listener on another.
//
// Run with ORVANEL_TEST_PG_URL set to a server (scripts/test shows how to start one).
#include "order_document.h"
#include "platform/docdb/postgres/pg_connection.h"
#include "platform/docdb/postgres/postgres_document_store.h"
#include "platform/docdb/write_applier.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <benchmark/benchmark.h>

#include <poll.h>

#include <algorithm>
#include <optional>
#include <vector>

using namespace docdb;

namespace {

QByteArray serverUrl()
{
    return qgetenv("ORVANEL_TEST_PG_URL");
}

// A schema of its own for one benchmark, dropped afterwards.
class BenchSchema {
public:
    BenchSchema() : m_admin(serverUrl(), QString())
    {
        m_name = QStringLiteral("bench_%1").arg(QRandomGenerator::global()->generate64(), 0, 36);
        m_admin.connect();
        m_admin.exec(QByteArray("CREATE SCHEMA " + m_name.toUtf8()).constData());
    }
    ~BenchSchema()
    {
        try {
            m_admin.exec(QByteArray("DROP SCHEMA " + m_name.toUtf8() + " CASCADE").constData());
        } catch (...) {
        }
    }
    const QString &name() const { return m_name; }
    PgConnection &admin() { return m_admin; }

    std::unique_ptr<PostgresDocumentStore> store(const QString &cacheFolder)
    {
        PostgresStoreOptions options;
        options.connectionString = serverUrl();
        options.schema = m_name;
        options.cacheFolder = cacheFolder;
        return std::make_unique<PostgresDocumentStore>(options);
    }

private:
    PgConnection m_admin;
    QString m_name;
};

bool skipWithoutServer(benchmark::State &state)
{
    if (!serverUrl().isEmpty())
        return false;
    state.SkipWithError("ORVANEL_TEST_PG_URL is not set");
    return true;
}

using benchfixtures::orderDocument;

void BM_PgStoreTransaction(benchmark::State &state)
{
    if (skipWithoutServer(state))
        return;
    BenchSchema schema;
    QTemporaryDir cache;
    auto store = schema.store(cache.path());
    testsupport::runTask(store->set("orders/o1", orderDocument()));
    for (auto _ : state) {
        auto body = [](Transaction &tx) -> QCoro::Task<void> {
            const DocumentSnapshot doc = co_await tx.get("orders/o1");
            Map data = doc.data;
            data.insert("revision", Value(data.value("revision").toInteger() + 1));
            tx.set("orders/o1", data);
        };
        testsupport::runTask(store->runTransaction(std::move(body)));
    }
}
BENCHMARK(BM_PgStoreTransaction)->Unit(benchmark::kMicrosecond);

// The same read-modify-write with bare libpq on one connection: lock, parse, write, notify.
void BM_BarePgTransaction(benchmark::State &state)
{
    if (skipWithoutServer(state))
        return;
    BenchSchema schema;
    PgConnection &db = schema.admin();
    const QByteArray table = schema.name().toUtf8() + ".docs";
    db.exec(QByteArray("CREATE TABLE " + table + " (path text PRIMARY KEY, body jsonb NOT NULL)").constData());
    const QJsonObject order = benchfixtures::orderJson();
    const QByteArray initial = QJsonDocument(order).toJson(QJsonDocument::Compact);
    state.counters["json_bytes"] = double(initial.size());
    db.exec(QByteArray("INSERT INTO " + table + " VALUES ('orders/o1', $1::jsonb)").constData(), {initial});
    const QByteArray select = "SELECT body::text FROM " + table + " WHERE path = 'orders/o1' FOR UPDATE";
    const QByteArray update = "UPDATE " + table + " SET body = $1::jsonb WHERE path = 'orders/o1'";
    for (auto _ : state) {
        db.exec("BEGIN");
        QJsonObject doc = QJsonDocument::fromJson(db.exec(select.constData()).bytes(0, 0).toByteArray()).object();
        doc.insert("revision", doc.value("revision").toInteger() + 1);
        db.exec(update.constData(), {QJsonDocument(doc).toJson(QJsonDocument::Compact)});
        db.exec("SELECT pg_notify('bench_bare', '1')");
        db.exec("COMMIT");
    }
}
BENCHMARK(BM_BarePgTransaction)->Unit(benchmark::kMicrosecond);

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const auto index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

void report(benchmark::State &state, const std::vector<double> &delaysMs)
{
    state.counters["p50_ms"] = percentile(delaysMs, 0.50);
    state.counters["p99_ms"] = percentile(delaysMs, 0.99);
    state.counters["max_ms"] = percentile(delaysMs, 1.0);
    state.counters["samples"] = double(delaysMs.size());
}

constexpr int pings = 100;

// A commit through one store object (its own connections) until a listener of another sees it.
void BM_PgStoreNotificationDelay(benchmark::State &state)
{
    if (skipWithoutServer(state))
        return;
    for (auto _ : state) {
        BenchSchema schema;
        QTemporaryDir cache;
        auto listening = schema.store(cache.filePath("a"));
        auto writing = schema.store(cache.filePath("b"));
        std::vector<double> delaysMs;
        int lastSeq = -1;
        auto registration = listening->listenDocument("pings/p", {}, [&](const DocumentSnapshot &snapshot) {
            if (!snapshot.exists)
                return;
            delaysMs.push_back(double(WriteApplier::now().micros - snapshot.data.value("sentAt").toTimestamp().micros)
                               / 1000.0);
            lastSeq = int(snapshot.data.value("seq").toInteger());
        });
        QTest::qWait(200);
        for (int i = 0; i < pings; ++i) {
            QTest::qWait(10 + QRandomGenerator::global()->bounded(20));
            const Map ping{{"seq", Value(i)}, {"sentAt", Value::serverTimestamp()}};
            testsupport::runTask(writing->set("pings/p", ping));
        }
        if (!QTest::qWaitFor([&] { return lastSeq == pings - 1; }, 10000) || delaysMs.empty()) {
            state.SkipWithError("the last ping never arrived");
            return;
        }
        report(state, delaysMs);
    }
}
BENCHMARK(BM_PgStoreNotificationDelay)->Unit(benchmark::kMillisecond)->Iterations(1);

// Months of service on the shared database: 10,000 whole orders, 200 open. One device
// changes an order; another, listening to the open orders, sees the change.
void BM_PgOpenOrdersListenerInHistory(benchmark::State &state)
{
    if (skipWithoutServer(state))
        return;
    BenchSchema schema;
    QTemporaryDir cache;
    auto writing = schema.store(cache.filePath("writer"));
    for (int start = 0; start < 10000; start += 500) {
        WriteBatch batch;
        for (int i = start; i < start + 500; ++i) {
            Map order = orderDocument();
            order.insert("isClosed", Value(i % 50 != 0));
            batch.set(QStringLiteral("orders/%1").arg(i), order);
        }
        testsupport::runTask(writing->commit(batch));
    }
    auto listening = schema.store(cache.filePath("listener"));
    Query open;
    open.collectionPath = "orders";
    open = open.where("isClosed", FilterOp::Equal, Value(false));
    qint64 lastCovers = -1;
    auto registration = listening->listenQuery(open, {}, [&](const QuerySnapshot &snapshot) {
        for (const auto &doc : snapshot.docs) {
            if (doc.id() == "0")
                lastCovers = doc.data.value("covers").toInteger();
        }
    });
    if (!QTest::qWaitFor([&] { return lastCovers >= 0; }, 60000)) {
        state.SkipWithError("the listener never answered");
        return;
    }
    qint64 covers = 100;
    for (auto _ : state) {
        ++covers;
        testsupport::runTask(writing->update("orders/0", Map{{"covers", Value(covers)}}));
        if (!QTest::qWaitFor([&] { return lastCovers == covers; }, 60000)) {
            state.SkipWithError("the change never arrived");
            return;
        }
    }
}
BENCHMARK(BM_PgOpenOrdersListenerInHistory)->Unit(benchmark::kMillisecond)->Iterations(20);

// NOTIFY on one bare connection until PQnotifies returns it on another.
void BM_BarePgNotificationDelay(benchmark::State &state)
{
    if (skipWithoutServer(state))
        return;
    for (auto _ : state) {
        PgConnection listener(serverUrl(), QString());
        PgConnection notifier(serverUrl(), QString());
        listener.connect();
        notifier.connect();
        listener.exec("LISTEN bench_delay");
        std::vector<double> delaysMs;
        for (int i = 0; i < pings; ++i) {
            const qint64 sent = WriteApplier::now().micros;
            notifier.exec("SELECT pg_notify('bench_delay', $1)", {QByteArray::number(i)});
            bool received = false;
            while (!received) {
                pollfd fd{PQsocket(listener.raw()), POLLIN, 0};
                if (::poll(&fd, 1, 5000) <= 0)
                    break;
                PQconsumeInput(listener.raw());
                while (PGnotify *n = PQnotifies(listener.raw())) {
                    received = true;
                    PQfreemem(n);
                }
            }
            if (!received) {
                state.SkipWithError("a notification never arrived");
                return;
            }
            delaysMs.push_back(double(WriteApplier::now().micros - sent) / 1000.0);
        }
        report(state, delaysMs);
    }
}
BENCHMARK(BM_BarePgNotificationDelay)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
