/*
 * Exercises the printer settings repository against a test store: saves of one role or one layout
 * at a time, reads while the store fails, a document with a wrongly typed field, and a live watch.
 * The fixture gives each test its own store and a repository bound to one restaurant. Tests write
 * through the repository, or through the inner store when they need to bypass it, then compare
 * whole settings values.
 */
#include "features/printing/data/printer_settings_repository.h"

#include "features/orders/domain/stored_type_error.h"
#include "support/recorder.h"
#include "support/run_task.h"
#include "support/test_store.h"
#include "tests/support/wait_limit.h"

#include <gtest/gtest.h>

using namespace printing;
using testsupport::Recorder;
using testsupport::runTask;

namespace {

class PrinterSettingsRepositoryTest : public ::testing::Test {
protected:
    // Reads the raw document, which shows the keys really written; fetch() fills absent ones with
    // defaults.
    docdb::Map stored() { return runTask(test.store->inner().getDocument(repository.documentPath())).data; }

    // Must stay declared before the repository, whose initializer uses test.store.
    testsupport::TestStore test;
    PrinterSettingsRepository repository{test.store, QStringLiteral("resto-1")};
};

PrinterConfig kitchenPrinter()
{
    PrinterConfig config;
    config.name = "Cuisine";
    config.ip = "192.168.1.50";
    config.enabled = true;
    return config;
}

} // namespace

TEST_F(PrinterSettingsRepositoryTest, SavesOneRoleOrOneLayoutAndLeavesTheRest)
{
    EXPECT_EQ(repository.documentPath(), "restaurants/resto-1/settings/printers");
    runTask(repository.saveRoleConfig(kitchenPrinter(), PrinterRole::cuisine));
    PrinterConfig bar;
    bar.ip = "192.168.1.51";
    runTask(repository.saveRoleConfig(bar, PrinterRole::bar));
    const auto caisseLayout = PrinterTicketLayoutConfig::defaultsFor(PrinterRole::caisse)
                                  .copyWithVisibility(TicketLayoutComponent::total, false);
    runTask(repository.saveRoleLayout(caisseLayout, PrinterRole::caisse));
    const auto barLayout = PrinterTicketLayoutConfig::defaultsFor(PrinterRole::bar)
                               .applyPreset(TicketLayoutPreset::compact);
    runTask(repository.saveRoleLayout(barLayout, PrinterRole::bar));

    const auto settings = runTask(repository.fetch());
    EXPECT_EQ(settings.cuisine, kitchenPrinter());
    EXPECT_EQ(settings.bar, bar);
    EXPECT_EQ(settings.caisse, PrinterConfig{});
    EXPECT_EQ(settings.caisseLayout, caisseLayout);
    EXPECT_EQ(settings.barLayout, barLayout);
    EXPECT_EQ(settings.cuisineLayout, PrinterTicketLayoutConfig::defaultsFor(PrinterRole::cuisine));
    // Saving the caisse layout must not create a caisse printer entry, which fetch() could not
    // tell apart from a default one.
    EXPECT_FALSE(stored().contains("caisse"));
}

TEST_F(PrinterSettingsRepositoryTest, FetchFallsBackToTheCacheThenToEmptySettings)
{
    runTask(repository.saveRoleConfig(kitchenPrinter(), PrinterRole::cuisine));
    test.store->failDefaultReadsWith = docdb::codes::unavailable;
    EXPECT_EQ(runTask(repository.fetch()).cuisine, kitchenPrinter());
    // The default reads still fail here, so neither source answers and the result is empty
    // settings, not an error.
    test.store->failCacheReadsWith = docdb::codes::deadlineExceeded;
    EXPECT_EQ(runTask(repository.fetch()), PrinterSettings::empty());
    // A refused read is not covered up by the fallback: it reaches the caller.
    test.store->failDefaultReadsWith = docdb::codes::permissionDenied;
    EXPECT_THROW(runTask(repository.fetch()), docdb::CloudError);
}

TEST_F(PrinterSettingsRepositoryTest, AMalformedDocumentReachesTheReader)
{
    // The port is text here, and goes in through the inner store because the repository saves only
    // typed configs.
    runTask(test.store->inner().set(repository.documentPath(), docdb::Map{{"bar", docdb::Map{{"port", "9100"}}}}));
    EXPECT_THROW(runTask(repository.fetch()), orders::StoredTypeError);
    Recorder<PrinterSettings> settings(repository.watch());
    EXPECT_TRUE(QTest::qWaitFor([&] { return settings.errors > 0; }, testsupport::kWaitLimitMs));
}

TEST_F(PrinterSettingsRepositoryTest, WatchFollowsSavesAndDeletion)
{
    Recorder<PrinterSettings> settings(repository.watch());
    ASSERT_TRUE(settings.waitFor([](const PrinterSettings &s) { return s == PrinterSettings::empty(); }));
    runTask(repository.saveRoleConfig(kitchenPrinter(), PrinterRole::cuisine));
    EXPECT_TRUE(settings.waitFor([](const PrinterSettings &s) { return s.cuisine.isConfigured(); }));
    // A deleted document brings the watcher back to empty settings, the same value it got before
    // the first save.
    runTask(test.store->inner().remove(repository.documentPath()));
    EXPECT_TRUE(settings.waitFor([](const PrinterSettings &s) { return s == PrinterSettings::empty(); }));
}
