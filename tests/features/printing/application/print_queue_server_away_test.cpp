// Printing while the document server is stopped: the ticket is kept on the device and printed
// on its printer, recorded once the server is back, and printed by no other device.
#include "tests/features/printing/jobs_support/print_queue_fixture.h"

#include "support/document_server_process.h"
#include "support/remote_device_store.h"
#include "support/run_task.h"

#include "features/printing/application/room_print_service.h"

#include <QCoroTimer>
#include <QDir>
#include <QTest>

#include <array>
#include <csignal>
#include <utility>

using orders::RoomLineSendStatus;
using orders::RoomOrderLine;
using orders::RoomTableState;
using printing::PrinterQueuedJobStatus;
using printing::PrinterRole;
using printing::PrintJob;
using printing::PrintJobStatus;
using testsupport::DocumentServerProcess;
using testsupport::runTask;

namespace printingtest {
namespace {

const QString kUnavailablePrefix = QStringLiteral(
    "Impression indisponible pour Imprimante Caisse. Ticket conserve dans la file d'impression et sera reessaye "
    "automatiquement. ");

RoomTableState dinnerTable()
{
    RoomOrderLine beer;
    beer.id = QStringLiteral("L1");
    beer.itemId = QStringLiteral("biere");
    beer.categoryId = QStringLiteral("boissons");
    beer.name = QStringLiteral("Biere pression");
    beer.quantity = 3;
    beer.unitPrice = 6.5;
    beer.printerRoles = {QStringLiteral("bar")};
    beer.sendStatus = RoomLineSendStatus::sentAll;
    RoomTableState table;
    table.id = QStringLiteral("T4");
    table.displayNumber = 4;
    table.dailyNumber = 4;
    table.isOpen = true;
    table.lines = {beer};
    return table;
}

// The reads looking for the tickets that carry a line, each handed back only once all of those
// asked are answered and `beforeAnswering` has run: the server answered them just before a
// write the device made meanwhile, and the device hears the answers after that write. The
// device has not noticed that the server went (a link lost without a word): it believes it
// reaches it, so its "Envoyer" prints.
class LateLineAnswers final : public testsupport::ForwardingDocumentStore {
public:
    using ForwardingDocumentStore::ForwardingDocumentStore;

    docdb::ListenerRegistration listenServerReach(std::function<void(bool)> onChange) override
    {
        onChange(true);
        return docdb::ListenerRegistration();
    }

    std::function<QCoro::Task<void>()> beforeAnswering;

    QCoro::Task<docdb::QuerySnapshot> getQuery(const docdb::Query &query, docdb::Source source) override
    {
        const bool asksForLine = std::any_of(query.filters.cbegin(), query.filters.cend(), [](const docdb::FieldFilter &f) {
            return f.field == QStringLiteral("sourceLineIds") && f.op == docdb::FilterOp::ArrayContains;
        });
        if (!beforeAnswering || !asksForLine)
            return inner().getQuery(query, source);
        return answerLate(query, source);
    }

private:
    QCoro::Task<docdb::QuerySnapshot> answerLate(docdb::Query query, docdb::Source source)
    {
        ++m_asked;
        auto reading = inner().getQuery(query, source);
        const docdb::QuerySnapshot answer = co_await reading;
        if (--m_asked == 0) {
            const auto hook = std::exchange(beforeAnswering, nullptr);
            try {
                co_await hook();
            } catch (...) {
                m_hookRan = true;
                throw;
            }
            m_hookRan = true;
        }
        while (!m_hookRan)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_return answer;
    }

    int m_asked = 0;
    bool m_hookRan = false;
};

// Runs `beforePrinted` once, right before the first write recording a job as printed goes to
// the server: the server goes away between the printer's answer and the record.
class LostPrintedRecord final : public testsupport::ForwardingDocumentStore {
public:
    using ForwardingDocumentStore::ForwardingDocumentStore;

