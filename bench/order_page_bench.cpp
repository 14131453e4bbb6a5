// The order page's work on the embedded store: rebuilding its view of a busy session,
// "Envoyer" of twenty lines beside one change of the same session, and the picker's
// search across the catalog.
#include "features/catalog/application/catalog_providers.h"
#include "features/ordering/presentation/room_order_catalog_page_model.h"
#include "features/ordering/presentation/room_order_page_model.h"
#include "features/orders/application/room_order_catalog_actions.h"
#include "features/orders/application/room_order_controller.h"
#include "features/orders/application/room_order_providers.h"
#include "features/orders/data/firestore_room_orders_store.h"
#include "features/orders/data/numbering/lease_service.h"
#include "features/orders/data/room_orders_repository.h"
#include "features/printing/application/order_sync_status_providers.h"
#include "features/printing/application/printer_job_queue_providers.h"
#include "order_bench_device.h"

#include "core/session/session_providers.h"
#include "core/time/clock.h"
#include "core/time/timer_factory.h"
#include "core/widgets/view_model/provider_scope.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "platform/state/provider_container.h"

#include "features/ordering/presentation/recording_print_port.h"
#include "support/run_task.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

using orders::RoomOrderLine;
using orders::RoomTableState;

namespace {

// Has to equal OrderBenchDevice::restaurant, which the store and lease service are built with, or
// the container's providers would work on another restaurant than the orders.
const QString kRestaurant = QStringLiteral("bench");
const QString kTable = QStringLiteral("table_7");

RoomOrderLine line(int i, orders::RoomLineSendStatus status)
{
    RoomOrderLine made;
    made.id = QStringLiteral("line-%1").arg(i);
    made.itemId = QStringLiteral("item-%1").arg(i % 30);
    made.name = QStringLiteral("Pizza maison %1").arg(i % 30);
    made.unitPrice = 9.5 + i % 7;
    made.printerRoles = {i % 4 ? QStringLiteral("cuisine") : QStringLiteral("bar")};
    made.sendStatus = status;
    made.lineType = i % 11 == 0 ? orders::RoomOrderLineType::productCancellation : orders::RoomOrderLineType::product;
    return made;
}

RoomTableState session(int lines, int pending)
{
    RoomTableState state;
    state.id = kTable;
    state.label = QStringLiteral("Table 7");
    state.displayNumber = state.continuousNumber = state.dailyNumber = 7;
    state.isOpen = true;
    state.covers = 4;
    for (int i = 0; i < lines; ++i)
        state.lines.append(line(i, i < pending ? orders::RoomLineSendStatus::pending : orders::RoomLineSendStatus::sentAll));
    return state;
}

// Joins the device to a provider container, so page models given the scope find this database,
// controller and recording printer. A page model must be declared after its Bench, so that it is
// destroyed before the scope it points to.
struct Bench : benchfixtures::OrderBenchDevice {
    std::shared_ptr<orderstest::RecordingPrintPort> printer = std::make_shared<orderstest::RecordingPrintPort>();
    state::ProviderContainer container;
    view_model::ProviderScope scope{container};

    Bench()
    {
        container.overrideWithValue(core::documentStoreProvider, std::shared_ptr<docdb::DocumentStore>(documents));
        container.overrideWithValue(core::activeRestaurantScopeProvider, kRestaurant);
        container.overrideWithValue(orders::roomOrderControllerProvider, controller);
        printer->marksWith = controller;
        container.overrideWithValue(printing::orderPrintPortProvider, std::shared_ptr<printing::OrderPrintPort>(printer));
        // Returns the printer's list as it is when the provider runs, whatever table is asked for.
        // Changing the list notifies nobody; the provider has to be invalidated for the change to
        // show.
        container.overrideWith(printing::printerQueuedJobsForTableProvider,
                               [printer = printer](state::Ref &, const QString &) { return printer->queued; });
        // An empty cloud list by default; addPrintJobs puts a filled one in its place.
        container.overrideWithValue(printing::syncPrintJobsStreamProvider, QList<printing::PrintJob>{});
    }
    // Runs before any member is destroyed, so the controller is disposed while the container and
    // database still exist.
    ~Bench() { controller->dispose(); }

