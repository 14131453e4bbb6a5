/*
 * Drives the printer settings controller through a provider container in which the document store,
 * restaurant, key-value files and clock are replaced for the test. A typical test runs a
 * controller call to its end with runTask, compares the result message, and then fetches the
 * settings again to see what was really saved. Where something is sent, a LocalPrinterListener on
 * the loopback address takes the bytes so they can be compared or decoded. The validation suite at
 * the end calls a static function and needs none of this.
 */
#include "features/printing/application/printer_job_queue_providers.h"
#include "features/printing/application/printer_network_service.h"
#include "features/printing/application/printer_service_providers.h"
#include "features/printing/application/printer_settings_controller.h"
#include "features/printing/application/printer_settings_providers.h"
#include "features/printing/application/printer_setup_providers.h"
#include "support/build_paths.h"

#include "core/device/device_providers.h"
#include "core/session/session_providers.h"
#include "support/fake_clock.h"
#include "features/auth/application/auth_providers.h"
#include "features/restaurant/application/restaurant_profile_providers.h"
#include "platform/kvstore/file_key_value_store.h"
#include "platform/state/provider_container.h"
#include "support/drain_events.h"
#include "support/run_task.h"
#include "support/test_store.h"
#include "tests/features/printing/support/escpos_decoder.h"
#include "tests/features/printing/support/golden_file.h"
#include "tests/features/printing/support/local_printer_listener.h"
#include "tests/support/wait_limit.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace printing;
using printingtest::LocalPrinterListener;
using core::SettingsActionResult;
using testsupport::runTask;

namespace {

// A device of "resto-1" over a real SQLite store, before any profile has loaded.
class PrinterSettingsControllerTest : public ::testing::Test {
protected:
    // The overrides are all set here, before a test reads its first provider, so whatever is built
    // later picks up the test versions.
    PrinterSettingsControllerTest()
    {
        providers.overrideWithValue(core::documentStoreProvider, std::shared_ptr<docdb::DocumentStore>(test.store));
        providers.overrideWithValue(core::activeRestaurantScopeProvider, QStringLiteral("resto-1"));
        providers.overrideWithValue(core::keyValueStoreProvider,
                                    std::shared_ptr<kvstore::KeyValueStore>(
                                        std::make_shared<kvstore::FileKeyValueStore>(dir.path())));
        providers.overrideWithValue(core::clockProvider, std::shared_ptr<const core::Clock>(clock));
        // The user and restaurant profiles stay in the loading state for the whole test, so every
        // expected result below has to be reached without them.
        providers.overrideWith(auth::currentUserProfileProvider, [](state::Ref &) { return loading<std::optional<auth::AppUserProfile>>(); });
        providers.overrideWith(restaurant::restaurantProfileStreamProvider,
                               [](state::Ref &) { return loading<restaurant::RestaurantProfile>(); });
    }

    // Gives a stream that never leaves loading: the subscribe function drops its sink and returns
    // an empty registration, so neither a value nor an error can arrive.
    template <typename T>
    static state::Stream<T> loading()
    {
        return state::Stream<T>([](state::StreamSink<T>) { return docdb::ListenerRegistration(); });
    }

    PrinterSettingsController &controller() { return *providers.read(printerSettingsControllerProvider); }
    // Goes through the repository's fetch() instead of the settings stream, so an assertion does
    // not depend on the stream having caught up with the last save.
    PrinterSettings stored() { return runTask(providers.read(printerSettingsRepositoryProvider)->fetch()); }

    // Builds a draft that points at the listener without storing it. The name, paper width and
    // connection type keep their defaults, which the ticket test relies on for the name.
    static PrinterConfig networkDraft(const LocalPrinterListener &printer)
    {
        PrinterConfig config;
        config.ip = printer.ip();
        config.port = printer.port();
        config.enabled = true;
        return config;
    }

