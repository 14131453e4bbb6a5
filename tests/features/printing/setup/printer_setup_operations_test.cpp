/*
 * Checks the printer service's set-up work, mainly for embedded printers: which device hosts a
 * role, what a save keeps or fills in, and what the connection, ticket and buzzer tests answer.
 * The fixture builds the service over a test store, a controllable embedded printer and recording
 * timers. It stores "device-1" as this device's id, so a role hosted by that id is local and one
 * hosted by "device-2" belongs elsewhere. The last test goes through the settings controller
 * instead, with a dependency left out.
 */
#include "features/printing/application/printer_service.h"
#include "features/printing/application/printer_settings_controller.h"
#include "features/printing/data/printer_settings_repository.h"

#include "core/device/device_providers.h"
#include "core/session/session_providers.h"
#include "platform/kvstore/file_key_value_store.h"
#include "platform/state/provider_container.h"
#include "support/run_task.h"
#include "support/test_store.h"
#include "tests/features/printing/support/fake_time.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace printing;
using testsupport::runTask;

namespace {

// This system's embedded service, which can be told to find a printer and counts prints.
class FindableEmbeddedPrinter final : public EmbeddedPrinterService {
public:
    QCoro::Task<std::optional<EmbeddedPrinterDevice>> detectCurrentDevicePrinter() override { co_return device; }
    QCoro::Task<PrinterConnectionTestResult> printRawBytes(Content content, std::optional<QString> successMessage) override
    {
        // Recorded before the base class refuses, so a test can examine the content even though
        // the print fails. The refusal itself is the base class's own answer, not one made up
        // here.
        printed.append(content);
        auto refusal = EmbeddedPrinterService::printRawBytes(content, successMessage);
        co_return co_await refusal;
    }

    // Empty by default, which means no printer is found; a test sets it to play a device with a
    // printer.
    std::optional<EmbeddedPrinterDevice> device;
    QList<Content> printed;
};

class PrinterSetupOperationsTest : public ::testing::Test {
protected:
    PrinterSetupOperationsTest()
    {
        // Two tasks run in turn: the inner one opens the box, the outer one waits until the id is
        // written. The service member already exists at this point, but no operation has been run
        // on it.
        runTask(runTask(files->openBox(core::LocalDeviceIdStore::boxName))->put("device_id", "device-1"));
    }

    // Gives 58 mm paper and model T2, values the tests can recognise when checking whether a save
    // kept them.
    PrinterConfig embeddedHostedBy(const QString &host)
    {
        PrinterConfig config;
        config.connectionType = PrinterConnectionType::embedded;
        config.enabled = true;
        config.paperWidth = PrinterPaperWidth::mm58;
        config.name = QStringLiteral("Caisse");
        config.hostDeviceId = host;
        config.detectedModel = QStringLiteral("T2");
        return config;
    }

    QTemporaryDir dir;
    std::shared_ptr<kvstore::FileKeyValueStore> files = std::make_shared<kvstore::FileKeyValueStore>(dir.path());
    testsupport::TestStore test;
    std::shared_ptr<PrinterSettingsRepository> settings =
        std::make_shared<PrinterSettingsRepository>(test.store, QStringLiteral("resto-1"));
    std::shared_ptr<FindableEmbeddedPrinter> embedded = std::make_shared<FindableEmbeddedPrinter>();
    std::shared_ptr<printingtest::RecordingTimers> timers = std::make_shared<printingtest::RecordingTimers>();
    // Members are initialised in the order they are declared, so the service has to stay below the
    // objects it is given.
    PrinterService service{settings, embedded, std::make_shared<core::LocalDeviceIdStore>(files),
                           std::make_shared<PrinterNetworkService>(timers), timers->clock};
};

} // namespace

TEST_F(PrinterSetupOperationsTest, SavingAnEmbeddedRoleHostedElsewhereKeepsItsHostAndPaper)
{
    runTask(settings->saveRoleConfig(embeddedHostedBy(QStringLiteral(" device-2 ")), PrinterRole::caisse));
    // The request asks for 80 mm, but the role belongs to device-2 and no printer is found here,
    // so the stored 58 mm and the model are kept. The stored host " device-2 " comes back trimmed.
    runTask(service.saveRoleConfig(PrinterRole::caisse, {.name = QStringLiteral("Caisse"),
                                                         .ip = QStringLiteral("10.0.0.3"),
                                                         .connectionType = PrinterConnectionType::embedded,
                                                         .paperWidth = PrinterPaperWidth::mm80}));
    const PrinterConfig saved = runTask(settings->fetch()).caisse;
    EXPECT_EQ(saved.hostDeviceId, "device-2");
    EXPECT_EQ(saved.hostDeviceName, "Caisse") << "the stored name stands in for a blank host name";
    EXPECT_EQ(saved.paperWidth, PrinterPaperWidth::mm58);
    EXPECT_EQ(saved.detectedModel, "T2");
    EXPECT_TRUE(saved.enabled);
}

