// Opening the orders page over a restaurant's database: 10,000 sessions closed in the last
// 30 days among 200,000 stored, to the first rows shown, and to the whole list with its figures.
#include "workspace_sessions.h"

#include "core/device/device_providers.h"
#include "core/session/session_providers.h"
#include "core/time/clock.h"
#include "core/time/timer_factory.h"
#include "core/widgets/view_model/provider_scope.h"
#include "features/orders/application/orders_data_providers.h"
#include "features/orders/application/room_session_list_providers.h"
#include "features/orders/application/room_table_duplicate_providers.h"
#include "features/orders/data/firestore_room_orders_store.h"
#include "features/orders/data/numbering/lease_service.h"
#include "features/orders/data/numbering/numbering_providers.h"
#include "features/payment/application/cash_register_settings_providers.h"
#include "features/payment/application/payment_flow_services.h"
#include "features/printing/application/printer_job_queue_providers.h"
#include "features/workspace/presentation/orders_page_model.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "platform/kvstore/file_key_value_store.h"
#include "platform/state/provider_container.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace {

const QString kRestaurant = QStringLiteral("bench");
// Also the exact size the full-list benchmarks wait for or check, so the seeding must put this
// many sessions, no more and no fewer, inside the 30-day window.
constexpr int kRecent = 10000;

// The database file, seeded once for every run of the bench.
class StoredHistory {
public:
    explicit StoredHistory(int stored)
    {
        const QDateTime now = QDateTime::currentDateTime();
        // Local to the constructor: the seeding store is gone before a Device opens its own store
        // on the same file.
        docdb::SqliteDocumentStore seed(file());
        const auto write = [&](const QList<orders::RoomTableState> &sessions) {
            // Commits in batches of 1,000, so 190,000 older sessions take 190 commits; std::min
            // stops the last batch at the end of the list.
            for (qsizetype from = 0; from < sessions.size(); from += 1000) {
                docdb::WriteBatch batch;
                for (qsizetype i = from; i < std::min(from + 1000, sessions.size()); ++i)
                    batch.set(QStringLiteral("restaurants/%1/room_orders/%2").arg(kRestaurant, sessions[i].id),
                              sessions[i].toMap());
                testsupport::runTask(seed.commit(batch));
            }
        };
        // 10,000 over the last 29 days, the rest before the 30-day window.
        write(benchfixtures::closedSessions(kRecent, now.addSecs(-600), 250));
        // Ids start at kRecent because both sets share one collection: from 0 again, table_0
        // onwards would land on the paths of the recent sessions. The newest here closed 31 days
        // ago, a day outside the window.
        write(benchfixtures::closedSessions(stored - kRecent, now.addDays(-31), 120, kRecent));
    }

    QString file() const { return m_dir.filePath(QStringLiteral("orders.db")); }

private:
    // Owns the directory that holds the database, so the file lasts as long as this object.
    QTemporaryDir m_dir;
};

// The application's providers of one device over the file; the page's own are left to it.
struct Device {
    explicit Device(const QString &file)
    {
        auto documents = std::make_shared<docdb::SqliteDocumentStore>(file);
        // The order store and the lease service share one document store, and the order store gets
        // the same clock object as clockProvider below.
        auto store = std::make_shared<orders::FirestoreRoomOrdersStore>(
            documents, kRestaurant, orders::FirestoreRoomOrdersStore::makeDeviceSessionId(QStringLiteral("bench")),
            clock);
        container.overrideWithValue(orders::firestoreRoomOrdersStoreProvider, store);
        container.overrideWithValue(numbering::leaseServiceProvider,
                                    std::make_shared<numbering::LeaseService>(documents, kRestaurant));
        container.overrideWithValue(core::timerFactoryProvider, std::shared_ptr<core::TimerFactory>(timers));
        container.overrideWithValue(core::clockProvider, std::shared_ptr<const core::Clock>(clock));
        container.overrideWithValue(core::keyValueStoreProvider,
                                    std::make_shared<kvstore::FileKeyValueStore>(boxes.path()));
        container.overrideWithValue(orders::roomTableDisplaySuffixesProvider, {});
        container.overrideWithValue(printing::printerQueuedJobsProvider, {});
        container.overrideWithValue(payment::cashRegisterSettingsStreamProvider,
                                    payment::CashRegisterSettings::defaults());
        container.overrideWithValue(payment::sharePluginProvider, nullptr);
    }

    QTemporaryDir boxes;
    std::shared_ptr<core::SystemClock> clock = std::make_shared<core::SystemClock>();
    std::shared_ptr<core::SystemTimerFactory> timers = std::make_shared<core::SystemTimerFactory>();
    state::ProviderContainer container;
    // Refers to container, so it is declared after it: members are destroyed in reverse order, and
    // the scope goes first.
    view_model::ProviderScope scope{container};
};

// Seeds a database the first time a size is asked for, then returns the same one, so the
// benchmarks of one size share its file. The map is static and holds pointers, which keeps the
// returned reference valid until the program ends.
const StoredHistory &historyOf(int stored)
{
    static std::map<int, std::unique_ptr<StoredHistory>> histories;
    auto &history = histories[stored];
    if (!history)
        history = std::make_unique<StoredHistory>(stored);
    return *history;
}

