// Document store figures on the embedded store, each beside the same work done with bare
// SQLite: a read-modify-write transaction; the open orders among months of whole 2 KB
// orders (10,000 / 50,000 / 200,000 with 500 open), read first after opening and warm;
// the delay of a change made in another process to reach a listener of those open
// orders; and the resident memory of a process that listens to them.
//
// Run: docdb_bench [benchmark flags]. Order files are built once and kept under
// /tmp/orvanel-docdb-bench-v3. The binary is also its own helper process:
//   docdb_bench --peer-writer <file> <count>          pings one document
//   docdb_bench --peer-orders <file> <orders> <count> <run>  changes open orders
//   docdb_bench --resident <file|-> <orders>           prints its resident memory
#include "docdb_bench_support.h"
#include "order_document.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "platform/docdb/value_codec.h"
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
#include <QThread>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

using namespace docdb;
using namespace benchsupport;

namespace {

using benchfixtures::orderDocument;

// Times the embedded document store beside bare SQLite for a transaction, for queries on open
// orders and for changes made by another process, and reports resident memory. Order files come
// from cachedFile(), and both kinds are filled by the isOpenOrder() rule, so checkOpenOrders() can
// ask the same count of each. For cross-process figures the benchmark starts its own executable
// with a mode argument, which main() routes to a run function. The child stamps each write with
// the server time and the parent subtracts that stamp from its own now(), which works because both
// run on one machine.
void BM_StoreTransaction(benchmark::State &state)
{
    QTemporaryDir dir;
    SqliteDocumentStore store(dir.filePath("bench.db"));
    testsupport::runTask(store.set("orders/o1", orderDocument()));
    for (auto _ : state) {
        // A coroutine lambda keeps its captures in the lambda object, not in the coroutine frame.
        // This one captures nothing, so moving it into runTransaction() cannot leave the body with
        // dangling state; what it needs comes through tx.
        auto body = [](Transaction &tx) -> QCoro::Task<void> {
            const DocumentSnapshot doc = co_await tx.get("orders/o1");
            Map data = doc.data;
            data.insert("revision", Value(data.value("revision").toInteger() + 1));
            tx.set("orders/o1", data);
        };
        testsupport::runTask(store.runTransaction(std::move(body)));
    }
}
// CPU time is taken for the whole process, so work done on threads other than the benchmark's own
// is counted too.
BENCHMARK(BM_StoreTransaction)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// Ends the process on an SQL error, so a failed set-up, BEGIN or COMMIT can never turn into a
// benchmark figure.
void exec(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("%s: %s", sql, sqlite3_errmsg(db));
}

// The caller owns the returned handle and closes it once its statements are finalized. WAL mode is
// stored in the database file, but synchronous and the busy time-out (5000 ms of waiting for a
// lock) belong to the connection, so they are set at each opening.
sqlite3 *openBare(const QString &file)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "PRAGMA synchronous=FULL");
    sqlite3_busy_timeout(db, 5000);
    return db;
}

// The same read-modify-write on a JSON text with the bare C API and the same pragmas.
void BM_BareSqliteTransaction(benchmark::State &state)
{
    QTemporaryDir dir;
    sqlite3 *db = openBare(dir.filePath("bare.db"));
    exec(db, "CREATE TABLE docs (path TEXT PRIMARY KEY, body TEXT NOT NULL)");
    const QByteArray initial = QJsonDocument(benchfixtures::orderJson()).toJson(QJsonDocument::Compact);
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
        // IMMEDIATE takes the write lock before the read, so no other writer can slip in between
        // the SELECT and the UPDATE, and the lock never has to be upgraded halfway.
        exec(db, "BEGIN IMMEDIATE");
        sqlite3_step(select);
        // The bytes are copied here because SQLite's column pointer is valid only until the
        // statement is stepped or reset, and the reset comes next.
        const QByteArray body(static_cast<const char *>(sqlite3_column_blob(select, 0)), sqlite3_column_bytes(select, 0));
        sqlite3_reset(select);
        QJsonObject doc = QJsonDocument::fromJson(body).object();
        doc.insert("revision", doc.value("revision").toInteger() + 1);
        const QByteArray next = QJsonDocument(doc).toJson(QJsonDocument::Compact);
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text, so the binding does not
        // depend on the lifetime of next.
        sqlite3_bind_text(update, 1, next.constData(), int(next.size()), SQLITE_TRANSIENT);
        sqlite3_step(update);
        sqlite3_reset(update);
        exec(db, "COMMIT");
    }
    // Statements are finalized first: sqlite3_close() refuses to close a connection that still has
    // some.
    sqlite3_finalize(select);
    sqlite3_finalize(update);
    sqlite3_close(db);
}
BENCHMARK(BM_BareSqliteTransaction)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// An order is open when its index is a multiple of count / open: with 10,000 and 500 that is every
// 20th, so 0, 20, 40 and so on. count must be at least open, or the step becomes zero, and a
// multiple of it for the number to be exact: 10,000 with 3,000 gives a step of 3 and 3,334 open
// orders.
Map historyOrder(int index, int count, int open)
{
    Map order = orderDocument();
    order.insert("number", Value(index));
    order.insert("isClosed", Value(!isOpenOrder(index, count, open)));
    return order;
}

