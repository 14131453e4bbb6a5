// Document store figures: a read-modify-write transaction beside bare SQLite,
// a query over a large collection, and the delay of a commit made in another
// process to reach a listener here.
//
// Run: docdb_bench [benchmark flags]. The binary also serves as its own peer
// writer: docdb_bench --peer-writer <file> <count>.
#include "order_document.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "platform/docdb/write_applier.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace docdb;

namespace {

using benchfixtures::orderDocument;

void BM_StoreTransaction(benchmark::State &state)
{
    QTemporaryDir dir;
    SqliteDocumentStore store(dir.filePath("bench.db"));
    testsupport::runTask(store.set("orders/o1", orderDocument()));
    for (auto _ : state) {
        auto body = [](Transaction &tx) -> QCoro::Task<void> {
            const DocumentSnapshot doc = co_await tx.get("orders/o1");
            Map data = doc.data;
            data.insert("revision", Value(data.value("revision").toInteger() + 1));
            tx.set("orders/o1", data);
        };
        testsupport::runTask(store.runTransaction(std::move(body)));
    }
}
BENCHMARK(BM_StoreTransaction)->Unit(benchmark::kMicrosecond);

void exec(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("%s: %s", sql, sqlite3_errmsg(db));
}

// The same read-modify-write on a JSON text with the bare C API and the same pragmas.
void BM_BareSqliteTransaction(benchmark::State &state)
{
    QTemporaryDir dir;
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(dir.filePath("bare.db")).constData(), &db);
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "PRAGMA synchronous=FULL");
    sqlite3_busy_timeout(db, 5000);
    exec(db, "CREATE TABLE docs (path TEXT PRIMARY KEY, body TEXT NOT NULL)");
    QJsonObject order;
    {
        QJsonArray lines;
        for (int i = 0; i < 12; ++i) {
            lines.append(QJsonObject{{"id", QStringLiteral("line-%1").arg(i)},
                                     {"name", QStringLiteral("Entrecote sauce poivre %1").arg(i)},
                                     {"quantity", 1 + i % 3},
                                     {"unitPrice", 18.5 + i},
                                     {"sendStatus", "sentKitchen"},
                                     {"course", "main"},
                                     {"addedAt", "2026-12-14T12:00:00.000"}});
        }
        order = QJsonObject{{"tableLabel", "12"}, {"covers", 4}, {"isClosed", false},
                            {"total", 0.0},       {"revision", 0}, {"lines", lines}};
    }
    const QByteArray initial = QJsonDocument(order).toJson(QJsonDocument::Compact);
    state.counters["json_bytes"] = double(initial.size());
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO docs VALUES ('orders/o1', ?1)", -1, &insert, nullptr);
    sqlite3_bind_text(insert, 1, initial.constData(), int(initial.size()), SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_finalize(insert);

    sqlite3_stmt *select = nullptr;
    sqlite3_stmt *update = nullptr;
    sqlite3_prepare_v2(db, "SELECT body FROM docs WHERE path = 'orders/o1'", -1, &select, nullptr);
    sqlite3_prepare_v2(db, "UPDATE docs SET body = ?1 WHERE path = 'orders/o1'", -1, &update, nullptr);
    for (auto _ : state) {
        exec(db, "BEGIN IMMEDIATE");
        sqlite3_step(select);
        const QByteArray body(static_cast<const char *>(sqlite3_column_blob(select, 0)), sqlite3_column_bytes(select, 0));
        sqlite3_reset(select);
        QJsonObject doc = QJsonDocument::fromJson(body).object();
        doc.insert("revision", doc.value("revision").toInteger() + 1);
        const QByteArray next = QJsonDocument(doc).toJson(QJsonDocument::Compact);
        sqlite3_bind_text(update, 1, next.constData(), int(next.size()), SQLITE_TRANSIENT);
        sqlite3_step(update);
        sqlite3_reset(update);
        exec(db, "COMMIT");
    }
    sqlite3_finalize(select);
    sqlite3_finalize(update);
    sqlite3_close(db);
}
BENCHMARK(BM_BareSqliteTransaction)->Unit(benchmark::kMicrosecond);

constexpr int collectionSize = 50000;
constexpr int openOrders = 500;

// A store file holding `count` orders made by `order(i)`, written in batches.
QString writeOrders(const QString &path, int count, const std::function<Map(int)> &order)
{
    SqliteDocumentStore store(path);
    for (int start = 0; start < count; start += 500) {
        WriteBatch batch;
        for (int i = start; i < std::min(count, start + 500); ++i)
            batch.set(QStringLiteral("orders/%1").arg(i, 6, 10, QLatin1Char('0')), order(i));
        testsupport::runTask(store.commit(batch));
    }
    return path;
}