    // Members are destroyed in reverse order, so the container at the end goes first, while the
    // clock, the store and this folder still exist. Keep the container last when adding members.
    QTemporaryDir dir;
    testsupport::TestStore test;
    // A fixed start time makes output that reads the clock the same on every run; a test that
    // needs time to pass calls advance().
    std::shared_ptr<core::FakeClock> clock =
        std::make_shared<core::FakeClock>(QDateTime(QDate(2026, 1, 9), QTime(7, 5), Qt::LocalTime));
    state::ProviderContainer providers;
};

} // namespace

// The test prints nothing; whether the printer answered its status request is kept on every
// role printing to that address, and kept by a save that leaves the address as it is.
TEST_F(PrinterSettingsControllerTest, ConnectionTestLearnsWhetherThePrinterAnswers)
{
    LocalPrinterListener printer(LocalPrinterListener::Behaviour::answerStatus);
    // Saves a role at the listener's address with a chosen port, so a role can be placed on the
    // tested address or just beside it.
    const auto save = [&](PrinterRole role, int port) {
        return runTask(controller().savePrinter({.role = role, .roleLabel = role.label(), .name = role.label(),
                                                 .ip = printer.ip(), .port = port}));
    };
    // The blanks around the address are deliberate input: the success message below shows the
    // trimmed form.
    const auto test = [&] {
        return runTask(controller().testPrinter(PrinterConnectionType::lan, QStringLiteral(" 127.0.0.1 "), printer.port()));
    };
    ASSERT_TRUE(save(PrinterRole::cuisine, printer.port()).isSuccess);
    ASSERT_TRUE(save(PrinterRole::bar, printer.port()).isSuccess);
    // Same address but the next port. This role must not learn anything from the test, which shows
    // that the port is part of what is matched.
    ASSERT_TRUE(save(PrinterRole::caisse, printer.port() + 1).isSuccess);
    EXPECT_FALSE(stored().cuisine.answersStatusRequests);

    EXPECT_EQ(test(), SettingsActionResult::success(QStringLiteral("Connexion reussie vers 127.0.0.1:%1").arg(printer.port())));
    ASSERT_TRUE(printer.waitForPayloads(1));
    // The status request is the whole payload, so a connection test puts nothing on paper.
    EXPECT_EQ(printer.receivedPayloads(), QList<QByteArray>{PrinterNetworkService::statusRequest});
    EXPECT_TRUE(stored().cuisine.answersStatusRequests);
    EXPECT_TRUE(stored().bar.answersStatusRequests);
    EXPECT_FALSE(stored().caisse.answersStatusRequests);

    ASSERT_TRUE(save(PrinterRole::cuisine, printer.port()).isSuccess);
    EXPECT_TRUE(stored().cuisine.answersStatusRequests);
    // Moving the role to another port drops the learned answer, since it was learned from the
    // printer at the old address.
    ASSERT_TRUE(save(PrinterRole::bar, printer.port() + 1).isSuccess);
    EXPECT_FALSE(stored().bar.answersStatusRequests);

    // A reset during the test tells nothing; a printer that stays silent is no longer waited for.
    printer.setBehaviour(LocalPrinterListener::Behaviour::takeAllThenReset);
    // The test still counts as a success because the connection was made, and the value learned
    // earlier stays true.
    EXPECT_TRUE(test().isSuccess);
    EXPECT_TRUE(stored().cuisine.answersStatusRequests);
    printer.setBehaviour(LocalPrinterListener::Behaviour::record);
    EXPECT_TRUE(test().isSuccess);
    EXPECT_FALSE(stored().cuisine.answersStatusRequests);
}

