// A restaurant after a year of service against the same restaurant on its first evening,
// on the embedded store (backend 0) and through orvanel_server (backend 1, skipped without
// ORVANEL_TEST_PG_URL): "Envoyer" of a table's dishes to the last byte at a local printer
// (the look for other tickets carrying them included), one retry pass while the kitchen
// printer is off, and a device's print queue from its start to ready, each with 100 and
// with 100,000 print jobs kept (and the rest of the year in proportion: see year_of_data.h).
// Then three screens over the same year: the tickets workspace's list of closed sessions,
// the agenda's day and a customer's account page (its newest movements and counted totals),
// each timed from its read to what it first shows.
// Then a device restarted in the rush (BM_RushWindowFollowed): 14,000 jobs in the 54 hours it
// follows, against 600, with what it keeps decoded.
// Each reports its median and the device's resident memory; run each benchmark and size in a
// process of its own (--benchmark_filter='BM_YearEnvoyer/jobs:100000/server:0') so that
// memory figures do not mix.
#include "print_bench_device.h"
#include "print_bench_tickets.h"
#include "remote_bench_support.h"
#include "year_of_data.h"

#include "core/time/clock.h"
#include "features/orders/data/room_orders_repository.h"
#include "features/orders/data/customer_accounts_repository.h"
#include "features/printing/application/order_sync_status_providers.h"
#include "features/printing/application/room_print_service.h"
#include "features/printing/data/firestore_print_job_store.h"
#include "features/printing/support/local_printer_listener.h"
#include "features/reservations/data/reservations_repository.h"
#include "core/format/iso_date_time.h"
#include "platform/docdb/postgres/pg_connection.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <map>

using benchfixtures::busyTable;
using benchfixtures::ticketBytes;
using orders::RoomTableState;
using printing::PrinterRole;

namespace {

const QString kRestaurant = benchfixtures::kPrintBenchRestaurant;
// The movements the account page lists at its opening.
constexpr int kAccountPageMovements = 50;
// A restaurant of 30 days of service (the year's newest 30 days): the tickets workspace's
// window whole, without the eleven months before it.
constexpr int kThirtyDaysOfJobs = 8220;

// One restaurant's shared data, written once per size and kept for the processes that time it:
// the embedded file in the temporary folder, the server's in schemas of their own (written
// through a server that then goes, so that the measured server, a process of its own, holds
// nothing of the writing). Either is written again once more than an hour old, since the
// newest jobs stand an hour before the moment of writing.
struct Restaurant {
    QString file;
    std::optional<benchsupport::RemoteBenchServer> server;