    std::function<void()> beforePrinted;

    QCoro::Task<void> commit(const QList<docdb::Write> &writes) override
    {
        interceptPrinted(writes);
        return ForwardingDocumentStore::commit(writes);
    }
    QCoro::Task<bool> commitIfUnchanged(const QList<docdb::ReadVersion> &reads,
                                        const QList<docdb::Write> &writes) override
    {
        interceptPrinted(writes);
        return ForwardingDocumentStore::commitIfUnchanged(reads, writes);
    }

private:
    void interceptPrinted(const QList<docdb::Write> &writes)
    {
        const bool printed = std::any_of(writes.cbegin(), writes.cend(), [](const docdb::Write &w) {
            return w.path.contains(QStringLiteral("print_jobs/"))
                && w.data.value(QStringLiteral("status")).toString() == QStringLiteral("printed");
        });
        if (printed && beforePrinted)
            std::exchange(beforePrinted, nullptr)();
    }
};

// Answers no read of the print jobs while `held`: a device's start reading many jobs on a slow
// link.
class HeldJobsRead final : public testsupport::ForwardingDocumentStore {
public:
    using ForwardingDocumentStore::ForwardingDocumentStore;

    bool held = true;

    QCoro::Task<docdb::QuerySnapshot> getQuery(const docdb::Query &query, docdb::Source source) override
    {
        if (!query.collectionPath.endsWith(QStringLiteral("print_jobs")))
            return inner().getQuery(query, source);
        return answerOnceReleased(query, source);
    }

private:
    QCoro::Task<docdb::QuerySnapshot> answerOnceReleased(docdb::Query query, docdb::Source source)
    {
        while (held)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        auto reading = inner().getQuery(query, source);
        co_return co_await reading;
    }
};

// One device of the restaurant on the document server: its cache and data folders, its queue.
struct ServerDevice {
    QueueDevice queue;
    docdb::remote::RemoteDocumentStore *remote = nullptr;
    // Present when the device was opened with its line reads answered late.
    std::shared_ptr<LateLineAnswers> late;
    // Present when the device was opened with its first printed record lost.
    std::shared_ptr<LostPrintedRecord> lost;
    // Present when the device was opened with its reads of the jobs held.
    std::shared_ptr<HeldJobsRead> heldRead;
    std::shared_ptr<bool> reached = std::make_shared<bool>(false);
    docdb::ListenerRegistration reach;
};

class PrintingWhileTheServerIsAway : public PrintQueueFixture {
protected:
    void SetUp() override
    {
        ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
        DocumentServerProcess::Options keeper;
        keeper.openRules = true;
        // Holds the schemas while the server the devices use is stopped and started again.
        m_schemas = std::make_unique<DocumentServerProcess>(keeper);
        startServer();
    }

    ~PrintingWhileTheServerIsAway() override
    {
        for (auto &device : m_serverDevices)
            close(*device);
    }

    void startServer()
    {
        DocumentServerProcess::Options options;
        options.openRules = true;
        options.sameDatabaseAs = m_schemas.get();
        if (m_port != 0)
            options.extraArguments = {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(m_port)};
        m_server = std::make_unique<DocumentServerProcess>(options);
        m_port = m_server->port();
    }

    void stopServer()
    {
        m_server->terminate();
        m_server.reset();
        ASSERT_TRUE(allReach(false));
    }

    enum class Disturbance { none, lateLineAnswers, lostPrintedRecord, heldJobsRead };

    // The cashier's device, whose till printer is at the listener, and the waiter's, both
    // with their queues running. A cashier losing its printed record shares its till with
    // the waiter, who may print the note again.
    void openCashierAndWaiter(const LocalPrinterListener &till, Disturbance cashierDisturbance = Disturbance::none)
    {
        m_cashier = &openDevice(QStringLiteral("cashier"), cashierDisturbance);
        m_waiter = &openDevice(QStringLiteral("waiter"));
        ASSERT_TRUE(allReach(true));
        configureNetworkPrinter(m_cashier->queue, PrinterRole::caisse, till);
        if (cashierDisturbance == Disturbance::lostPrintedRecord)
            configureNetworkPrinter(m_waiter->queue, PrinterRole::caisse, till);
        runTask(m_cashier->queue.queue->ensureStarted());
        runTask(m_waiter->queue.queue->ensureStarted());
    }