// The store file of `count` orders, `open` of them open.
QString storeOrdersFile(int count, int open = openOrders)
{
    // The default gives store-10000.db, while 1,000 open orders give store-10000-1000.db, so files
    // with different shares never stand in for each other. An existing file is returned without
    // being rebuilt, so a change to the order contents needs a new name or folder.
    const QString name = open == openOrders ? QStringLiteral("store-%1.db").arg(count)
                                            : QStringLiteral("store-%1-%2.db").arg(count).arg(open);
    return cachedFile(name, [count, open](const QString &path) {
        // The store lives only inside the builder, so it is closed before cachedFile() renames the
        // main file; the rename does not take a -wal file along.
        SqliteDocumentStore store(path);
        for (int start = 0; start < count; start += 1000) {
            WriteBatch batch;
            for (int i = start; i < std::min(count, start + 1000); ++i)
                batch.set(orderPath(i), historyOrder(i, count, open));
            testsupport::runTask(store.commit(batch));
        }
    });
}

// The same orders as JSON text in a bare table, with an expression index on isClosed.
QString bareOrdersFile(int count)
{
    return cachedFile(QStringLiteral("bare-%1.db").arg(count), [count](const QString &path) {
        sqlite3 *db = openBare(path);
        exec(db, "CREATE TABLE docs (path TEXT PRIMARY KEY, body TEXT NOT NULL)");
        // One transaction holds all the inserts; without it each row would be its own commit, with
        // its own sync to disk.
        exec(db, "BEGIN");
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO docs VALUES (?1, ?2)", -1, &insert, nullptr);
        QJsonObject order = benchfixtures::orderJson();
        for (int i = 0; i < count; ++i) {
            order.insert("number", i);
            order.insert("isClosed", !isOpenOrder(i, count));
            const QByteArray path = orderPath(i).toUtf8();
            const QByteArray body = QJsonDocument(order).toJson(QJsonDocument::Compact);
            sqlite3_bind_text(insert, 1, path.constData(), int(path.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, body.constData(), int(body.size()), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        exec(db, "COMMIT");
        // Built after the rows, in one pass, instead of being updated at each insert.
        // json_extract() turns JSON false into 0 and true into 1, so the open orders sit under 0.
        exec(db, "CREATE INDEX docs_closed ON docs(json_extract(body, '$.isClosed'))");
        sqlite3_close(db);
    });
}

Query openOrdersQuery()
{
    return Query{"orders"}.where("isClosed", FilterOp::Equal, Value(false));
}

// Fits only files with the default 500 open orders; readManyOpenOrders() makes its own comparison
// because its number varies. A wrong count marks the benchmark as failed instead of reporting a
// time.
void checkOpenOrders(benchmark::State &state, qsizetype found)
{
    if (found != openOrders)
        state.SkipWithError("wrong number of open orders");
    state.counters["results"] = double(found);
}

// The first answer of a store opened on the file, opening included.
void BM_QueryOpenOrdersCold(benchmark::State &state)
{
    const QString file = storeOrdersFile(int(state.range(0)));
    qsizetype found = 0;
    for (auto _ : state) {
        // The optional lets the store be destroyed at a chosen point, while the timer is paused; a
        // plain local would close inside the measured time. Cold means a newly opened store:
        // nothing here empties the system's file cache.
        std::optional<SqliteDocumentStore> store(std::in_place, file);
        found = testsupport::runTask(store->getQuery(openOrdersQuery())).docs.size();
        // Closing is not part of the first answer.
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    checkOpenOrders(state, found);
}
BENCHMARK(BM_QueryOpenOrdersCold)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime();

void BM_QueryOpenOrders(benchmark::State &state)
{
    SqliteDocumentStore store(storeOrdersFile(int(state.range(0))));
    // This untimed read leaves the store warm, so the first timed iteration does not carry the
    // cost of a first answer.
    testsupport::runTask(store.getQuery(openOrdersQuery()));
    qsizetype found = 0;
    for (auto _ : state)
        found = testsupport::runTask(store.getQuery(openOrdersQuery())).docs.size();
    checkOpenOrders(state, found);
}
BENCHMARK(BM_QueryOpenOrders)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Many open orders at once (a banquet, a busy terrace): the answer grows with them, in
// steps of no size. With `listened`, a screen listens to them meanwhile (the tickets workspace
// does): its answer holds them decoded, and the read takes them from it past the budget too.
void readManyOpenOrders(benchmark::State &state, bool listened)
{
    const int open = int(state.range(1));
    SqliteDocumentStore store(storeOrdersFile(int(state.range(0)), open));
    bool heard = false;
    // Declared after store and heard, so the registration is released before the store closes and
    // before the flag its callback writes to is gone.
    docdb::ListenerRegistration listening;
    if (listened) {
        listening = store.listenQuery(openOrdersQuery(), {}, [&heard](const QuerySnapshot &) { heard = true; });
        // The listener's first answer has to be in before documentsDecodedWhole() is read below,
        // otherwise decoding it could be charged to the timed reads.
        while (!heard)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    testsupport::runTask(store.getQuery(openOrdersQuery()));
    const qint64 decodedBefore = store.documentsDecodedWhole();
    qsizetype found = 0;
    for (auto _ : state)
        found = testsupport::runTask(store.getQuery(openOrdersQuery())).docs.size();
    if (found != open)
        state.SkipWithError("wrong number of open orders");
    state.counters["results"] = double(found);
    // The counter was sampled after the warm-up read, so only the loop's decoding is divided: a
    // rise of 2,000 over 4 iterations reports 500 per read. The maximum with 1 avoids a division
    // by zero when no iteration ran.
    state.counters["decodedPerRead"] =
        double(store.documentsDecodedWhole() - decodedBefore) / double(std::max<qint64>(1, state.iterations()));
}

void BM_QueryManyOpenOrders(benchmark::State &state)
{
    readManyOpenOrders(state, false);
}
// The pairs are total and open orders. The steps are 10, 5 and 4 with no remainder, so exactly
// 1,000, 2,000 and 2,500 orders are open.
BENCHMARK(BM_QueryManyOpenOrders)
    ->Args({10000, 1000})
    ->Args({10000, 2000})
    ->Args({10000, 2500})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

void BM_QueryManyOpenOrdersListened(benchmark::State &state)
{
    readManyOpenOrders(state, true);
}
BENCHMARK(BM_QueryManyOpenOrdersListened)
    ->Args({10000, 1000})
    ->Args({10000, 2000})
    ->Args({10000, 2500})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

// The same answer through the expression index, each body parsed as the store decodes its own.
void BM_BareExpressionIndexQuery(benchmark::State &state)
{
    sqlite3 *db = openBare(bareOrdersFile(int(state.range(0))));
    sqlite3_stmt *select = nullptr;
    // The WHERE clause has to repeat the expression of the docs_closed index as it was written
    // there, or SQLite cannot use the index and scans the table.
    sqlite3_prepare_v2(db, "SELECT path, body FROM docs WHERE json_extract(body, '$.isClosed') = 0", -1, &select,
                       nullptr);
    qsizetype found = 0;
    for (auto _ : state) {
        // Starts again at zero for each pass, so the final check sees the rows of one answer and
        // not their sum.
        found = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            const QString path = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(select, 0)));
            const QByteArray body(static_cast<const char *>(sqlite3_column_blob(select, 1)), sqlite3_column_bytes(select, 1));
            benchmark::DoNotOptimize(QJsonDocument::fromJson(body).object().size() + path.size());
            ++found;
        }
        sqlite3_reset(select);
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    checkOpenOrders(state, found);
}
BENCHMARK(BM_BareExpressionIndexQuery)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

constexpr int pings = 100;

// bounded(40) gives 0 to 39, so a pause lasts 30 to 69 ms and 100 writes spread over about 3 to 7
// seconds. The variation keeps writes from falling into step with any periodic look at the file.
void pause()
{
    QThread::msleep(30 + QRandomGenerator::global()->bounded(40));
}

// Child process: commits `count` pings stamped with the server time, at irregular intervals.
int runPeerWriter(const QString &file, int count)
{
    SqliteDocumentStore store(file);
    for (int i = 0; i < count; ++i) {
        pause();
        const Map ping{{"seq", Value(i)}, {"sentAt", Value::serverTimestamp()}};
        // Every ping overwrites the same document, so a listener may see the latest one without
        // having seen each before it; the samples counter tells how many were observed.
        testsupport::runTask(store.set("pings/p", ping));
    }
    return 0;
}

// Child process: stamps `count` open orders, one after another, with the run and the server time.
int runPeerOrders(const QString &file, int orders, int count, const QString &run)
{
    SqliteDocumentStore store(file);
    // Same spacing as isOpenOrder(): 10,000 / 500 gives 20, so the index chosen is 20 times 0 to
    // 499, at most 9,980, and always an open order. isClosed is not among the fields written.
    const int step = orders / openOrders;
    for (int i = 0; i < count; ++i) {
        pause();
        const int index = step * int(QRandomGenerator::global()->bounded(openOrders));
        testsupport::runTask(store.update(
            orderPath(index), Map{{"pingRun", Value(run)}, {"pingSeq", Value(i)}, {"sentAt", Value::serverTimestamp()}}));
    }
    return 0;
}

// Needs at least one delay, which the callers check, since percentile() indexes into the sorted
// values. With 100 samples p50 takes index 50 (0.5 * 99 + 0.5), p99 index 98 (98.51 cut down) and
// the maximum index 99.
void reportDelays(benchmark::State &state, const std::vector<double> &delaysMs)
{
    state.counters["p50_ms"] = percentile(delaysMs, 0.50);
    state.counters["p99_ms"] = percentile(delaysMs, 0.99);
    state.counters["max_ms"] = percentile(delaysMs, 1.0);
    state.counters["samples"] = double(delaysMs.size());
}

double msSince(const Value &sentAt)
{
    return double(WriteApplier::now().micros - sentAt.toTimestamp().micros) / 1000.0;
}

// The figures to read are the counters. The time of the single iteration also covers starting the
// child and its pauses between pings.
void BM_CrossProcessNotification(benchmark::State &state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString file = dir.filePath("ping.db");
        SqliteDocumentStore store(file);
        std::vector<double> delaysMs;
        int lastSeq = -1;
        LoopWait last([&] { return lastSeq == pings - 1; });
        auto registration = store.listenDocument("pings/p", {}, [&](const DocumentSnapshot &snapshot) {
            // A listener set up before the first ping can be answered with a missing document,
            // which has no stamp to measure.
            if (!snapshot.exists)
                return;
            delaysMs.push_back(msSince(snapshot.data.value("sentAt")));
            // Set before last.check(), because the check tests lastSeq and quits the event loop
            // once it is 99.
            lastSeq = int(snapshot.data.value("seq").toInteger());
            last.check();
        });
        QProcess peer;
        peer.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--peer-writer"), file, QString::number(pings)});
        // wait() tests the condition before it turns the loop, so a last ping that is already in
        // does not cost the time-out.
        const bool complete = last.wait(60000);
        peer.waitForFinished(10000);
        if (!complete || delaysMs.empty()) {
            state.SkipWithError("the last ping never arrived");
            // SkipWithError() does not leave the loop by itself; the return also keeps
            // reportDelays() away from an empty list.
            return;
        }
        reportDelays(state, delaysMs);
    }
}
BENCHMARK(BM_CrossProcessNotification)->Unit(benchmark::kMillisecond)->Iterations(1);

// The baseline of the above: a bare reader woken by inotify on the file's write-ahead log,
// reading the document with the C API.
void BM_CrossProcessNotificationBareInotify(benchmark::State &state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString file = dir.filePath("ping.db");
        SqliteDocumentStore store(file);
        // This first write creates the document and brings the -wal file into being before it is
        // watched. The store then stays open, because SQLite removes that log when the last
        // connection closes. Sequence -1 equals the starting lastSeq, so this write is not taken
        // as a sample.
        testsupport::runTask(store.set("pings/p", Map{{"seq", Value(-1)}, {"sentAt", Value::serverTimestamp()}}));
        sqlite3 *db = openBare(file);
        sqlite3_stmt *read = nullptr;
        sqlite3_prepare_v2(db, "SELECT data FROM documents WHERE path = 'pings/p'", -1, &read, nullptr);
        // Non-blocking is required by the draining loop below: it reads until read() fails, and a
        // blocking descriptor would hang there once the queue is empty.
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // The watch is in place before the child starts, so its first change to the log cannot be
        // missed.
        inotify_add_watch(watch, QFile::encodeName(file + "-wal").constData(), IN_MODIFY);
        QProcess peer;
        peer.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--peer-writer"), file, QString::number(pings)});
        std::vector<double> delaysMs;
        qint64 lastSeq = -1;
        QElapsedTimer waited;
        waited.start();
        while (lastSeq < pings - 1 && waited.elapsed() < 60000) {
            // The poll waits at most 100 ms at a time, so the 60-second limit is still tested when
            // no event comes.
            pollfd ready{watch, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            char events[4096];
            while (::read(watch, events, sizeof events) > 0) {
            }
            // The log is written before the commit is published: look again for a while.
            for (int look = 0; look < 50; ++look) {
                if (sqlite3_step(read) == SQLITE_ROW) {
                    // The view points into SQLite's own buffer, so decoding has to come before the
                    // reset that ends its validity.
                    const Map data = ValueCodec::decode(QByteArrayView(
                        static_cast<const char *>(sqlite3_column_blob(read, 0)), sqlite3_column_bytes(read, 0)));
                    const qint64 seq = data.value("seq").toInteger();
                    // Ending the read here matters: a statement left on its row keeps its
                    // snapshot, and the next look would not see a newer commit. If the sequence is
                    // unchanged, the loop sleeps 1 ms and looks again, up to 50 times.
                    sqlite3_reset(read);
                    if (seq != lastSeq) {
                        delaysMs.push_back(msSince(data.value("sentAt")));
                        lastSeq = seq;
                        break;
                    }
                }
                sqlite3_reset(read);
                QThread::usleep(1000);
            }
        }
        peer.waitForFinished(10000);
        ::close(watch);
        sqlite3_finalize(read);
        sqlite3_close(db);
        if (lastSeq != pings - 1) {
            state.SkipWithError("the last ping never arrived");
            return;
        }
        reportDelays(state, delaysMs);
    }
}
BENCHMARK(BM_CrossProcessNotificationBareInotify)->Unit(benchmark::kMillisecond)->Iterations(1);

// Another process changes open orders; a listener of the open orders here sees each change.
void BM_OpenOrdersChangeSeenByListener(benchmark::State &state)
{
    const int orders = int(state.range(0));
    const QString file = storeOrdersFile(orders);
    for (auto _ : state) {
        SqliteDocumentStore store(file);
        // The file is kept between runs: stamps of earlier runs do not count.
        const QString run = QString::number(QRandomGenerator::global()->generate64(), 36);
        std::vector<double> delaysMs;
        qint64 lastSeq = -1;
        qsizetype answered = 0;
        // Both waits hold references to the counters above, and the listener calls check() on both
        // after updating them.
        LoopWait first([&] { return answered > 0; });
        LoopWait last([&] { return lastSeq == pings - 1; });
        QElapsedTimer sinceListening;
        sinceListening.start();
        double firstAnswerMs = 0;
        auto registration = store.listenQuery(openOrdersQuery(), {}, [&](const QuerySnapshot &snapshot) {
            // Zero marks the first delivery, since the answer expected here holds 500 orders;
            // later deliveries leave the time alone.
            if (answered == 0)
                firstAnswerMs = double(sinceListening.nsecsElapsed()) / 1e6;
            answered = snapshot.docs.size();
            for (const auto &doc : snapshot.docs) {
                // An order without a stamp reads as -1 and never passes the test. Only a higher
                // sequence counts: if one snapshot brings 7 and 8 and 8 comes first in the list, 8
                // gives a delay and 7 is skipped.
                const qint64 seq = doc.data.value("pingSeq").toInteger(-1);
                if (doc.data.value("pingRun").toString() == run && seq > lastSeq) {
                    lastSeq = seq;
                    delaysMs.push_back(msSince(doc.data.value("sentAt")));
                }
            }
            first.check();
            last.check();
        });
        // The child starts only after the full first answer, so loading the orders is kept out of
        // the change delays.
        if (!first.wait(60000) || answered != openOrders) {
            state.SkipWithError("no answer of the open orders");
            return;
        }
        QProcess peer;
        peer.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--peer-orders"), file, QString::number(orders), QString::number(pings), run});
        const bool complete = last.wait(120000);
        peer.waitForFinished(10000);
        if (!complete || delaysMs.empty()) {
            state.SkipWithError("the last change never arrived");
            return;
        }
        reportDelays(state, delaysMs);
        state.counters["first_answer_ms"] = firstAnswerMs;
    }
}
BENCHMARK(BM_OpenOrdersChangeSeenByListener)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Child process: listens to the open orders, reads them a few times, prints its VmRSS.
// With "-" as the file, only the process itself, for comparison.
int runResident(const QString &file, int orders)
{
    if (file != QLatin1String("-")) {
        // Allocated and never deleted: the process leaves through std::_Exit(), and the memory is
        // read while the store and its listener are still alive.
        auto *store = new SqliteDocumentStore(file);
        qsizetype answered = 0;
        LoopWait first([&] { return answered > 0; });
        auto registration = store->listenQuery(openOrdersQuery(), {}, [&](const QuerySnapshot &s) {
            answered = s.docs.size();
            first.check();
        });
        first.wait(60000);
        for (int i = 0; i < 5; ++i)
            testsupport::runTask(store->getQuery(openOrdersQuery()));
        // Index 0 is open for any step, so this change concerns an order that the listener holds.
        testsupport::runTask(store->update(orderPath(0), Map{{"touched", Value(true)}}));
        Q_UNUSED(orders);
        std::printf("%.1f\n", residentMegabytes());
        std::fflush(stdout);
        // _Exit() runs no destructors and does not flush stdio, hence the fflush() before it. The
        // code is 0 only when the listener held 500 orders; childResident() turns anything else
        // into -1.
        std::_Exit(answered == openOrders ? 0 : 1);
    }
    std::printf("%.1f\n", residentMegabytes());
    return 0;
}

double childResident(const QString &file, int orders)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--resident"), file, QString::number(orders)});
    child.waitForFinished(120000);
    if (child.exitCode() != 0)
        return -1;
    return child.readAllStandardOutput().trimmed().toDouble();
}

// Resident memory of a process listening to the open orders, and of the bare process.
void BM_ResidentMemory(benchmark::State &state)
{
    const int orders = int(state.range(0));
    const QString file = storeOrdersFile(orders);
    double storeMb = 0;
    double bareMb = 0;
    for (auto _ : state) {
        storeMb = childResident(file, orders);
        bareMb = childResident(QStringLiteral("-"), orders);
    }
    // Only the -1 from childResident() is negative. The second child is the same executable
    // without a store, so the difference of the two counters is what the store and its answer add.
    if (storeMb < 0)
        state.SkipWithError("the listening process failed");
    state.counters["rss_mb"] = storeMb;
    state.counters["process_only_mb"] = bareMb;
}
BENCHMARK(BM_ResidentMemory)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

// The helper modes are tested before the benchmark library sees the arguments, because it would
// reject them as unrecognized. The argument count has to match too: --peer-writer without its
// count falls through and ends with exit code 1. The application object comes first, since
// children also need Qt's event handling.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (argc == 4 && mode == "--peer-writer")
        return runPeerWriter(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    if (argc == 6 && mode == "--peer-orders")
        return runPeerOrders(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(), QByteArray(argv[4]).toInt(),
                             QString::fromLocal8Bit(argv[5]));
    if (argc == 4 && mode == "--resident")
        return runResident(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