    // A device's own connection to the shared data.
    std::shared_ptr<docdb::DocumentStore> connect()
    {
        if (server)
            return server->device();
        return std::make_shared<docdb::SqliteDocumentStore>(file);
    }
};

const QString kWrittenMark = QStringLiteral("benchmarks/written");

// Whether the kept schema holds a year written within the hour.
bool freshlyWritten(const QString &schema)
{
    try {
        docdb::PgConnection admin(testsupport::DocumentServerProcess::databaseUrl(), QString());
        admin.connect();
        const docdb::PgResult written = admin.exec(
            ("SELECT (data->'at'->>'$time')::bigint FROM \"" + schema.toUtf8() + "\".documents WHERE path = $1").constData(),
            {kWrittenMark.toUtf8()});
        if (written.rows() != 1)
            return false;
        const qint64 at = written.bytes(0, 0).toLongLong() / 1000;
        return QDateTime::currentMSecsSinceEpoch() - at < 3600 * 1000;
    } catch (const std::exception &) {
        return false; // no such schema yet
    }
}

void dropSchemas(const QString &schema)
{
    docdb::PgConnection admin(testsupport::DocumentServerProcess::databaseUrl(), QString());
    admin.connect();
    for (const QString &name : {schema, schema + QStringLiteral("_auth")})
        admin.exec(("DROP SCHEMA IF EXISTS \"" + name.toUtf8() + "\" CASCADE").constData());
}

// The restaurants of this process, emptied before the application ends so that their
// servers stop while it can still wait for them.
std::map<std::tuple<int, bool, bool>, std::unique_ptr<Restaurant>> &keptRestaurants()
{
    static std::map<std::tuple<int, bool, bool>, std::unique_ptr<Restaurant>> kept;
    return kept;
}

// rush: the jobs and a rush's sessions (4,000 for 14,000 jobs) over the last two days only.
Restaurant &restaurant(int jobs, bool remote, bool rush = false)
{
    auto &slot = keptRestaurants()[{jobs, remote, rush}];
    if (slot)
        return *slot;
    slot = std::make_unique<Restaurant>();
    const benchsupport::YearOfData year =
        rush ? benchsupport::YearOfData{.printJobs = jobs, .closedSessions = jobs * 2 / 7, .reservations = 0,
                                        .accountMovements = 0, .days = 2}
             : benchsupport::yearScaledTo(jobs);
    if (remote) {
        const QString schema = (rush ? QStringLiteral("bench_rush_%1") : QStringLiteral("bench_year_%1")).arg(jobs);
        if (!freshlyWritten(schema)) {
            dropSchemas(schema);
            benchsupport::RemoteBenchServer writer(schema);
            const auto store = writer.device();
            const QDateTime now = QDateTime::currentDateTime();
            benchsupport::writeYearOfData(*store, kRestaurant, now, year);
            testsupport::runTask(store->set(kWrittenMark, docdb::Map{{QStringLiteral("at"), docdb::Timestamp::fromDateTime(now)}}));
            // A restaurant's table has been analyzed long before; right after a bulk write the
            // planner knows nothing of the indexed expressions yet.
            docdb::PgConnection admin(testsupport::DocumentServerProcess::databaseUrl(), QString());
            admin.connect();
            admin.exec(("ANALYZE \"" + schema.toUtf8() + "\".documents").constData());
        }
        slot->server.emplace(schema);
        return *slot;
    }
    slot->file = QDir::temp().filePath(
        (rush ? QStringLiteral("orvanel_rush_%1.db") : QStringLiteral("orvanel_year_of_data_%1.db")).arg(jobs));
    const QString written = slot->file + QStringLiteral(".written");
    if (!QFile::exists(written) || QFileInfo(written).lastModified().secsTo(QDateTime::currentDateTime()) > 3600) {
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral(".written")})
            QFile::remove(slot->file + suffix);
        benchsupport::writeYearOfData(*slot->connect(), kRestaurant, QDateTime::currentDateTime(), year);
        QFile mark(written);
        mark.open(QIODevice::WriteOnly);
    }
    return *slot;
}

// One device of the restaurant, its order print service looking for the tickets carrying lines.
struct Device : benchfixtures::PrintBenchDevice {
    Device(std::shared_ptr<docdb::DocumentStore> store, printingtest::LocalPrinterListener::Behaviour printer)
        : PrintBenchDevice(std::move(store), true, printer)
    {
    }
};

qint64 bytesSent(const Restaurant &shared)
{
    return shared.server ? shared.server->bytesToDevices() : 0;
}

// The resident memory of the restaurant's server, when it has one.
void reportServerMemory(benchmark::State &state, const Restaurant &shared)
{
    if (!shared.server)
        return;
    QFile status(QStringLiteral("/proc/%1/status").arg(shared.server->process().processId()));
    if (!status.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            state.counters["server_rss_mb"] = line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    }
}

// Medians, the device's and the server's resident memory, and the bytes the server sent the
// device per timed event (`sent`: over all the timed parts).
void reportFigures(benchmark::State &state, const std::vector<double> &millis, const Restaurant &shared, qint64 sent)
{
    if (!millis.empty()) {
        state.counters["p50_ms"] = benchsupport::percentile(millis, 0.5);
        state.counters["p99_ms"] = benchsupport::percentile(millis, 0.99);
        if (shared.server)
            state.counters["kb_sent"] = double(sent) / 1024.0 / double(millis.size());
    }
    malloc_trim(0);
    state.counters["rss_mb"] = benchsupport::residentMegabytes();
    reportServerMemory(state, shared);
}

