// From the order print service's call to the last byte at the printer: one kitchen
// ticket of a busy table, each a new job (its content differs), through the queue's
// schedule (the job written already claimed) and record on the embedded store, to a
// local TCP listener. Reports the 99th percentile besides the mean. BM_EnvoyerWithJobsKept
// sends a ticket through the queue with 10 and with 2,000 printed jobs kept (the cost
// must not grow with them);
// ORVANEL_PRINT_BENCH_PRINTS sets its number of prints (100), for counting syncs per
// print under strace with two numbers. BM_EnvoyerThroughPrintServiceWithJobsKept sends a
// table's dishes through the order print service, which first looks for other tickets
// carrying them, with 10 and 2,000 printed tickets kept. BM_OrderSyncStatusWithJobsKept
// times one job's change until the orders' print statuses show it, with 10 and 2,000 jobs
// kept. BM_DurableInsertPlusTcpSend is the floor a print
// is measured against: one durable SQLite insert, then the ticket to the listener.
#include "print_bench_device.h"
#include "print_bench_tickets.h"

#include "core/time/clock.h"
#include "features/orders/data/room_orders_repository.h"
#include "features/printing/data/firestore_print_job_store.h"
#include "core/session/session_providers.h"
#include "features/printing/application/order_sync_status_providers.h"
#include "features/printing/application/print_coordinator_providers.h"
#include "features/printing/application/room_print_service.h"
#include "features/printing/support/local_printer_listener.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "platform/state/provider_container.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <algorithm>

using benchfixtures::busyTable;
using benchfixtures::ticketBytes;
using orders::RoomTableState;
using printing::PrinterRole;

namespace {

void reportPercentiles(benchmark::State &state, std::vector<double> millis)
{
    if (millis.empty())
        return;
    std::sort(millis.begin(), millis.end());
    const std::size_t p99 = std::min(millis.size() - 1, std::size_t(std::ceil(millis.size() * 0.99)) - 1);
    state.counters["p50_ms"] = millis[millis.size() / 2];
    state.counters["p99_ms"] = millis[p99];
    state.counters["max_ms"] = millis.back();
}

// One device on its own embedded file, its queue started.
struct Bench : benchfixtures::PrintBenchDevice {
    // With `keptTicketsCarryLines`, the kept jobs are tickets naming the order lines they carried.
    explicit Bench(int keptJobs = 0, bool keptTicketsCarryLines = false) : PrintBenchDevice(nullptr, false)
    {
        keepPrintedJobs(*jobs, keptJobs, keptTicketsCarryLines);
        testsupport::runTask(queue->ensureStarted());
    }

