/*
 * Runs one simulated device from start to final report. It opens the device's services, retrying
 * while they cannot be reached, then lets a Waiter act until the deadline and drains what is still
 * unsent. Progress is shared with other processes through files in the data folder: the ledger
 * grows during the run, an empty file tells that draining is over, and the cache dump is written
 * once the barrier file appears or the wait for it runs out. Coroutines are run to their end one
 * at a time from plain loops, with pauses that keep the event loop turning.
 */
#include "device_mode.h"

#include "device_stack.h"
#include "ledger.h"
#include "waiter.h"

#include "features/orders/data/customer_accounts_repository.h"
#include "platform/docdb/remote/remote_document_store.h"
#include "tests/support/run_task.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <memory>

#include <iostream>

namespace rush {

namespace {

struct DeviceOptions {
    int index = 0;
    quint64 seed = 1;
    QString dataDir;
    StoreLocation store;
    // Milliseconds since the epoch, compared with nowMillis: a device restarted in mid-run still
    // stops at the same moment as the others.
    qint64 until = 0;
    int drainSeconds = 60;
    quint16 kitchenPort = 0;
    quint16 barPort = 0;
    quint16 cashPort = 0;
    // Appears once every device has drained: caches are compared after the last write.
    QString barrier;
    bool merges = true;
    bool sharedSends = false;
};

DeviceOptions parseDevice(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption index(QStringLiteral("index"), QString(), QStringLiteral("n"));
    const QCommandLineOption seed(QStringLiteral("seed"), QString(), QStringLiteral("n"));
    const QCommandLineOption data(QStringLiteral("data"), QString(), QStringLiteral("dir"));
    const QCommandLineOption embedded(QStringLiteral("embedded"), QString(), QStringLiteral("file"));
    const QCommandLineOption server(QStringLiteral("server"), QString(), QStringLiteral("url"));
    const QCommandLineOption until(QStringLiteral("until"), QString(), QStringLiteral("ms"));
    const QCommandLineOption drain(QStringLiteral("drain"), QString(), QStringLiteral("s"));
    const QCommandLineOption printers(QStringLiteral("printers"), QString(), QStringLiteral("k,b,c"));
    const QCommandLineOption barrier(QStringLiteral("barrier"), QString(), QStringLiteral("file"));
    const QCommandLineOption noMerge(QStringLiteral("no-merge"));
    const QCommandLineOption sharedSends(QStringLiteral("shared-sends"));
    parser.addOptions({index, seed, data, embedded, server, until, drain, printers, barrier, noMerge, sharedSends});
    // Takes the first argument as the program name, so the "device" word must already be removed.
    // An unknown option ends the process here with a message.
    parser.process(arguments);
    DeviceOptions options;
    options.index = parser.value(index).toInt();
    options.seed = parser.value(seed).toULongLong();
    options.dataDir = parser.value(data);
    options.store.embeddedFile = parser.value(embedded);
    options.store.serverUrl = QUrl(parser.value(server));
    options.until = parser.value(until).toLongLong();
    options.drainSeconds = parser.value(drain).toInt();
    options.barrier = parser.value(barrier);
    options.merges = !parser.isSet(noMerge);
    options.sharedSends = parser.isSet(sharedSends);
    // The order is fixed as kitchen, bar, cash: "9101,9102,9103" gives the bar 9102. With any
    // other number of parts, all three ports stay 0.
    const QStringList ports = parser.value(printers).split(QLatin1Char(','));
    if (ports.size() == 3) {
        options.kitchenPort = quint16(ports[0].toUInt());
        options.barPort = quint16(ports[1].toUInt());
        options.cashPort = quint16(ports[2].toUInt());
    }
    return options;
}

QCoro::Task<void> configurePrinters(DeviceStack &device, const DeviceOptions &options)
{
    const std::pair<printing::PrinterRole, quint16> roles[] = {{printing::PrinterRole::cuisine, options.kitchenPort},
                                                                {printing::PrinterRole::bar, options.barPort},
                                                                {printing::PrinterRole::caisse, options.cashPort}};
    const QString ip = QStringLiteral("127.0.0.1");
    for (const auto &[role, port] : roles) {
        // Saved at every start, before the settings are fetched below, so the role already has
        // this run's port when its flag is looked at.
        co_await device.printer->saveRoleConfig(role, {.name = role.label(), .ip = ip, .port = port});
        // As the staff do once a printer is set up, not at each restart: the test learns
        // whether it answers status requests.
        const printing::PrinterSettings saved = co_await device.settings->fetch();
        if (!saved.configFor(role).answersStatusRequests)
            co_await device.printer->testConnection(printing::PrinterConnectionType::lan, ip, port);
    }
}

// This device's customer account, made once and kept in its data folder.
QCoro::Task<QString> customerAccount(DeviceStack &device, const DeviceOptions &options)
{
    // The file outlives the process, so a restarted device goes on with the same account. One
    // QFile serves both ways: a failed open for reading leaves it closed, and it can then be
    // opened for writing.
    QFile file(QDir(options.dataDir).filePath(QStringLiteral("customer")));
    if (file.open(QIODevice::ReadOnly))
        co_return QString::fromUtf8(file.readAll());
    orders::CustomerAccountsRepository customers(device.documents, kRestaurant, device.clock);
    orders::CustomerAccount account;
    account.displayName = QStringLiteral("Compte rush %1").arg(options.index);
    account.lastName = account.displayName;
    const orders::CustomerAccount created = co_await customers.createCustomer(account);
    if (file.open(QIODevice::WriteOnly))
        file.write(created.id.toUtf8());
    co_return created.id;
}

// Only pending jobs hold the drain back; jobs in any other state, failed ones included, count as
// settled, and so does an empty queue.
bool queueSettled(DeviceStack &device)
{
    for (const auto &job : testsupport::runTask(device.queue->readJobs()))
        if (job.status == printing::PrinterQueuedJobStatus::pending)
            return false;
    return true;
}

QCoro::Task<bool> writesSettled(DeviceStack &device)
{
    // Only the remote store has a count of pending writes to ask for. Any other store, such as the
    // SQLite one, counts as settled at once.
    auto *remote = dynamic_cast<docdb::remote::RemoteDocumentStore *>(device.documents.get());
    if (!remote)
        co_return true;
    co_return co_await remote->pendingWriteCount() == 0;
}

// Waits inside an event loop rather than sleeping, so that sockets, timers and queued signals are
// still served meanwhile. Code run from those events can therefore change the device's state
// during a pause.
void pause(int millis)
{
    QEventLoop loop;
    QTimer::singleShot(millis, &loop, &QEventLoop::quit);
    loop.exec();
}

// The sessions this device's controller shows, for the checker to compare with the store.
void dumpCache(DeviceStack &device, const QString &path)
{
    QJsonArray tables;
    for (const auto &table : device.controller->tables()) {
        // Tables with nothing on them are left out, so a table missing from the dump means this
        // device shows it as empty.
        if (table.id.isEmpty() || !table.hasMeaningfulData())
            continue;
        // Lines and payments are written as counts, not contents. JSON numbers are doubles, which
        // hold a revision exactly up to 2^53.
        tables.append(QJsonObject{{QStringLiteral("t"), table.id},
                                  {QStringLiteral("revision"), double(table.revision)},
                                  {QStringLiteral("lines"), double(table.lines.size())},
                                  {QStringLiteral("payments"), double(table.payments.size())},
                                  {QStringLiteral("closed"), table.isClosed}});
    }
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QJsonDocument(tables).toJson());
}

} // namespace