    ServerDevice &openDevice(const QString &name, Disturbance disturbance = Disturbance::none)
    {
        const QString folder = m_folders.filePath(name);
        QDir().mkpath(folder + QStringLiteral("/data"));
        auto remote = testsupport::openRemoteDevice(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_port)),
                                                    folder + QStringLiteral("/cache"));
        auto device = std::make_unique<ServerDevice>();
        device->remote = remote.get();
        device->reach = remote->listenServerReach([reached = device->reached](bool up) { *reached = up; });
        std::shared_ptr<docdb::DocumentStore> documents(std::move(remote));
        if (disturbance == Disturbance::lateLineAnswers) {
            device->late = std::make_shared<LateLineAnswers>(documents);
            documents = device->late;
        } else if (disturbance == Disturbance::lostPrintedRecord) {
            device->lost = std::make_shared<LostPrintedRecord>(documents);
            documents = device->lost;
        } else if (disturbance == Disturbance::heldJobsRead) {
            device->heldRead = std::make_shared<HeldJobsRead>(documents);
            documents = device->heldRead;
        }
        device->queue = assembleQueueDevice(folder + QStringLiteral("/data"), std::move(documents), m_clock);
        m_serverDevices.push_back(std::move(device));
        return *m_serverDevices.back();
    }

    // The program stopped: its queue ended and its store closed.
    void close(ServerDevice &device)
    {
        if (!device.queue.queue)
            return;
        runTask(device.queue.queue->dispose());
        device.reach.remove();
        device.queue = QueueDevice{};
        device.remote = nullptr;
        settle();
    }

    bool allReach(bool up)
    {
        return QTest::qWaitFor(
            [&] {
                for (const auto &device : m_serverDevices) {
                    if (device->queue.queue && *device->reached != up)
                        return false;
                }
                return true;
            },
            20000);
    }

    QString printNote(const ServerDevice &device)
    {
        return runTask(makeRoomPrintService(device.queue, m_clock)->printCashReceipt(dinnerTable(), false));
    }

    // The note printed by a device opened with its printed record lost: the server is killed
    // as the record leaves, and has stopped when this returns.
    void printNoteAndKillTheServerAtItsRecord(ServerDevice &device, LocalPrinterListener &till)
    {
        device.lost->beforePrinted = [this] { m_server->askToStop(SIGKILL); };
        try {
            printNote(device);
        } catch (const docdb::CloudError &) {
            // Whether the record was applied is not known: the note is on paper all the same.
        }
        ASSERT_TRUE(till.waitForPayloads(1));
        m_server->waitForExit();
        m_server.reset();
        ASSERT_TRUE(allReach(false));
    }

    // The restaurant's jobs as the server holds them, read through a device.
    QList<PrintJob> storedJobs(const ServerDevice &device)
    {
        return runTask(device.queue.jobs.coordinator->readJobs());
    }

    // The restaurant's note (the till's only ticket) as the server holds it.
    std::optional<PrintJob> storedNote(const ServerDevice &device)
    {
        for (const PrintJob &job : storedJobs(device)) {
            if (job.payload.value(QStringLiteral("role")).toString() == QStringLiteral("caisse"))
                return job;
        }
        return std::nullopt;
    }

    bool storedPrinted(const ServerDevice &device)
    {
        const QList<PrintJob> jobs = storedJobs(device);
        return jobs.size() == 1 && jobs.first().status == PrintJobStatus::printed;
    }

