// orvanel_load: many devices listening on their restaurant's open orders on one document
// server, one writer per restaurant changing them at a steady rate. Prints, per change, how
// long it took to reach every device, and the server's CPU and resident memory.
//
//   ulimit -n 4096 && ORVANEL_TEST_PG_URL=postgresql://... build/bench/load/orvanel_load --devices 500
//   ... orvanel_load --devices 1980 --restaurants 330 --rate 1 --changes 30 --open-orders 5
//
// The generator and the server (started by it, inheriting the limit) each hold one socket
// per device, beside their other files: raise the limit of open files well above the
// devices. The server runs on a fresh schema with open rules.
#include "docdb_bench_support.h"
#include "listening_device.h"
#include "load_clock.h"
#include "server_process.h"
#include "steady_writer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace load;
using benchsupport::percentile;

namespace {

// The defaults are repeated as text in parseOptions(), which overwrites every field; a new default
// has to be set in both places. The changes and the rate count per restaurant, the devices and
// threads for the whole run.
struct Options {
    int devices = 500;
    int changes = 200;
    int ratePerSecond = 10;
    int threads = 4;
    int openOrders = 20;
    int restaurants = 1;
    QString server;
    QByteArray databaseUrl;
};

Options parseOptions(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Devices listening on one document server, one writer per restaurant."));
    parser.addHelpOption();
    const QCommandLineOption devices(QStringLiteral("devices"), QStringLiteral("Listening devices."), QStringLiteral("n"),
                                     QStringLiteral("500"));
    const QCommandLineOption changes(QStringLiteral("changes"), QStringLiteral("Changes written per restaurant."),
                                     QStringLiteral("n"), QStringLiteral("200"));
    const QCommandLineOption rate(QStringLiteral("rate"), QStringLiteral("Changes per second per restaurant."),
                                  QStringLiteral("n"), QStringLiteral("10"));
    const QCommandLineOption restaurants(QStringLiteral("restaurants"),
                                         QStringLiteral("Restaurants the devices are spread over, one writer each."),
                                         QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption threads(QStringLiteral("threads"), QStringLiteral("Threads running the devices."),
                                     QStringLiteral("n"), QStringLiteral("4"));
    const QCommandLineOption openOrders(QStringLiteral("open-orders"), QStringLiteral("Open orders of the restaurant."),
                                        QStringLiteral("n"), QStringLiteral("20"));
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("The orvanel_server program."),
                                    QStringLiteral("path"), QStringLiteral(ORVANEL_SERVER_BIN));
    const QCommandLineOption database(QStringLiteral("database"),
                                      QStringLiteral("libpq URL (default: ORVANEL_TEST_PG_URL)."), QStringLiteral("url"),
                                      QString::fromUtf8(qgetenv("ORVANEL_TEST_PG_URL")));
    parser.addOptions({devices, changes, rate, threads, openOrders, restaurants, server, database});
    parser.process(app);
    Options options;
    // toInt() gives 0 for text that is no number, which the lower bounds turn into 1. The device
    // count is settled first because it is the upper bound for threads and restaurants: that way
    // no thread and no restaurant is left without a device. With 3 devices, 8 threads asked for
    // become 3.
    options.devices = std::max(1, parser.value(devices).toInt());
    options.changes = std::max(1, parser.value(changes).toInt());
    options.ratePerSecond = std::max(1, parser.value(rate).toInt());
    options.threads = std::clamp(parser.value(threads).toInt(), 1, options.devices);
    options.openOrders = std::max(1, parser.value(openOrders).toInt());
    options.restaurants = std::clamp(parser.value(restaurants).toInt(), 1, options.devices);
    options.server = parser.value(server);
    options.databaseUrl = parser.value(database).toUtf8();
    return options;
}

// Turns the event loop until `done` holds or the time is up.
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    // The wait runs a nested event loop, so timers and sockets of this thread keep working
    // meanwhile. `done` is tested before the loop, where a condition that already holds costs no
    // wait, then every 5 ms, and once more at the end, so one that comes true just at the timeout
    // still counts.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
    return done();
}

