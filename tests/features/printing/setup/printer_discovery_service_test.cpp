#include "features/printing/application/printer_discovery_service.h"

#include "tests/features/printing/support/local_printer_listener.h"
#include "tests/features/printing/support/task_runner.h"

#include <QCoroTimer>
#include <QHash>

#include <gtest/gtest.h>

using namespace printing;
using printingtest::LocalPrinterListener;

struct PrefixCase {
    // Becomes the suffix of the test name, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    const char *name;
    QStringList addresses;
    QStringList prefixes;
};

class PrivatePrefixTest : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(PrivatePrefixTest, KeepsOnlyPrivateIpv4Networks)
{
    EXPECT_EQ(PrinterDiscoveryService::detectPrivatePrefixes(GetParam().addresses), GetParam().prefixes);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, PrivatePrefixTest,
    ::testing::Values(
        PrefixCase{"SortedAsText", {"192.168.1.20", "10.0.0.5"}, {"10.0.0", "192.168.1"}},
        PrefixCase{"TextOrderNotNumeric", {"192.168.2.1", "192.168.10.1"}, {"192.168.10", "192.168.2"}},
        PrefixCase{"SameNetworkOnce", {"192.168.1.20", "192.168.1.21"}, {"192.168.1"}},
        PrefixCase{"Range172", {"172.16.0.4", "172.31.9.9", "172.15.0.1", "172.32.0.1"}, {"172.16.0", "172.31.9"}},
        PrefixCase{"NeverLinkLocalPublicOrLoopback",
                   {"169.254.3.4", "8.8.8.8", "127.0.0.1", "fe80::1", "::1"},
                   {}},
        PrefixCase{"LeadingZerosVanish", {"010.000.007.1"}, {"10.0.7"}}),
    [](const auto &info) { return info.param.name; });

TEST(PrinterDiscoveryTest, AddressesSortByEachNumber)
{
    EXPECT_EQ(PrinterDiscoveryService::ipToSortable(QStringLiteral("192.168.1.5")), "192.168.001.005");
    // Padding each number to three digits makes text order equal numeric order; a part that is not
    // a number, like the x here, counts as 000.
    EXPECT_EQ(PrinterDiscoveryService::ipToSortable(QStringLiteral("10.x.1.40")), "010.000.001.040");
}

namespace {

// Probes that send every address to a local target, or to nothing; keeps the order in
// which hosts were probed and the highest number of probes open at once.
struct ProbeLog {
    QHash<QString, int> localPorts; // address -> listener port on 127.0.0.1
    QStringList probed;
    int open = 0;
    int peakOpen = 0;
};

// The coroutine reads log through the lambda object itself, so the returned probe must stay alive
// until the probes it started have finished.
PrinterDiscoveryService::Probe localProbe(std::shared_ptr<ProbeLog> log)
{
    return [log](QString ip, int port) -> QCoro::Task<bool> {
        log->probed.append(ip + QLatin1Char(':') + QString::number(port));
        ++log->open;
        // Updated before the first suspension, so a probe counts as open from the moment it is
        // called.
        log->peakOpen = std::max(log->peakOpen, log->open);
        bool answered = false;
        if (const auto target = log->localPorts.constFind(ip); target != log->localPorts.cend()) {
            auto probing = PrinterDiscoveryService::tcpProbe(std::make_shared<core::SystemTimerFactory>(),
                                                             QStringLiteral("127.0.0.1"), *target,
                                                             PrinterDiscoveryService::connectTimeout);
            answered = co_await probing;
        } else {
            // A silent host: the probe waits a moment and gives up.
            QTimer wait;
            // The suspension matters: a probe that returned at once would close before the next
            // one opened, and peakOpen could not build up.
            wait.setSingleShot(true);
            wait.start(1);
            co_await wait;
        }
        --log->open;
        co_return answered;
    };
}

// Turns the event loop while waiting, since the timers and sockets behind the probes make no
// progress without it.
QList<DiscoveredPrinterDevice> scan(PrinterDiscoveryService &service)
{
    printingtest::TaskRunner<QList<DiscoveredPrinterDevice>> running(service.scanLanPrinters());
    EXPECT_TRUE(QTest::qWaitFor([&] { return running.isDone(); }, 60000));
    return running.result();
}

} // namespace

TEST(PrinterDiscoveryTest, FindsListeningHostsInOrderWithAtMost32ProbesOpen)
{
    LocalPrinterListener first;
    LocalPrinterListener second;
    auto log = std::make_shared<ProbeLog>();
    log->localPorts = {{QStringLiteral("192.168.1.40"), first.port()}, {QStringLiteral("192.168.1.5"), second.port()}};
    PrinterDiscoveryService service(nullptr, [] { return QStringList{"192.168.1.20", "10.0.0.5", "172.32.0.1"}; },
                                    localProbe(log));

    const auto found = scan(service);

    ASSERT_EQ(found.size(), 2);
    // The result carries the scanned port 9100, not the listener's own port, because the
    // redirection happens inside the probe. The order is numeric: as text, .40 would come before
    // .5.
    EXPECT_EQ(found[0], (DiscoveredPrinterDevice{"192.168.1.5", 9100, "192.168.1"}));
    EXPECT_EQ(found[1], (DiscoveredPrinterDevice{"192.168.1.40", 9100, "192.168.1"}));
    EXPECT_EQ(found[0].suggestedName(), "Imprimante LAN 192.168.1.5");
    // 10.0.0.x first, each network's hosts 1 to 254 on 9100 only, nothing else.
    ASSERT_EQ(log->probed.size(), 2 * 254);
    EXPECT_EQ(log->probed.first(), "10.0.0.1:9100");
    EXPECT_EQ(log->probed.at(253), "10.0.0.254:9100");
    EXPECT_EQ(log->probed.at(254), "192.168.1.1:9100");
    EXPECT_EQ(log->probed.last(), "192.168.1.254:9100");
    // Equality checks both sides: the limit is not exceeded, and the scan does use all of it.
    EXPECT_EQ(log->peakOpen, PrinterDiscoveryService::maxProbesAtOnce);
    // Probes only connect: the listeners received no byte by the time each probe closed.
    EXPECT_GE(first.connectionCount(), 1);
    EXPECT_GE(second.connectionCount(), 1);
    // Waits until every accepted connection has its payload entry, so that the loop below misses
    // none.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return first.receivedPayloads().size() == first.connectionCount()
            && second.receivedPayloads().size() == second.connectionCount();
    }, 10000));
    for (const QByteArray &payload : first.receivedPayloads() + second.receivedPayloads())
        EXPECT_TRUE(payload.isEmpty());
}

TEST(PrinterDiscoveryTest, NoPrivateNetworkMeansNoProbe)
{
    auto log = std::make_shared<ProbeLog>();
    // Loopback, link-local and public addresses give no prefix, so the scan ends without calling
    // the probe.
    PrinterDiscoveryService service(nullptr, [] { return QStringList{"127.0.0.1", "169.254.1.1", "8.8.4.4"}; },
                                    localProbe(log));
    EXPECT_TRUE(scan(service).isEmpty());
    EXPECT_TRUE(log->probed.isEmpty());
}
