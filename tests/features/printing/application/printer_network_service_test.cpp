/*
 * Drives the network printing service against a local listener whose behaviour each test picks,
 * and checks the result code, the number of attempts and the bytes that arrive. Time is faked: the
 * service asks the shared RecordingTimers for its delays, a test waits until the expected one
 * shows up in the delays list, and then advances the clock by that amount. That order matters,
 * because a test has to know that a timeout or pause has begun before it can let it run out. Input
 * checks, retries, unconfirmed deliveries, status replies and the choice of source address are
 * covered in turn.
 */
#include "features/printing/application/printer_network_service.h"

#include "support/drain_events.h"
#include "tests/features/printing/support/fake_time.h"
#include "tests/features/printing/support/local_printer_listener.h"
#include "tests/features/printing/support/task_runner.h"
#include "tests/support/wait_limit.h"

#include <gtest/gtest.h>

using namespace printing;
using namespace std::chrono_literals;
using printingtest::LocalPrinterListener;
using printingtest::TaskRunner;
using Behaviour = LocalPrinterListener::Behaviour;

namespace {

class PrinterNetworkServiceTest : public ::testing::Test {
protected:
    // Runs a send to its end without moving the fake clock, so it suits cases that finish without
    // a pause or timeout running out. The others hold their own TaskRunner and advance the clock
    // while the task is pending.
    PrinterNetworkResult send(const QByteArray &bytes, const QString &ip, int port, int maxAttempts)
    {
        TaskRunner<PrinterNetworkResult> running(service.sendRawBytes(bytes, ip, port, maxAttempts));
        EXPECT_TRUE(running.waitForDone());
        return running.result();
    }

    // Must stay above the service, since members are initialised in declaration order and the
    // service receives this pointer. Tests keep using the same object to read the requested delays
    // and to move the clock.
    std::shared_ptr<printingtest::RecordingTimers> timers = std::make_shared<printingtest::RecordingTimers>();
    PrinterNetworkService service{timers};
};

PrinterNetworkResult failure(const char *code, const QString &message, int attempts)
{
    return {false, message, QString(code), attempts};
}

} // namespace

struct InputCase {
    // Becomes the suffix of the generated test name, so it has to be unique within the suite and
    // made of letters and digits.
    const char *name;
    QString ip;
    int port;
    QByteArray bytes;
    const char *code;
    QString message;
};

// The shared fixture already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would add a second Test base.
class PrinterNetworkInputTest : public PrinterNetworkServiceTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(PrinterNetworkInputTest, RefusesBeforeAnyConnection)
{
    const auto &c = GetParam();
    // Two attempts are allowed, yet zero are expected: a refusal of the input does not count as an
    // attempt.
    EXPECT_EQ(send(c.bytes, c.ip, c.port, 2), failure(c.code, c.message, 0));
    // A connection test takes no payload, so this case has nothing to refuse there and would go on
    // to a real connection to port 65535. Wrapping the code in QByteArray compares the text and
    // not the pointers.
    if (QByteArray(c.code) != "empty_payload") {
        TaskRunner<PrinterNetworkResult> test(service.testConnection(c.ip, c.port));
        ASSERT_TRUE(test.waitForDone());
        EXPECT_EQ(test.result(), failure(c.code, c.message, 0));
    }
    // An empty list shows that not even the connection timeout was started.
    EXPECT_TRUE(timers->delays.isEmpty());
}

