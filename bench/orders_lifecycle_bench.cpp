// Payment and duplicate-number figures on the embedded store: recording a payment
// through the controller against an identity change of the same session, and the
// letter suffixes and conflicts of 500 open sessions.
#include "order_bench_device.h"
#include "busy_table.h"

#include "core/time/clock.h"
#include "core/time/timer_factory.h"
#include "features/orders/application/payment_actions.h"
#include "features/orders/application/room_order_controller.h"
#include "features/orders/data/numbering/lease_service.h"
#include "features/orders/domain/room_table_duplicates.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

using orders::RoomTableState;

namespace {

const QString kTableId = QStringLiteral("table_12");

using benchfixtures::busyTable;

// One device with its controller following the open sessions, as the order page runs.
struct Device : benchfixtures::OrderBenchDevice {
    Device()
    {
        // Seeds first, then runs the event loop until the controller lists that one session, for
        // five seconds at most, so a measured payment starts with the session already known to the
        // controller.
        reseed();
        if (!QTest::qWaitFor([this] { return controller->tables().size() == 1; }, 5000))
            qFatal("the open sessions never arrived");
    }
    // Runs before the base class destroys its members, so the controller is disposed while they
    // still exist.
    ~Device() { controller->dispose(); }

    // The same document before every measured change: twelve lines, no payment.
    void reseed()
    {
        const RoomTableState table = busyTable(kTableId);
        // The change returns the fresh table whatever is stored, so a payment recorded by the
        // previous iteration is overwritten.
        testsupport::runTask(store->mutateTable(QStringLiteral("seed"), table, table.id,
                                                [table](const RoomTableState &) { return table; }));
    }
};

void BM_IdentityMutateTable(benchmark::State &state)
{
    Device device;
    for (auto _ : state) {
        // Reseeding is kept out of the time. It is done here too, though an identity change alters
        // nothing, so that this benchmark and BM_RecordPayment both meet a document just written.
        state.PauseTiming();
        device.reseed();
        state.ResumeTiming();
        testsupport::runTask(device.store->mutateTable(QStringLiteral("identity"), RoomTableState{}, kTableId,
                                                       [](const RoomTableState &s) { return s; }));
    }
}
BENCHMARK(BM_IdentityMutateTable)->Unit(benchmark::kMicrosecond);

void BM_RecordPayment(benchmark::State &state)
{
    Device device;
    orders::PaymentActions payments(device.controller);
    for (auto _ : state) {
        state.PauseTiming();
        device.reseed();
        state.ResumeTiming();
        testsupport::runTask(payments.recordPayment(kTableId, {}, QStringLiteral("cash"), QStringLiteral("Especes"),
                                                    10.0, 0.0, 10.0, 0.0));
    }
}
BENCHMARK(BM_RecordPayment)->Unit(benchmark::kMicrosecond);

// 500 open sessions of one service: 200 numbers held twice, the rest once.
QList<RoomTableState> fiveHundredSessions()
{
    QList<RoomTableState> sessions;
    for (int i = 0; i < 500; ++i) {
        RoomTableState s = busyTable(QStringLiteral("table_%1").arg(i, 3, 10, QLatin1Char('0')));
        // The first 400 sessions share numbers in pairs: i = 0 and 1 get 1, i = 398 and 399 get
        // 200. From i = 400 the number is i + 1, so 401 to 500 occur once and 201 to 400 not at
        // all.
        s.displayNumber = s.dailyNumber = 1 + (i < 400 ? i / 2 : i);
        // Every fifth session is takeaway, so 80 of the 200 pairs hold one takeaway and one room
        // session, such as i = 0 and 1; the other 120 are room only.
        s.sessionKind = i % 5 == 0 ? orders::OrderSessionKind::takeaway : orders::OrderSessionKind::room;
        s.openedAt = QDateTime(QDate(2026, 3, 14), QTime(12, i % 60));
        s.updatedAt = s.openedAt;
        // The 72 sessions at i = 0, 7, 14 up to 497 get this key; the others keep what busyTable
        // gave them.
        if (i % 7 == 0)
            s.serviceKey = QStringLiteral("2026-03-14-midi");
        sessions.append(s);
    }
    return sessions;
}

void BM_SuffixesAndConflictsOf500Sessions(benchmark::State &state)
{
    const QList<RoomTableState> sessions = fiveHundredSessions();
    const restaurant::RestaurantProfile profile = restaurant::RestaurantProfile::defaults();
    for (auto _ : state) {
        // The time covers both functions together; DoNotOptimize keeps the compiler from dropping
        // their unused results.
        benchmark::DoNotOptimize(orders::roomTableDisplaySuffixes(sessions, profile));
        benchmark::DoNotOptimize(orders::roomTableDuplicateConflicts(sessions, profile));
    }
}
BENCHMARK(BM_SuffixesAndConflictsOf500Sessions)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
