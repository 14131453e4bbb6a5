/*
 * Checks how the cash register settings are saved and read, and how they open the cash drawer. The
 * tests go through the real providers and controller, with a test document store below and a local
 * listener standing for the drawer on the network. The listener records what was sent, so a test
 * can compare the exact bytes or show that no connection was made. Failures are brought about by
 * giving the store an error text for reads or commits.
 */
#include "features/payment/application/cash_register_settings_controller.h"
#include "features/payment/application/cash_register_settings_providers.h"
#include "features/payment/data/cash_register_settings_repository.h"
#include "features/printing/application/printer_settings_providers.h"

#include "core/device/device_providers.h"
#include "core/session/session_providers.h"
#include "platform/kvstore/file_key_value_store.h"
#include "platform/state/provider_container.h"
#include "support/run_task.h"
#include "support/test_store.h"
#include "tests/features/printing/support/local_printer_listener.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace payment;
using testsupport::runTask;

namespace {

class CashDrawerTest : public ::testing::Test {
protected:
    CashDrawerTest()
    {
        // The overrides are in place before a test first reads a provider, so the controller and
        // the repositories are built on the test store and the temporary box directory.
        container.overrideWithValue(core::documentStoreProvider, std::shared_ptr<docdb::DocumentStore>(test.store));
        container.overrideWithValue(core::activeRestaurantScopeProvider, QStringLiteral("resto-1"));
        container.overrideWithValue(core::keyValueStoreProvider,
                                    std::shared_ptr<kvstore::KeyValueStore>(
                                        std::make_shared<kvstore::FileKeyValueStore>(boxes.path())));
    }

    std::shared_ptr<CashRegisterSettingsController> controller()
    {
        return container.read(cashRegisterSettingsControllerProvider);
    }
    // Default settings with the drawer switched on and pointed at the given place. The command is
    // passed as text, since its parsing is part of what is tested.
    CashRegisterSettings drawerAt(const QString &ip, qint64 port, const QString &hex = QStringLiteral("1B700019FA"))
    {
        return CashRegisterSettings::defaults().copyWith(
            {.cashDrawerEnabled = true, .cashDrawerIp = ip, .cashDrawerPort = port, .cashDrawerKickHex = hex});
    }
    // Stores the printer under the cash register role, where the drawer looks for an address when
    // its own settings have none.
    void saveCaissePrinter(printing::PrinterConfig config)
    {
        runTask(container.read(printing::printerSettingsRepositoryProvider)
                    ->saveRoleConfig(config, printing::PrinterRole::caisse));
    }

    testsupport::TestStore test;
    QTemporaryDir boxes;
    // Declared after the store and the box directory, so it is destroyed before them, along with
    // the services it holds.
    state::ProviderContainer container;
    printingtest::LocalPrinterListener drawer;
};

} // namespace

TEST_F(CashDrawerTest, SendsExactlyTheCommandBytesToTheDrawer)
{
    const auto result = runTask(controller()->triggerCashDrawer(drawerAt(drawer.ip(), drawer.port())));
    EXPECT_TRUE(result.isSuccess);
    EXPECT_EQ(result.message, QStringLiteral("Tiroir caisse ouvert (127.0.0.1:%1).").arg(drawer.port()));
    // The bytes cross a real socket, so they are waited for before being read; a success result
    // alone doesn't show that the listener has received them.
    ASSERT_TRUE(drawer.waitForPayloads(1));
    EXPECT_EQ(drawer.receivedPayloads().first(), QByteArray::fromHex("1B700019FA"));
}

TEST_F(CashDrawerTest, TakesTheAddressAndPortOfTheNetworkCashRegisterPrinterWhenItHasNone)
{
    printing::PrinterConfig caisse;
    caisse.ip = drawer.ip();
    caisse.port = drawer.port();
    caisse.enabled = true;
    saveCaissePrinter(caisse);

    // The settings carry port 0, so a connection to the listener proves that the printer's address
    // and port were used.
    const auto result = runTask(controller()->triggerCashDrawer(drawerAt("", 0, "0x1B 0x70")));
    EXPECT_TRUE(result.isSuccess) << result.message.toStdString();
    ASSERT_TRUE(drawer.waitForPayloads(1));
    // The parser drops the x's and the space but keeps the zeros of the prefixes: "0x1B 0x70"
    // leaves the digits 01B070, hence three bytes, 01 B0 70.
    EXPECT_EQ(drawer.receivedPayloads().first(), QByteArray::fromHex("01B070"));
}

TEST_F(CashDrawerTest, RefusesWithoutAnAddressEvenWithAnEmbeddedPrinter)
{
    printing::PrinterConfig caisse;
    caisse.connectionType = printing::PrinterConnectionType::embedded;
    // The address is filled in on purpose of the check: an embedded printer's address must not be
    // taken for the drawer, and the message asks for a LAN printer instead.
    caisse.ip = QStringLiteral("10.0.0.5");
    saveCaissePrinter(caisse);
    const auto result = runTask(controller()->triggerCashDrawer(drawerAt("", 9100)));
    EXPECT_EQ(result, core::SettingsActionResult::error(QStringLiteral(
                          "Adresse IP tiroir manquante. Configurez une IP dans Caisse ou une imprimante caisse LAN.")));
}