    std::optional<PrinterQueuedJobStatus> entryStatus(const ServerDevice &device, const QString &id)
    {
        for (const auto &entry : runTask(device.queue.queue->readJobs())) {
            if (entry.id == id)
                return entry.status;
        }
        return std::nullopt;
    }

    QTemporaryDir m_folders;
    std::unique_ptr<DocumentServerProcess> m_schemas;
    std::unique_ptr<DocumentServerProcess> m_server;
    quint16 m_port = 0;
    std::vector<std::unique_ptr<ServerDevice>> m_serverDevices;
    ServerDevice *m_cashier = nullptr;
    ServerDevice *m_waiter = nullptr;
};

TEST_F(PrintingWhileTheServerIsAway, TheNoteIsPrintedAtOnceAndRecordedOnceTheServerIsBack)
{
    LocalPrinterListener till;
    ASSERT_NO_FATAL_FAILURE(openCashierAndWaiter(till));
    ServerDevice &cashier = *m_cashier;
    ServerDevice &waiter = *m_waiter;

    ASSERT_NO_FATAL_FAILURE(stopServer());
    EXPECT_EQ(printNote(cashier), QStringLiteral("Note imprimee."));
    ASSERT_TRUE(till.waitForPayloads(1));
    EXPECT_TRUE(till.receivedPayloads().first().contains("NOTE"));

    startServer();
    ASSERT_TRUE(allReach(true));
    ASSERT_TRUE(advanceUntil([&] { return storedPrinted(waiter); }, std::chrono::milliseconds(6000)));
    const PrintJob stored = storedJobs(waiter).first();
    EXPECT_EQ(stored.claimedBy, cashier.queue.deviceId());
    // The waiter's queue sees a printed ticket: it lists it as sent and prints nothing.
    EXPECT_TRUE(advanceUntil([&] { return entryStatus(waiter, stored.printJobId) == PrinterQueuedJobStatus::sent; },
                             std::chrono::milliseconds(4000)));
    advance(std::chrono::milliseconds(4000));
    EXPECT_EQ(entryStatus(cashier, stored.printJobId), PrinterQueuedJobStatus::sent);
    EXPECT_EQ(till.receivedPayloads().size(), 1);
    // The same note asked again is the printed ticket, not a second one.
    EXPECT_EQ(printNote(cashier), QStringLiteral("Ticket deja imprime."));
    EXPECT_EQ(till.receivedPayloads().size(), 1);
}

// Printed here while the server was away and handed to the store since: the kept copy is gone,
// and the same ticket asked while the server is away again is still the printed one.
TEST_F(PrintingWhileTheServerIsAway, ANoteHandedToTheStoreIsNotPrintedAgainWhenTheServerGoesAwayAgain)
{
    LocalPrinterListener till;
    ASSERT_NO_FATAL_FAILURE(openCashierAndWaiter(till));
    ServerDevice &cashier = *m_cashier;

    ASSERT_NO_FATAL_FAILURE(stopServer());
    EXPECT_EQ(printNote(cashier), QStringLiteral("Note imprimee."));
    ASSERT_TRUE(till.waitForPayloads(1));
    startServer();
    ASSERT_TRUE(allReach(true));
    ASSERT_TRUE(advanceUntil([&] { return storedPrinted(cashier); }, std::chrono::milliseconds(6000)));
    ASSERT_TRUE(cashier.queue.queue->keptJobsCarryingLines({QStringLiteral("L1")}).isEmpty());

    ASSERT_NO_FATAL_FAILURE(stopServer());
    EXPECT_EQ(printNote(cashier), QStringLiteral("Ticket deja imprime."));
    advance(std::chrono::milliseconds(4000));
    EXPECT_EQ(till.receivedPayloads().size(), 1);
}

