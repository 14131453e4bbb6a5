/*
 * Checks how a print is routed to a network or an embedded printer, and what happens to the
 * buzzer, the host binding and the stored settings on the way. The fixture joins real settings,
 * device id and network classes to a scripted embedded printer and a fake clock, and gives this
 * device the id device-1. An embedded configuration is handled here if its host id is that one or
 * if the detected printer matches; otherwise the print is left to its host. The pulse tests need
 * none of this and call the static byte builders directly.
 */
#include "features/printing/application/escpos_ticket_encoder.h"
#include "features/printing/application/printer_service.h"
#include "features/printing/data/printer_settings_repository.h"

#include "platform/kvstore/file_key_value_store.h"
#include "support/run_task.h"
#include "support/test_store.h"
#include "tests/features/printing/support/escpos_decoder.h"
#include "tests/features/printing/support/fake_time.h"
#include "tests/features/printing/support/local_printer_listener.h"
#include "tests/features/printing/support/task_runner.h"
#include "tests/support/wait_limit.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace printing;
using namespace std::chrono_literals;
using printingtest::LocalPrinterListener;
using printingtest::TaskRunner;
using testsupport::runTask;

namespace {

// The embedded service of this system, with a printer it can be told to find and
// prints that can be made to succeed, counting what it was asked.
class ScriptedEmbeddedPrinter final : public EmbeddedPrinterService {
public:
    // Counts the call before answering, so a test can tell a skipped detection from one that found
    // nothing.
    QCoro::Task<std::optional<EmbeddedPrinterDevice>> detectCurrentDevicePrinter() override
    {
        ++detections;
        co_return device;
    }
    QCoro::Task<PrinterConnectionTestResult> printRawBytes(Content content, std::optional<QString> successMessage) override
    {
        // Recorded before the outcome is decided, so refused prints are in the list too.
        printed.append(content);
        if (printSucceeds)
            co_return PrinterConnectionTestResult{true, successMessage.value_or(QStringLiteral("imprime")), std::nullopt, 1};
        // The qualified call runs the base class version; an unqualified one would come back to
        // this override and recurse. It supplies the real refusal, so the tests check the actual
        // code and text.
        auto refusal = EmbeddedPrinterService::printRawBytes(content, successMessage);
        co_return co_await refusal;
    }
    // Takes no notice of printSucceeds: the call is counted and the base class gives the answer,
    // even when prints are set to succeed.
    QCoro::Task<PrinterConnectionTestResult> triggerBuzzer(PrinterBuzzerSettings buzzer,
                                                           std::optional<QString> successMessage) override
    {
        ++buzzes;
        auto refusal = EmbeddedPrinterService::triggerBuzzer(buzzer, successMessage);
        co_return co_await refusal;
    }

    std::optional<EmbeddedPrinterDevice> device;
    bool printSucceeds = false;
    int detections = 0;
    int buzzes = 0;
    QList<Content> printed;
};

class PrinterServiceTest : public ::testing::Test {
protected:
    // Runs after all members are built, so the service already holds an id store over these files.
    // The id has to be written before the first call that asks which device this is.
    PrinterServiceTest()
    {
        runTask(runTask(files->openBox(core::LocalDeviceIdStore::boxName))->put("device_id", "device-1"));
    }

    // For calls that finish without the fake clock moving. A task that must wait for a pause or
    // timeout needs its own TaskRunner, so that the test can advance the clock in between.
    template <typename T>
    T await(QCoro::Task<T> task)
    {
        TaskRunner<T> running(std::move(task));
        EXPECT_TRUE(running.waitForDone());
        return running.result();
    }

    static PrinterConfig embeddedConfig(const std::optional<QString> &hostDeviceId)
    {
        PrinterConfig config;
        config.connectionType = PrinterConnectionType::embedded;
        config.enabled = true;
        config.hostDeviceId = hostDeviceId;
        return config;
    }
    static PrinterConfig networkConfig(const LocalPrinterListener &printer)
    {
        PrinterConfig config;
        config.ip = printer.ip();
        config.port = printer.port();
        config.enabled = true;
        return config;
    }