void printRow(const char *what, const std::vector<double> &ms)
{
    // An empty list gets a dash, so percentile() is not asked about a list without samples. The
    // fraction 1.0 below stands for the maximum.
    if (ms.empty()) {
        std::printf("%-34s %8s\n", what, "-");
        return;
    }
    std::printf("%-34s %8.1f %8.1f %8.1f %8zu\n", what, percentile(ms, 0.5), percentile(ms, 0.99), percentile(ms, 1.0),
                ms.size());
}

// One thread and the devices it runs; the devices live and die on that thread.
class DeviceThread {
public:
    // `queries`: one per device.
    DeviceThread(int changes, DeviceTally &tally, const QUrl &url, const std::vector<docdb::Query> &queries)
    {
        // The anchor is moved to the running thread, so the call below is queued and the group,
        // with its sockets, is created on that thread. The constructor returns before this has
        // happened. The url and the queries are captured as copies because the caller's may be
        // gone by then; the tally is a reference and has to outlive this object.
        m_thread.start();
        m_anchor.moveToThread(&m_thread);
        QMetaObject::invokeMethod(&m_anchor, [=, this, &tally] {
            m_group = new DeviceGroup(int(queries.size()), changes, tally);
            m_group->start(url, queries);
        });
    }
    ~DeviceThread()
    {
        // The group has to be deleted on its own thread while that thread's event loop still
        // turns, hence the blocking call before quit(). The creation was queued earlier and so has
        // run by then. Destroying this object from the device thread itself would deadlock.
        QMetaObject::invokeMethod(&m_anchor, [this] { delete m_group; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    // Read once the pushes are all counted (or the wait is over).
    const DeviceGroup &group() const { return *m_group; }

private:
    QThread m_thread;
    QObject m_anchor;
    // Set on the device thread. The main thread may read it only after a count in the tally has
    // shown that the devices of this group are listening.
    DeviceGroup *m_group = nullptr;
};

} // namespace

// Runs in phases whose order the figures rest on: start the server, store the open orders, connect
// the devices, write the changes, evaluate. Returns 2 when there is no database or the server does
// not start, and 1 when a later phase fails, a push is missing or a failure was counted.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(app);
    if (options.databaseUrl.isEmpty()) {
        std::fprintf(stderr, "no database: set ORVANEL_TEST_PG_URL or --database\n");
        return 2;
    }

    ServerProcess server(options.server, options.databaseUrl);
    if (!server.start())
        return 2;
    // Measured before any writer or device connects, as the base for the two later readings.
    const ResidentMemory idle = residentMemory(server.pid());

    // One restaurant as before; several, each its own.
    const auto collectionOf = [&](int restaurant) {
        return options.restaurants == 1 ? QStringLiteral("restaurants/load/room_orders")
                                        : QStringLiteral("restaurants/load_%1/room_orders").arg(restaurant);
    };
    std::vector<std::unique_ptr<SteadyWriter>> writers;
    int prepared = 0;
    for (int r = 0; r < options.restaurants; ++r) {
        writers.push_back(std::make_unique<SteadyWriter>(collectionOf(r), options.openOrders));
        // All writers prepare side by side; the callback counts those that are done, and the wait
        // below gives them 60 seconds together.
        writers.back()->prepare(server.url(), [&] { ++prepared; });
    }
    if (!waitFor([&] { return prepared == options.restaurants; }, 60000)) {
        std::fprintf(stderr, "the open orders could not be stored\n");
        return 1;
    }

    // Device d listens to restaurant d % restaurants.
    const auto restaurantOf = [&](int device) { return device % options.restaurants; };
    // Declared before the threads, and so destroyed after them: the devices hold a reference to
    // it, also when main returns early.
    DeviceTally tally;
    std::vector<std::unique_ptr<DeviceThread>> threads;
    std::vector<int> firstDeviceOf;
    const qint64 connectStart = steadyNs();
    for (int t = 0, first = 0; t < options.threads; ++t) {
        // The first threads take the remainder: 10 devices on 4 threads make 3, 3, 2 and 2, with
        // first devices 0, 3, 6 and 8.
        const int devices = options.devices / options.threads + (t < options.devices % options.threads ? 1 : 0);
        std::vector<docdb::Query> queries;
        for (int d = first; d < first + devices; ++d)
            queries.push_back(docdb::Query{collectionOf(restaurantOf(d))}.where(QStringLiteral("isClosed"),
                                                                                 docdb::FilterOp::Equal,
                                                                                 docdb::Value(false)));
        // Kept to turn a thread's local device index back into the device number, and from there
        // into its restaurant, when the results are read.
        firstDeviceOf.push_back(first);
        threads.push_back(std::make_unique<DeviceThread>(options.changes, tally, server.url(), queries));
        first += devices;
    }
    // A failure ends the wait at once: a device that cannot listen stops the chain of its group,
    // so the full count would not be reached and the wait would last the whole 300 seconds.
    if (!waitFor([&] { return tally.listening.load() == options.devices || tally.failures.load() > 0; }, 300000)
        || tally.failures.load() > 0) {
        std::fprintf(stderr, "%d of %d devices listening, %d failures\n", tally.listening.load(), options.devices,
                     tally.failures.load());
        return 1;
    }
    const double connectSeconds = double(steadyNs() - connectStart) / 1e9;
    // The condition is constantly false, which makes this a pause of one second, with the event
    // loop turning, between the last connection and the memory reading.
    waitFor([] { return false; }, 1000);
    const ResidentMemory listening = residentMemory(server.pid());

    // The restaurants' writers start spread over one interval, not all at once.
    int written = 0;
    // Whole milliseconds: 10 changes per second give 100 ms, while 3 give 333 ms, a trace faster
    // than asked.
    const int intervalMs = 1000 / options.ratePerSecond;
    const double cpuBefore = cpuSeconds(server.pid());
    const double mainCpuBefore = mainThreadCpuSeconds(server.pid());
    const qint64 runStart = steadyNs();
    for (int r = 0; r < options.restaurants; ++r) {
        // With an interval of 100 ms and 4 restaurants the writers start at 0, 25, 50 and 75 ms.
        // `r` is captured as a copy, because the loop has moved on when the timer fires.
        QTimer::singleShot(intervalMs * r / options.restaurants, [&, r] {
            writers[size_t(r)]->run(options.changes, std::chrono::milliseconds(intervalMs), [&] { ++written; });
        });
    }
    // A device listens to one restaurant and so expects that restaurant's changes once each,
    // whatever the number of restaurants: 500 devices and 200 changes make 100000. Widening before
    // the multiplication keeps large runs from overflowing int.
    const qint64 expected = qint64(options.devices) * options.changes;
    const int runMs = options.changes * intervalMs;
    // Both conditions are needed, since the last push may come before or after the writer reports
    // that it is done. The acquire load pairs with the devices' release, so the arrival times can
    // be read afterwards. The result is not looked at: changes that did not arrive in time are
    // counted as missing below. At 200 changes of 100 ms the limit is 50 seconds.
    waitFor([&] {
        return written == options.restaurants && tally.changesReceived.load(std::memory_order_acquire) == expected;
    }, runMs + 30000);
    const double runSeconds = double(steadyNs() - runStart) / 1e9;
    // CPU seconds per second of the run: 2 seconds used in a run of 20 give 0.1, printed as 10
    // percent of one core. Several busy threads together can exceed 100.
    const double serverCpu = (cpuSeconds(server.pid()) - cpuBefore) / runSeconds;
    const double mainThreadCpu = (mainThreadCpuSeconds(server.pid()) - mainCpuBefore) / runSeconds;
    const ResidentMemory after = residentMemory(server.pid());

    std::vector<double> perDevice;
    // Per restaurant and change: the last of its devices.
    std::vector<double> lastDevice(size_t(options.restaurants) * size_t(options.changes), 0);
    std::vector<double> commits;
    qint64 missing = 0;
    for (size_t t = 0; t < threads.size(); ++t) {
        const std::vector<ListeningDevice *> &devices = threads[t]->group().devices();
        for (size_t i = 0; i < devices.size(); ++i) {
            const int restaurant = restaurantOf(firstDeviceOf[t] + int(i));
            const SteadyWriter &writer = *writers[size_t(restaurant)];
            for (int change = 0; change < options.changes; ++change) {
                const qint64 arrived = devices[i]->arrivalsNs()[size_t(change)];
                if (arrived < 0) {
                    ++missing;
                    continue;
                }
                // Both times come from the same steady clock, so their difference holds across
                // threads; nanoseconds become milliseconds.
                const double ms = double(arrived - writer.sentNs()[size_t(change)]) / 1e6;
                perDevice.push_back(ms);
                // The flat list holds one block of changes per restaurant: restaurant 2, change 5
                // of 200 is slot 405. The devices of a restaurant may sit on different threads, so
                // the maximum is gathered over all of them.
                double &last = lastDevice[size_t(restaurant) * size_t(options.changes) + size_t(change)];
                last = std::max(last, ms);
            }
        }
    }
    int writerFailures = 0;
    for (const auto &writer : writers) {
        writerFailures += writer->failures();
        for (int change = 0; change < options.changes; ++change) {
            // A negative answer time gives no sample, so the row of commits may show fewer samples
            // than changes were written.
            if (writer->answeredNs()[size_t(change)] >= 0)
                commits.push_back(double(writer->answeredNs()[size_t(change)] - writer->sentNs()[size_t(change)]) / 1e6);
        }
    }
    const int deviceFailures = tally.failures.load();
    // Deletes the devices, so their arrival times must have been read out by now. The server is
    // still running here, as it was declared first and is destroyed last.
    threads.clear();

    std::printf("\n%d devices listening in %d restaurant(s) on %d open orders each (%d threads, all connected in "
                "%.1f s); %d changes at %d/s per restaurant\n\n",
                options.devices, options.restaurants, options.openOrders, options.threads, connectSeconds,
                options.changes, options.ratePerSecond);
    std::printf("%-34s %8s %8s %8s %8s\n", "from commit sent, ms", "p50", "p99", "max", "samples");
    printRow("commit answered", commits);
    printRow("push reached a device", perDevice);
    printRow(options.restaurants == 1 ? "push reached every device" : "push reached its restaurant's all", lastDevice);
    std::printf("\n%-34s %8s %8s\n", "server CPU during the changes, %", "all", "main");
    std::printf("%-34s %8.0f %8.0f\n", "of one core", serverCpu * 100, mainThreadCpu * 100);
    std::printf("\n%-34s %8s %8s\n", "server resident memory, MB", "VmRSS", "VmHWM");
    std::printf("%-34s %8.1f %8.1f\n", "started, no device", idle.currentMb, idle.peakMb);
    std::printf("%-34s %8.1f %8.1f\n", "all devices listening", listening.currentMb, listening.peakMb);
    std::printf("%-34s %8.1f %8.1f\n", "after the changes", after.currentMb, after.peakMb);
    std::printf("\ntargets: push reached every device p99 within 200 ms (one restaurant), within 50 ms (restaurants "
                "of six at 1/s); VmRSS under 300 MB\n");
    std::printf("missing pushes: %lld, failures: device %d, writer %d\n", static_cast<long long>(missing),
                deviceFailures, writerFailures);
    // The targets printed above are for the reader alone: a slow run in which every push arrived
    // and nothing failed still returns 0.
    return missing == 0 && deviceFailures == 0 && writerFailures == 0 ? 0 : 1;
}
