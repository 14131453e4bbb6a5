// Document store figures on the document server (a real orvanel_server on PostgreSQL,
// devices on the remote store, no delay): a read-modify-write transaction of a 2 KB order
// beside the same work done with bare libpq; the delay of a commit made by one device to
// reach a listener on another, beside a bare write, notification and read-back; and a new
// device's open orders among 10,000 / 50,000 / 200,000 whole orders (first answer, then
// changes).
//
// Run with ORVANEL_TEST_PG_URL set to a server (scripts/test shows how to start one).
#include "docdb_bench_support.h"
#include "order_document.h"
#include "remote_bench_support.h"
#include "platform/docdb/postgres/pg_connection.h"
#include "platform/docdb/write_applier.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QThread>

#include <benchmark/benchmark.h>

#include <poll.h>

#include <algorithm>
#include <optional>
#include <vector>

using namespace docdb;
using namespace benchsupport;

namespace {

// Times devices talking to a document server beside the same work done with bare libpq. The store
// benchmarks take their devices from a RemoteBenchServer; the bare ones create their tables in a
// BenchSchema, which drops them at the end, and are skipped when serverUrl() is empty. Delay
// benchmarks put a time in each write and subtract it from now() when the change is seen, so for
// the store the server's clock and this process's must agree. Listener and writer share one
// thread, so the loop has to turn between writes for deliveries to run.
QByteArray serverUrl()
{
    return qgetenv("ORVANEL_TEST_PG_URL");
}

// A schema of its own for one bare benchmark, dropped afterwards.
class BenchSchema {
public:
    // The random 64-bit number gives each instance its own schema. In base 36 it holds only digits
    // and lower-case letters, so the name can go into SQL without quotes.
    BenchSchema() : m_admin(serverUrl(), QString())
    {
        m_name = QStringLiteral("bench_%1").arg(QRandomGenerator::global()->generate64(), 0, 36);
        m_admin.connect();
        m_admin.exec(QByteArray("CREATE SCHEMA " + m_name.toUtf8()).constData());
    }
    // CASCADE also removes the tables created in the schema. Exceptions stop here because one
    // leaving a destructor would end the program, at the price of a schema left behind when the
    // drop fails.
    ~BenchSchema()
    {
        try {
            m_admin.exec(QByteArray("DROP SCHEMA " + m_name.toUtf8() + " CASCADE").constData());
        } catch (...) {
        }
    }
    const QString &name() const { return m_name; }
    // The same connection that drops the schema, lent by reference: it must not be used after the
    // BenchSchema is gone.
    PgConnection &admin() { return m_admin; }

private:
    PgConnection m_admin;
    QString m_name;
};

// True means the benchmark is already marked as skipped and the caller has to return at once,
// before it tries to connect.
bool skipWithoutServer(benchmark::State &state)
{
    if (!serverUrl().isEmpty())
        return false;
    state.SkipWithError("ORVANEL_TEST_PG_URL is not set");
    return true;
}

using benchfixtures::orderDocument;

// Refreshes the planner's statistics for each table of the schema. The schema name can be a bound
// parameter in the lookup, but ANALYZE takes no parameters for table names, so the server builds
// them with quote_ident() and they are concatenated.
void analyseSchema(const QString &schema)
{
    PgConnection admin(serverUrl(), QString());
    admin.connect();
    const PgResult tables =
        admin.exec("SELECT quote_ident(schemaname) || '.' || quote_ident(tablename) FROM pg_tables WHERE schemaname = $1",
                   {schema.toUtf8()});
    for (int row = 0; row < tables.rows(); ++row)
        admin.exec(QByteArray("ANALYZE " + tables.bytes(row, 0).toByteArray()).constData());
}

void BM_RemoteStoreTransaction(benchmark::State &state)
{
    if (skipWithoutDocumentServer(state))
        return;
    // Declared before the device, so the device is destroyed while the server object still exists.
    RemoteBenchServer server;
    auto store = server.device();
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
BENCHMARK(BM_RemoteStoreTransaction)->Unit(benchmark::kMicrosecond);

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
    // FOR UPDATE locks the row from this read until COMMIT, so a second transaction doing the same
    // would wait and not overwrite the increment.
    const QByteArray select = "SELECT body::text FROM " + table + " WHERE path = 'orders/o1' FOR UPDATE";
    const QByteArray update = "UPDATE " + table + " SET body = $1::jsonb WHERE path = 'orders/o1'";
    for (auto _ : state) {
        db.exec("BEGIN");
        QJsonObject doc = QJsonDocument::fromJson(db.exec(select.constData()).bytes(0, 0).toByteArray()).object();
        doc.insert("revision", doc.value("revision").toInteger() + 1);
        db.exec(update.constData(), {QJsonDocument(doc).toJson(QJsonDocument::Compact)});
        // Nothing in this benchmark listens to the channel; the call is here so that the cost of
        // notifying is part of the transaction.
        db.exec("SELECT pg_notify('bench_bare', '1')");
        db.exec("COMMIT");
    }
}
BENCHMARK(BM_BarePgTransaction)->Unit(benchmark::kMicrosecond);

// Takes a list with at least one delay, as percentile() cannot index an empty one. The position is
// rounded to the nearest: with 3 samples p50 gives 0.5 * 2 + 0.5 = 1.5, cut down to index 1, the
// middle value.
void report(benchmark::State &state, const std::vector<double> &delaysMs)
{
    state.counters["p50_ms"] = percentile(delaysMs, 0.50);
    state.counters["p99_ms"] = percentile(delaysMs, 0.99);
    state.counters["max_ms"] = percentile(delaysMs, 1.0);
    state.counters["samples"] = double(delaysMs.size());
}

// Sequences run from 0 to 99, so the waits below end when 99 has been seen.
constexpr int pings = 100;

// A commit through one device (its own connection to the server) until a listener of
// another sees it, on a real event loop.
void BM_RemoteStoreNotificationDelay(benchmark::State &state)
{
    if (skipWithoutDocumentServer(state))
        return;
    for (auto _ : state) {
        RemoteBenchServer server;
        auto listening = server.device();
        auto writing = server.device();
        std::vector<double> delaysMs;
        int lastSeq = -1;
        LoopWait last([&] { return lastSeq == pings - 1; });
        auto registration = listening->listenDocument("pings/p", {}, [&](const DocumentSnapshot &snapshot) {
            // The first answer may describe a document that no ping has created yet; it has no
            // sentAt to measure.
            if (!snapshot.exists)
                return;
            delaysMs.push_back(double(WriteApplier::now().micros - snapshot.data.value("sentAt").toTimestamp().micros)
                               / 1000.0);
            lastSeq = int(snapshot.data.value("seq").toInteger());
            last.check();
        });
        // Gives the listener time to be set up before the first ping; its callback ignores a
        // missing document, so there is no answer to wait for here.
        turnLoopFor(200);
        for (int i = 0; i < pings; ++i) {
            // Turns the loop for 10 to 29 ms where a sleep would hold back the listener's
            // callbacks and add the pause to the measured delays.
            turnLoopFor(10 + int(QRandomGenerator::global()->bounded(20)));
            const Map ping{{"seq", Value(i)}, {"sentAt", Value::serverTimestamp()}};
            testsupport::runTask(writing->set("pings/p", ping));
        }
        // Returns at once if ping 99 was already delivered while the writes were running.
        if (!last.wait(10000) || delaysMs.empty()) {
            state.SkipWithError("the last ping never arrived");
            return;
        }
        report(state, delaysMs);
    }
}
BENCHMARK(BM_RemoteStoreNotificationDelay)->Unit(benchmark::kMillisecond)->Iterations(1);

// Months of service on the shared database: whole orders, 500 open. A new device listens
// to the open orders (its first answer is timed); another changes open orders, and the
// delay until the listener sees each change is measured on a real event loop.
void BM_RemoteOpenOrdersListenerInHistory(benchmark::State &state)
{
    if (skipWithoutDocumentServer(state))
        return;
    const int orders = int(state.range(0));
    RemoteBenchServer server;
    auto writing = server.device();
    // Written in batches of 500, so 10,000 orders take 20 commits. The open ones lie 20, 100 or
    // 400 indexes apart for the three sizes, which leaves 500 open in each.
    for (int start = 0; start < orders; start += 500) {
        WriteBatch batch;
        for (int i = start; i < std::min(orders, start + 500); ++i) {
            Map order = orderDocument();
            order.insert("isClosed", Value(!isOpenOrder(i, orders)));
            batch.set(orderPath(i), order);
        }
        testsupport::runTask(writing->commit(batch));
    }
    // A database holding months of orders has long been analysed by the server's autovacuum.
    analyseSchema(server.process().schema());
    const Query open = Query{"orders"}.where("isClosed", FilterOp::Equal, Value(false));
    for (auto _ : state) {
        // Each pass takes a new device, so its first answer does not profit from what the writing
        // device has already loaded.
        auto listening = server.device();
        std::vector<double> delaysMs;
        qint64 lastSeq = -1;
        qsizetype answered = 0;
        double firstAnswerMs = 0;
        QElapsedTimer sinceListening;
        LoopWait first([&] { return answered > 0; });
        LoopWait last([&] { return lastSeq == pings - 1; });
        sinceListening.start();
        auto registration = listening->listenQuery(open, {}, [&](const QuerySnapshot &snapshot) {
            if (answered == 0)
                firstAnswerMs = double(sinceListening.nsecsElapsed()) / 1e6;
            answered = snapshot.docs.size();
            for (const auto &doc : snapshot.docs) {
                // Orders never stamped read as -1 and are ignored. The stamps carry no mark of the
                // run, so this counting relies on the orders being unstamped when the listener
                // starts, which the single iteration keeps true.
                const qint64 seq = doc.data.value("pingSeq", Value(qint64(-1))).toInteger(-1);
                if (seq > lastSeq) {
                    lastSeq = seq;
                    delaysMs.push_back(double(WriteApplier::now().micros - doc.data.value("sentAt").toTimestamp().micros)
                                       / 1000.0);
                }
            }
            first.check();
            last.check();
        });
        // Changes begin only after all 500 open orders are in, so the delays do not include the
        // first load.
        if (!first.wait(120000) || answered != openOrders) {
            state.SkipWithError("the listener never answered with the open orders");
            return;
        }
        const int step = orders / openOrders;
        for (int i = 0; i < pings; ++i) {
            turnLoopFor(10 + int(QRandomGenerator::global()->bounded(20)));
            // The step matches isOpenOrder(): for 200,000 orders it is 400 and the last choice is
            // 199,600, so the changed order is always one the listener holds.
            const QString path = orderPath(step * int(QRandomGenerator::global()->bounded(openOrders)));
            testsupport::runTask(
                writing->update(path, Map{{"pingSeq", Value(i)}, {"sentAt", Value::serverTimestamp()}}));
        }
        if (!last.wait(120000) || delaysMs.empty()) {
            state.SkipWithError("the last change never arrived");
            return;
        }
        report(state, delaysMs);
        state.counters["first_answer_ms"] = firstAnswerMs;
    }
}
BENCHMARK(BM_RemoteOpenOrdersListenerInHistory)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The baseline of BM_RemoteStoreNotificationDelay with bare libpq: one connection writes the
// document and notifies in one transaction; the other, woken by the notification, reads
// the document back.
void BM_BarePgNotificationDelay(benchmark::State &state)
{
    if (skipWithoutServer(state))
        return;
    for (auto _ : state) {
        BenchSchema schema;
        const QByteArray table = schema.name().toUtf8() + ".docs";
        PgConnection &writer = schema.admin();
        writer.exec(QByteArray("CREATE TABLE " + table + " (path text PRIMARY KEY, body jsonb NOT NULL)").constData());
        // A second connection with its own session. It has to LISTEN before the first ping, since
        // PostgreSQL delivers a notification only to sessions already listening when it is sent.
        PgConnection listener(serverUrl(), QString());
        listener.connect();
        listener.exec("LISTEN bench_delay");
        // The first ping inserts the row and the later ones replace its body, so the read-back
        // always finds a single document.
        const QByteArray upsert = "INSERT INTO " + table + " VALUES ('pings/p', $1::jsonb) ON CONFLICT (path)"
                                  " DO UPDATE SET body = excluded.body";
        const QByteArray readBack = "SELECT body::text FROM " + table + " WHERE path = 'pings/p'";
        std::vector<double> delaysMs;
        for (int i = 0; i < pings; ++i) {
            // Taken before BEGIN, so the delay covers the whole writing transaction, the
            // notification and the read-back.
            const qint64 sent = WriteApplier::now().micros;
            const QJsonObject ping{{"seq", i}, {"sentAt", sent}};
            writer.exec("BEGIN");
            writer.exec(upsert.constData(), {QJsonDocument(ping).toJson(QJsonDocument::Compact)});
            // PostgreSQL holds the notification until COMMIT, so once the listener is woken the
            // new body is visible to its read.
            writer.exec("SELECT pg_notify('bench_delay', '1')");
            writer.exec("COMMIT");
            bool received = false;
            while (!received) {
                // Waits up to 5 seconds per attempt; on a time-out or an error received stays
                // false and the benchmark is marked as failed below.
                pollfd fd{PQsocket(listener.raw()), POLLIN, 0};
                if (::poll(&fd, 1, 5000) <= 0)
                    break;
                // Moves what has arrived on the socket into libpq; PQnotifies() only looks at
                // input already taken in. If it held no notification, the outer loop polls again.
                PQconsumeInput(listener.raw());
                while (PGnotify *n = PQnotifies(listener.raw())) {
                    received = true;
                    // Each notification belongs to the caller and must be freed. Emptying the
                    // queue also keeps an old one from waking the next round.
                    PQfreemem(n);
                }
            }
            const QJsonObject seen =
                QJsonDocument::fromJson(listener.exec(readBack.constData()).bytes(0, 0).toByteArray()).object();
            // Writes and reads go in lockstep, so the body must carry this round's sequence;
            // another value means the change was not what woke the listener.
            if (!received || seen.value("seq").toInt() != i) {
                state.SkipWithError("a change never arrived");
                return;
            }
            delaysMs.push_back(double(WriteApplier::now().micros - seen.value("sentAt").toInteger()) / 1000.0);
        }
        report(state, delaysMs);
    }
}
BENCHMARK(BM_BarePgNotificationDelay)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