bool skipped(benchmark::State &state)
{
    return state.range(1) == 1 && benchsupport::skipWithoutDocumentServer(state);
}

void BM_YearEnvoyer(benchmark::State &state)
{
    if (skipped(state))
        return;
    Restaurant &shared = restaurant(int(state.range(0)), state.range(1) == 1);
    Device device(shared.connect(), printingtest::LocalPrinterListener::Behaviour::record);
    testsupport::runTask(device.queue->ensureStarted());
    // Lines of their own in each process and each repetition: the restaurant is kept, with the
    // lines sent before, and lines sent already are rightly not printed again.
    static int tablesUsed = 0;
    const int firstTable = int(QCoreApplication::applicationPid() % 100000) * 1000 + tablesUsed;
    int round = 0;
    std::vector<double> millis;
    qint64 sent = 0;
    for (auto _ : state) {
        const RoomTableState table = busyTable(firstTable + round++);
        ++tablesUsed;
        const qint64 sentBefore = bytesSent(shared);
        QElapsedTimer elapsed;
        elapsed.start();
        const printing::RoomPrintRoleResult result =
            testsupport::runTask(device.service->printKitchenOrBar(table.lines, PrinterRole::cuisine, table));
        if (!result.success || !device.kitchen.waitForPayloads(round)) {
            state.SkipWithError("the ticket did not reach the printer");
            return;
        }
        millis.push_back(double(elapsed.nsecsElapsed()) / 1e6);
        sent += bytesSent(shared) - sentBefore;
    }
    reportFigures(state, millis, shared, sent);
}

// The kitchen printer is off: each pass retries the tickets of the last seconds, one new
// each time (made outside the timing), as during a printer's breakdown.
void BM_YearRetryPass(benchmark::State &state)
{
    if (skipped(state))
        return;
    Restaurant &shared = restaurant(int(state.range(0)), state.range(1) == 1);
    Device device(shared.connect(), printingtest::LocalPrinterListener::Behaviour::refuse);
    testsupport::runTask(device.queue->ensureStarted());
    int round = 0;
    std::vector<double> millis;
    qint64 sent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        testsupport::runTask(device.queue->enqueueAndSend(ticketBytes(round++), PrinterRole::cuisine,
                                                          QStringLiteral("Envoye.")));
        state.ResumeTiming();
        const qint64 sentBefore = bytesSent(shared);
        QElapsedTimer elapsed;
        elapsed.start();
        testsupport::runTask(device.queue->processPendingJobs());
        millis.push_back(double(elapsed.nsecsElapsed()) / 1e6);
        sent += bytesSent(shared) - sentBefore;
    }
    reportFigures(state, millis, shared, sent);
    // The restaurant is kept for the next processes: its tickets left to retry are cancelled.
    for (const printing::PrinterQueuedJob &job : testsupport::runTask(device.queue->readJobs()))
        testsupport::runTask(device.queue->deleteJob(job.id));
}

// A device's queue started on a box of its own, to ready.
void BM_YearQueueStart(benchmark::State &state)
{
    if (skipped(state))
        return;
    Restaurant &shared = restaurant(int(state.range(0)), state.range(1) == 1);
    Device device(shared.connect(), printingtest::LocalPrinterListener::Behaviour::record);
    std::vector<double> millis;
    qint64 sent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // What the last start set going (its listen's first answer) is over.
        benchsupport::turnLoopFor(300);
        testsupport::runTask(device.queue->dispose());
        device.queue = device.makeQueue();
        state.ResumeTiming();
        const qint64 sentBefore = bytesSent(shared);
        QElapsedTimer elapsed;
        elapsed.start();
        testsupport::runTask(device.queue->ensureStarted());
        millis.push_back(double(elapsed.nsecsElapsed()) / 1e6);
        sent += bytesSent(shared) - sentBefore;
    }
    reportFigures(state, millis, shared, sent);
}

