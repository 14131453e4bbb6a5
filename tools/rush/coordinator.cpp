/*
 * Plays a restaurant service under injected faults, then judges it. runCoordinator picks the store
 * (SQLite file, given server, or its own servers behind a proxy), opens the printers in this
 * process and starts this same executable again for each device. It injects faults one at a time
 * while the service lasts, waits for the devices to drain, creates a barrier file and gives them
 * time to exit. The ledgers and caches they left on disk, the stored tables and the tickets of the
 * kitchen and bar printers then go to checkEvening. The store is read once the device processes
 * are gone, so no device changes it meanwhile.
 */
#include "coordinator.h"

#include "checker.h"
#include "deliberate_fault.h"
#include "device_stack.h"
#include "ledger.h"
#include "rush_printer.h"
#include "server_proxy.h"
#include "server_stack.h"

#include "features/orders/data/firestore_room_orders_store.h"
#include "tests/support/run_task.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <cstring>
#include <iostream>

#include <unistd.h>

namespace rush {

namespace {

// The numbers here mirror the default strings in parseRun, and parseRun assigns over them: a new
// default for devices, seconds, seed, drain or progress has to be set there to take effect.
struct RunOptions {
    int devices = 6;
    qint64 seconds = 120;
    quint64 seed = 1;
    bool embedded = false;
    QString serverUrl;
    QStringList faults;
    int drainSeconds = 60;
    QString workDir;
    bool merges = true;
    bool sharedSends = false;
    int progressMinutes = 0;
};

// These need neither the proxy nor our own servers, so they run with any store. The fault loop of
// runCoordinator matches the names as plain strings, and the "printer-" prefix alone selects its
// printer branch: rename in both places.
const QStringList kAllFaults{QStringLiteral("printer-refuse"), QStringLiteral("printer-stall"),
                             QStringLiteral("printer-take-all-reset"), QStringLiteral("printer-reset-mid-ticket"),
                             QStringLiteral("device-kill")};
// Faults of the link and the server, on with the document server.
const QStringList kServerFaults{QStringLiteral("proxy-cut"), QStringLiteral("proxy-lose-answers"),
                                QStringLiteral("server-kill"), QStringLiteral("postgres-restart"),
                                QStringLiteral("server-away")};

// Turns the command line into RunOptions. Numbers go through toInt and its kin without a check, so
// text that is no number becomes 0.
RunOptions parseRun(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Un service du vendredi soir sous pannes, puis la verification."));
    const QCommandLineOption devices(QStringLiteral("devices"), QStringLiteral("Appareils (6)."), QStringLiteral("n"), QStringLiteral("6"));
    const QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("Duree en secondes (120)."), QStringLiteral("s"), QStringLiteral("120"));
    const QCommandLineOption hours(QStringLiteral("hours"), QStringLiteral("Duree en heures."), QStringLiteral("h"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Graine (1)."), QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption embedded(QStringLiteral("embedded"),
                                      QStringLiteral("Un fichier SQLite partage (sinon PostgreSQL et orvanel_server)."));
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("Serveur de documents deja lance (ws://...)."), QStringLiteral("url"));
    const QCommandLineOption faults(QStringLiteral("faults"),
                                    QStringLiteral("Pannes, separees par des virgules (%1; avec le serveur aussi %2; "
                                                   "aucune: none; par defaut toutes).")
                                        .arg(kAllFaults.join(QLatin1Char(',')), kServerFaults.join(QLatin1Char(','))),
                                    QStringLiteral("list"));
    const QCommandLineOption drain(QStringLiteral("drain"), QStringLiteral("Attente du vidage en secondes (60)."), QStringLiteral("s"), QStringLiteral("60"));
    const QCommandLineOption work(QStringLiteral("work"), QStringLiteral("Dossier de travail (garde)."), QStringLiteral("dir"));
    const QCommandLineOption noMerge(QStringLiteral("no-merge"), QStringLiteral("Les appareils ne fusionnent jamais de tables."));
    const QCommandLineOption sharedSends(
        QStringLiteral("shared-sends"),
        QStringLiteral("Serveur injoignable, \"Envoyer\" va a la premiere table du restaurant ayant des lignes a "
                       "envoyer, quel que soit l'appareil qui l'a ouverte."));
    const QCommandLineOption progress(QStringLiteral("progress"),
                                      QStringLiteral("Toutes les n minutes, \"Envoyer\" par tranche de 20 minutes (0: jamais)."),
                                      QStringLiteral("n"), QStringLiteral("0"));
    parser.addHelpOption();
    parser.addOptions({devices, seconds, hours, seed, embedded, server, faults, drain, work, noMerge, sharedSends, progress});
    // Does not come back for --help or an unknown option: Qt prints its text and ends the program
    // here, before any folder, server or device exists.
    parser.process(arguments);
    RunOptions options;
    options.devices = parser.value(devices).toInt();
    // --hours wins over --seconds when both are given, and takes fractions: 1.5 gives 5400
    // seconds.
    options.seconds = parser.isSet(hours) ? qint64(parser.value(hours).toDouble() * 3600) : parser.value(seconds).toLongLong();
    options.seed = parser.value(seed).toULongLong();
    options.embedded = parser.isSet(embedded);
    options.serverUrl = parser.value(server);
    // Without --faults, the link and server faults join in only when the run starts its own
    // servers, since they act on the proxy and on those processes. "none" leaves the list empty,
    // which skips the fault loop altogether. Names given by hand are not checked here; one that no
    // branch handles is passed over later.
    if (!parser.isSet(faults))
        options.faults = kAllFaults + (options.embedded || !options.serverUrl.isEmpty() ? QStringList() : kServerFaults);
    else if (parser.value(faults) != QLatin1String("none"))
        options.faults = parser.value(faults).split(QLatin1Char(','), Qt::SkipEmptyParts);
    options.drainSeconds = parser.value(drain).toInt();
    options.workDir = parser.value(work);
    options.merges = !parser.isSet(noMerge);
    options.sharedSends = parser.isSet(sharedSends);
    options.progressMinutes = parser.value(progress).toInt();
    return options;
}

// Waits in a nested event loop rather than sleeping, so Qt events of this thread, such as the
// progress timer, are still handled during the wait.
void waitFor(int millis)
{
    QEventLoop loop;
    QTimer::singleShot(millis, &loop, &QEventLoop::quit);
    loop.exec();
}

// Waits up to `millis` for the printers to take one more ticket.
void waitForNextTicket(const QList<RushPrinter *> &printers, int millis)
{
    // Sums over the given printers, so a ticket on any one of them ends the wait.
    const auto taken = [&printers] {
        qsizetype count = 0;
        for (const RushPrinter *printer : printers)
            count += printer->tickets().size();
        return count;
    };
    // Tickets taken before the call do not count. The 2 ms polling keeps the return close to the
    // ticket's arrival; when none comes, the function simply returns after the time allowed, and
    // the caller is not told which happened.
    const qsizetype before = taken();
    const qint64 end = nowMillis() + millis;
    while (taken() == before && nowMillis() < end)
        waitFor(2);
}

// One device process and the restarts of it on the same data folder.
class DeviceProcess {
public:
    // Starts the process at once, so m_process is set from construction on and the other methods
    // use it without a null check.
    DeviceProcess(int index, QStringList arguments, QString logPath)
        : m_index(index), m_arguments(std::move(arguments)), m_log(std::move(logPath))
    {
        start();
    }
    // A device still running is killed, not asked to stop, and the destructor can block up to 5
    // seconds while it goes.
    ~DeviceProcess()
    {
        if (m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }

    // Runs this same executable with the stored arguments, whose first word "device" selects the
    // role. Both output streams are appended to one log, so what a device said before a kill
    // survives its restart. The previous QProcess is dropped here: call this again only once that
    // process has ended.
    void start()
    {
        m_process = std::make_unique<QProcess>();
        m_process->setStandardOutputFile(m_log, QIODevice::Append);
        m_process->setStandardErrorFile(m_log, QIODevice::Append);
        m_process->start(QCoreApplication::applicationFilePath(), m_arguments);
        m_process->waitForStarted();
    }
    int index() const { return m_index; }
    bool running() const { return m_process->state() != QProcess::NotRunning; }
    // Call it only while running() is true: without a process processId() is 0, and kill(0, ...)
    // would signal the coordinator's whole process group. SIGKILL leaves the device no chance to
    // tidy up, which is the point of the fault. The wait lets the old process go before start()
    // opens the same data folder again.
    void killHard()
    {
        ::kill(pid_t(m_process->processId()), SIGKILL);
        m_process->waitForFinished(5000);
    }
    // A process ended by a signal gives -1, so it cannot pass for a clean 0. Ask only after
    // running() turned false; before that the value says nothing about how the device ends.
    int exitCode() const { return m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1; }

private:
    int m_index;
    // Kept unchanged for restarts: a killed device comes back with the same index, seed, data
    // folder and end time.
    QStringList m_arguments;
    QString m_log;
    std::unique_ptr<QProcess> m_process;
};

// A missing file, broken JSON or a document that is not an array gives an empty list rather than
// an error. An array element that is not an object becomes an empty object.
QList<QJsonObject> readCache(const QString &path)
{
    QList<QJsonObject> tables;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        for (const auto value : QJsonDocument::fromJson(file.readAll()).array())
            tables.append(value.toObject());
    return tables;
}

// Every ticket the printers received, with its times, for reading a failed run.
void writeTickets(const QList<ReceivedTicket> &tickets, const QString &path)
{
    // When ticketText finds no complete ticket, the raw bytes go into "text" as base64, so a torn
    // ticket can still be examined. The times are stored as doubles, which hold milliseconds since
    // the epoch exactly.
    Ledger journal(path);
    for (const ReceivedTicket &ticket : tickets)
        journal.append({{QStringLiteral("printer"), ticket.printer},
                        {QStringLiteral("first"), double(ticket.firstByteAt)},
                        {QStringLiteral("at"), double(ticket.lastByteAt)},
                        {QStringLiteral("torn"), ticket.torn},
                        {QStringLiteral("reset"), ticket.resetAfterTaking},
                        {QStringLiteral("text"), ticketText(ticket.bytes).value_or(QString::fromLatin1(ticket.bytes.toBase64()))}});
}

// A run ended from outside says so before it goes: a long run that vanished without a word
// gives no verdict and no clue.
void sayWhichSignalEnded(int signal)
{
    // This runs inside a signal handler, where streams, QString and allocation are off limits:
    // hence a fixed buffer, digits placed by hand and a bare write. SIGTERM (15) gives '1' then
    // '5', SIGINT (2) just '2'. Two digits at most are handled, and the longest message stays well
    // within 64 bytes.
    char message[64] = "orvanel_rush: arrete par le signal ";
    std::size_t length = std::strlen(message);
    if (signal >= 10)
        message[length++] = char('0' + signal / 10);
    message[length++] = char('0' + signal % 10);
    message[length++] = '\n';
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, length);
    // With the default action restored, raising the signal again ends the process by that signal,
    // so a calling shell or script sees the real cause and not an ordinary exit code.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// SIGKILL cannot be caught, so a run ended that way still stops without a message.
void reportEndingSignals()
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        std::signal(signal, sayWhichSignalEnded);
}

} // namespace