TEST_F(CashDrawerTest, RefusesAnInvalidCommandWithoutConnecting)
{
    // "1B70001" has seven digits, which can't be paired into bytes, and "zz" has no hex digit.
    for (const auto &hex : {QStringLiteral("1B70001"), QStringLiteral(""), QStringLiteral("zz")}) {
        const auto result = runTask(controller()->triggerCashDrawer(drawerAt(drawer.ip(), drawer.port(), hex)));
        EXPECT_EQ(result, core::SettingsActionResult::error(
                              QStringLiteral("Commande Kick Drawer invalide. Exemple attendu : 1B 70 00 19 FA")));
    }
    // The listener was reachable throughout, so a count of 0 shows that the command is checked
    // before connecting.
    EXPECT_EQ(drawer.connectionCount(), 0);
}

TEST_F(CashDrawerTest, ASwitchedOffDrawerAnswersBeforeAnyRead)
{
    // With both kinds of read failing, a read made first would give another result; getting the
    // switched-off message shows that the settings passed in decide alone.
    test.store->failDefaultReadsWith = QStringLiteral("permission-denied");
    test.store->failCacheReadsWith = QStringLiteral("permission-denied");
    const auto result = runTask(controller()->triggerCashDrawer(CashRegisterSettings::defaults()));
    EXPECT_EQ(result, core::SettingsActionResult::error(
                          QStringLiteral("Le tiroir caisse est desactive dans les reglages.")));
}

TEST_F(CashDrawerTest, ReadsTheStoredSettingsWhenNoneAreGiven)
{
    // Saved in lower case with spaces, then used without an argument: the bytes can come from the
    // stored document alone, and must equal those of the compact upper-case form.
    ASSERT_TRUE(runTask(controller()->saveSettings(drawerAt(drawer.ip(), drawer.port(), "1b 70 00 19 fa"))).isSuccess);
    const auto result = runTask(controller()->triggerCashDrawer());
    EXPECT_TRUE(result.isSuccess);
    ASSERT_TRUE(drawer.waitForPayloads(1));
    EXPECT_EQ(drawer.receivedPayloads().first(), QByteArray::fromHex("1B700019FA"));
}

TEST_F(CashDrawerTest, AnUnreachableDrawerGivesTheTransportsMessage)
{
    // This listener refuses connections, so the failure comes from the transport. Its wording
    // isn't fixed here, just that there is some.
    printingtest::LocalPrinterListener closed(printingtest::LocalPrinterListener::Behaviour::refuse);
    const auto result = runTask(controller()->triggerCashDrawer(drawerAt(closed.ip(), closed.port())));
    EXPECT_FALSE(result.isSuccess);
    EXPECT_FALSE(result.message.isEmpty());
}

// Follows one save through three effects: the stream gives the new settings, a field the settings
// don't know survives, and a refused commit is reported as an error.
TEST_F(CashDrawerTest, SavingMergesAndReachesTheStream)
{
    // A repository made just to work out the document's path, for the same restaurant as the one
    // under test.
    const QString path =
        CashRegisterSettingsRepository(test.store, container.read(cashRegisterSettingsRepositoryProvider)->restaurantId())
            .documentPath();
    runTask(test.store->merge(path, docdb::Map{{"keptByOthers", 1}}));
    // The subscription is held until the test ends so that the stream stays listened to; its
    // values are read from the container, hence the empty callback.
    auto subscription = container.listen(cashRegisterSettingsStreamProvider, [](const auto &) {});

    const auto saved = CashRegisterSettings::defaults().copyWith({.discountsEnabled = true, .maxDiscountPercent = 30.0});
    EXPECT_EQ(runTask(controller()->saveSettings(saved)),
              core::SettingsActionResult::success(QStringLiteral("Reglages caisse enregistres.")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto value = container.read(cashRegisterSettingsStreamProvider);
            // There is no value until the stream first delivers, so it is tested before being
            // dereferenced.
            return value.valueOrNull() && *value.valueOrNull() == saved;
        },
        10000));
    const auto stored = runTask(test.store->getDocument(path, docdb::Source::Default));
    // Saving must merge: a write that replaced the whole document would lose this field.
    EXPECT_EQ(stored.data.value("keptByOthers"), docdb::Value(1));

    // Set after the successful save, since it makes the commits that follow fail.
    test.store->failCommitsWith = QStringLiteral("permission-denied");
    const auto refused = runTask(controller()->saveSettings(saved));
    EXPECT_FALSE(refused.isSuccess);
    EXPECT_TRUE(refused.message.startsWith("Erreur lors de l enregistrement caisse : ")) << refused.message.toStdString();
}

TEST_F(CashDrawerTest, FetchFallsBackToTheDefaultsOffline)
{
    // Both the default and the cache read fail, which leaves the defaults as the one possible
    // answer; fetch must not pass the error on.
    test.store->failDefaultReadsWith = QStringLiteral("unavailable");
    test.store->failCacheReadsWith = QStringLiteral("unavailable");
    EXPECT_EQ(runTask(container.read(cashRegisterSettingsRepositoryProvider)->fetch()),
              CashRegisterSettings::defaults());
}