TEST_F(PrintingWhileTheServerIsAway, ANoteItsPrinterRefusedSurvivesARestartAndPrintsOnceWhenBothAreBack)
{
    LocalPrinterListener off(LocalPrinterListener::Behaviour::refuse);
    ASSERT_NO_FATAL_FAILURE(openCashierAndWaiter(off));
    ServerDevice &cashier = *m_cashier;
    ServerDevice &waiter = *m_waiter;

    ASSERT_NO_FATAL_FAILURE(stopServer());
    const QString refused = printNote(cashier);
    EXPECT_TRUE(refused.startsWith(kUnavailablePrefix)) << refused.toStdString();

    // The cashier's program restarts while the server is still away: the ticket is still there.
    close(cashier);
    ServerDevice &restarted = openDevice(QStringLiteral("cashier"));
    runTask(restarted.queue.queue->ensureStarted());
    const auto kept = runTask(restarted.queue.queue->readJobs());
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.first().status, PrinterQueuedJobStatus::failed);

    startServer();
    ASSERT_TRUE(allReach(true));
    LocalPrinterListener till;
    configureNetworkPrinter(waiter.queue, PrinterRole::caisse, till);
    ASSERT_TRUE(advanceUntil([&] { return storedPrinted(waiter); }, std::chrono::milliseconds(8000)));
    ASSERT_TRUE(till.waitForPayloads(1));
    advance(std::chrono::milliseconds(4000));
    EXPECT_EQ(till.receivedPayloads().size(), 1);
    EXPECT_TRUE(till.receivedPayloads().first().contains("NOTE"));
}

// A burger for the kitchen and a coca for the bar waiting on table 4 when the server goes:
// "Envoyer" on either device prints nothing while it is away (neither can know what the other
// printed), and once it is back the first press prints each line once, the second none.
TEST_F(PrintingWhileTheServerIsAway, LinesSentOnTwoDevicesWhileTheServerIsAwayWaitForItAndPrintOnce)
{
    LocalPrinterListener till;
    LocalPrinterListener kitchen;
    LocalPrinterListener bar;
    ASSERT_NO_FATAL_FAILURE(openCashierAndWaiter(till));
    const std::array<ServerDevice *, 2> devices{m_cashier, m_waiter};
    for (ServerDevice *device : devices) {
        configureNetworkPrinter(device->queue, PrinterRole::cuisine, kitchen);
        configureNetworkPrinter(device->queue, PrinterRole::bar, bar);
    }
    RoomTableState table = dinnerTable();
    RoomOrderLine &coca = table.lines.first();
    coca.name = QStringLiteral("Coca");
    coca.quantity = 1;
    coca.sendStatus = RoomLineSendStatus::pending;
    RoomOrderLine burger = coca;
    burger.id = QStringLiteral("L2");
    burger.itemId = burger.name = QStringLiteral("Burger");
    burger.printerRoles = {QStringLiteral("cuisine")};
    table.lines.append(burger);
    runTask(m_cashier->queue.orders->saveTable(table, QStringLiteral("open_table")));

    ASSERT_NO_FATAL_FAILURE(stopServer());
    for (ServerDevice *device : devices) {
        const auto away = runTask(makeRoomPrintService(device->queue, m_clock)->printAllPending(table.lines, std::nullopt, table));
        EXPECT_EQ(away.message, QStringLiteral("Serveur injoignable : rien n'est imprime, les lignes restent a envoyer "
                                               "jusqu'a son retour."));
        EXPECT_TRUE(away.results.isEmpty());
    }
    advance(std::chrono::milliseconds(4000));
    EXPECT_EQ(kitchen.connectionCount() + bar.connectionCount(), 0);

    startServer();
    ASSERT_TRUE(allReach(true));
    const auto first = runTask(makeRoomPrintService(m_cashier->queue, m_clock)->printAllPending(table.lines, std::nullopt, table));
    EXPECT_EQ(first.message, QStringLiteral("Impression envoyee vers Imprimante Bar. Impression envoyee vers Imprimante Cuisine."));
    ASSERT_TRUE(kitchen.waitForPayloads(1));
    ASSERT_TRUE(bar.waitForPayloads(1));
    // The waiter still holds the table as it was: its press finds both lines on their tickets.
    const auto second = runTask(makeRoomPrintService(m_waiter->queue, m_clock)->printAllPending(table.lines, std::nullopt, table));
    EXPECT_FALSE(second.message.contains(QStringLiteral("Impression envoyee"))) << second.message.toStdString();
    const auto linesSent = [&] {
        const auto stored = runTask(m_waiter->queue.orders->readTable(table.id));
        return stored && std::all_of(stored->lines.cbegin(), stored->lines.cend(), [](const RoomOrderLine &line) {
                   return line.sendStatus == RoomLineSendStatus::sentAll;
               });
    };
    EXPECT_TRUE(advanceUntil(linesSent, std::chrono::milliseconds(8000)));
    advance(std::chrono::milliseconds(4000));
    ASSERT_EQ(kitchen.receivedPayloads().size(), 1);
    ASSERT_EQ(bar.receivedPayloads().size(), 1);
    EXPECT_TRUE(kitchen.receivedPayloads().first().toUpper().contains("BURGER"));
    EXPECT_FALSE(kitchen.receivedPayloads().first().toUpper().contains("COCA"));
    EXPECT_TRUE(bar.receivedPayloads().first().toUpper().contains("COCA"));
    EXPECT_FALSE(bar.receivedPayloads().first().toUpper().contains("BURGER"));
}

