// Order store figures on the embedded store: one change of a session with twelve
// lines (directly and through the repository's guard), and the creation of a
// numbered session, which raises two counters in the same transaction; beside them
// a bare SQLite read-modify-write of the same stored session as JSON.
#include "busy_table.h"

#include "core/time/clock.h"
#include "core/time/timer_factory.h"
#include "features/orders/data/firestore_room_orders_store.h"
#include "features/orders/data/numbering/lease_service.h"
#include "features/orders/data/room_orders_repository.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using orders::RoomTableState;

namespace {

const QString kRestaurant = QStringLiteral("bench");

using benchfixtures::busyTable;

// Members are built in declaration order and destroyed in reverse: the directory must exist before
// the database file is opened inside it, and it is removed only after the members below have
// released what they hold. Each call of a benchmark function makes its own Bench, so no run
// inherits the documents of another.
struct Bench {
    QTemporaryDir dir;
    std::shared_ptr<docdb::SqliteDocumentStore> documents =
        std::make_shared<docdb::SqliteDocumentStore>(dir.filePath(QStringLiteral("orders.db")));
    std::shared_ptr<core::SystemClock> clock = std::make_shared<core::SystemClock>();
    std::shared_ptr<orders::FirestoreRoomOrdersStore> store = std::make_shared<orders::FirestoreRoomOrdersStore>(
        documents, kRestaurant, orders::FirestoreRoomOrdersStore::makeDeviceSessionId(QStringLiteral("bench")), clock);
    std::shared_ptr<orders::RoomOrdersRepository> repository = std::make_shared<orders::RoomOrdersRepository>(
        store, std::make_shared<numbering::LeaseService>(documents, kRestaurant),
        std::make_shared<core::SystemTimerFactory>());