    // Declared before the store that works inside it: members are destroyed in reverse order, so
    // the folder is removed after the store is gone.
    QTemporaryDir dir;
    std::shared_ptr<kvstore::FileKeyValueStore> files = std::make_shared<kvstore::FileKeyValueStore>(dir.path());
    testsupport::TestStore test;
    std::shared_ptr<PrinterSettingsRepository> settings =
        std::make_shared<PrinterSettingsRepository>(test.store, QStringLiteral("resto-1"));
    std::shared_ptr<ScriptedEmbeddedPrinter> embedded = std::make_shared<ScriptedEmbeddedPrinter>();
    // Shared by the network service, for its delays, and by the printer service, for its clock.
    // One advance therefore moves both the timeouts and the time written into settings.
    std::shared_ptr<printingtest::RecordingTimers> timers = std::make_shared<printingtest::RecordingTimers>();
    PrinterService service{settings, embedded, std::make_shared<core::LocalDeviceIdStore>(files),
                           std::make_shared<PrinterNetworkService>(timers), timers->clock};
};

// Takes numbers because commands contain zero bytes, which would cut short a plain string literal,
// and values above 127 such as 250, which the cast to char stores as a single byte.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int value : values)
        out.append(char(value));
    return out;
}

} // namespace

struct PulseCase {
    const char *name;
    // Applied on top of the default buzzer settings, so a case names only what it alters.
    PrinterBuzzerSettings::Changes buzzer;
    QByteArray pulse;
};

class BuzzerPulseTest : public ::testing::TestWithParam<PulseCase> {};

TEST_P(BuzzerPulseTest, CountsInUnitsOfTwoMilliseconds)
{
    EXPECT_EQ(PrinterService::buildBuzzerPulsePayload(PrinterBuzzerSettings{}.copyWith(GetParam().buzzer)),
              GetParam().pulse);
}

