// The server's document database on PostgreSQL: a transaction on a 2 KB order (read, then
// commit with a precondition), alone and in turns with the same read-modify-write as bare
// statements, the commit alone in turns with it, a plain increment, one read, and the open orders of a
// collection answered by a narrowed query; the order's JSON form alone; what the change
// fan-out reads of the log and of a changed order.
//
// Run with ORVANEL_TEST_PG_URL set to a server (scripts/test shows how to start one).
#include "order_document.h"
#include "platform/docdb/postgres/json_value_codec.h"
#include "platform/docdb/postgres/pg_connection.h"
#include "server/store/document_database.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace docdb;

namespace {

QByteArray serverUrl()
{
    return qgetenv("ORVANEL_TEST_PG_URL");
}

// A schema of its own for one benchmark, dropped afterwards, with a database over it.
class BenchDatabase {
public:
    BenchDatabase()
        : m_name(QStringLiteral("bench_%1").arg(QRandomGenerator::global()->generate64(), 0, 36)),
          m_connection(serverUrl(), m_name), m_database(m_connection, m_name)
    {
        m_connection.connect();
        m_database.ensureSchema();
    }
    ~BenchDatabase()
    {
        try {
            m_connection.exec(QByteArray("DROP SCHEMA " + m_name.toUtf8() + " CASCADE").constData());
        } catch (...) {
        }
    }
    // A database holding months of orders has long been analysed by the server's autovacuum.
    void analyze() { m_connection.exec(QByteArray("ANALYZE " + m_name.toUtf8() + ".documents").constData()); }
    PgConnection &connection() { return m_connection; }
    QByteArray name() const { return m_name.toUtf8(); }
    server::DocumentDatabase &operator*() { return m_database; }
    server::DocumentDatabase *operator->() { return &m_database; }

    server::CommitResult commit(QList<Write> writes, QList<ReadVersion> preconditions = {})
    {
        const server::CommitRequest request{QUuid::createUuid().toString(QUuid::WithoutBraces), std::move(writes),
                                            std::move(preconditions)};
        return m_database.commit(request, [](const QList<server::PlannedWrite> &) {});
    }

private:
    QString m_name;
    PgConnection m_connection;
    server::DocumentDatabase m_database;
};

bool skipWithoutServer(benchmark::State &state)
{
    if (!serverUrl().isEmpty())
        return false;
    state.SkipWithError("ORVANEL_TEST_PG_URL is not set");
    return true;
}

const QString order = QStringLiteral("orders/o1");

// The order read, then written back changed under a precondition on what was read.
bool transactionOnOrder(BenchDatabase &db)
{
    const QList<server::StoredDocument> documents = db->read({order});
    const server::StoredDocument &read = documents.first();
    Map data = *read.data;
    data.insert(QStringLiteral("revision"), Value(data.value(QStringLiteral("revision")).toInteger() + 1));
    return db.commit({Write{Write::Kind::Set, order, data}}, {{order, read.revision}}).status
        == server::CommitResult::Status::Applied;
}

void BM_ServerTransactionOnOrder(benchmark::State &state)
{
    if (skipWithoutServer(state))
        return;
    BenchDatabase db;
    db.commit({Write{Write::Kind::Set, order, benchfixtures::orderDocument()}});
    for (auto _ : state) {
        if (!transactionOnOrder(db))
            state.SkipWithError("conflict without a concurrent writer");
    }
}
BENCHMARK(BM_ServerTransactionOnOrder)->Unit(benchmark::kMicrosecond);

// The same read-modify-write as bare statements on a table of its own (path, jsonb), as
// docdb_pg_bench measures it: lock and read, write, ring, commit.
class BareOrder {
public:
    explicit BareOrder(BenchDatabase &db) : m_pg(db.connection()), m_path(order.toUtf8())
    {
        const QByteArray table = db.name() + ".bare";
        m_pg.exec(QByteArray("CREATE TABLE " + table + " (path text PRIMARY KEY, body jsonb NOT NULL)").constData());
        m_pg.exec(QByteArray("INSERT INTO " + table + " VALUES ($1, $2::jsonb)").constData(),
                  {m_path, QJsonDocument(benchfixtures::orderJson()).toJson(QJsonDocument::Compact)});
        m_lockAndRead = "SELECT body::text FROM " + table + " WHERE path = $1 FOR UPDATE";
        m_write = "UPDATE " + table + " SET body = $2::jsonb WHERE path = $1";
    }
    void readModifyWrite()
    {
        m_pg.transaction([&] {
            const PgResult read = m_pg.exec(m_lockAndRead.constData(), {m_path});
            QJsonObject body = QJsonDocument::fromJson(read.bytes(0, 0).toByteArray()).object();
            body.insert(QStringLiteral("revision"), body.value(QStringLiteral("revision")).toInteger() + 1);
            m_pg.exec(m_write.constData(), {m_path, QJsonDocument(body).toJson(QJsonDocument::Compact)});
            m_pg.exec("SELECT pg_notify('bench_bare', '1')");
        });
    }

private:
    PgConnection &m_pg;
    QByteArray m_path;
    QByteArray m_lockAndRead;
    QByteArray m_write;
};

void BM_BareTransactionOnOrder(benchmark::State &state)
{
    if (skipWithoutServer(state))
        return;
    BenchDatabase db;
    BareOrder bare(db);
    for (auto _ : state)
        bare.readModifyWrite();
}
BENCHMARK(BM_BareTransactionOnOrder)->Unit(benchmark::kMicrosecond);

// The time of each way, summed over turns taken one after the other so that both meet the
// same load: reported per turn, with their ratio.
struct TurnsBesideBare {
    std::chrono::nanoseconds inServer{0};
    std::chrono::nanoseconds inBare{0};

