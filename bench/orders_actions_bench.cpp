// Line actions of the order controller on the embedded store, each beside an identity
// change of the same document in the same run: the cost of an action over the bare
// change path is its own work (the pure change, the pre-check, the list update).
// The action and an identity change take turns, so a machine whose load moves
// weighs on both alike; the time shown is the action's, "ratio" is action / identity.
#include "core/time/clock.h"
#include "core/time/timer_factory.h"
#include "features/orders/application/room_order_catalog_actions.h"
#include "features/orders/application/room_order_controller.h"
#include "features/orders/application/room_order_print_actions.h"
#include "features/orders/data/firestore_room_orders_store.h"
#include "features/orders/data/numbering/lease_service.h"
#include "features/orders/data/room_orders_repository.h"
#include "features/orders/domain/room_order_line_display.h"
#include "order_bench_device.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using orders::RoomOrderLine;
using orders::RoomTableState;

namespace {

const QString kTable = QStringLiteral("table_50");
constexpr int kMarkedLines = 20;

RoomOrderLine line(int i, orders::RoomLineSendStatus status, qint64 quantity = 1)
{
    RoomOrderLine made;
    made.id = QStringLiteral("line-%1").arg(i);
    made.itemId = QStringLiteral("item-%1").arg(i % 25);
    made.categoryId = QStringLiteral("plats");
    made.name = QStringLiteral("Entrecote sauce poivre %1").arg(i % 25);
    made.quantity = quantity;
    made.unitPrice = 18.5 + i % 25;
    made.printerRoles = {QStringLiteral("cuisine")};
    made.categoryName = QStringLiteral("Plats");
    made.sendStatus = status;
    made.note = i % 25 == i ? std::nullopt : std::optional(QStringLiteral("Sans sel"));
    return made;
}

// Fifty lines: the first twenty pending, the rest sent; the first sent one holds
// plenty to cancel, so every run cancels one more.
RoomTableState fiftyLines()
{
    RoomTableState state;
    state.id = kTable;
    state.label = QStringLiteral("Table 50");
    state.displayNumber = state.continuousNumber = state.dailyNumber = 50;
    state.isOpen = true;
    state.covers = 6;
    for (int i = 0; i < 50; ++i) {
        const bool pending = i < kMarkedLines;
        state.lines.append(line(i, pending ? orders::RoomLineSendStatus::pending : orders::RoomLineSendStatus::sentAll,
                                i == kMarkedLines ? 1000000000 : 1));
    }
    return state;
}

QStringList markedIds()
{
    QStringList ids;
    for (int i = 0; i < kMarkedLines; ++i)
        ids << QStringLiteral("line-%1").arg(i);
    return ids;
}

struct Bench : benchfixtures::OrderBenchDevice {

    Bench() { reset(); }
    ~Bench() { controller->dispose(); }

    // Back to the fifty lines, through the controller's path so that its copy follows.
    void reset()
    {
        const RoomTableState seeded = fiftyLines();
        orders::RoomOrderCatalogActions actions(controller);
        testsupport::runTask(repository->saveTable(seeded, QStringLiteral("seed")));
        // The controller's copy must show the pending lines for the mark's pre-check.
        testsupport::runTask(actions.setLineNote(kTable, QStringLiteral("missing"), QString()));
    }
    void identityChange()
    {
        testsupport::runTask(repository->updateTable(QStringLiteral("identity"), kTable,
                                                     [](const RoomTableState &state) { return state; }));
    }
};

// Times the action alone, then an identity change of the same document, each iteration.
class TakingTurns {
public:
    TakingTurns(benchmark::State &state, Bench &bench) : m_state(state), m_bench(bench) {}
    ~TakingTurns()
    {
        m_state.counters["identity_us"] = benchmark::Counter(m_identitySeconds * 1e6 / m_turns);
        m_state.counters["ratio"] = benchmark::Counter(m_actionSeconds / m_identitySeconds);
    }
    template <typename Action>
    void run(Action action)
    {
        QElapsedTimer timer;
        timer.start();
        action();
        const double actionSeconds = double(timer.nsecsElapsed()) / 1e9;
        timer.restart();
        m_bench.identityChange();
        m_identitySeconds += double(timer.nsecsElapsed()) / 1e9;
        m_actionSeconds += actionSeconds;
        ++m_turns;
        m_state.SetIterationTime(actionSeconds);
    }

private:
    benchmark::State &m_state;
    Bench &m_bench;
    double m_actionSeconds = 0.0;
    double m_identitySeconds = 0.0;
    int m_turns = 0;
};

void BM_IdentityChange(benchmark::State &state)
{
    Bench bench;
    for (auto _ : state)
        bench.identityChange();
}
BENCHMARK(BM_IdentityChange)->Unit(benchmark::kMicrosecond);

void BM_AddCatalogItemsBatch(benchmark::State &state)
{
    Bench bench;
    orders::RoomOrderCatalogActions actions(bench.controller);
    orders::RoomCatalogItemAdditionRequest request;
    const RoomOrderLine pending = line(0, orders::RoomLineSendStatus::pending);
    request.category.name = QStringLiteral("Plats");
    request.item.id = pending.itemId;
    request.item.categoryId = pending.categoryId;
    request.item.name = pending.name;
    request.unitPrice = pending.unitPrice;
    request.quantity = 1;
    const QList<orders::RoomCatalogItemAdditionRequest> requests{request, request};
    TakingTurns turns(state, bench);
    for (auto _ : state)
        turns.run([&] { testsupport::runTask(actions.addCatalogItemsBatch(kTable, requests)); });
}
BENCHMARK(BM_AddCatalogItemsBatch)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_CancelSentLine(benchmark::State &state)
{
    Bench bench;
    orders::RoomOrderCatalogActions actions(bench.controller);
    const RoomOrderLine sent = fiftyLines().lines.at(kMarkedLines);
    TakingTurns turns(state, bench);
    for (auto _ : state) {
        turns.run([&] {
            if (testsupport::runTask(actions.cancelSentLine(1, sent, kTable)) != 1)
                state.SkipWithError("nothing was cancelled");
        });
    }
}
BENCHMARK(BM_CancelSentLine)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Each run marks the twenty pending lines; the fifty lines are put back between runs, untimed.
// The identity change then meets the twenty lines marked, the document the mark wrote.
void BM_MarkTwentyLines(benchmark::State &state)
{
    Bench bench;
    orders::RoomOrderPrintActions actions(bench.controller);
    const QStringList ids = markedIds();
    TakingTurns turns(state, bench);
    for (auto _ : state) {
        turns.run([&] { testsupport::runTask(actions.markPendingKitchenAsSent(kTable, ids)); });
        bench.reset();
    }
}
BENCHMARK(BM_MarkTwentyLines)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The order page groups its lines on every build.
void BM_GroupTwoHundredLinesForDisplay(benchmark::State &state)
{
    QList<RoomOrderLine> lines;
    for (int i = 0; i < 200; ++i)
        lines.append(line(i, i % 3 ? orders::RoomLineSendStatus::sentAll : orders::RoomLineSendStatus::pending));
    for (auto _ : state)
        benchmark::DoNotOptimize(orders::groupRoomOrderLinesForDisplay(lines));
}
BENCHMARK(BM_GroupTwoHundredLinesForDisplay)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