// Two cases pair a bad address with an empty payload and expect the address error, which fixes the
// order of the checks. Spaces alone count as a missing address, not an invalid one. For ports, 0
// and 65536 are refused, while 65535 passes and leaves the empty payload as the reported error.
INSTANTIATE_TEST_SUITE_P(
    Addresses, PrinterNetworkInputTest,
    ::testing::Values(
        InputCase{"blank", "  ", 9100, "x", "missing_ip", "Adresse IP manquante."},
        InputCase{"blankBeforeEmptyPayload", "", 9100, "", "missing_ip", "Adresse IP manquante."},
        InputCase{"hostName", "printer.local", 9100, "x", "invalid_ip", "Adresse IP invalide."},
        InputCase{"threeParts", "192.168.1", 9100, "x", "invalid_ip", "Adresse IP invalide."},
        InputCase{"above255", "192.168.1.256", 9100, "x", "invalid_ip", "Adresse IP invalide."},
        InputCase{"negative", "192.168.1.-1", 9100, "x", "invalid_ip", "Adresse IP invalide."},
        InputCase{"fiveParts", "10.0.0.1.2", 9100, "x", "invalid_ip", "Adresse IP invalide."},
        InputCase{"portZero", "127.0.0.1", 0, "x", "invalid_port", "Port invalide."},
        InputCase{"portTooHigh", "127.0.0.1", 65536, "x", "invalid_port", "Port invalide."},
        InputCase{"badAddressBeforeEmptyPayload", "192.168.1", 9100, "", "invalid_ip", "Adresse IP invalide."},
        InputCase{"emptyPayload", "127.0.0.1", 65535, "", "empty_payload", "Aucune donnee a envoyer a l'imprimante."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PrinterNetworkServiceTest, DeliversEveryByteOnceToATrimmedAddress)
{
    LocalPrinterListener printer;
    // The lengths are given explicitly because the last piece ends in a zero byte, which a length
    // taken from the terminator would drop. The whole ticket is 2 + 200000 + 4 = 200006 bytes.
    const QByteArray ticket = QByteArray("\x1B\x40", 2) + QByteArray(200000, 'A') + QByteArray("\x1D\x56\x42\x00", 4);
    const auto result = send(ticket, QStringLiteral(" 127.0.0.1 "), printer.port(), 2);
    EXPECT_EQ(result, (PrinterNetworkResult{true, QStringLiteral("Ticket envoye vers 127.0.0.1:%1").arg(printer.port()),
                                            std::nullopt, 1}));
    ASSERT_TRUE(printer.waitForPayloads(1));
    EXPECT_EQ(printer.receivedPayloads(), QList<QByteArray>{ticket});
    EXPECT_EQ(printer.connectionCount(), 1);
}

TEST_F(PrinterNetworkServiceTest, RetriesARefusedConnectionAfterAPause)
{
    LocalPrinterListener printer(Behaviour::refuse);
    TaskRunner<PrinterNetworkResult> running(service.sendRawBytes("x", printer.ip(), printer.port(), 2));
    // The pause is requested after the first refusal, so seeing 350 ms here means that attempt is
    // over and the second has not begun.
    ASSERT_TRUE(QTest::qWaitFor([&] { return timers->delays.contains(350ms); }, testsupport::kWaitLimitMs));
    EXPECT_FALSE(running.isDone());
    timers->clock->advance(350ms);
    ASSERT_TRUE(running.waitForDone());
    const auto &result = running.result();
    EXPECT_EQ(result.code, QString("socket_exception"));
    EXPECT_EQ(result.attempts, 2);
    EXPECT_TRUE(result.message.startsWith("Impression impossible : ")) << result.message.toStdString();
    // Each attempt starts its own 5000 ms connection timeout, with the 350 ms pause between them.
    // No pause follows the last attempt.
    EXPECT_EQ(timers->delays, (QList<std::chrono::milliseconds>{5000ms, 350ms, 5000ms}));
}

TEST_F(PrinterNetworkServiceTest, AResetDuringTheWriteIsUncertainAndNeverRetried)
{
    LocalPrinterListener printer(Behaviour::resetMidWrite);
    // More than the system's socket buffers take, so the reset lands while writing.
    const QByteArray ticket(32 * 1024 * 1024, 'A');
    const auto result = send(ticket, printer.ip(), printer.port(), 2);
    // One attempt is expected although two are allowed. Once writing has begun the printer may
    // have part of the ticket, so sending again could print it twice; the message asks the user to
    // look at the output instead.
    EXPECT_EQ(result, failure("delivery_uncertain",
                              QStringLiteral("Transmission lancee vers 127.0.0.1:%1 mais confirmation reseau "
                                             "indisponible. Verifiez la sortie avant de reimprimer.")
                                  .arg(printer.port()),
                              1));
    EXPECT_EQ(printer.connectionCount(), 1);
    EXPECT_FALSE(timers->delays.contains(350ms));
}

TEST_F(PrinterNetworkServiceTest, AWriteThatNeverEndsIsUncertainAfterTheDeliveryTimeout)
{
    // With nobody reading, the socket buffers fill up and a 32 MiB write cannot finish, which
    // leaves the delivery timeout as the way out.
    LocalPrinterListener printer(Behaviour::neverRead);
    const QByteArray ticket(32 * 1024 * 1024, 'A');
    TaskRunner<PrinterNetworkResult> running(service.sendRawBytes(ticket, printer.ip(), printer.port(), 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return timers->delays.contains(PrinterNetworkService::deliveryTimeout); }, testsupport::kWaitLimitMs));
    // Pending events get their chance to end the task first, otherwise the check that it is still
    // running would prove little.
    testsupport::drainEvents();
    EXPECT_FALSE(running.isDone());
    timers->clock->advance(PrinterNetworkService::deliveryTimeout);
    ASSERT_TRUE(running.waitForDone());
    EXPECT_EQ(running.result().code, QString("delivery_uncertain"));
    EXPECT_EQ(running.result().attempts, 1);
    EXPECT_FALSE(timers->delays.contains(350ms));
}

TEST_F(PrinterNetworkServiceTest, AConnectionThatNeverCompletesFailsByTheTimer)
{
    LocalPrinterListener printer(Behaviour::neverComplete);
    TaskRunner<PrinterNetworkResult> running(service.sendRawBytes("x", printer.ip(), printer.port(), 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return timers->delays.contains(5000ms); }, testsupport::kWaitLimitMs));
    // Stops one millisecond short of the 5000 ms limit, then the next advance completes it: 4999 +
    // 1 = 5000.
    timers->clock->advance(4999ms);
    testsupport::drainEvents();
    EXPECT_FALSE(running.isDone());
    timers->clock->advance(1ms);
    ASSERT_TRUE(running.waitForDone());
    EXPECT_EQ(running.result().code, QString("socket_exception"));
    EXPECT_EQ(running.result().attempts, 1);

    TaskRunner<PrinterNetworkResult> test(service.testConnection(printer.ip(), printer.port()));
    // The list still holds the 5000 ms entry of the send above, so the wait looks for 3000 ms, the
    // shorter timeout of a connection test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return timers->delays.contains(3000ms); }, testsupport::kWaitLimitMs));
    timers->clock->advance(3000ms);
    ASSERT_TRUE(test.waitForDone());
    EXPECT_EQ(test.result().code, QString("socket_exception"));
    EXPECT_TRUE(test.result().message.startsWith("Connexion impossible : "));
    EXPECT_EQ(test.result().attempts, 1);
}