    void add(std::chrono::nanoseconds server, std::chrono::nanoseconds bare)
    {
        inServer += server;
        inBare += bare;
    }

    void report(benchmark::State &state) const
    {
        const double turns = double(state.iterations());
        state.counters["server_us"] = std::chrono::duration<double, std::micro>(inServer).count() / turns;
        state.counters["bare_us"] = std::chrono::duration<double, std::micro>(inBare).count() / turns;
        state.counters["ratio"] = double(inServer.count()) / double(inBare.count());
    }
};

// A transaction through the database (read, then commit with a precondition) and the bare
// read-modify-write, taken in turns so that both meet the same load: their times per turn
// and the ratio.
void BM_TransactionBesideBare(benchmark::State &state)
{
    if (skipWithoutServer(state))
        return;
    BenchDatabase db;
    db.commit({Write{Write::Kind::Set, order, benchfixtures::orderDocument()}});
    BareOrder bare(db);
    TurnsBesideBare turns;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!transactionOnOrder(db))
            state.SkipWithError("conflict without a concurrent writer");
        const auto between = std::chrono::steady_clock::now();
        bare.readModifyWrite();
        turns.add(between - start, std::chrono::steady_clock::now() - between);
    }
    turns.report(state);
}
BENCHMARK(BM_TransactionBesideBare)->Unit(benchmark::kMicrosecond);

// A device that knows the order's revision from its cache sends only the commit: the server
// plans it from its own cache, in one statement. Beside the bare read-modify-write, in turns.
void BM_CommitOnlyBesideBare(benchmark::State &state)
{
    if (skipWithoutServer(state))
        return;
    BenchDatabase db;
    server::CommitResult last = db.commit({Write{Write::Kind::Set, order, benchfixtures::orderDocument()}});
    BareOrder bare(db);
    TurnsBesideBare turns;
    for (auto _ : state) {
        Map data = *last.documents.first().data;
        data.insert(QStringLiteral("revision"), Value(data.value(QStringLiteral("revision")).toInteger() + 1));
        const auto start = std::chrono::steady_clock::now();
        last = db.commit({Write{Write::Kind::Set, order, data}}, {{order, last.documents.first().revision}});
        const auto between = std::chrono::steady_clock::now();
        if (last.status != server::CommitResult::Status::Applied)
            state.SkipWithError("conflict without a concurrent writer");
        bare.readModifyWrite();
        turns.add(between - start, std::chrono::steady_clock::now() - between);
    }
    turns.report(state);
}
BENCHMARK(BM_CommitOnlyBesideBare)->Unit(benchmark::kMicrosecond);

void BM_ServerPlainIncrementOnOrder(benchmark::State &state)
{
    if (skipWithoutServer(state))
        return;
    BenchDatabase db;
    db.commit({Write{Write::Kind::Set, order, benchfixtures::orderDocument()}});
    for (auto _ : state)
        db.commit({Write{Write::Kind::Update, order, {{QStringLiteral("revision"), Value::increment(qint64(1))}}}});
}
BENCHMARK(BM_ServerPlainIncrementOnOrder)->Unit(benchmark::kMicrosecond);

void BM_ServerReadOrder(benchmark::State &state)
{
    if (skipWithoutServer(state))
        return;
    BenchDatabase db;
    db.commit({Write{Write::Kind::Set, order, benchfixtures::orderDocument()}});
    for (auto _ : state)
        benchmark::DoNotOptimize(db->read({order}));
}
BENCHMARK(BM_ServerReadOrder)->Unit(benchmark::kMicrosecond);

// The order to and from the JSON stored in PostgreSQL, as each commit and read does (no server needed).
void BM_EncodeOrderJson(benchmark::State &state)
{
    const Map data = benchfixtures::orderDocument();
    for (auto _ : state)
        benchmark::DoNotOptimize(JsonValueCodec::encode(data));
}
BENCHMARK(BM_EncodeOrderJson)->Unit(benchmark::kMicrosecond);