    // Printed kitchen tickets of the last hours, as a busy restaurant keeps them.
    void keepPrintedJobs(const printing::FirestorePrintJobStore &store, int count, bool carryLines = false)
    {
        docdb::WriteBatch batch;
        const printing::Instant now{clock->nowMicros()};
        for (int i = 0; i < count; ++i) {
            printing::PrintJob job;
            job.printJobId = QStringLiteral("kept-%1").arg(i);
            job.targetPrinterId = QStringLiteral("lan::127.0.0.1:9100::cuisine");
            job.type = QStringLiteral("Ticket Cuisine");
            job.status = printing::PrintJobStatus::printed;
            job.createdAt = job.updatedAt = printing::Instant{now.micros - qint64(count - i) * 60'000'000 / 4};
            job.printedAt = job.updatedAt;
            job.claimedBy = QStringLiteral("bench-device");
            job.payload = {{QStringLiteral("role"), QStringLiteral("cuisine")},
                           {QStringLiteral("bytesBase64"), QString::fromLatin1(ticketBytes(-1 - i).toBase64())},
                           {QStringLiteral("successMessage"), QStringLiteral("Envoye.")}};
            if (carryLines) {
                docdb::Array lineIds;
                for (int line = 0; line < 8; ++line)
                    lineIds.append(QStringLiteral("kept-line-%1-%2").arg(i).arg(line));
                job.payload.insert(QStringLiteral("sourceLineIds"), lineIds);
            }
            batch.set(store.jobPath(job.printJobId), store.canonicalMap(job));
        }
        if (!batch.isEmpty())
            testsupport::runTask(documents->commit(batch));
    }
};

// Times "Envoyer" of one busy table after another to the last byte at the kitchen printer;
// `round` tickets have already reached it.
void timeKitchenSends(benchmark::State &state, printing::RoomPrintService &service,
                      printingtest::LocalPrinterListener &kitchen, int round)
{
    std::vector<double> millis;
    for (auto _ : state) {
        const RoomTableState table = busyTable(round++);
        QElapsedTimer elapsed;
        elapsed.start();
        const printing::RoomPrintRoleResult result =
            testsupport::runTask(service.printKitchenOrBar(table.lines, PrinterRole::cuisine, table));
        if (!result.success || !kitchen.waitForPayloads(round)) {
            state.SkipWithError("the ticket did not reach the printer");
            break;
        }
        millis.push_back(double(elapsed.nsecsElapsed()) / 1e6);
    }
    reportPercentiles(state, std::move(millis));
}

void BM_PrintKitchenTicketToLastByte(benchmark::State &state)
{
    Bench bench;
    timeKitchenSends(state, *bench.service, bench.kitchen, 0);
}
BENCHMARK(BM_PrintKitchenTicketToLastByte)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_EnvoyerWithJobsKept(benchmark::State &state)
{
    Bench bench(int(state.range(0)));
    std::vector<double> millis;
    int sent = 0;
    for (auto _ : state) {
        QElapsedTimer elapsed;
        elapsed.start();
        const printing::PrinterConnectionTestResult result = testsupport::runTask(
            bench.queue->enqueueAndSend(ticketBytes(sent++), PrinterRole::cuisine, QStringLiteral("Envoye.")));
        if (!result.success || !bench.kitchen.waitForPayloads(sent)) {
            state.SkipWithError("the ticket did not reach the printer");
            break;
        }
        millis.push_back(double(elapsed.nsecsElapsed()) / 1e6);
    }
    reportPercentiles(state, std::move(millis));
}

void BM_EnvoyerThroughPrintServiceWithJobsKept(benchmark::State &state)
{
    Bench bench(int(state.range(0)), true);
    // As the program builds it: the queue's coordinator looks for the tickets carrying the lines.
    const auto service = std::make_shared<printing::RoomPrintService>(printing::RoomPrintService::Collaborators{
        .queue = bench.queue,
        .settings = bench.settings,
        .settingsSnapshot = [] { return printing::PrinterSettings::empty(); },
        .includeConstituents = [] { return false; },
        .clock = bench.clock,
        .printActions = nullptr,
        .coordinator = bench.coordinator,
    });
    // The first sends make what is made once.
    int round = 0;
    for (; round < 3; ++round) {
        const RoomTableState table = busyTable(round);
        testsupport::runTask(service->printKitchenOrBar(table.lines, PrinterRole::cuisine, table));
    }
    if (!bench.kitchen.waitForPayloads(round)) {
        state.SkipWithError("the first tickets did not reach the printer");
        return;
    }
    timeKitchenSends(state, *service, bench.kitchen, round);
}

void BM_OrderSyncStatusWithJobsKept(benchmark::State &state)
{
    Bench bench(int(state.range(0)), true);
    state::ProviderContainer container;
    container.overrideWithValue(core::clockProvider, std::shared_ptr<const core::Clock>(bench.clock));
    container.overrideWithValue(printing::printCoordinatorServiceProvider, bench.coordinator);
    // The failed jobs of table_12 the statuses must show, and whether they do.
    int expected = 0;
    bool shown = false;
    bool loaded = false;
    QEventLoop waiting;
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &waiting, &QEventLoop::quit);
    auto subscription = container.listen(
        printing::orderSyncStatusByOrderProvider,
        [&](const QMap<QString, printing::OrderSyncUiStatus> &all) {
            if (expected > 0 && all.value(QStringLiteral("table_12")).failedCount == expected) {
                shown = true;
                waiting.quit();
            }
        },
        true);
    auto loading = container.listen(
        printing::syncPrintJobsStreamProvider,
        [&loaded](const state::AsyncValue<QList<printing::PrintJob>> &jobs) { loaded = jobs.valueOrNull() != nullptr; },
        true);
    if (!QTest::qWaitFor([&loaded] { return loaded; }, 20000)) {
        state.SkipWithError("the statuses never loaded");
        return;
    }
    const printing::FirestorePrintJobStore &store = *bench.coordinator->store();
    std::vector<double> millis;
    int failed = 0;
    for (auto _ : state) {
        printing::PrintJob job;
        job.printJobId = QStringLiteral("failing-%1").arg(failed++);
        job.orderId = QStringLiteral("table_12");
        job.status = printing::PrintJobStatus::failed;
        job.createdAt = job.updatedAt = printing::Instant{bench.clock->nowMicros()};
        job.payload = {{QStringLiteral("role"), QStringLiteral("cuisine")}};
        expected = std::min(failed, printing::kOrderSyncJobWindow);
        shown = false;
        QElapsedTimer elapsed;
        elapsed.start();
        testsupport::runTask(bench.documents->set(store.jobPath(job.printJobId), store.canonicalMap(job)));
        if (!shown) {
            giveUp.start(10000);
            waiting.exec();
            giveUp.stop();
        }
        if (!shown) {
            state.SkipWithError("the failed job never showed");
            break;
        }
        millis.push_back(double(elapsed.nsecsElapsed()) / 1e6);
    }
    reportPercentiles(state, std::move(millis));
}