TEST_F(PrinterSettingsControllerTest, TestTicketReachesThePrinterAsTheGoldenTicket)
{
    LocalPrinterListener printer;
    const auto result = runTask(controller().printTestTicket(networkDraft(printer), QStringLiteral("  "),
                                                             QStringLiteral("Imprimante Cuisine"), PrinterRole::cuisine));
    EXPECT_EQ(result, SettingsActionResult::success(
                          QStringLiteral("Ticket de test envoye vers 127.0.0.1:%1").arg(printer.port())));
    ASSERT_TRUE(printer.waitForPayloads(1));
    const auto decoded = printingtest::decodeEscPos(printer.receivedPayloads().first());
    // Stops here if the bytes do not decode, as a listing cut short would only give a confusing
    // difference further down.
    ASSERT_FALSE(decoded.error) << decoded.error->toStdString();
    QString listing = decoded.listing();
    // The draft has no name, so the label passed to the call is printed as the printer name, in
    // capitals.
    EXPECT_TRUE(listing.contains(QStringLiteral("TEXT \"NOM IMPRIMANTE : IMPRIMANTE CUISINE\"")));
    // The golden ticket was printed to port 9100; everything else is the same.
    listing.replace(QStringLiteral("TEXT \"PORT : %1\"").arg(printer.port()), QStringLiteral("TEXT \"PORT : 9100\""));
    QFile golden(testsupport::buildPath("ORVANEL_PRINTING_FIXTURES") + QStringLiteral("/test_ticket_local_cuisine.txt"));
    // With ORVANEL_UPDATE_GOLDEN set to 1 the listing replaces the golden file and the test
    // returns before comparing, so such a run checks nothing against the old content. The port is
    // already rewritten to 9100 here, which keeps the listener's changing port out of the file.
    if (qEnvironmentVariableIntValue("ORVANEL_UPDATE_GOLDEN") == 1) {
        ASSERT_TRUE(golden.open(QIODevice::WriteOnly));
        golden.write(listing.toUtf8());
        return;
    }
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(listing, QString::fromUtf8(golden.readAll()));
}

TEST_F(PrinterSettingsControllerTest, BuzzerTestSendsThePulseAlone)
{
    LocalPrinterListener printer;
    PrinterConfig draft = networkDraft(printer);
    // Two repeats on both pins make four pulses: pin 0 then pin 1, and the same pair again. The
    // pins alternate within each repeat; it is not all of one pin first.
    draft.buzzer = draft.buzzer.copyWith({.enabled = true, .pinMode = PrinterBuzzerPinMode::both, .repeatCount = 2});
    const auto result = runTask(controller().testAttachedBuzzer(draft, PrinterRole::bar));
    EXPECT_EQ(result, SettingsActionResult::success(QStringLiteral("Signal buzzer envoye vers 127.0.0.1:%1.").arg(printer.port())));
    ASSERT_TRUE(printer.waitForPayloads(1));
    EXPECT_EQ(printingtest::decodeEscPos(printer.receivedPayloads().first()).listing(),
              "ESC p 0 60 60\nESC p 1 60 60\nESC p 0 60 60\nESC p 1 60 60\n");

    // The same draft with only the buzzer switched off, so the refusal can come from nothing else.
    draft.buzzer = draft.buzzer.copyWith({.enabled = false});
    EXPECT_EQ(runTask(controller().testAttachedBuzzer(draft, PrinterRole::bar)),
              SettingsActionResult::error(QStringLiteral("Le buzzer est desactive. Activez-le puis enregistrez la configuration.")));
    // Still the single connection from the first call: the disabled buzzer is refused before the
    // printer is contacted.
    EXPECT_EQ(printer.connectionCount(), 1);
}