TEST_F(PrinterSetupOperationsTest, SavingAnEmbeddedRoleWhereAPrinterIsFoundBindsThisDevice)
{
    // Model and serial have blanks around them to show the trimming. The trimmed model also
    // becomes the host name, ahead of displayName and modelName; the version is left out and stays
    // empty.
    embedded->device = EmbeddedPrinterDevice{.displayName = QStringLiteral("Terminal"),
                                             .paperWidth = PrinterPaperWidth::mm58,
                                             .modelName = QStringLiteral("Sunmi"),
                                             .model = QStringLiteral(" T2 mini "),
                                             .serial = QStringLiteral(" SN9 ")};
    // The request names no paper width, so the 58 mm checked below comes from the detected
    // printer.
    runTask(service.saveRoleConfig(PrinterRole::bar, {.connectionType = PrinterConnectionType::embedded}));
    const PrinterConfig saved = runTask(settings->fetch()).bar;
    EXPECT_EQ(saved.hostDeviceId, "device-1");
    EXPECT_EQ(saved.hostDeviceName, "T2 mini");
    EXPECT_EQ(saved.detectedModel, "T2 mini");
    EXPECT_EQ(saved.detectedSerial, "SN9");
    EXPECT_EQ(saved.detectedVersion, std::nullopt);
    EXPECT_EQ(saved.paperWidth, PrinterPaperWidth::mm58);
}

TEST_F(PrinterSetupOperationsTest, EmbeddedTestsOnThisSystem)
{
    EXPECT_EQ(runTask(service.testConnection(PrinterConnectionType::embedded, {}, 9100)),
              (PrinterConnectionTestResult{false,
                                           "Aucune imprimante integree detectee sur cet appareil. Configurez ce role "
                                           "depuis le terminal hote.",
                                           "embedded_printer_not_local", 1}));
    // A ticket for a role hosted by another device is not printed here; the answer says it waits
    // for the host.
    const auto elsewhere = runTask(service.printTestTicket(embeddedHostedBy("device-2"), {}, "Imprimante Cuisine", {},
                                                          {}, {}, PrinterRole::cuisine));
    EXPECT_EQ(elsewhere.code, "embedded_host_required");
    EXPECT_EQ(elsewhere.message, "Impression imprimante cuisine en attente du terminal hote via Firestore.");

    // Hosted here: the seven-line document reaches the embedded service, which refuses it.
    const auto here = runTask(service.printTestTicket(embeddedHostedBy("device-1"), " ", "Imprimante Caisse", {},
                                                      {}, " ", PrinterRole::caisse));
    EXPECT_EQ(here.code, "embedded_unsupported_platform");
    // One entry in all, so the ticket for device-2 did not reach the embedded service.
    ASSERT_EQ(embedded->printed.size(), 1);
    // The content is a variant, and get_if gives null if it holds something other than a ticket
    // document.
    const auto *document = std::get_if<PrintableTicketDocument>(&embedded->printed.first());
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->paperWidthKey, "58mm");
    ASSERT_EQ(document->lines.size(), 7);
    EXPECT_EQ(document->lines[0].text, "Orvanel");
    EXPECT_EQ(document->lines[0].fontPoints, 14.0);
    EXPECT_EQ(document->lines[3].text, "Nom imprimante : Imprimante Caisse");
    // Empty or blank arguments are printed as fallback texts, so no label on the ticket is left
    // without a value.
    EXPECT_EQ(document->lines[5].text, "Demande par : Utilisateur inconnu");
    EXPECT_EQ(document->lines[6].text, "Poste : Poste non renseigne");

    // The helper leaves the buzzer at its default, which is off, so the call ends with
    // buzzer_disabled.
    PrinterConfig silent = embeddedHostedBy("device-1");
    EXPECT_EQ(runTask(service.triggerAttachedBuzzer(silent, PrinterRole::caisse)).code, "buzzer_disabled");
    EXPECT_TRUE(timers->delays.isEmpty()) << "no connection was tried";
}

TEST(PrinterSettingsControllerErrorsTest, AServiceThatCannotBeBuiltIsReported)
{
    testsupport::TestStore test;
    state::ProviderContainer providers;
    providers.overrideWithValue(core::documentStoreProvider, std::shared_ptr<docdb::DocumentStore>(test.store));
    providers.overrideWithValue(core::activeRestaurantScopeProvider, QStringLiteral("resto-1"));
    // No local key-value store: the printer service cannot be built.
    auto controller = providers.read(printerSettingsControllerProvider);
    // Discovery lets the exception through to the caller, while testPrinter below turns the same
    // failure into an error result with its prefix. Callers of discovery have to handle the throw
    // themselves.
    EXPECT_THROW(runTask(controller->discoverEmbeddedPrinter()), std::logic_error);
    const auto result = runTask(controller->testPrinter(PrinterConnectionType::lan, "10.0.0.1", 9100));
    EXPECT_FALSE(result.isSuccess);
    EXPECT_TRUE(result.message.startsWith("Erreur de test : ")) << result.message.toStdString();
}