// Returns 0 when the report holds, 1 when it does not, and 2 when our own servers fail to start,
// so a script can tell a failed evening from one that never began.
int runCoordinator(const QStringList &arguments)
{
    // Every line as it is written: a run cut short keeps what it said.
    std::cout << std::unitbuf;
    reportEndingSignals();
    const RunOptions options = parseRun(arguments);
    // Declared ahead of the servers, proxy and devices, so it is destroyed after them: the folder
    // is removed once those using it are gone. With --work it stays unused and the given folder is
    // kept.
    QTemporaryDir temporary;
    const QString work = options.workDir.isEmpty() ? temporary.path() : options.workDir;
    QDir().mkpath(work);
    StoreLocation store;
    std::unique_ptr<ServerStack> servers;
    std::unique_ptr<ServerProxy> proxy;
    // Two addresses are kept apart: this one is for the devices, store.serverUrl for the checker.
    // They differ when the run has its own servers, where devices go through the proxy and the
    // checker reads directly.
    QString deviceServerUrl = options.serverUrl;
    if (options.embedded) {
        store.embeddedFile = QDir(work).filePath(QStringLiteral("restaurant.sqlite"));
    } else if (!options.serverUrl.isEmpty()) {
        store.serverUrl = QUrl(options.serverUrl);
    } else {
        servers = std::make_unique<ServerStack>(work);
        // The start methods of ServerStack answer with an error text, empty on success. Failing
        // here ends the run before any device is started.
        if (const QString failure = servers->start(); !failure.isEmpty()) {
            std::cerr << "orvanel_rush: " << failure.toStdString() << std::endl;
            return 2;
        }
        store.serverUrl = servers->url();
        proxy = std::make_unique<ServerProxy>(servers->port());
        deviceServerUrl = QStringLiteral("ws://127.0.0.1:%1").arg(proxy->port());
    }

    RushPrinter kitchen(QStringLiteral("cuisine"));
    RushPrinter bar(QStringLiteral("bar"));
    RushPrinter cash(QStringLiteral("caisse"));
    // Printer faults are drawn from these two. The cash printer is never put in a fault mode, and
    // its tickets are written to the journal but kept out of the evidence.
    QList<RushPrinter *> printers{&kitchen, &bar};

    // The end is an absolute time handed to each device, so one restarted halfway still stops with
    // the others instead of beginning a full service anew.
    const qint64 startedAt = nowMillis();
    const qint64 until = startedAt + options.seconds * 1000;
    std::vector<std::unique_ptr<DeviceProcess>> devices;
    for (int i = 0; i < options.devices; ++i) {
        const QString data = QDir(work).filePath(QStringLiteral("device-%1").arg(i));
        // Each device draws from its own seed: with --seed 3, device 2 gets 302. The barrier path
        // is the same for all of them, while the data folder is one per device and its log lies
        // beside that folder.
        QStringList deviceArguments{QStringLiteral("device"),
                                    QStringLiteral("--index"), QString::number(i),
                                    QStringLiteral("--seed"), QString::number(options.seed * 100 + quint64(i)),
                                    QStringLiteral("--data"), data,
                                    QStringLiteral("--until"), QString::number(until),
                                    QStringLiteral("--drain"), QString::number(options.drainSeconds),
                                    QStringLiteral("--barrier"), QDir(work).filePath(QStringLiteral("all-drained")),
                                    QStringLiteral("--printers"),
                                    QStringLiteral("%1,%2,%3").arg(kitchen.port()).arg(bar.port()).arg(cash.port())};
        if (!options.merges)
            deviceArguments << QStringLiteral("--no-merge");
        if (options.sharedSends)
            deviceArguments << QStringLiteral("--shared-sends");
        if (options.embedded)
            deviceArguments << QStringLiteral("--embedded") << store.embeddedFile;
        else
            deviceArguments << QStringLiteral("--server") << deviceServerUrl;
        devices.push_back(std::make_unique<DeviceProcess>(i, deviceArguments, data + QStringLiteral(".log")));
    }

    // A long run says how "Envoyer" goes slice by slice while it runs: a run cut short, or
    // read before its end, still gives its figures.
    QTimer progress;
    progress.setInterval(options.progressMinutes * 60 * 1000);
    // Reads the ledgers from disk while the devices are still running, and the tickets from the
    // printers in memory, so the figures cover what has arrived so far. It fires only while an
    // event loop runs, as in waitFor. Minutes are whole: 119 seconds shows as 1.
    QObject::connect(&progress, &QTimer::timeout, [&] {
        QList<QList<QJsonObject>> ledgers;
        for (int i = 0; i < options.devices; ++i)
            ledgers.append(Ledger::read(QDir(work).filePath(QStringLiteral("device-%1/ledger.jsonl").arg(i))));
        std::cout << "En cours, " << (nowMillis() - startedAt) / 60000 << " min:\n"
                  << sliceTable(timedSends(ledgers, kitchen.tickets() + bar.tickets()), startedAt).toStdString() << std::flush;
    });
    if (options.progressMinutes > 0)
        progress.start();

    RushReport report;
    QList<qint64> deviceKills;
    Ledger faultJournal(QDir(work).filePath(QStringLiteral("faults.jsonl")));
    // The same seed and options draw the same order of faults, targets and durations, since the
    // draws do not depend on the clock. How many of them fit into the run does.
    QRandomGenerator faults(options.seed);
    // Faults come one after another, each lasting a few seconds, and stop with the service.
    while (nowMillis() < until - 5000 && !options.faults.isEmpty()) {
        // A pause of 1000 to 3999 ms. The loop last tests the time 5 seconds before `until`, so
        // even after the longest pause the next fault is drawn about a second before the service
        // ends.
        waitFor(1000 + int(faults.bounded(3000u)));
        const QString fault = options.faults.at(int(faults.bounded(quint32(options.faults.size()))));
        // From 1000 to 4999 ms; several branches below use a fraction of it. It is drawn before
        // the branch is known, which keeps the sequence of draws the same for every fault.
        const int lasting = 1000 + int(faults.bounded(4000u));
        if (fault.startsWith(QStringLiteral("printer-"))) {
            RushPrinter *printer = printers.at(int(faults.bounded(quint32(printers.size()))));
            // Three names are matched and any other "printer-" name falls to takeAllThenReset,
            // which is how printer-take-all-reset gets its mode. A new printer fault needs its own
            // case here.
            const RushPrinter::Mode mode = fault == QLatin1String("printer-refuse") ? RushPrinter::Mode::refusing
                                           : fault == QLatin1String("printer-stall") ? RushPrinter::Mode::stalled
                                           : fault == QLatin1String("printer-reset-mid-ticket") ? RushPrinter::Mode::resetMidTicket
                                                                                     : RushPrinter::Mode::takeAllThenReset;
            printer->setMode(mode);
            faultJournal.append({{QStringLiteral("fault"), fault}, {QStringLiteral("printer"), printer->name()}});
            waitFor(lasting);
            printer->setMode(RushPrinter::Mode::working);
            faultJournal.append({{QStringLiteral("fault"), fault}, {QStringLiteral("end"), true}});
        } else if (fault == QLatin1String("device-kill")) {
            DeviceProcess &device = *devices.at(faults.bounded(quint32(devices.size())));
            // A device may already have ended by itself. Starting it again would hide its exit
            // code from the check at the end, so the turn is dropped and not counted.
            if (!device.running())
                continue;
            device.killHard();
            // Noted once the process is gone. The checker takes these times as evidence, because a
            // kill close to a print can excuse one extra copy of a ticket.
            deviceKills.append(nowMillis());
            faultJournal.append({{QStringLiteral("fault"), fault}, {QStringLiteral("device"), device.index()}});
            // The device stays down between 550 ms (300 + 1000 / 4) and 1549 ms (300 + 4999 / 4).
            waitFor(300 + lasting / 4);
            device.start();
        } else if (fault == QLatin1String("proxy-cut") && proxy) {
            // Just as a ticket comes out, while its device records the print: a cut at a
            // random moment almost never lands there.
            waitForNextTicket({&kitchen, &bar, &cash}, lasting);
            // A cut is a single moment, so unlike the lasting faults it gets no "end" entry in the
            // journal.
            proxy->cutAll();
            faultJournal.append({{QStringLiteral("fault"), fault}});
        } else if (fault == QLatin1String("proxy-lose-answers") && proxy) {
            proxy->setLosingAnswers(true);
            faultJournal.append({{QStringLiteral("fault"), fault}});
            waitFor(lasting / 2);
            proxy->setLosingAnswers(false);
            faultJournal.append({{QStringLiteral("fault"), fault}, {QStringLiteral("end"), true}});
        } else if (fault == QLatin1String("server-kill") && servers) {
            servers->killServer();
            faultJournal.append({{QStringLiteral("fault"), fault}});
            waitFor(lasting / 4);
            // A server that does not come back is reported, but the run goes on and the fault
            // still counts: the evening is judged with whatever the devices managed.
            if (const QString failure = servers->startServer(); !failure.isEmpty())
                std::cerr << "orvanel_rush: " << failure.toStdString() << std::endl;
        } else if (fault == QLatin1String("server-away") && servers) {
            // Away for seconds: long enough for several devices to press "Envoyer" meanwhile.
            servers->killServer();
            faultJournal.append({{QStringLiteral("fault"), fault}});
            waitFor(lasting);
            if (const QString failure = servers->startServer(); !failure.isEmpty())
                std::cerr << "orvanel_rush: " << failure.toStdString() << std::endl;
            faultJournal.append({{QStringLiteral("fault"), fault}, {QStringLiteral("end"), true}});
        } else if (fault == QLatin1String("postgres-restart") && servers) {
            faultJournal.append({{QStringLiteral("fault"), fault}});
            if (const QString failure = servers->restartPostgres(); !failure.isEmpty())
                std::cerr << "orvanel_rush: " << failure.toStdString() << std::endl;
        } else {
            // Reached by a link or server fault when the run has no proxy or servers of its own,
            // for example --embedded with --faults proxy-cut, and by unknown names. The pause has
            // been spent, but nothing is counted.
            continue;
        }
        ++report.faults[fault];
    }

    // Devices stop their waiters at `until`, then send what is pending and wait for their queues.
    const qint64 deadline = until + qint64(options.drainSeconds + 30) * 1000;
    auto anyRunning = [&] {
        return std::any_of(devices.begin(), devices.end(), [](const auto &device) { return device->running(); });
    };
    // A device that is no longer running counts as drained, so one that died does not hold up the
    // others until the deadline. Its exit is judged further down.
    const auto allDrained = [&] {
        for (int i = 0; i < options.devices; ++i)
            if (devices.at(std::size_t(i))->running()
                && !QFile::exists(QDir(work).filePath(QStringLiteral("device-%1/drained").arg(i))))
                return false;
        return true;
    };
    // With the default drain of 60 seconds the deadline falls 90 seconds after `until`. The
    // barrier below is created even when it passes, and devices then get 10 more seconds to exit.
    while (!allDrained() && nowMillis() < deadline)
        waitFor(200);
    // Opening for writing creates the empty file at the path each device received as --barrier. It
    // must not appear before the wait above ends, or devices could take the others for drained.
    QFile(QDir(work).filePath(QStringLiteral("all-drained"))).open(QIODevice::WriteOnly);
    while (anyRunning() && nowMillis() < deadline + 10000)
        waitFor(200);
    // Allows up to 5 seconds for the last connections to close, so that a ticket still on its way
    // is complete when the evidence is taken.
    for (int i = 0; i < 50 && (kitchen.openConnections() + bar.openConnections() > 0); ++i)
        waitFor(100);

    RushEvidence evidence;
    // `ended` refers to an element inside report.invariants, and appending another invariant may
    // move it. Use it no later than this loop, before checkEvening receives the report.
    auto &ended = report.invariants.emplace_back(RushReport::Invariant{QStringLiteral("appareil termine proprement"), 0, {}});
    for (int i = 0; i < options.devices; ++i) {
        const QString data = QDir(work).filePath(QStringLiteral("device-%1").arg(i));
        ++ended.checked;
        // Still running after the deadline, a non-zero code and death by signal (-1) each count as
        // a violation. The ledger and cache are read all the same, so a failed device's sends stay
        // in the evidence.
        if (devices.at(std::size_t(i))->running() || devices.at(std::size_t(i))->exitCode() != 0)
            ended.violations.append(QStringLiteral("appareil %1 (voir %2.log)").arg(i).arg(data));
        evidence.ledgers.append(Ledger::read(QDir(data).filePath(QStringLiteral("ledger.jsonl"))));
        evidence.caches.append(readCache(QDir(data).filePath(QStringLiteral("cache.json"))));
    }
    // Kills any device that outlived its time, so none can write to the store while the checker
    // reads it.
    devices.clear();
    {
        // The checker opens the store like one more client, with its own data folder and session
        // id, so it borrows no device's local state. The block closes that access before the
        // verdict.
        const QString checkerData = QDir(work).filePath(QStringLiteral("checker"));
        QDir().mkpath(checkerData);
        auto documents = openStore(store, checkerData);
        orders::FirestoreRoomOrdersStore sessions(documents, kRestaurant,
                                                  orders::FirestoreRoomOrdersStore::makeDeviceSessionId(QStringLiteral("checker")),
                                                  std::make_shared<core::SystemClock>());
        evidence.stored = testsupport::runTask(sessions.readTables());
    }
    evidence.tickets = kitchen.tickets() + bar.tickets();
    evidence.deviceKills = deviceKills;
    evidence.startedAt = startedAt;
    writeTickets(evidence.tickets + cash.tickets(), QDir(work).filePath(QStringLiteral("tickets.jsonl")));
    checkEvening(evidence, report);
    // A build with a fault put in on purpose says so beside its results, so that violations are
    // not mistaken for a real regression.
    if (const QString fault = deliberateFaultName(); !fault.isEmpty())
        std::cout << "Panne volontaire compilee: " << fault.toStdString() << std::endl;
    std::cout << report.table().toStdString() << std::flush;
    std::cout << (report.holds() ? "Tous les invariants tiennent." : "Des invariants sont violes.") << std::endl;
    return report.holds() ? 0 : 1;
}

} // namespace rush
