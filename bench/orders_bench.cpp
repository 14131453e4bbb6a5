// Order store figures on the embedded store: one change of a session with twelve
// lines (directly and through the repository's guard), and the creation of a
// numbered session, which raises two counters in the same transaction.
#include "busy_table.h"

#include "core/time/clock.h"
#include "core/time/timer_factory.h"
#include "features/orders/data/firestore_room_orders_store.h"
#include "features/orders/data/room_orders_repository.h"
#include "features/sync/numbering/lease_service.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using orders::RoomTableState;

namespace {

const QString kRestaurant = QStringLiteral("bench");

using benchfixtures::busyTable;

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
        testsupport::runTask(store->mutateTable(QStringLiteral("seed"), table, table.id,
                                                [table](const RoomTableState &) { return table; }));
    }
};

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
BENCHMARK(BM_MutateTable)->Unit(benchmark::kMicrosecond);

// The path of every change: the guard's read, then the transaction.
void BM_RepositoryUpdateTable(benchmark::State &state)
{
    Bench bench;
    for (auto _ : state)
        testsupport::runTask(bench.repository->updateTable(QStringLiteral("set_covers"), QStringLiteral("table_12"),
                                                           addCover));
}
BENCHMARK(BM_RepositoryUpdateTable)->Unit(benchmark::kMicrosecond);

void BM_CreateNumberedTable(benchmark::State &state)
{
    Bench bench;
    const QString daily = QStringLiteral("orders::daily::dine_in::2026-03-14-midi");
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