void BM_DurableInsertPlusTcpSend(benchmark::State &state)
{
    QTemporaryDir dir;
    printingtest::LocalPrinterListener kitchen;
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(dir.filePath(QStringLiteral("floor.db"))).constData(), &db);
    // As the embedded store opens its file.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                     "CREATE TABLE jobs (id TEXT PRIMARY KEY, body BLOB)", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO jobs (id, body) VALUES (?1, ?2)", -1, &insert, nullptr);
    std::vector<double> millis;
    int sent = 0;
    for (auto _ : state) {
        const QByteArray id = QByteArray::number(sent);
        const QByteArray bytes = ticketBytes(sent++);
        QElapsedTimer elapsed;
        elapsed.start();
        sqlite3_bind_text(insert, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert, 2, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        const bool stored = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
        QTcpSocket socket;
        socket.connectToHost(kitchen.ip(), quint16(kitchen.port()));
        const bool connected = socket.waitForConnected(5000);
        socket.write(bytes);
        socket.disconnectFromHost();
        if (!stored || !connected || !kitchen.waitForPayloads(sent)) {
            state.SkipWithError("the insert or the send failed");
            break;
        }
        millis.push_back(double(elapsed.nsecsElapsed()) / 1e6);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    reportPercentiles(state, std::move(millis));
}
BENCHMARK(BM_DurableInsertPlusTcpSend)->Unit(benchmark::kMillisecond)->Iterations(200);

int benchPrints()
{
    const int prints = qEnvironmentVariableIntValue("ORVANEL_PRINT_BENCH_PRINTS");
    return prints > 0 ? prints : 100;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("BM_EnvoyerWithJobsKept", BM_EnvoyerWithJobsKept)
        ->Arg(10)
        ->Arg(2000)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(benchPrints());
    benchmark::RegisterBenchmark("BM_EnvoyerThroughPrintServiceWithJobsKept", BM_EnvoyerThroughPrintServiceWithJobsKept)
        ->Arg(10)
        ->Arg(2000)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(benchPrints());
    benchmark::RegisterBenchmark("BM_OrderSyncStatusWithJobsKept", BM_OrderSyncStatusWithJobsKept)
        ->Arg(10)
        ->Arg(2000)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(benchPrints());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