TEST_F(PrinterSettingsControllerTest, SavingAUsableRoleEnablesItAndStartsThePrintQueue)
{
    // Each call subscribes anew and waits for the first real value, so it can be asked before and
    // after the save. The subscription is declared after the two flags it writes to and is
    // therefore destroyed before them.
    auto shouldStart = [this] {
        bool answer = false;
        bool answered = false;
        auto subscription = providers.listen(
            printerJobQueueShouldBootstrapProvider,
            [&](const state::AsyncValue<bool> &value) {
                // Loading states carry no value and are skipped; otherwise the default false could
                // be taken for a real answer.
                if (value.hasValue()) {
                    answer = value.value();
                    answered = true;
                }
            },
            true);
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, testsupport::kWaitLimitMs));
        return answer;
    };
    // With no role saved yet the queue has nothing to print to. This also makes the true at the
    // end a result of the save.
    EXPECT_FALSE(shouldStart());

    // The request does not mention enabled, yet the saved role is enabled. Blanks around the name
    // and address are trimmed, and a detected model made only of blanks is stored as no value.
    const auto result = runTask(controller().savePrinter({.role = PrinterRole::cuisine,
                                                          .roleLabel = QStringLiteral("Imprimante Cuisine"),
                                                          .name = QStringLiteral("  Cuisine principale "),
                                                          .ip = QStringLiteral(" 192.168.1.50 "),
                                                          .port = 9100,
                                                          .paperWidth = PrinterPaperWidth::mm58,
                                                          .detectedModel = QStringLiteral("  ")}));
    EXPECT_EQ(result, SettingsActionResult::success(QStringLiteral("Imprimante Cuisine enregistree.")));
    const PrinterConfig saved = stored().cuisine;
    EXPECT_EQ(saved.name, "Cuisine principale");
    EXPECT_EQ(saved.ip, "192.168.1.50");
    EXPECT_TRUE(saved.enabled);
    EXPECT_EQ(saved.paperWidth, PrinterPaperWidth::mm58);
    EXPECT_EQ(saved.detectedModel, std::nullopt);
    // A role printing over the network is tied to no device, so no host is recorded.
    EXPECT_EQ(saved.hostDeviceId, std::nullopt);
    EXPECT_TRUE(shouldStart());
}

TEST_F(PrinterSettingsControllerTest, DisablingKeepsEverythingButEnabled)
{
    PrinterConfig config;
    config.name = QStringLiteral("Bar");
    config.ip = QStringLiteral("192.168.1.60");
    config.port = 9101;
    config.paperWidth = PrinterPaperWidth::mm58;
    config.buzzer = config.buzzer.copyWith({.enabled = true, .repeatCount = 3});
    config.enabled = true;
    // Stored straight through the repository, so the starting point does not depend on what
    // savePrinter trims or fills in.
    runTask(providers.read(printerSettingsRepositoryProvider)->saveRoleConfig(config, PrinterRole::bar));
    // Moves time on before disabling, so a time stamp taken earlier would fail the updatedAt
    // comparison at the end.
    clock->advance(std::chrono::minutes(5));

    EXPECT_EQ(runTask(controller().disablePrinter(config, PrinterRole::bar)),
              SettingsActionResult::success(QStringLiteral("Imprimante Bar desactivee.")));
    const PrinterConfig disabled = stored().bar;
    EXPECT_FALSE(disabled.enabled);
    EXPECT_EQ(disabled.name, config.name);
    EXPECT_EQ(disabled.ip, config.ip);
    EXPECT_EQ(disabled.port, config.port);
    EXPECT_EQ(disabled.paperWidth, config.paperWidth);
    EXPECT_EQ(disabled.buzzer, config.buzzer);
    EXPECT_EQ(disabled.updatedAt, clock->now());
}