// Each pulse is five bytes: 27, 112, the pin, the pulse time and the pause, with times halved. A
// pulse of 50 ms gives 25 and a pause of 121 ms gives 60, the odd half being dropped. Using both
// pins with two repeats alternates them as 0, 1, 0, 1, which makes four commands and 20 bytes.
INSTANTIATE_TEST_SUITE_P(
    Settings, BuzzerPulseTest,
    ::testing::Values(
        PulseCase{"defaults", {}, bytes({27, 112, 0, 60, 60})},
        PulseCase{"pin5", {.pinMode = PrinterBuzzerPinMode::pin5}, bytes({27, 112, 1, 60, 60})},
        PulseCase{"bothTwice",
                  {.pinMode = PrinterBuzzerPinMode::both, .repeatCount = 2},
                  bytes({27, 112, 0, 60, 60, 27, 112, 1, 60, 60, 27, 112, 0, 60, 60, 27, 112, 1, 60, 60})},
        PulseCase{"longest", {.pulseDurationMs = 500, .pauseBetweenPulsesMs = 501}, bytes({27, 112, 0, 250, 250})},
        PulseCase{"shortestAndOdd", {.pulseDurationMs = 50, .pauseBetweenPulsesMs = 121}, bytes({27, 112, 0, 25, 60})}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PrinterServicePulseTest, ThePulseGoesJustBeforeTheFirstCut)
{
    const RoomTicketDocument ticket{{{"TABLE 4", RoomTicketAlign::center, TicketTextScale::large}}};
    const auto ticketBytes = EscPosTicketEncoder::buildEscPosBytes(ticket, PrinterPaperWidth::mm80);
    PrinterConfig config;
    // The buzzer is off in a default configuration, so the ticket comes back unchanged.
    EXPECT_EQ(PrinterService::bytesWithBuzzerPulse(ticketBytes, config), ticketBytes);

    config.buzzer.enabled = true;
    const auto withPulse = PrinterService::bytesWithBuzzerPulse(ticketBytes, config);
    // The ticket ends with its four-byte cut command, so the five pulse bytes are expected between
    // everything before those four and the cut itself.
    EXPECT_EQ(withPulse, ticketBytes.chopped(4) + bytes({27, 112, 0, 60, 60}) + ticketBytes.right(4));
    const auto decoded = printingtest::decodeEscPos(withPulse);
    EXPECT_EQ(decoded.error, std::nullopt);
    // Decoding the result shows that the insertion did not split a command: the stream still
    // parses and ends with the pulse followed by the cut.
    EXPECT_EQ(decoded.commands.mid(decoded.commands.size() - 2), (QStringList{"ESC p 0 60 60", "GS V 66 0"}));

    // Without a cut command in the data, the pulse goes at the end.
    EXPECT_EQ(PrinterService::bytesWithBuzzerPulse("ABC", config), QByteArray("ABC") + bytes({27, 112, 0, 60, 60}));
}

TEST_F(PrinterServiceTest, AQueuedNetworkPrintIsOneConnectionWithTheBuzzer)
{
    LocalPrinterListener printer;
    auto config = networkConfig(printer);
    config.buzzer.enabled = true;
    const QByteArray ticket = EscPosTicketEncoder::buildEscPosBytes(
        RoomTicketDocument{{{"2 - COCA", RoomTicketAlign::left, TicketTextScale::large}}}, PrinterPaperWidth::mm80);
    const auto result = await(service.sendBytesToPrinter(ticket, config, PrinterRole::bar, QStringLiteral("Envoye.")));
    // The caller's success text replaces the one the network service would have produced.
    EXPECT_EQ(result, (PrinterConnectionTestResult{true, "Envoye.", std::nullopt, 1}));
    ASSERT_TRUE(printer.waitForPayloads(1));
    EXPECT_EQ(printer.receivedPayloads().first(), PrinterService::bytesWithBuzzerPulse(ticket, config));

    LocalPrinterListener refusing(LocalPrinterListener::Behaviour::refuse);
    // This route makes a single attempt, unlike sendRawBytes, so the refusal comes back without
    // the 350 ms retry pause and the clock need not move.
    const auto refused = await(service.sendBytesToPrinter(ticket, networkConfig(refusing), PrinterRole::bar));
    EXPECT_EQ(refused.code, QString("socket_exception"));
    EXPECT_EQ(refused.attempts, 1);
    EXPECT_FALSE(timers->delays.contains(350ms));
}

TEST_F(PrinterServiceTest, RawBytesTryTwiceAndKeepTheTransportsFailureText)
{
    LocalPrinterListener refusing(LocalPrinterListener::Behaviour::refuse);
    // Runs in its own TaskRunner because the second attempt waits for the pause, which ends when
    // the test advances the clock.
    TaskRunner<PrinterConnectionTestResult> running(
        service.sendRawBytes("x", refusing.ip(), refusing.port(), QStringLiteral("Tiroir ouvert.")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return timers->delays.contains(350ms); }, testsupport::kWaitLimitMs));
    timers->clock->advance(350ms);
    ASSERT_TRUE(running.waitForDone());
    EXPECT_EQ(running.result().attempts, 2);
    // The success text passed in is not used for a failure; the transport's own message is kept.
    EXPECT_TRUE(running.result().message.startsWith("Impression impossible : "));

    LocalPrinterListener printer;
    const auto sent = await(service.sendRawBytes("x", printer.ip(), printer.port()));
    EXPECT_EQ(sent.message, QStringLiteral("Ticket envoye vers 127.0.0.1:%1").arg(printer.port()));
    EXPECT_TRUE(sent.success);
}

TEST_F(PrinterServiceTest, AnEmbeddedRoleBoundHereSkipsDetectionAndMeetsTheStub)
{
    // The spaces around the id are ignored, so it matches this device and detection is not needed.
    const auto config = embeddedConfig(QString(" device-1 "));
    EXPECT_TRUE(await(service.canPrintEmbeddedLocally(config)));
    const auto result = await(service.sendBytesToPrinter("x", config, PrinterRole::cuisine));
    EXPECT_EQ(result, (PrinterConnectionTestResult{false, "L'impression integree est disponible uniquement sur Android.",
                                                   QString("embedded_unsupported_platform"), 0}));
    // Covers both calls above: neither the question nor the print looked for a printer.
    EXPECT_EQ(embedded->detections, 0);

    PrinterConfig network;
    network.ip = "10.0.0.9";
    network.enabled = true;
    EXPECT_FALSE(await(service.canPrintEmbeddedLocally(network)));
}

