/*
 * Runs the printing providers in a real container and checks that they follow the active
 * restaurant. The store, the restaurant scope and the key-value store are overridden first, since
 * the printing providers are read on top of them. A bar printer saved for one restaurant must come
 * back through the settings stream and receive the bytes sent by the printer service. Switching
 * the scope in the same container must then give the other restaurant's empty settings.
 */
#include "features/printing/application/printer_service_providers.h"
#include "features/printing/application/printer_settings_providers.h"

#include "core/device/device_providers.h"
#include "core/session/session_providers.h"
#include "platform/kvstore/file_key_value_store.h"
#include "platform/state/provider_container.h"
#include "support/run_task.h"
#include "support/test_store.h"
#include "tests/features/printing/support/local_printer_listener.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace printing;
using testsupport::runTask;

TEST(PrintingProvidersTest, ThePrinterServicePrintsWithTheActiveRestaurantsSettings)
{
    testsupport::TestStore test;
    QTemporaryDir dir;
    state::ProviderContainer container;
    container.overrideWithValue(core::documentStoreProvider, std::shared_ptr<docdb::DocumentStore>(test.store));
    container.overrideWithValue(core::activeRestaurantScopeProvider, QStringLiteral("resto-1"));
    container.overrideWithValue(core::keyValueStoreProvider, std::shared_ptr<kvstore::KeyValueStore>(
                                                                 std::make_shared<kvstore::FileKeyValueStore>(dir.path())));

    printingtest::LocalPrinterListener printer;
    PrinterConfig bar;
    bar.ip = printer.ip();
    bar.port = printer.port();
    bar.enabled = true;
    runTask(container.read(printerSettingsRepositoryProvider)->saveRoleConfig(bar, PrinterRole::bar));
    auto subscription = container.listen(printerSettingsStreamProvider, [](const auto &) {});
    // The saved settings reach the stream through the event loop, so the test polls, checking for
    // a value before looking inside it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto settings = container.read(printerSettingsStreamProvider);
            return settings.valueOrNull() && settings.valueOrNull()->bar.isConfigured();
        },
        5000));

    // The wait above guarantees a value here, so value() can be read directly.
    const auto config = container.read(printerSettingsStreamProvider).value().bar;
    const auto result =
        runTask(container.read(printerServiceProvider)->sendBytesToPrinter("ticket", config, PrinterRole::bar));
    EXPECT_TRUE(result.success) << result.message.toStdString();
    ASSERT_TRUE(printer.waitForPayloads(1));
    EXPECT_EQ(printer.receivedPayloads().first(), QByteArray("ticket"));

    // Nothing was saved for resto-2, so seeing the bar printer here would mean settings leaking
    // between restaurants.
    container.overrideWithValue(core::activeRestaurantScopeProvider, QStringLiteral("resto-2"));
    EXPECT_EQ(container.read(printerSettingsRepositoryProvider)->restaurantId(), "resto-2");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto settings = container.read(printerSettingsStreamProvider);
            return settings.valueOrNull() && *settings.valueOrNull() == PrinterSettings::empty();
        },
        5000));
}
