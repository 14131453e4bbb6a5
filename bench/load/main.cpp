// orvanel_load: many devices listening on one restaurant's open orders on one document
// server, one writer changing them at a steady rate. Prints, per change, how long it took
// to reach every device, and the server's resident memory.
//
//   ORVANEL_TEST_PG_URL=postgresql://... orvanel_load --devices 500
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

namespace {

struct Options {
    int devices = 500;
    int changes = 200;
    int ratePerSecond = 10;
    int threads = 4;
    int openOrders = 20;
    QString server;
    QByteArray databaseUrl;
};

Options parseOptions(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Devices listening on one document server, one writer."));
    parser.addHelpOption();
    const QCommandLineOption devices(QStringLiteral("devices"), QStringLiteral("Listening devices."), QStringLiteral("n"),
                                     QStringLiteral("500"));
    const QCommandLineOption changes(QStringLiteral("changes"), QStringLiteral("Changes written."), QStringLiteral("n"),
                                     QStringLiteral("200"));
    const QCommandLineOption rate(QStringLiteral("rate"), QStringLiteral("Changes per second."), QStringLiteral("n"),
                                  QStringLiteral("10"));
    const QCommandLineOption threads(QStringLiteral("threads"), QStringLiteral("Threads running the devices."),
                                     QStringLiteral("n"), QStringLiteral("4"));
    const QCommandLineOption openOrders(QStringLiteral("open-orders"), QStringLiteral("Open orders of the restaurant."),
                                        QStringLiteral("n"), QStringLiteral("20"));
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("The orvanel_server program."),
                                    QStringLiteral("path"), QStringLiteral(ORVANEL_SERVER_BIN));
    const QCommandLineOption database(QStringLiteral("database"),
                                      QStringLiteral("libpq URL (default: ORVANEL_TEST_PG_URL)."), QStringLiteral("url"),
                                      QString::fromUtf8(qgetenv("ORVANEL_TEST_PG_URL")));
    parser.addOptions({devices, changes, rate, threads, openOrders, server, database});
    parser.process(app);
    Options options;
    options.devices = std::max(1, parser.value(devices).toInt());
    options.changes = std::max(1, parser.value(changes).toInt());
    options.ratePerSecond = std::max(1, parser.value(rate).toInt());
    options.threads = std::clamp(parser.value(threads).toInt(), 1, options.devices);
    options.openOrders = std::max(1, parser.value(openOrders).toInt());
    options.server = parser.value(server);
    options.databaseUrl = parser.value(database).toUtf8();
    return options;
}

// Turns the event loop until `done` holds or the time is up.
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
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

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

void printRow(const char *what, const std::vector<double> &ms)
{
    std::printf("%-34s %8.1f %8.1f %8.1f %8zu\n", what, percentile(ms, 0.5), percentile(ms, 0.99), percentile(ms, 1.0),
                ms.size());
}

