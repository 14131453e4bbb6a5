// The tables board on a busy floor: the derived values of 500 open sessions and 80 print
// jobs, and the delay between a change committed on device A and device B's board model
// showing it, beside the delay of a bare store listener on B in the same run.
#include "busy_table.h"

#include "core/session/session_providers.h"
#include "core/time/clock.h"
#include "core/time/timer_factory.h"
#include "core/widgets/kit/map_rows_model.h"
#include "core/widgets/view_model/provider_scope.h"
#include "features/boards/presentation/board_providers.h"
#include "features/boards/presentation/board_rules.h"
#include "features/boards/presentation/tables_page_model.h"
#include "features/orders/application/orders_data_providers.h"
#include "features/orders/application/room_order_providers.h"
#include "features/orders/data/firestore_room_orders_store.h"
#include "features/orders/data/numbering/lease_service.h"
#include "features/orders/data/numbering/numbering_providers.h"
#include "features/orders/domain/room_session_lists.h"
#include "features/orders/domain/room_table_duplicates.h"
#include "features/printing/application/order_sync_status_providers.h"
#include "features/printing/domain/order_sync_status.h"
#include "features/restaurant/application/restaurant_profile_providers.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "platform/state/provider_container.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using orders::RoomTableState;

namespace {

const QString kRestaurant = QStringLiteral("bench");
// Both the number of sessions built and the row count the board must reach before its delays are
// measured.
constexpr int kSessions = 500;

// 500 open tables, numbers repeating every 120 so that duplicates exist.
QList<RoomTableState> floorOf500()
{
    QList<RoomTableState> sessions;
    for (int i = 0; i < kSessions; ++i) {
        // Three padded digits, as in "table_007"; jobsOf80() builds its order ids the same way, so
        // the two must change together.
        RoomTableState state = benchfixtures::busyTable(QStringLiteral("table_%1").arg(i, 3, 10, QLatin1Char('0')));
        state.sessionKind = orders::OrderSessionKind::room;
        state.isOpen = true;
        state.isClosed = false;
        // Sessions 0, 120, 240, 360 and 480 all get number 1. Numbers 1 to 20 occur five times,
        // the others four times.
        state.dailyNumber = state.displayNumber = 1 + i % 120;
        // Seven seconds apart, so no two sessions share an opening time: the last one opens at
        // 11:58:13.
        state.openedAt = QDateTime(QDate(2026, 3, 14), QTime(11, 0)).addSecs(i * 7);
        sessions.append(state);
    }
    return sessions;
}

// One job for every sixth table, from table_000 to table_474, so each job belongs to a different
// session of floorOf500(). Kitchen and bar tickets alternate, and every fifth job has failed: 16
// failed, 64 pending.
QList<printing::PrintJob> jobsOf80(printing::Instant now)
{
    QList<printing::PrintJob> jobs;
    for (int i = 0; i < 80; ++i) {
        printing::PrintJob job;
        job.printJobId = QStringLiteral("job_%1").arg(i);
        job.orderId = QStringLiteral("table_%1").arg(i * 6, 3, 10, QLatin1Char('0'));
        job.type = i % 2 ? QStringLiteral("Ticket Bar") : QStringLiteral("Ticket Cuisine");
        job.status = i % 5 == 0 ? printing::PrintJobStatus::failed : printing::PrintJobStatus::pending;
        job.createdAt = job.updatedAt = now;
        jobs.append(job);
    }
    return jobs;
}

// Times the pure functions behind the board, without store or providers. The sessions and jobs are
// built before the loop, so their cost is not counted.
void BM_TablesBoardDerivedValuesOf500SessionsAnd80Jobs(benchmark::State &state)
{
    const QList<RoomTableState> sessions = floorOf500();
    const auto profile = restaurant::RestaurantProfile::defaults();
    const auto now = printing::Instant::fromDateTime(QDateTime(QDate(2026, 3, 14), QTime(13, 0)));
    const QList<printing::PrintJob> jobs = jobsOf80(now);
    for (auto _ : state) {
        // Only the summary and the badges use this filtered and sorted list; the suffixes and
        // duplicate conflicts below are worked out from all the sessions.
        const QList<RoomTableState> listed = boards::sortedNewestFirst(orders::openRoomTables(sessions));
        benchmark::DoNotOptimize(boards::tablesPageSummary(listed));
        benchmark::DoNotOptimize(orders::roomTableDisplaySuffixes(sessions, profile));
        benchmark::DoNotOptimize(orders::roomTableDuplicateConflicts(sessions, profile));
        const auto statuses = printing::buildOrderSyncStatuses(jobs, now);
        // Summing the counts gives DoNotOptimize one value that depends on every badge. Only 80
        // tables have a job, so the other 420 look up an id that no job names.
        int badges = 0;
        for (const RoomTableState &table : listed)
            badges += boards::tableStatusBadge(statuses.value(table.id)).count;
        benchmark::DoNotOptimize(badges);
    }
}
BENCHMARK(BM_TablesBoardDerivedValuesOf500SessionsAnd80Jobs)->Unit(benchmark::kMillisecond);

// The column's list given the 500 cells again with one of them changed: what a change
// costs the list besides drawing that one cell.
void BM_CellListOf500FollowsOneChangedCell(benchmark::State &state)
{
    QVariantList cells;
    for (int i = 0; i < 500; ++i) {
        cells.append(QVariantMap{{QStringLiteral("id"), QStringLiteral("table_%1").arg(i)},
                                 {QStringLiteral("number"), QString::number(i)},
                                 {QStringLiteral("covers"), QStringLiteral("2 cvt")},
                                 {QStringLiteral("selected"), false}});
    }
    kit::MapRowsModel list({"number", "covers", "selected"});
    // The first fill happens outside the loop, so the timing covers updates of a filled list only.
    list.setRows(cells);
    int covers = 2;
    for (auto _ : state) {
        QVariantMap changed = cells.at(250).toMap();
        // The count rises on each pass ("3 cvt", then "4 cvt"), so the new rows always differ from
        // the previous ones in this one cell.
        changed.insert(QStringLiteral("covers"), QString::number(++covers) + QStringLiteral(" cvt"));
        cells[250] = changed;
        list.setRows(cells);
    }
}
BENCHMARK(BM_CellListOf500FollowsOneChangedCell)->Unit(benchmark::kMicrosecond);

// One device: its own connection to the shared file, its providers and board model.
struct BoardDevice {
    std::shared_ptr<docdb::SqliteDocumentStore> documents;
    state::ProviderContainer container;
    // Declared after the container it is built on, so it is also destroyed before it.
    view_model::ProviderScope scope{container};
};

// Opens the device's connection and overrides the providers the board needs. The order store and
// the lease service share that connection, while the clock and timers are the real system ones.
// Call it before a model is given the device's scope, so that the model finds the overrides in
// place.
void setUp(BoardDevice &device, const QString &file, const QString &uid)
{
    device.documents = std::make_shared<docdb::SqliteDocumentStore>(file);
    auto clock = std::make_shared<core::SystemClock>();
    auto timers = std::make_shared<core::SystemTimerFactory>();
    device.container.overrideWithValue(
        orders::firestoreRoomOrdersStoreProvider,
        std::make_shared<orders::FirestoreRoomOrdersStore>(
            device.documents, kRestaurant, orders::FirestoreRoomOrdersStore::makeDeviceSessionId(uid), clock));
    device.container.overrideWithValue(numbering::leaseServiceProvider,
                                       std::make_shared<numbering::LeaseService>(device.documents, kRestaurant));
    device.container.overrideWithValue(core::clockProvider, std::shared_ptr<const core::Clock>(clock));
    device.container.overrideWithValue(core::timerFactoryProvider, std::shared_ptr<core::TimerFactory>(timers));
    // The profile is a constant and the sync statuses below are an empty map, so neither brings
    // store reads or print jobs into the measured delay.
    device.container.overrideWithValue(restaurant::restaurantProfileStreamProvider,
                                       restaurant::RestaurantProfile::defaults());
    device.container.overrideWithValue(printing::orderSyncStatusByOrderProvider,
                                       QMap<QString, printing::OrderSyncUiStatus>{});
    // The preview builder returns an empty ticket, which keeps the making of real ones out of the
    // measure.
    device.container.overrideWithValue(boards::boardPreviewDocumentsProvider,
                                       boards::PreviewDocumentBuilder([](auto, const RoomTableState &) {
                                           return printing::RoomTicketDocument{};
                                       }));
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// Device A writes one session again and again, while four observers on device B note when they see
// it: a document listener, a query listener, the order controller and the board model. Comparing
// their delays shows how much each layer adds to the store's own delay.
void BM_ChangeOnASeenOnBsBoard(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("orders.db"));
    const QList<RoomTableState> sessions = floorOf500();
    {
        // The seeding store lives in its own block, so it is gone before the two devices open the
        // file.
        docdb::SqliteDocumentStore seed(file);
        for (const RoomTableState &session : sessions)
            testsupport::runTask(seed.set(QStringLiteral("restaurants/%1/room_orders/%2").arg(kRestaurant, session.id),
                                          session.toMap()));
    }
    BoardDevice a;
    BoardDevice b;
    setUp(a, file, QStringLiteral("user-a"));
    setUp(b, file, QStringLiteral("user-b"));
    // Declared after the devices, so the board is destroyed before the scope it uses.
    boards::TablesPageModel board;
    board.setScope(&b.scope);
    // Waits for the full list, so the first load does not count as a change delay.
    if (!QTest::qWaitFor([&] { return board.cells()->rowCount() == kSessions; }, 60000)) {
        state.SkipWithError("B's board never listed the 500 sessions");
        return;
    }

    // A bare listener on B's connection: the store's own delay.
    qint64 bareSeenAt = -1;
    // All the stamps come from this one clock, so they can be subtracted from each other.
    QElapsedTimer clock;
    clock.start();
    const QString watchedPath = QStringLiteral("restaurants/%1/room_orders/table_250").arg(kRestaurant);
    auto bare = b.documents->listenDocument(watchedPath, docdb::ListenOptions{},
                                            [&](const docdb::DocumentSnapshot &) { bareSeenAt = clock.nsecsElapsed(); });
    // The same query the device's order list follows, without anything above it.
    qint64 querySeenAt = -1;
    auto query = b.documents->listenQuery(
        docdb::Query{QStringLiteral("restaurants/%1/room_orders").arg(kRestaurant)}.where(
            QStringLiteral("isClosed"), docdb::FilterOp::Equal, false),
        docdb::ListenOptions{}, [&](const docdb::QuerySnapshot &) { querySeenAt = clock.nsecsElapsed(); });
    qint64 controllerSeenAt = -1;
    auto controllerListener = b.container.read(orders::roomOrderControllerProvider)->listen(
        [&](const QList<RoomTableState> &) { controllerSeenAt = clock.nsecsElapsed(); });
    std::vector<double> controllerDelays;
    qint64 boardSeenAt = -1;
    QObject::connect(&board, &boards::TablesPageModel::boardChanged, [&] { boardSeenAt = clock.nsecsElapsed(); });
    // Gives notifications still pending from the set-up time to arrive before the first change is
    // timed.
    QTest::qWait(200);

    std::vector<double> bareDelays;
    std::vector<double> boardDelays;
    std::vector<double> queryDelays;
    RoomTableState changed = sessions.at(250);
    for (auto _ : state) {
        // -1 means not seen yet. The reset comes before the write, so a stamp from the previous
        // change cannot satisfy the wait below.
        bareSeenAt = boardSeenAt = querySeenAt = controllerSeenAt = -1;
        changed.covers += 1;
        const qint64 start = clock.nsecsElapsed();
        testsupport::runTask(a.documents->set(watchedPath, changed.toMap()));
        // Taken once the write has finished, so the delays leave out the cost of the write itself.
        // The iteration time runs from start and includes it.
        const qint64 committed = clock.nsecsElapsed();
        if (!QTest::qWaitFor([&] { return bareSeenAt >= 0 && boardSeenAt >= 0 && querySeenAt >= 0; }, 10000)) {
            state.SkipWithError("a change was not seen on B");
            // SkipWithError does not leave the loop by itself.
            break;
        }
        // Nanoseconds to milliseconds: 2500000 becomes 2.5.
        bareDelays.push_back(double(bareSeenAt - committed) / 1e6);
        boardDelays.push_back(double(boardSeenAt - committed) / 1e6);
        queryDelays.push_back(double(querySeenAt - committed) / 1e6);
        controllerDelays.push_back(double(controllerSeenAt - committed) / 1e6);
        // The library expects seconds here, whatever unit the report uses.
        state.SetIterationTime(double(clock.nsecsElapsed() - start) / 1e9);
    }
    // The callbacks write to local variables by reference, so the listeners are removed before
    // those go out of scope.
    bare.remove();
    query.remove();
    controllerListener.remove();
    state.counters["controller_p50_ms"] = percentile(controllerDelays, 0.5);
    state.counters["query_p99_ms"] = percentile(queryDelays, 0.99);
    state.counters["query_p50_ms"] = percentile(queryDelays, 0.5);
    state.counters["bare_p99_ms"] = percentile(bareDelays, 0.99);
    state.counters["board_p99_ms"] = percentile(boardDelays, 0.99);
    state.counters["board_p50_ms"] = percentile(boardDelays, 0.5);
    state.counters["bare_p50_ms"] = percentile(bareDelays, 0.5);
}
// Manual time makes the report use the value given to SetIterationTime. The fixed 200 iterations
// give the percentiles the same sample size on each full run.
BENCHMARK(BM_ChangeOnASeenOnBsBoard)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must be set before the application object is built, which is when Qt picks its platform; the
    // bench then runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