    Bench()
    {
        const RoomTableState table = busyTable(QStringLiteral("table_12"));
        // The change ignores the state it is handed and returns the full table, so table_12 is
        // stored with its lines before a loop starts.
        testsupport::runTask(store->mutateTable(QStringLiteral("seed"), table, table.id,
                                                [table](const RoomTableState &) { return table; }));
    }
};

// Returns a copy with one cover more, so the document really differs at every write; n iterations
// leave the seeded count plus n.
RoomTableState addCover(const RoomTableState &state)
{
    return state.copyWith({.covers = state.covers + 1});
}

void BM_MutateTable(benchmark::State &state)
{
    Bench bench;
    for (auto _ : state) {
        testsupport::runTask(bench.store->mutateTable(QStringLiteral("set_covers"), RoomTableState{},
                                                      QStringLiteral("table_12"), addCover));
    }
}
// Process CPU time counts the work of all threads, where the default counts the calling thread
// alone. BM_BareReadModifyWrite is registered the same way, so the CPU columns of the two can be
// compared.
BENCHMARK(BM_MutateTable)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// The path of every change: the guard's read, then the transaction.
void BM_RepositoryUpdateTable(benchmark::State &state)
{
    Bench bench;
    for (auto _ : state)
        testsupport::runTask(bench.repository->updateTable(QStringLiteral("set_covers"), QStringLiteral("table_12"),
                                                           addCover));
}
// Without the process-wide setting, the CPU column here covers the calling thread alone; compare
// it with BM_MutateTable by elapsed time.
BENCHMARK(BM_RepositoryUpdateTable)->Unit(benchmark::kMicrosecond);

void BM_CreateNumberedTable(benchmark::State &state)
{
    Bench bench;
    const QString daily = QStringLiteral("orders::daily::dine_in::2026-03-14-midi");
    // Ids run table_new_0, table_new_1 and so on, so each iteration creates another session while
    // the daily key stays the same. The number of stored sessions therefore grows with the
    // iteration count.
    int n = 0;
    for (auto _ : state) {
        const QString id = QStringLiteral("table_new_") + QString::number(n++);
        auto builder = [id](orders::NumberedTableNumbers numbers) {
            RoomTableState table = busyTable(id);
            table.continuousNumber = numbers.continuousNumber;
            table.dailyNumber = table.displayNumber = numbers.dailyNumber;
            return table;
        };
        testsupport::runTask(bench.store->createNumberedTable(builder, daily, id));
    }
}
BENCHMARK(BM_CreateNumberedTable)->Unit(benchmark::kMicrosecond);

// Recurses through arrays and maps. JSON has no timestamp type, so one becomes its plain count of
// microseconds, and a kind not listed becomes null while its key stays in the object.
QJsonValue toJson(const docdb::Value &value)
{
    using Type = docdb::Value::Type;
    switch (value.type()) {
    case Type::Bool: return value.toBool();
    case Type::Integer: return value.toInteger();
    case Type::Double: return value.toDouble();
    case Type::Timestamp: return value.toTimestamp().micros;
    case Type::String: return value.toString();
    case Type::Array: {
        QJsonArray array;
        for (const auto &element : *value.asArray())
            array.append(toJson(element));
        return array;
    }
    case Type::Map: {
        QJsonObject object;
        const docdb::Map &map = *value.asMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object.insert(it.key(), toJson(it.value()));
        return object;
    }
    default: return QJsonValue();
    }
}

// A failing statement ends the process with SQLite's message, so a broken setup or a refused BEGIN
// or COMMIT cannot pass for a timing.
void sqliteExec(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("%s: %s", sql, sqlite3_errmsg(db));
}

// The baseline of BM_MutateTable: the same stored session as JSON text, read, changed
// and written back in one transaction with the bare C API and the store's pragmas.
void BM_BareReadModifyWrite(benchmark::State &state)
{
    Bench bench;
    const QString path = QStringLiteral("restaurants/%1/room_orders/table_12").arg(kRestaurant);
    const docdb::DocumentSnapshot stored = testsupport::runTask(bench.documents->getDocument(path));
    if (!stored.exists) {
        state.SkipWithError("the session was not stored");
        return;
    }
    // The map is wrapped in a Value so that toJson takes its Map case and gives back an object.
    const QByteArray initial = QJsonDocument(toJson(docdb::Value(stored.data)).toObject()).toJson(QJsonDocument::Compact);
    state.counters["json_bytes"] = double(initial.size());

    sqlite3 *db = nullptr;
    // A database file of its own, so its locks and log are apart from those of the store that
    // bench keeps open.
    sqlite3_open(QFile::encodeName(bench.dir.filePath(QStringLiteral("bare.db"))).constData(), &db);
    sqliteExec(db, "PRAGMA journal_mode=WAL");
    sqliteExec(db, "PRAGMA synchronous=FULL");
    sqliteExec(db, "CREATE TABLE docs (path TEXT PRIMARY KEY, body TEXT NOT NULL)");
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO docs VALUES ('table_12', ?1)", -1, &insert, nullptr);
    sqlite3_bind_text(insert, 1, initial.constData(), int(initial.size()), SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_finalize(insert);
    sqlite3_stmt *select = nullptr;
    sqlite3_stmt *update = nullptr;
    // Both statements are prepared once, so the loop times running them and not parsing their SQL.
    sqlite3_prepare_v2(db, "SELECT body FROM docs WHERE path = 'table_12'", -1, &select, nullptr);
    sqlite3_prepare_v2(db, "UPDATE docs SET body = ?1 WHERE path = 'table_12'", -1, &update, nullptr);
    for (auto _ : state) {
        // Taking the write lock before the read keeps other writers out between the SELECT and the
        // UPDATE.
        sqliteExec(db, "BEGIN IMMEDIATE");
        sqlite3_step(select);
        // The bytes are copied out first because SQLite's column pointer is no longer valid after
        // the reset; the reset then lets the next iteration step the query from its start.
        const QByteArray body(static_cast<const char *>(sqlite3_column_blob(select, 0)), sqlite3_column_bytes(select, 0));
        sqlite3_reset(select);
        QJsonObject doc = QJsonDocument::fromJson(body).object();
        doc.insert("covers", doc.value("covers").toInteger() + 1);
        const QByteArray next = QJsonDocument(doc).toJson(QJsonDocument::Compact);
        sqlite3_bind_text(update, 1, next.constData(), int(next.size()), SQLITE_TRANSIENT);
        sqlite3_step(update);
        sqlite3_reset(update);
        sqliteExec(db, "COMMIT");
    }
    // Statements go before the connection: sqlite3_close refuses with SQLITE_BUSY while one is
    // still prepared.
    sqlite3_finalize(select);
    sqlite3_finalize(update);
    sqlite3_close(db);
}
BENCHMARK(BM_BareReadModifyWrite)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