// The share of the order store alone: the first value of one of its recently closed lists.
void waitForFirstList(benchmark::State &state, const state::StreamProvider<QList<orders::RoomTableState>> &provider,
                      const std::function<bool(qsizetype)> &done)
{
    // Fetched before the loop, so that seeding, the slowest step, is not part of an iteration.
    const StoredHistory &history = historyOf(int(state.range(0)));
    for (auto _ : state) {
        // A new device for each iteration, so no provider state carries over from the previous
        // one; it is built before the timer starts and its construction is not counted.
        Device device(history.file());
        QElapsedTimer elapsed;
        elapsed.start();
        // Stays empty until a value arrives, which tells "nothing yet" from a list of size 0.
        // Declared before the subscription, whose callback writes to it, so it outlives it.
        std::optional<qsizetype> listed;
        const state::Subscription subscription = device.container.listen(
            provider,
            [&](const state::AsyncValue<QList<orders::RoomTableState>> &value) {
                // States without a value are passed over; if none ever comes, the wait below runs
                // out.
                if (value.hasValue())
                    listed = value.value().size();
            },
            true);
        // qWaitFor runs the event loop while it waits, up to 60 s. The size is checked once, after
        // the wait, so a first list of the wrong size ends the benchmark with an error instead of
        // giving a time.
        if (!QTest::qWaitFor([&] { return listed.has_value(); }, 60000) || !done(*listed)) {
            state.SkipWithError("the store never listed the recent sessions");
            return;
        }
        // UseManualTime reports this value, in seconds, in place of the loop's own timing;
        // nanoseconds are divided by 1e9.
        state.SetIterationTime(double(elapsed.nsecsElapsed()) / 1e9);
    }
}

void BM_RecentlyClosedSessionsFirstList(benchmark::State &state)
{
    // Equality also shows that none of the older sessions were listed: with 200,000 stored,
    // 190,000 must stay out.
    waitForFirstList(state, orders::recentClosedRoomTablesProvider, [](qsizetype listed) { return listed == kRecent; });
}
BENCHMARK(BM_RecentlyClosedSessionsFirstList)->Arg(20000)->Arg(200000)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_RecentlyClosedSessionsHead(benchmark::State &state)
{
    waitForFirstList(state, orders::recentClosedRoomTablesHeadProvider,
                     [](qsizetype listed) { return listed == orders::kRecentClosedHeadCount; });
}
// Both sizes hold the same 10,000 recent sessions; what changes is the older part, 10,000 or
// 190,000, so the gap between the two results is the cost of stored history.
BENCHMARK(BM_RecentlyClosedSessionsHead)->Arg(20000)->Arg(200000)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// From the page's creation until `shown` holds, then the rows a screen shows first.
void openOrdersPage(benchmark::State &state, const std::function<bool(workspace::OrdersPageModel &)> &shown)
{
    const StoredHistory &history = historyOf(int(state.range(0)));
    for (auto _ : state) {
        Device device(history.file());
        QElapsedTimer elapsed;
        elapsed.start();
        // Created after the timer starts, so its construction counts, and after the device, so it
        // is destroyed while the scope it points to still exists.
        workspace::OrdersPageModel page;
        page.setScope(&device.scope);
        if (!QTest::qWaitFor([&] { return shown(page); }, 60000)) {
            state.SkipWithError("the page never listed the recent sessions");
            return;
        }
        // Reads the card data of 12 rows, as a view would to draw them, inside the measured time.
        // Both conditions passed in guarantee at least 12 rows.
        for (int row = 0; row < 12; ++row)
            benchmark::DoNotOptimize(page.list()->tickets()->data(page.list()->tickets()->index(row), workspace::TicketsListModel::CardRole));
        state.SetIterationTime(double(elapsed.nsecsElapsed()) / 1e9);
    }
}

void BM_OpenOrdersPageToTheFirstRows(benchmark::State &state)
{
    // Keep this 12 equal to the number of rows openOrdersPage reads: with fewer, it would ask for
    // rows that do not exist yet.
    openOrdersPage(state, [](workspace::OrdersPageModel &page) { return page.list()->tickets()->rowCount() >= 12; });
}
BENCHMARK(BM_OpenOrdersPageToTheFirstRows)->Arg(20000)->Arg(200000)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_OpenOrdersPageToTheWholeList(benchmark::State &state)
{
    openOrdersPage(state, [](workspace::OrdersPageModel &page) {
        // The count must be exact, so a list that calls itself complete with another number of
        // sessions times out as an error.
        return page.list()->complete() && page.list()->count() == kRecent;
    });
}
BENCHMARK(BM_OpenOrdersPageToTheWholeList)->Arg(20000)->Arg(200000)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

// Written out in place of BENCHMARK_MAIN because the waits need an event loop: the
// QCoreApplication must exist before the benchmarks run and outlive them.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