TEST_F(PrinterSettingsControllerTest, FailuresCarryTheirPrefixAndRefreshNothing)
{
    // An embedded role needs a printer built into this device, and none is detected here. The
    // refusal comes back as a result with the saving prefix, not as an exception.
    EXPECT_EQ(runTask(controller().savePrinter({.role = PrinterRole::caisse,
                                                .roleLabel = QStringLiteral("Imprimante Caisse"),
                                                .connectionType = PrinterConnectionType::embedded})),
              SettingsActionResult::error(QStringLiteral(
                  "Erreur d'enregistrement : Aucune imprimante integree detectee sur cet appareil. Configurez ce "
                  "role depuis le terminal hote integre.")));
    // The refused save must leave no trace, not even a partly filled role.
    EXPECT_EQ(stored(), PrinterSettings::empty());

    int emissions = 0;
    // Counts every change of the settings stream; the subscription is held in a local so that it
    // lasts until the end of the test.
    auto watching = providers.listen(printerSettingsStreamProvider, [&](const auto &) { ++emissions; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return providers.read(printerSettingsStreamProvider).hasValue(); }, testsupport::kWaitLimitMs));
    // Taken only after the stream has its first value, so the initial loading is not mistaken for
    // a refresh.
    const int before = emissions;
    // From here each commit is refused by the store. Both calls below must report this under their
    // own prefix, one for saving and one for disabling.
    test.store->failCommitsWith = QStringLiteral("permission-denied");
    const auto layout = runTask(controller().saveTicketLayout(PrinterTicketLayoutConfig::defaultsFor(PrinterRole::bar),
                                                              PrinterRole::bar));
    EXPECT_FALSE(layout.isSuccess);
    EXPECT_TRUE(layout.message.startsWith(QStringLiteral("Erreur d'enregistrement : Acces refuse par le serveur.")))
        << layout.message.toStdString();
    const auto disable = runTask(controller().disablePrinter(PrinterConfig{}, PrinterRole::bar));
    EXPECT_TRUE(disable.message.startsWith(QStringLiteral("Erreur de desactivation : "))) << disable.message.toStdString();
    // Delivers events still in the queue, so that a late emission is counted before the
    // comparison.
    testsupport::drainEvents();
    EXPECT_EQ(emissions, before);

    // The same layout call now succeeds, which shows that the failure above came from the commit
    // and not from the arguments.
    test.store->failCommitsWith.reset();
    EXPECT_EQ(runTask(controller().saveTicketLayout(PrinterTicketLayoutConfig::defaultsFor(PrinterRole::bar),
                                                    PrinterRole::bar)),
              SettingsActionResult::success(QStringLiteral("Ticket Bar enregistre.")));
}

struct ValidationCase {
    const char *name;
    QString ip;
    // An empty optional stands for a port that was not given; it gets the same error as a port out
    // of range.
    std::optional<int> port;
    SettingsActionResult expected;
};

class ValidateIpAndPortTest : public ::testing::TestWithParam<ValidationCase> {};

// The two error texts are passed in by the caller, so the returned message shows which check
// failed.
TEST_P(ValidateIpAndPortTest, ChecksTheAddressThenThePort)
{
    EXPECT_EQ(PrinterSettingsController::validateIpAndPort(QStringLiteral("ip manquante"), QStringLiteral("port invalide"),
                                                           GetParam().ip, GetParam().port),
              GetParam().expected);
}

// Ports 1 to 65535 pass, while 0 and 65536 fail just outside each end. The address is checked
// first, so with both missing the address error wins. It only has to be non-blank: "imprimante"
// passes, so success does not mean a well-formed IP address.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidateIpAndPortTest,
    ::testing::Values(ValidationCase{"BlankIp", "  ", 9100, SettingsActionResult::error("ip manquante")},
                      ValidationCase{"BlankIpBeforePort", "", std::nullopt, SettingsActionResult::error("ip manquante")},
                      ValidationCase{"PortAbove", "192.168.1.50", 65536, SettingsActionResult::error("port invalide")},
                      ValidationCase{"PortZero", "192.168.1.50", 0, SettingsActionResult::error("port invalide")},
                      ValidationCase{"NoPort", "192.168.1.50", std::nullopt, SettingsActionResult::error("port invalide")},
                      ValidationCase{"HighestPort", "192.168.1.50", 65535, SettingsActionResult::success("Validation ok")},
                      ValidationCase{"AnyNonBlankText", "imprimante", 1, SettingsActionResult::success("Validation ok")}),
    [](const auto &info) { return info.param.name; });