TEST_F(PrinterServiceTest, AnEmbeddedRoleHostedElsewhereWaitsForItsHost)
{
    const auto config = embeddedConfig(QString("device-2"));
    const PrinterConnectionTestResult waiting{
        false, "Impression imprimante cuisine en attente du terminal hote via Firestore.",
        QString("embedded_host_required"), 1};
    // The host is another device and no printer is detected, so both kinds of print report that
    // they wait for the host. The attempt count is 1 even though nothing was handed to the
    // embedded printer.
    EXPECT_EQ(await(service.sendBytesToPrinter("x", config, PrinterRole::cuisine)), waiting);
    EXPECT_EQ(await(service.sendDocumentToPrinter(config, {}, PrinterRole::cuisine)), waiting);
    // One detection for each of the two sends.
    EXPECT_EQ(embedded->detections, 2);
    EXPECT_TRUE(embedded->printed.isEmpty());
}

struct HostCase {
    const char *name;
    PrinterConfig::Changes stored;
    std::optional<EmbeddedPrinterDevice> device;
    bool hosts;
};

class EmbeddedHostTest : public PrinterServiceTest, public ::testing::WithParamInterface<HostCase> {};

TEST_P(EmbeddedHostTest, DetectedPrinterDecidesBySerialThenModel)
{
    embedded->device = GetParam().device;
    // Starting from device-2 keeps the match on this device's id from deciding, so the result
    // depends on the detected printer. The case without a host overrides the id with a blank one.
    auto config = embeddedConfig(QString("device-2")).copyWith(QDateTime(), GetParam().stored);
    EXPECT_EQ(await(service.canPrintEmbeddedLocally(config)), GetParam().hosts);
}