// One thread and the devices it runs; the devices live and die on that thread.
class DeviceThread {
public:
    DeviceThread(int devices, int changes, DeviceTally &tally, const QUrl &url, const docdb::Query &query)
    {
        m_thread.start();
        m_anchor.moveToThread(&m_thread);
        QMetaObject::invokeMethod(&m_anchor, [=, this, &tally] {
            m_group = new DeviceGroup(devices, changes, tally);
            m_group->start(url, query);
        });
    }
    ~DeviceThread()
    {
        QMetaObject::invokeMethod(&m_anchor, [this] { delete m_group; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    // Read once the pushes are all counted (or the wait is over).
    const DeviceGroup &group() const { return *m_group; }

private:
    QThread m_thread;
    QObject m_anchor;
    DeviceGroup *m_group = nullptr;
};

} // namespace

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
    const ResidentMemory idle = residentMemory(server.pid());

    const QString collection = QStringLiteral("restaurants/load/room_orders");
    SteadyWriter writer(collection, options.openOrders);
    bool prepared = false;
    writer.prepare(server.url(), [&] { prepared = true; });
    if (!waitFor([&] { return prepared; }, 30000)) {
        std::fprintf(stderr, "the open orders could not be stored\n");
        return 1;
    }

    const docdb::Query openOrders =
        docdb::Query{collection}.where(QStringLiteral("isClosed"), docdb::FilterOp::Equal, docdb::Value(false));
    DeviceTally tally;
    std::vector<std::unique_ptr<DeviceThread>> threads;
    const qint64 connectStart = steadyNs();
    for (int t = 0; t < options.threads; ++t) {
        const int devices = options.devices / options.threads + (t < options.devices % options.threads ? 1 : 0);
        threads.push_back(std::make_unique<DeviceThread>(devices, options.changes, tally, server.url(), openOrders));
    }
    if (!waitFor([&] { return tally.listening.load() == options.devices || tally.failures.load() > 0; }, 300000)
        || tally.failures.load() > 0) {
        std::fprintf(stderr, "%d of %d devices listening, %d failures\n", tally.listening.load(), options.devices,
                     tally.failures.load());
        return 1;
    }
    const double connectSeconds = double(steadyNs() - connectStart) / 1e9;
    waitFor([] { return false; }, 1000);
    const ResidentMemory listening = residentMemory(server.pid());

    bool written = false;
    writer.run(options.changes, std::chrono::milliseconds(1000 / options.ratePerSecond), [&] { written = true; });
    const qint64 expected = qint64(options.devices) * options.changes;
    const int runMs = options.changes * 1000 / options.ratePerSecond;
    waitFor([&] { return written && tally.changesReceived.load(std::memory_order_acquire) == expected; },
            runMs + 30000);
    const ResidentMemory after = residentMemory(server.pid());

    std::vector<double> perDevice;
    std::vector<double> lastDevice(size_t(options.changes), 0);
    std::vector<double> commits;
    qint64 missing = 0;
    for (auto &thread : threads) {
        for (const ListeningDevice *device : thread->group().devices()) {
            for (int change = 0; change < options.changes; ++change) {
                const qint64 arrived = device->arrivalsNs()[size_t(change)];
                if (arrived < 0) {
                    ++missing;
                    continue;
                }
                const double ms = double(arrived - writer.sentNs()[size_t(change)]) / 1e6;
                perDevice.push_back(ms);
                lastDevice[size_t(change)] = std::max(lastDevice[size_t(change)], ms);
            }
        }
    }
    for (int change = 0; change < options.changes; ++change) {
        if (writer.answeredNs()[size_t(change)] >= 0)
            commits.push_back(double(writer.answeredNs()[size_t(change)] - writer.sentNs()[size_t(change)]) / 1e6);
    }
    const int deviceFailures = tally.failures.load();
    threads.clear();

    std::printf("\n%d devices listening on %d open orders (%d threads, all connected in %.1f s); "
                "%d changes at %d/s\n\n",
                options.devices, options.openOrders, options.threads, connectSeconds, options.changes,
                options.ratePerSecond);
    std::printf("%-34s %8s %8s %8s %8s\n", "from commit sent, ms", "p50", "p99", "max", "samples");
    printRow("commit answered", commits);
    printRow("push reached a device", perDevice);
    printRow("push reached every device", lastDevice);
    std::printf("\n%-34s %8s %8s\n", "server resident memory, MB", "VmRSS", "VmHWM");
    std::printf("%-34s %8.1f %8.1f\n", "started, no device", idle.currentMb, idle.peakMb);
    std::printf("%-34s %8.1f %8.1f\n", "all devices listening", listening.currentMb, listening.peakMb);
    std::printf("%-34s %8.1f %8.1f\n", "after the changes", after.currentMb, after.peakMb);
    std::printf("\nmissing pushes: %lld, failures: device %d, writer %d\n", static_cast<long long>(missing),
                deviceFailures, writer.failures());
    return missing == 0 && deviceFailures == 0 && writer.failures() == 0 ? 0 : 1;
}