int runDevice(const QStringList &arguments)
{
    const DeviceOptions options = parseDevice(arguments);
    // Must come before the ledger is opened: its constructor throws when the file cannot be
    // created, and nothing here catches that.
    QDir().mkpath(options.dataDir);
    const QString ledgerPath = QDir(options.dataDir).filePath(QStringLiteral("ledger.jsonl"));
    // Read before this start adds its own entries. The number of entries also goes into the random
    // seed: seed 7 with 40 earlier entries gives 7 * 1000003 + 40 = 7000061.
    const QList<QJsonObject> earlier = Ledger::read(ledgerPath);
    Ledger ledger(ledgerPath);
    // Opened inside the start loop: after a kill the shared file may be held a while by the
    // others' recovery, and the device waits for it as it waits for the server.
    std::unique_ptr<DeviceStack> opened;
    QString customer;
    // An empty customer means the start is not finished, as the account comes last. After an
    // exception the whole body runs again, but a stack that was opened is kept, so only the steps
    // after it are repeated.
    while (customer.isEmpty()) {
        try {
            if (!opened)
                opened = std::make_unique<DeviceStack>(options.store, options.dataDir);
            // Restarted while the server is out of reach: started again, like the rest.
            testsupport::runTask(opened->queue->ensureStarted());
            testsupport::runTask(configurePrinters(*opened, options));
            customer = testsupport::runTask(customerAccount(*opened, options));
        } catch (const std::exception &error) {
            std::cerr << "device " << options.index << ": start: " << error.what() << std::endl;
            // The server may be down for a while (killed, its database restarted): the device
            // waits for it as a real one would, until the run ends.
            if (nowMillis() >= options.until + qint64(options.drainSeconds) * 1000)
                return 2;
            pause(200);
        }
    }
    DeviceStack &device = *opened;
    // Each start draws its own actions: a restarted device does not replay its last ones.
    Waiter waiter(device, ledger, options.index, options.seed * 1000003u + quint64(earlier.size()), customer,
                  {.merges = options.merges, .sharedSends = options.sharedSends});
    waiter.resume(earlier);
    // Besides marking the start, this entry makes the ledger longer, so a device killed before its
    // first action still gets another seed next time.
    ledger.append({{QStringLiteral("a"), QStringLiteral("start")}, {QStringLiteral("device"), device.deviceId}});

    while (nowMillis() < options.until) {
        try {
            testsupport::runTask(waiter.step());
        } catch (const std::exception &error) {
            // A failed step is recorded and the run goes on: faults are expected here, and one
            // error must not end the device. With the pause below the catch, the next step comes
            // about 120 ms later.
            ledger.append({{QStringLiteral("a"), QStringLiteral("error")},
                           {QStringLiteral("message"), QString::fromUtf8(error.what())}});
            pause(100);
        }
        pause(20);
    }

    // Counted from now and not from the deadline, as the last step may have run past it; the drain
    // keeps its full time.
    const qint64 drainEnd = nowMillis() + qint64(options.drainSeconds) * 1000;
    while (nowMillis() < drainEnd) {
        try {
            // Sending comes first because it can create new print jobs and writes, which the
            // checks after it must see. An exception skips the checks, and the round is tried
            // again after the pause.
            testsupport::runTask(waiter.sendEverything());
            if (!waiter.hasPendingLines() && queueSettled(device) && testsupport::runTask(writesSettled(device)))
                break;
        } catch (const std::exception &error) {
            std::cerr << "device " << options.index << ": drain: " << error.what() << std::endl;
        }
        pause(500);
    }
    // An empty file whose existence is the signal. It is also made when the drain ran out of time,
    // so it says that this device has stopped sending, not that everything went through.
    QFile(QDir(options.dataDir).filePath(QStringLiteral("drained"))).open(QIODevice::WriteOnly);
    // Other devices may finish draining later, so the wait is 30 seconds longer than a drain: 90
    // seconds for a drain of 60. Without a barrier option there is no wait.
    const qint64 barrierEnd = nowMillis() + qint64(options.drainSeconds + 30) * 1000;
    while (!options.barrier.isEmpty() && !QFile::exists(options.barrier) && nowMillis() < barrierEnd)
        pause(200);
    // Lets the last snapshots reach the controller before it is written down.
    pause(2000);
    dumpCache(device, QDir(options.dataDir).filePath(QStringLiteral("cache.json")));
    // Comes after the dump, so a ledger that closes with this entry belongs to a device that got
    // through its whole run.
    ledger.append({{QStringLiteral("a"), QStringLiteral("end")}});
    return 0;
}

} // namespace rush