// Times reading a screen's list from the listen to its first answer, on a device that has
// opened the restaurant once before (what its cache holds stays there), and to the first answer
// of `alsoShown` (another read the screen waits for, given a call for its answer) when given.
// Reports how many entries the screen shows.
template <typename T>
void timeFirstLists(benchmark::State &state, const Restaurant &shared,
                    const std::function<state::Stream<QList<T>>(int round)> &stream,
                    const std::function<docdb::ListenerRegistration(std::function<void()> shown)> &alsoShown = {})
{
    int round = 0;
    qsizetype shown = 0;
    std::vector<double> millis;
    qint64 sent = 0;
    for (auto _ : state) {
        std::optional<qsizetype> listed;
        bool otherShown = !alsoShown;
        benchsupport::LoopWait first([&] { return listed.has_value() && otherShown; });
        const qint64 sentBefore = bytesSent(shared);
        QElapsedTimer elapsed;
        elapsed.start();
        auto registration = stream(round++).listen([&](const QList<T> &list) {
            if (!listed)
                listed = list.size();
            first.check();
        });
        docdb::ListenerRegistration other;
        if (alsoShown)
            other = alsoShown([&] {
                otherShown = true;
                first.check();
            });
        if (!first.wait(60000)) {
            state.SkipWithError("the screen's list never came");
            return;
        }
        millis.push_back(double(elapsed.nsecsElapsed()) / 1e6);
        sent += bytesSent(shared) - sentBefore;
        registration.remove();
        other.remove();
        shown = std::max(shown, *listed);
    }
    state.counters["most_shown"] = double(shown);
    reportFigures(state, millis, shared, sent);
}

void BM_YearTicketsWorkspace(benchmark::State &state)
{
    if (skipped(state))
        return;
    Restaurant &shared = restaurant(int(state.range(0)), state.range(1) == 1);
    const auto documents = shared.connect();
    const auto sessions = std::make_shared<orders::FirestoreRoomOrdersStore>(
        documents, kRestaurant, orders::FirestoreRoomOrdersStore::makeDeviceSessionId(QStringLiteral("bench")),
        std::make_shared<core::SystemClock>());
    timeFirstLists<RoomTableState>(state, shared, [&](int) { return sessions->watchRecentlyClosedTables(); });
}

// The agenda on the day of the newest bookings, as busy in the first evening's restaurant as in
// the year's.
void BM_YearAgendaDay(benchmark::State &state)
{
    if (skipped(state))
        return;
    Restaurant &shared = restaurant(int(state.range(0)), state.range(1) == 1);
    const reservations::ReservationsRepository agenda(shared.connect(), kRestaurant, std::nullopt,
                                                      std::make_shared<core::SystemClock>());
    const QDate day = benchsupport::lastBookedDay(QDateTime::currentDateTime());
    timeFirstLists<reservations::Reservation>(state, shared,
                                              [&](int) { return agenda.watchReservationsOfDays(day, day); });
}

// The account page of the customer whose account holds the year's movements, as it opens:
// its newest page of movements and the totals the store counts over every movement of the
// account, timed to both.
void BM_YearAccountPage(benchmark::State &state)
{
    if (skipped(state))
        return;
    Restaurant &shared = restaurant(int(state.range(0)), state.range(1) == 1);
    const orders::CustomerAccountsRepository accounts(shared.connect(), kRestaurant,
                                                       std::make_shared<core::SystemClock>());
    timeFirstLists<orders::CustomerAccountMovement>(
        state, shared,
        [&](int) { return accounts.watchMovements(benchsupport::kYearCustomerId, kAccountPageMovements); },
        [&](std::function<void()> shown) {
            return accounts.watchTotals(benchsupport::kYearCustomerId)
                .listen([shown](const orders::CustomerAccountTotals &) { shown(); });
        });
}