// The server back, "Envoyer" asks the store which tickets carry its lines while the queue
// hands the ticket it printed meanwhile to the store: the store's answer predates the ticket,
// and the kept copy is gone by the time the answer is in.
TEST_F(PrintingWhileTheServerIsAway, ADishPrintedWhileTheServerWasAwayIsNotPrintedAgainWhileItsTicketIsHandedOver)
{
    LocalPrinterListener kitchen;
    ServerDevice &cook = openDevice(QStringLiteral("cook"), Disturbance::lateLineAnswers);
    ASSERT_TRUE(allReach(true));
    configureNetworkPrinter(cook.queue, PrinterRole::cuisine, kitchen);
    runTask(cook.queue.queue->ensureStarted());
    const RoomTableState table = tableOfKitchenDishes(2);
    const RoomOrderLine first = table.lines.first();
    runTask(cook.queue.orders->saveTable(table, QStringLiteral("open_table")));
    const auto service = makeRoomPrintService(cook.queue, m_clock);

    ASSERT_NO_FATAL_FAILURE(stopServer());
    EXPECT_TRUE(runTask(service->printKitchenOrBar({first}, PrinterRole::cuisine, table)).success);
    ASSERT_TRUE(kitchen.waitForPayloads(1));
    startServer();
    ASSERT_TRUE(allReach(true));
    ASSERT_EQ(cook.queue.queue->keptJobsCarryingLines({first.id}).size(), 1);

    bool handedOver = false;
    cook.late->beforeAnswering = [&cook, &handedOver, &first]() -> QCoro::Task<void> {
        co_await cook.queue.queue->processPendingJobs();
        handedOver = cook.queue.queue->keptJobsCarryingLines({first.id}).isEmpty();
    };
    // Both dishes still read as waiting on this device: only the second one prints.
    const printing::RoomPrintRoleResult again = runTask(service->printKitchenOrBar(table.lines, PrinterRole::cuisine, table));
    ASSERT_TRUE(handedOver);
    EXPECT_TRUE(again.success) << again.message.toStdString();
    ASSERT_TRUE(kitchen.waitForPayloads(2));
    EXPECT_TRUE(kitchen.receivedPayloads().at(1).toUpper().contains("ENTRECOTE 1"));
    EXPECT_FALSE(kitchen.receivedPayloads().at(1).toUpper().contains("ENTRECOTE 0"));

    const auto bothSent = [&] {
        const auto stored = runTask(cook.queue.orders->readTable(table.id));
        return stored && std::all_of(stored->lines.cbegin(), stored->lines.cend(), [](const RoomOrderLine &line) {
                   return line.sendStatus == RoomLineSendStatus::sentAll;
               });
    };
    EXPECT_TRUE(advanceUntil(bothSent, std::chrono::milliseconds(8000)));
    advance(std::chrono::milliseconds(4000));
    EXPECT_EQ(kitchen.receivedPayloads().size(), 2);
}