TEST_F(PrinterNetworkServiceTest, NoAttemptBelowOne)
{
    LocalPrinterListener printer;
    EXPECT_EQ(send("x", printer.ip(), printer.port(), 0), failure("unknown_failure", "Echec d'impression reseau.", 0));
    // Lets a connection that was wrongly started reach the listener before the count is read.
    testsupport::drainEvents();
    EXPECT_EQ(printer.connectionCount(), 0);
}

struct ConnectionTestCase {
    const char *name;
    Behaviour printer;
    // True when the printer replied, false when it stayed silent until the timeout, and empty when
    // the connection was reset before either was known.
    std::optional<bool> answers;
    // Set for the silent printer, whose test ends by the reply timeout and so needs the clock to
    // be advanced.
    bool waitsForTheTimer;
};

class PrinterConnectionTestTest : public PrinterNetworkServiceTest,
                                  public ::testing::WithParamInterface<ConnectionTestCase> {};

// The test prints nothing: it sends a status request alone and learns whether it is answered.
TEST_P(PrinterConnectionTestTest, LearnsWhetherThePrinterAnswersAStatusRequest)
{
    const auto &c = GetParam();
    LocalPrinterListener printer(c.printer);
    TaskRunner<PrinterNetworkResult> test(service.testConnection(QStringLiteral("127.0.0.1 "), printer.port()));
    if (c.waitsForTheTimer) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return timers->delays.contains(PrinterNetworkService::testReplyTimeout); }, testsupport::kWaitLimitMs));
        testsupport::drainEvents();
        EXPECT_FALSE(test.isDone());
        timers->clock->advance(PrinterNetworkService::testReplyTimeout);
    }
    ASSERT_TRUE(test.waitForDone());
    // Success here means that the connection was made. The three kinds of printer give the same
    // message and attempt count and differ in the last value alone.
    EXPECT_EQ(test.result(), (PrinterNetworkResult{true, QStringLiteral("Connexion reussie vers 127.0.0.1:%1")
                                                             .arg(printer.port()),
                                                   std::nullopt, 1, c.answers}));
    if (c.printer != Behaviour::takeAllThenReset) {
        ASSERT_TRUE(printer.waitForPayloads(1));
        // Comparing the whole list with a single entry also shows that nothing was sent besides
        // the status request.
        EXPECT_EQ(printer.receivedPayloads(), QList<QByteArray>{PrinterNetworkService::statusRequest});
    }
}