// The floor under each figure through the server: the rows its read answers, asked of
// PostgreSQL in one bare statement over the same indexes, as text (range(1) picks the read).
void BM_YearBareSelect(benchmark::State &state)
{
    if (benchsupport::skipWithoutDocumentServer(state))
        return;
    Restaurant &shared = restaurant(int(state.range(0)), true);
    docdb::PgConnection db(testsupport::DocumentServerProcess::databaseUrl(), QString());
    db.connect();
    const QByteArray s = '"' + shared.server->process().schema().toUtf8() + '"';
    const QByteArray restaurantPath = "restaurants/" + kRestaurant.toUtf8();
    const QDate agendaDay = benchsupport::lastBookedDay(QDateTime::currentDateTime());
    const QByteArray dayStart = QByteArray::number(agendaDay.startOfDay().toMSecsSinceEpoch() * 1000);
    const QByteArray dayEnd = QByteArray::number(agendaDay.addDays(1).startOfDay().toMSecsSinceEpoch() * 1000);
    struct Read {
        QByteArray condition;
        QList<docdb::PgParam> params;
    };
    const QList<Read> reads{
        // The queue's start and a retry pass: the jobs still to print.
        {"collection = $1 AND (fields @> '{\"status\":\"pending\"}' OR fields @> '{\"status\":\"claimed\"}'"
         " OR fields @> '{\"status\":\"failed\"}')",
         {restaurantPath + "/print_jobs"}},
        // "Envoyer"'s look for a ticket carrying a line (a new one: none).
        {"collection = $1 AND " + s + ".array_elements(data) @> $2::jsonb",
         {restaurantPath + "/print_jobs", "{\"sourceLineIds\": [\"line-never-sent\"]}"}},
        // The tickets workspace: closed sessions of the last 30 days.
        {"collection = $1 AND fields @> '{\"isClosed\":true}' AND (" + s + ".text_field(data, 'closedAt') COLLATE \"C\") >= $2",
         {restaurantPath + "/room_orders",
          core::toLocalIsoText(QDateTime::currentDateTime().addDays(-30)).toUtf8()}},
        // The agenda's day.
        {"collection = $1 AND " + s + ".time_field(data, 'reservedAt') >= $2::bigint AND " + s
             + ".time_field(data, 'reservedAt') < $3::bigint",
         {restaurantPath + "/reservations", dayStart, dayEnd}},
        // The account page: its newest movements (the totals: the next read).
        {"collection = $1 ORDER BY data->>'createdAt' DESC LIMIT 50",
         {restaurantPath + "/customers/" + benchsupport::kYearCustomerId.toUtf8() + "/movements"}},
        // The account page's totals: every movement counted and summed, nothing sent.
        {"collection = $1",
         {restaurantPath + "/customers/" + benchsupport::kYearCustomerId.toUtf8() + "/movements"}},
    };
    const Read &read = reads.at(int(state.range(1)));
    const QByteArray columns = state.range(1) == 5 ? "count(*), sum((data->>'amount')::float8)" : "path, revision, data::text";
    const QByteArray sql = "SELECT " + columns + " FROM " + s + ".documents WHERE " + read.condition;
    std::vector<double> millis;
    int rows = 0;
    for (auto _ : state) {
        QElapsedTimer elapsed;
        elapsed.start();
        rows = db.exec(sql.constData(), read.params).rows();
        millis.push_back(double(elapsed.nsecsElapsed()) / 1e6);
    }
    state.counters["rows"] = rows;
    state.counters["p50_ms"] = benchsupport::percentile(millis, 0.5);
}