// The server killed as the record of a printed note leaves, then back in short spells before
// the note's claim lapses: the record lands in one of them, and the other device, whose queue
// runs past the claim's lease with the same printer, prints nothing.
TEST_F(PrintingWhileTheServerIsAway, ATicketOnPaperIsRecordedInTheServersShortSpellsBeforeItsClaimLapses)
{
    LocalPrinterListener till;
    ASSERT_NO_FATAL_FAILURE(openCashierAndWaiter(till, Disturbance::lostPrintedRecord));
    ServerDevice &cashier = *m_cashier;
    ServerDevice &waiter = *m_waiter;

    ASSERT_NO_FATAL_FAILURE(printNoteAndKillTheServerAtItsRecord(cashier, till));

    bool recordedInASpell = false;
    for (int spell = 0; spell < 3 && !recordedInASpell; ++spell) {
        advance(std::chrono::milliseconds(2500));
        startServer();
        ASSERT_TRUE(allReach(true));
        advance(std::chrono::milliseconds(3000));
        recordedInASpell = storedPrinted(waiter);
        ASSERT_NO_FATAL_FAILURE(stopServer());
    }
    EXPECT_TRUE(recordedInASpell);

    startServer();
    ASSERT_TRUE(allReach(true));
    // Past the lease of the cashier's claim, both queues running.
    advance(std::chrono::milliseconds(40000));
    EXPECT_TRUE(advanceUntil([&] { return storedPrinted(waiter); }, std::chrono::milliseconds(4000)));
    const QList<PrintJob> stored = storedJobs(waiter);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().claimedBy, cashier.queue.deviceId());
    EXPECT_FALSE(cashier.queue.queue->isOnPaperUnrecorded(stored.first().printJobId));
    EXPECT_EQ(till.receivedPayloads().size(), 1);
}

// The server lost as the record of a printed note leaves, while the cashier's queue is busy
// with kitchen tickets its stalled kitchen printer never takes: the record lands as soon as
// the server is back, not once that work is done, and the waiter's queue, running past the
// claim's lease with the same till, prints nothing.
TEST_F(PrintingWhileTheServerIsAway, ATicketOnPaperIsRecordedAsSoonAsTheServerIsBackWhileTheQueueIsBusy)
{
    LocalPrinterListener till;
    LocalPrinterListener stalled(LocalPrinterListener::Behaviour::neverComplete);
    ServerDevice &cashier = openDevice(QStringLiteral("cashier"), Disturbance::lostPrintedRecord);
    ASSERT_TRUE(allReach(true));
    configureNetworkPrinter(cashier.queue, PrinterRole::caisse, till);
    configureNetworkPrinter(cashier.queue, PrinterRole::cuisine, stalled);
    runTask(cashier.queue.queue->ensureStarted());
    for (int n = 0; n < 12; ++n) {
        runTask(cashier.queue.jobs.coordinator->schedulePrintJob(
            QStringLiteral("print::cuisine::::Ticket Cuisine::stalled%1").arg(n), QString(),
            {{QStringLiteral("role"), QStringLiteral("cuisine")},
             {QStringLiteral("bytesBase64"), QString::fromLatin1(QByteArray("PLAT %1\n").toBase64())}},
            QStringLiteral("h%1").arg(n), std::nullopt, QStringLiteral("lan"), QStringLiteral("Ticket Cuisine")));
    }
    const auto kitchenClaimed = [&] {
        const QList<PrintJob> jobs = storedJobs(cashier);
        return std::any_of(jobs.cbegin(), jobs.cend(), [](const PrintJob &job) { return job.status == PrintJobStatus::claimed; });
    };
    ASSERT_TRUE(advanceUntil(kitchenClaimed, std::chrono::milliseconds(5000)));

    ASSERT_NO_FATAL_FAILURE(printNoteAndKillTheServerAtItsRecord(cashier, till));
    advance(std::chrono::milliseconds(1000));
    startServer();
    ASSERT_TRUE(allReach(true));
    const auto notePrinted = [&] {
        const std::optional<PrintJob> note = storedNote(cashier);
        return note && note->status == PrintJobStatus::printed;
    };
    EXPECT_TRUE(reachedBefore(notePrinted, std::chrono::milliseconds(5000)));

    ServerDevice &waiter = openDevice(QStringLiteral("waiter"));
    ASSERT_TRUE(allReach(true));
    configureNetworkPrinter(waiter.queue, PrinterRole::caisse, till);
    runTask(waiter.queue.queue->ensureStarted());
    advance(std::chrono::milliseconds(45000));
    EXPECT_TRUE(advanceUntil(notePrinted, std::chrono::milliseconds(2000)));
    EXPECT_EQ(storedNote(waiter)->claimedBy, cashier.queue.deviceId());
    EXPECT_EQ(till.receivedPayloads().size(), 1);
}