// A stored serial decides alone: SN1 against SN2 is refused although both models are T2. Without a
// stored serial the model is compared, and the detected modelName can satisfy it. With neither
// stored there is nothing to match and the answer is no, unless the host id is blank, in which
// case any detected printer will do.
INSTANTIATE_TEST_SUITE_P(
    Devices, EmbeddedHostTest,
    ::testing::Values(
        HostCase{"noDevice", {}, std::nullopt, false},
        HostCase{"noHostYet", {.hostDeviceId = QString(" ")}, EmbeddedPrinterDevice{}, true},
        HostCase{"sameSerial", {.detectedSerial = QString("SN1")}, EmbeddedPrinterDevice{.serial = QString(" SN1")}, true},
        HostCase{"otherSerial",
                 {.detectedModel = QString("T2"), .detectedSerial = QString("SN1")},
                 EmbeddedPrinterDevice{.model = QString("T2"), .serial = QString("SN2")},
                 false},
        HostCase{"modelWithoutSerial", {.detectedModel = QString("T2")}, EmbeddedPrinterDevice{.modelName = QString("T2")}, true},
        HostCase{"otherModel", {.detectedModel = QString("T2")}, EmbeddedPrinterDevice{.model = QString("V1")}, false},
        HostCase{"noStoredModel", {}, EmbeddedPrinterDevice{.model = QString("T2")}, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PrinterServiceTest, BindingStoresTheHostOnceAndThenWritesNothing)
{
    auto config = embeddedConfig(QString("device-1"));
    // A blank name counts as missing, so the binding fills in the default one.
    config.hostDeviceName = QString("  ");
    const auto bound = await(service.ensureEmbeddedHostBinding(config, PrinterRole::cuisine));
    EXPECT_EQ(bound.hostDeviceName, QString("Terminal integre"));
    EXPECT_EQ(bound.hostDeviceId, QString("device-1"));
    EXPECT_EQ(bound.updatedAt, timers->clock->now());
    const auto stored = await(settings->fetch());
    EXPECT_EQ(stored.cuisine, bound);

    // Moving the clock makes a needless second write visible, since it would carry a later
    // updatedAt. The unchanged time shows that a complete binding is not saved again.
    timers->clock->advance(60s);
    EXPECT_EQ(await(service.ensureEmbeddedHostBinding(bound, PrinterRole::cuisine)), bound);
    EXPECT_EQ(await(settings->fetch()).cuisine.updatedAt, bound.updatedAt);
}

TEST_F(PrinterServiceTest, BindingTakesTheDetectedPrinterAndSurvivesAFailedSave)
{
    embedded->device = EmbeddedPrinterDevice{.displayName = "Terminal", .modelName = QString("T2 mini"),
                                             .serial = QString("SN9"), .version = QString("1.4")};
    auto config = embeddedConfig(std::nullopt);
    config.name = "Cuisine";
    // Makes the save fail. The caller still gets the complete binding and can print with it, while
    // the stored settings remain at their defaults.
    test.store->failCommitsWith = docdb::codes::permissionDenied;
    const auto bound = await(service.ensureEmbeddedHostBinding(config, PrinterRole::cuisine));
    EXPECT_EQ(bound.hostDeviceId, QString("device-1"));
    // The model name is preferred to the display name, which is "Terminal" here.
    EXPECT_EQ(bound.hostDeviceName, QString("T2 mini"));
    EXPECT_EQ(bound.detectedModel, QString("T2 mini"));
    EXPECT_EQ(bound.detectedSerial, QString("SN9"));
    EXPECT_EQ(bound.detectedVersion, QString("1.4"));
    EXPECT_EQ(await(settings->fetch()).cuisine, PrinterConfig{});

    PrinterConfig disabled = config;
    disabled.enabled = false;
    // A disabled printer is not bound: the configuration returns without a host id or printer
    // details.
    EXPECT_EQ(await(service.ensureEmbeddedHostBinding(disabled, PrinterRole::cuisine)), disabled);
}

TEST_F(PrinterServiceTest, DocumentsGoOnlyToEmbeddedPrintersWithAPaperWidth)
{
    LocalPrinterListener printer;
    const PrintableTicketDocument document{.lines = {{.text = "TABLE 4"}}, .paperWidthKey = QString("  ")};
    EXPECT_EQ(await(service.sendDocumentToPrinter(networkConfig(printer), document, PrinterRole::bar)),
              (PrinterConnectionTestResult{false, "Le rendu document natif est reserve aux imprimantes integrees.",
                                           QString("document_print_requires_embedded"), 0}));

    auto config = embeddedConfig(QString("device-1"));
    config.buzzer.enabled = true;
    EXPECT_EQ(await(service.sendDocumentToPrinter(config, document, PrinterRole::bar)).code,
              QString("embedded_unsupported_platform"));
    // The buzzer is enabled but must stay quiet, because the print before it was refused.
    EXPECT_EQ(embedded->buzzes, 0);

    embedded->printSucceeds = true;
    const auto printed = await(service.sendDocumentToPrinter(config, document, PrinterRole::bar, QString("Note imprimee.")));
    // The result is that of the print; the buzzer is triggered afterwards and its answer does not
    // replace it.
    EXPECT_EQ(printed, (PrinterConnectionTestResult{true, "Note imprimee.", std::nullopt, 1}));
    EXPECT_EQ(embedded->buzzes, 1);
    // Two entries, because the refused print was recorded as well; the last is the one that
    // succeeded.
    ASSERT_EQ(embedded->printed.size(), 2);
    const auto &sent = std::get<PrintableTicketDocument>(embedded->printed.last());
    // A blank paper width is replaced by 80mm before the document reaches the printer, and its
    // lines are left as they were.
    EXPECT_EQ(sent.paperWidthKey, QString("80mm"));
    EXPECT_EQ(sent.lines, document.lines);
    EXPECT_EQ(printer.connectionCount(), 0);
}