void BM_DecodeOrderJson(benchmark::State &state)
{
    const QByteArray json = JsonValueCodec::encode(benchfixtures::orderDocument());
    for (auto _ : state)
        benchmark::DoNotOptimize(JsonValueCodec::decode(json));
}
BENCHMARK(BM_DecodeOrderJson)->Unit(benchmark::kMicrosecond);

// 5,000 orders of which 50 are open: the query on isClosed == false reads only those rows.
void BM_ServerOpenOrdersQuery(benchmark::State &state)
{
    if (skipWithoutServer(state))
        return;
    BenchDatabase db;
    for (int start = 0; start < 5000; start += 500) {
        QList<Write> writes;
        for (int i = start; i < start + 500; ++i) {
            Map data = benchfixtures::orderDocument();
            data.insert(QStringLiteral("isClosed"), Value(i % 100 != 0));
            writes.append(Write{Write::Kind::Set, QStringLiteral("orders/o%1").arg(i), data});
        }
        db.commit(writes);
    }
    db.analyze();
    const Query open = Query{QStringLiteral("orders")}.where(QStringLiteral("isClosed"), FilterOp::Equal, false);
    for (auto _ : state) {
        const auto answer = db->query(open);
        if (answer.size() != 50)
            state.SkipWithError("wrong answer");
    }
}
BENCHMARK(BM_ServerOpenOrdersQuery)->Unit(benchmark::kMicrosecond);

// A whole collection read again and again, as each device's print queue reads every job of
// the restaurant at each pass: 1,000 and 6,000 documents of about 2 KB, unchanged between reads.
void BM_ServerWholeCollectionQuery(benchmark::State &state)
{
    if (skipWithoutServer(state))
        return;
    BenchDatabase db;
    const int count = int(state.range(0));
    for (int start = 0; start < count; start += 500) {
        QList<Write> writes;
        for (int i = start; i < std::min(count, start + 500); ++i)
            writes.append(Write{Write::Kind::Set, QStringLiteral("print_jobs/j%1").arg(i), benchfixtures::orderDocument()});
        db.commit(writes);
    }
    db.analyze();
    const Query all{QStringLiteral("print_jobs")};
    for (auto _ : state) {
        if (db->query(all).size() != count)
            state.SkipWithError("wrong answer");
    }
}
BENCHMARK(BM_ServerWholeCollectionQuery)->Arg(1000)->Arg(6000)->Unit(benchmark::kMillisecond);

// An order of 36 lines, about 6 KB stored, as a busy table's session.
Map largeOrder()
{
    Map data = benchfixtures::orderDocument();
    Array lines = data.value(QStringLiteral("lines")).toArray();
    const Array twelve = lines;
    lines += twelve;
    lines += twelve;
    data.insert(QStringLiteral("lines"), Value(lines));
    return data;
}

// What the change fan-out asks of the database after each commit of a 6 KB order (the commit
// itself untimed): the log alone, as when nobody follows the order; the log and the order
// committed here, which the cache holds; the log and the order committed by another server,
// read from the database as every round read every document before.
void changeLogRounds(benchmark::State &state, bool takeDocuments, bool committedHere)
{
    if (skipWithoutServer(state))
        return;
    BenchDatabase db;
    Map data = largeOrder();
    db.commit({Write{Write::Kind::Set, order, data}});
    const QByteArray s = db.name();
    const QByteArray elsewhere = "UPDATE " + s + ".documents SET revision = revision + 1, data = $1::jsonb WHERE path = $2";
    const QByteArray logged = "INSERT INTO " + s + ".changes (path) VALUES ($1)";
    qint64 seen = db->lastSequence();
    for (auto _ : state) {
        data.insert(QStringLiteral("revision"), Value(data.value(QStringLiteral("revision")).toInteger() + 1));
        if (committedHere) {
            db.commit({Write{Write::Kind::Set, order, data}});
        } else {
            db.connection().exec(elsewhere.constData(), {JsonValueCodec::encode(data), order.toUtf8()});
            db.connection().exec(logged.constData(), {order.toUtf8()});
        }
        const auto start = std::chrono::steady_clock::now();
        const server::ChangeHeads heads = db->changeHeadsSince(seen, 500);
        if (takeDocuments) {
            const server::ChangedDocuments documents = db->changedDocuments(heads.changes);
            if (documents.byPath.value(order).data != data)
                state.SkipWithError("not the order committed");
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        seen = heads.last;
    }
}

void BM_ChangeLogNobodyFollows(benchmark::State &state)
{
    changeLogRounds(state, false, true);
}
BENCHMARK(BM_ChangeLogNobodyFollows)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ChangeLogOrderFromTheCache(benchmark::State &state)
{
    changeLogRounds(state, true, true);
}
BENCHMARK(BM_ChangeLogOrderFromTheCache)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ChangeLogOrderFromTheDatabase(benchmark::State &state)
{
    changeLogRounds(state, true, false);
}
BENCHMARK(BM_ChangeLogOrderFromTheDatabase)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