// The cashier's program killed while its note is on paper and unrecorded, the server away, and
// started again on the same data folder: its box still says the note is out, so the restarted
// queue records it once the server is back, while its start still reads the jobs, and prints
// nothing, nor does the waiter's past the claim's lease.
TEST_F(PrintingWhileTheServerIsAway, ARestartedDeviceRecordsTheTicketItLeftOnPaperAndPrintsItNoMore)
{
    LocalPrinterListener till;
    ASSERT_NO_FATAL_FAILURE(openCashierAndWaiter(till, Disturbance::lostPrintedRecord));
    ServerDevice &cashier = *m_cashier;
    ServerDevice &waiter = *m_waiter;
    ASSERT_NO_FATAL_FAILURE(printNoteAndKillTheServerAtItsRecord(cashier, till));
    const QString id = runTask(cashier.queue.queue->readJobs()).first().id;
    ASSERT_TRUE(cashier.queue.queue->isOnPaperUnrecorded(id));

    advance(std::chrono::milliseconds(10000));
    close(cashier);
    ServerDevice &restarted = openDevice(QStringLiteral("cashier"), Disturbance::heldJobsRead);
    auto starting = restarted.queue.queue->ensureStarted();
    advance(std::chrono::milliseconds(3000));
    EXPECT_TRUE(restarted.queue.queue->isOnPaperUnrecorded(id));
    startServer();
    ASSERT_TRUE(allReach(true));
    const auto notePrinted = [&] {
        const std::optional<PrintJob> note = storedNote(waiter);
        return note && note->status == PrintJobStatus::printed;
    };
    EXPECT_TRUE(reachedBefore(notePrinted, std::chrono::milliseconds(5000)));
    EXPECT_FALSE(starting.isReady());
    restarted.heldRead->held = false;
    ASSERT_TRUE(advanceUntil([&] { return starting.isReady(); }, std::chrono::milliseconds(3000)));

    advance(std::chrono::milliseconds(40000));
    EXPECT_TRUE(advanceUntil(notePrinted, std::chrono::milliseconds(2000)));
    EXPECT_EQ(storedNote(waiter)->claimedBy, restarted.queue.deviceId());
    EXPECT_FALSE(restarted.queue.queue->isOnPaperUnrecorded(id));
    EXPECT_EQ(till.receivedPayloads().size(), 1);
}

} // namespace
} // namespace printingtest