// A device restarted in the rush: its print store follows the jobs of the last 54 hours and the
// order badges keep the latest of them, as the application's providers do. Timed to the whole
// window heard; reports the jobs it keeps decoded and its resident memory while it follows.
void BM_RushWindowFollowed(benchmark::State &state)
{
    if (skipped(state))
        return;
    const int jobs = int(state.range(0));
    Restaurant &shared = restaurant(jobs, state.range(1) == 1, true);
    const auto documents = shared.connect();
    const auto clock = std::make_shared<core::SystemClock>();
    std::vector<double> millis;
    qint64 sent = 0;
    for (auto _ : state) {
        printing::FirestorePrintJobStore store(documents, kRestaurant, clock);
        printing::RecentPrintJobs recent;
        int heard = 0;
        benchsupport::LoopWait all([&] { return heard >= jobs; });
        const qint64 sentBefore = bytesSent(shared);
        QElapsedTimer elapsed;
        elapsed.start();
        auto registration = store.watchJobChanges().listen([&](const printing::FirestorePrintJobStore::JobChanges &change) {
            recent.apply(change.changed, change.removedIds);
            heard += int(change.changed.size());
            all.check();
        });
        if (!all.wait(120000)) {
            state.SkipWithError("the window was never heard whole");
            return;
        }
        millis.push_back(double(elapsed.nsecsElapsed()) / 1e6);
        sent += bytesSent(shared) - sentBefore;
        state.PauseTiming();
        malloc_trim(0);
        state.counters["following_rss_mb"] = benchsupport::residentMegabytes();
        state.counters["decoded_kept"] = store.decodedJobsKept();
        state.ResumeTiming();
    }
    reportFigures(state, millis, shared, sent);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Only writes a year of service (that of 100,000 jobs) for the given restaurant into kept
    // schemas, to look at the screens over it through a server of real rules, or into a file.
    if (const QString schema = qEnvironmentVariable("ORVANEL_YEAR_WRITE_SCHEMA"); !schema.isEmpty()) {
        benchsupport::RemoteBenchServer writer(schema);
        benchsupport::writeYearOfData(*writer.device(), qEnvironmentVariable("ORVANEL_YEAR_RESTAURANT"),
                                      QDateTime::currentDateTime(), benchsupport::yearScaledTo(100000));
        return 0;
    }
    // The same into a device's own file (the embedded store).
    if (const QString file = qEnvironmentVariable("ORVANEL_YEAR_WRITE_FILE"); !file.isEmpty()) {
        docdb::SqliteDocumentStore store(file);
        benchsupport::writeYearOfData(store, qEnvironmentVariable("ORVANEL_YEAR_RESTAURANT"),
                                      QDateTime::currentDateTime(), benchsupport::yearScaledTo(100000));
        return 0;
    }
    for (const auto &[name, bench] :
         {std::pair{"BM_YearEnvoyer", &BM_YearEnvoyer}, std::pair{"BM_YearRetryPass", &BM_YearRetryPass},
          std::pair{"BM_YearQueueStart", &BM_YearQueueStart},
          std::pair{"BM_YearTicketsWorkspace", &BM_YearTicketsWorkspace},
          std::pair{"BM_YearAgendaDay", &BM_YearAgendaDay}, std::pair{"BM_YearAccountPage", &BM_YearAccountPage}}) {
        benchmark::RegisterBenchmark(name, bench)
            ->ArgsProduct({{100, 2000, kThirtyDaysOfJobs, 100000}, {0, 1}})
            ->ArgNames({"jobs", "server"})
            ->Unit(benchmark::kMillisecond)
            ->Iterations(60)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("BM_YearBareSelect", &BM_YearBareSelect)
        ->ArgsProduct({{100, 2000, kThirtyDaysOfJobs, 100000}, {0, 1, 2, 3, 4, 5}})
        ->ArgNames({"jobs", "read"})
        ->Unit(benchmark::kMillisecond)
        ->Iterations(60)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_RushWindowFollowed", &BM_RushWindowFollowed)
        ->ArgsProduct({{600, 14000}, {0, 1}})
        ->ArgNames({"jobs", "server"})
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    keptRestaurants().clear();
    return 0;
}