    // Stores the session and waits until the controller's list holds that copy.
    bool seed(const RoomTableState &state)
    {
        const auto saved = testsupport::runTask(repository->saveTable(state, QStringLiteral("seed")));
        Q_UNUSED(saved);
        // The status of the first line is compared because id and line count are the same before
        // and after a send; without it the old, sent copy would pass for the new one. The session
        // needs at least one line. The wait gives up after Qt's default of five seconds.
        return QTest::qWaitFor([&] {
            for (const auto &table : controller->tables())
                if (table.id == state.id && table.lines.size() == state.lines.size() &&
                    table.lines.first().sendStatus == state.lines.first().sendStatus)
                    return true;
            return false;
        });
    }
};

// Eighty jobs of the session in the device's queue and eighty in the cloud list.
void addPrintJobs(Bench &bench)
{
    QList<printing::PrintJob> cloud;
    for (int i = 0; i < 80; ++i) {
        printing::PrinterQueuedJob queued;
        queued.id = QStringLiteral("job-%1").arg(i);
        queued.tableId = kTable;
        queued.role = i % 2 ? catalog::PrinterRole::cuisine : catalog::PrinterRole::bar;
        queued.status = i % 5 ? printing::PrinterQueuedJobStatus::sent : printing::PrinterQueuedJobStatus::failed;
        queued.sourceLineIds = {QStringLiteral("line-%1").arg(i), QStringLiteral("line-%1").arg(i + 80)};
        bench.printer->queued.append(queued);
        printing::PrintJob job;
        // The same id in both lists makes the cloud entry the counterpart of the queued job,
        // though it names only the first of the two lines.
        job.printJobId = queued.id;
        job.orderId = kTable;
        job.type = i % 2 ? QStringLiteral("Ticket Cuisine") : QStringLiteral("Ticket Bar");
        job.status = i % 5 ? printing::PrintJobStatus::printed : printing::PrintJobStatus::failed;
        job.payload.insert(QStringLiteral("sourceLineIds"), docdb::Array{docdb::Value(queued.sourceLineIds.first())});
        cloud.append(job);
    }
    bench.container.overrideWithValue(printing::syncPrintJobsStreamProvider, cloud);
}

// One job of the table changing state, as the page sees it: the print situation read again,
// then chips, sections, bar and menu.
void BM_OrderPageRebuild200Lines80Jobs(benchmark::State &state)
{
    Bench bench;
    addPrintJobs(bench);
    // SkipWithError does not return: the code below still runs, and only the timed loop is left
    // out.
    if (!bench.seed(session(200, 40)))
        state.SkipWithError("not seeded");
    ordering::RoomOrderPageModel page;
    page.setScope(&bench.scope);
    page.setTableId(kTable);
    if (!page.found())
        state.SkipWithError("session not found");
    // Created after the page is set up, so it counts only the changes made in the loop.
    QSignalSpy rebuilt(&page, &ordering::RoomOrderPageModel::changed);
    auto &job = bench.printer->queued.front();
    for (auto _ : state) {
        // Job 0 starts as failed, so the rounds alternate between sent and failed and each one
        // gives the page a real difference.
        job.status = job.status == printing::PrinterQueuedJobStatus::failed ? printing::PrinterQueuedJobStatus::sent
                                                                           : printing::PrinterQueuedJobStatus::failed;
        bench.container.invalidate(printing::printerQueuedJobsForTableProvider(kTable));
        // The parts are read inside the timed loop, and DoNotOptimize keeps the compiler from
        // dropping results nobody uses.
        benchmark::DoNotOptimize(page.header()->chips()->rowCount());
        benchmark::DoNotOptimize(page.sections()->rowCount());
        benchmark::DoNotOptimize(page.sessionBar()->buttons()->rowCount());
        benchmark::DoNotOptimize(page.sendMenu()->entries()->rowCount());
        benchmark::DoNotOptimize(page.sendMenu()->buttonText());
    }
    // Fewer signals than rounds means some rounds rebuilt nothing, and the time would look too
    // good.
    if (rebuilt.size() < int(state.iterations()))
        state.SkipWithError("the page did not follow the job");
}
BENCHMARK(BM_OrderPageRebuild200Lines80Jobs)->Unit(benchmark::kMicrosecond);

// One change of the session through the controller's change path.
void BM_MutateTableOfTheSession(benchmark::State &state)
{
    Bench bench;
    if (!bench.seed(session(20, 20)))
        state.SkipWithError("not seeded");
    qint64 covers = 1;
    // Gives 3, 4 and so on up to 12, then 1 again: two rounds in a row never set the same number,
    // so each call has something to change.
    for (auto _ : state)
        testsupport::runTask(bench.controller->setCovers(kTable, ++covers % 12 + 1));
}
BENCHMARK(BM_MutateTableOfTheSession)->Unit(benchmark::kMicrosecond);

// "Envoyer" of twenty pending lines until they are stored as sent; the printer answers at once.
void BM_SendTwentyLines(benchmark::State &state)
{
    Bench bench;
    const RoomTableState pending = session(20, 20);
    if (!bench.seed(pending))
        state.SkipWithError("not seeded");
    ordering::RoomOrderPageModel page;
    page.setScope(&bench.scope);
    page.setTableId(kTable);
    for (auto _ : state) {
        testsupport::runTask(page.sendMenu()->runSend());
        // The send leaves no pending lines, so the session is stored again for the next round,
        // outside the measured time.
        state.PauseTiming();
        if (!bench.seed(pending))
            state.SkipWithError("not seeded");
        state.ResumeTiming();
    }
    // Looks at the last batch only; isEmpty() comes first because back() needs an element. A
    // smaller batch would mean a cheaper send than the one the bench is named for.
    if (bench.printer->batchCalls.isEmpty() || bench.printer->batchCalls.back().size() != 20)
        state.SkipWithError("the twenty lines were not handed over");
}
BENCHMARK(BM_SendTwentyLines)->Unit(benchmark::kMicrosecond);

// The picker's search over thirty categories of forty articles, from the text to the results.
void BM_PickerSearch30x40(benchmark::State &state)
{
    Bench bench;
    const auto catalog = bench.container.read(catalog::catalogRepositoryProvider);
    for (int c = 0; c < 30; ++c) {
        catalog::CatalogCategory category;
        category.name = QStringLiteral("Categorie %1").arg(c, 2, 10, QLatin1Char('0'));
        testsupport::runTask(catalog->createCategory(category));
    }
    // Read back from the repository because the items need the ids of the stored categories, and
    // the ones built above carry only a name.
    const auto categories = testsupport::runTask(catalog->fetchCategories());
    for (const auto &category : categories)
        for (int i = 0; i < 40; ++i) {
            catalog::CatalogItem item;
            item.categoryId = category.id;
            // Gives names such as "Pizza Categorie 07 12", 1200 in all, so both searches below
            // have words to find.
            item.name = QStringLiteral("Pizza %1 %2").arg(category.name).arg(i);
            item.priceOnSite = 10.0 + i;
            testsupport::runTask(catalog->createItem(item));
        }
    ordering::RoomOrderCatalogPageModel picker;
    picker.setScope(&bench.scope);
    // Waits for the first load of the catalog, which would otherwise fall into the first timed
    // search.
    if (!QTest::qWaitFor([&] { return picker.browsing()->bodyState() == ordering::OrderKinds::PickerBody::BodyList; }))
        state.SkipWithError("catalog not shown");
    int run = 0;
    for (auto _ : state) {
        // The text alternates, starting with the one ending in 2, so every round changes the
        // field; setting the same text twice might start no search.
        picker.search()->setText(run++ % 2 ? QStringLiteral("pizza categorie 1") : QStringLiteral("pizza categorie 2"));
        const bool done = QTest::qWaitFor([&] { return picker.browsing()->bodyState() != ordering::OrderKinds::PickerBody::BodyLoading; }, 5000);
        // An empty result counts as an error too, since a search that finds nothing skips the work
        // of building the cards.
        if (!done || picker.browsing()->cards()->rowCount() == 0)
            state.SkipWithError("no result");
    }
}
BENCHMARK(BM_PickerSearch30x40)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Created before the benches run, since their models and waits need an event loop. It also
    // takes Qt's own arguments out of argv before the benchmark library reads the rest.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