// 50,000 order summaries, 500 of them open; built once per run.
const QString &largeCollectionFile()
{
    static QTemporaryDir dir;
    static const QString file = writeOrders(dir.filePath("orders.db"), collectionSize, [](int i) {
        return Map{{"isClosed", Value(i % (collectionSize / openOrders) != 0)},
                   {"number", Value(i)},
                   {"tableLabel", Value(QString::number(i % 40))},
                   {"total", Value(12.5 * (i % 17))},
                   {"openedAt", Value(Timestamp{1765720800000000 + i})}};
    });
    return file;
}

Query openOrdersQuery()
{
    Query query;
    query.collectionPath = "orders";
    return query.where("isClosed", FilterOp::Equal, Value(false));
}

void BM_QueryOpenOrders(benchmark::State &state)
{
    SqliteDocumentStore store(largeCollectionFile());
    testsupport::runTask(store.getQuery(openOrdersQuery())); // loads the collection once
    qsizetype found = 0;
    for (auto _ : state)
        found = testsupport::runTask(store.getQuery(openOrdersQuery())).docs.size();
    if (found != openOrders)
        state.SkipWithError("wrong result size");
    state.counters["results"] = double(found);
}
BENCHMARK(BM_QueryOpenOrders)->Unit(benchmark::kMillisecond);

// First query of a freshly opened store: decodes the whole collection.
void BM_QueryOpenOrdersCold(benchmark::State &state)
{
    for (auto _ : state) {
        SqliteDocumentStore store(largeCollectionFile());
        benchmark::DoNotOptimize(testsupport::runTask(store.getQuery(openOrdersQuery())).docs.size());
    }
}
BENCHMARK(BM_QueryOpenOrdersCold)->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr int historyOrders = 10000;
constexpr int historyOpenOrders = 200;

// Months of service: 10,000 whole orders (2 KB each), 200 of them still open.
const QString &orderHistoryFile()
{
    static QTemporaryDir dir;
    static const QString file = writeOrders(dir.filePath("history.db"), historyOrders, [](int i) {
        Map order = orderDocument();
        order.insert("isClosed", Value(i % (historyOrders / historyOpenOrders) != 0));
        return order;
    });
    return file;
}

// The open orders among the history, as a listener re-reads them after each change.
void BM_QueryOpenOrdersInHistory(benchmark::State &state)
{
    SqliteDocumentStore store(orderHistoryFile());
    testsupport::runTask(store.getQuery(openOrdersQuery()));
    qsizetype found = 0;
    for (auto _ : state)
        found = testsupport::runTask(store.getQuery(openOrdersQuery())).docs.size();
    if (found != historyOpenOrders)
        state.SkipWithError("wrong result size");
}
BENCHMARK(BM_QueryOpenOrdersInHistory)->Unit(benchmark::kMillisecond);

// The first such query after the program starts.
void BM_QueryOpenOrdersInHistoryCold(benchmark::State &state)
{
    for (auto _ : state) {
        SqliteDocumentStore store(orderHistoryFile());
        benchmark::DoNotOptimize(testsupport::runTask(store.getQuery(openOrdersQuery())).docs.size());
    }
}
BENCHMARK(BM_QueryOpenOrdersInHistoryCold)->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr int pings = 100;

// Child process: commits `count` pings stamped with the server time, at irregular intervals.
int runPeerWriter(const QString &file, int count)
{
    SqliteDocumentStore store(file);
    for (int i = 0; i < count; ++i) {
        QThread::msleep(30 + QRandomGenerator::global()->bounded(40));
        const Map ping{{"seq", Value(i)}, {"sentAt", Value::serverTimestamp()}};
        testsupport::runTask(store.set("pings/p", ping));
    }
    return 0;
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const auto index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

void BM_CrossProcessNotification(benchmark::State &state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString file = dir.filePath("ping.db");
        SqliteDocumentStore store(file);
        std::vector<double> delaysMs;
        int lastSeq = -1;
        auto registration = store.listenDocument("pings/p", {}, [&](const DocumentSnapshot &snapshot) {
            if (!snapshot.exists)
                return;
            const Timestamp now = WriteApplier::now();
            delaysMs.push_back(double(now.micros - snapshot.data.value("sentAt").toTimestamp().micros) / 1000.0);
            lastSeq = int(snapshot.data.value("seq").toInteger());
        });
        QProcess peer;
        peer.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--peer-writer"), file, QString::number(pings)});
        const bool complete = QTest::qWaitFor([&] { return lastSeq == pings - 1; }, 60000);
        peer.waitForFinished(10000);
        if (!complete) {
            state.SkipWithError("the last ping never arrived");
            return;
        }
        if (delaysMs.empty()) {
            state.SkipWithError("no notification arrived");
            return;
        }
        state.counters["p50_ms"] = percentile(delaysMs, 0.50);
        state.counters["p99_ms"] = percentile(delaysMs, 0.99);
        state.counters["max_ms"] = percentile(delaysMs, 1.0);
        state.counters["samples"] = double(delaysMs.size());
    }
}
BENCHMARK(BM_CrossProcessNotification)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--peer-writer")
        return runPeerWriter(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