INSTANTIATE_TEST_SUITE_P(Printers, PrinterConnectionTestTest,
                         ::testing::Values(ConnectionTestCase{"answering", Behaviour::answerStatus, true, false},
                                           ConnectionTestCase{"silent", Behaviour::record, false, true},
                                           ConnectionTestCase{"resetting", Behaviour::takeAllThenReset, std::nullopt, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PrinterNetworkServiceTest, TestConnectionOfARefusingPrinterFails)
{
    LocalPrinterListener refusing(Behaviour::refuse);
    TaskRunner<PrinterNetworkResult> refused(service.testConnection(refusing.ip(), refusing.port()));
    // No clock advance is needed: a refusal ends the connection test at once, without the retry
    // pause of a send.
    ASSERT_TRUE(refused.waitForDone());
    EXPECT_EQ(refused.result().code, QString("socket_exception"));
    EXPECT_EQ(refused.result().message, QStringLiteral("Connexion impossible : connexion refusee par l'imprimante"));
    EXPECT_EQ(refused.result().attempts, 1);
    EXPECT_EQ(refused.result().answersStatusRequests, std::nullopt);
}

struct SourceCase {
    const char *name;
    // What the address lookup passed to the service returns; empty stands for a lookup without an
    // answer.
    std::optional<QString> localAddress;
    bool throws;
    // The source address as the listener sees it, which reveals whether the service bound its
    // socket.
    QHostAddress expectedPeer;
};

class PrinterNetworkSourceTest : public ::testing::TestWithParam<SourceCase> {};

TEST_P(PrinterNetworkSourceTest, BindsOnlyToALocalAddressOfThePrintersSubnet)
{
    const auto &c = GetParam();
    PrinterNetworkService service(std::make_shared<printingtest::RecordingTimers>(),
                                  [c]() -> QCoro::Task<std::optional<QString>> {
                                      // Thrown inside the coroutine, so the exception reaches the
                                      // service when it awaits the task, not when it calls the
                                      // function.
                                      if (c.throws)
                                          throw std::runtime_error("aucun canal");
                                      co_return c.localAddress;
                                  });
    LocalPrinterListener printer;
    TaskRunner<PrinterNetworkResult> running(service.sendRawBytes("x", printer.ip(), printer.port(), 1));
    ASSERT_TRUE(running.waitForDone());
    EXPECT_TRUE(running.result().success) << running.result().message.toStdString();
    ASSERT_EQ(printer.peerAddresses().size(), 1);
    EXPECT_EQ(printer.peerAddresses().first(), c.expectedPeer);
}

INSTANTIATE_TEST_SUITE_P(
    LocalAddresses, PrinterNetworkSourceTest,
    ::testing::Values(SourceCase{"sameSubnet", QString(" 127.0.0.20 "), false, QHostAddress("127.0.0.20")},
                      SourceCase{"otherSubnet", QString("127.0.1.20"), false, QHostAddress("127.0.0.1")},
                      SourceCase{"notAnAddress", QString("wifi"), false, QHostAddress("127.0.0.1")},
                      SourceCase{"noAnswer", std::nullopt, false, QHostAddress("127.0.0.1")},
                      SourceCase{"channelFails", std::nullopt, true, QHostAddress("127.0.0.1")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PrinterNetworkAddressTest, DottedAddressesAndSubnets)
{
    EXPECT_TRUE(PrinterNetworkService::looksLikeIpv4("192.168.1.50"));
    EXPECT_TRUE(PrinterNetworkService::looksLikeIpv4("0.0.0.0"));
    EXPECT_FALSE(PrinterNetworkService::looksLikeIpv4("192.168..50"));
    EXPECT_FALSE(PrinterNetworkService::looksLikeIpv4("192.168.1.5a"));
    EXPECT_TRUE(PrinterNetworkService::isSameIpv4Subnet24("192.168.1.20", "192.168.1.50"));
    EXPECT_FALSE(PrinterNetworkService::isSameIpv4Subnet24("10.0.0.7", "192.168.1.50"));
    EXPECT_FALSE(PrinterNetworkService::isSameIpv4Subnet24("192.168.1", "192.168.1.50"));
}
