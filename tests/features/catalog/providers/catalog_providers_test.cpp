/*
 * Runs the catalog providers against a test document store, with the restaurant and the signed-in
 * profile replaced by overrides. Writes go through the controllers, and their effect is observed
 * both in the streams that the screens would read and in the stored documents. Because the streams
 * catch up asynchronously, the tests poll them rather than read once. A separate test drives the
 * refresher alone, with callbacks that log their restarts.
 */
#include "features/auth/application/auth_providers.h"
#include "features/catalog/application/catalog_controller_providers.h"
#include "features/catalog/application/catalog_providers.h"
#include "features/catalog/data/catalog_refresher.h"

#include "core/session/session_providers.h"
#include "platform/state/provider_container.h"

#include "support/run_task.h"
#include "support/test_store.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace catalog;
using testsupport::runTask;

namespace {

class CatalogProvidersTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the container goes before the store its providers
    // use.
    testsupport::TestStore test;
    state::ProviderContainer container;

    void SetUp() override
    {
        container.overrideWithValue(core::documentStoreProvider, std::shared_ptr<docdb::DocumentStore>(test.store));
        container.overrideWithValue(core::activeRestaurantScopeProvider, QStringLiteral("resto-1"));
        auth::AppUserProfile profile;
        // This name comes back as the deletedBy value of a deleted category.
        profile.displayName = QStringLiteral("Alice");
        container.overrideWithValue(auth::currentUserProfileProvider, std::optional<auth::AppUserProfile>(profile));
    }

    // Reads the provider again on each poll, for up to 20 seconds, until the names match exactly
    // and in order. A stream with no value yet counts as not ready, which keeps an empty expected
    // list from passing too early.
    bool waitForCategories(const QStringList &names)
    {
        return QTest::qWaitFor(
            [&] {
                const auto value = container.read(catalogCategoriesStreamProvider);
                if (!value.hasValue())
                    return false;
                QStringList seen;
                for (const auto &c : value.value())
                    seen << c.name;
                return seen == names;
            },
            20000);
    }
    // Queries the inner store directly, past the providers, so documents that the category stream
    // leaves out are still seen.
    QList<docdb::DocumentSnapshot> storedCategories(const QString &restaurantId)
    {
        docdb::Query query;
        query.collectionPath = "restaurants/" + restaurantId + "/catalog_categories";
        return runTask(test.store->inner().getQuery(query, docdb::Source::Default)).docs;
    }
};

} // namespace

TEST_F(CatalogProvidersTest, ControllerWritesToTheActiveRestaurantAndListsFollowTheScope)
{
    // The subscription is held to the end of the test, so the stream keeps a listener across the
    // change of restaurant.
    auto subscription = container.listen(catalogCategoriesStreamProvider, [](const auto &) {});
    const auto controller = container.read(catalogControllerProvider);
    EXPECT_TRUE(runTask(controller->createCategory({.name = "Boissons", .allowsNoPrinter = true})).isSuccess);
    EXPECT_TRUE(waitForCategories({"Boissons"}));
    ASSERT_EQ(storedCategories("resto-1").size(), 1);

    const auto boissons = container.read(catalogCategoriesStreamProvider).value().first();
    EXPECT_TRUE(runTask(controller->softDeleteCategory(boissons)).isSuccess);
    // Deleting marks the document instead of removing it: it is still stored, with its author,
    // while the stream's list becomes empty.
    EXPECT_EQ(storedCategories("resto-1").first().data.value("deletedBy"), docdb::Value("Alice"));
    EXPECT_TRUE(waitForCategories({}));

    // The controller obtained earlier is used again on purpose: its next write must land in
    // resto-2, so it may not stay tied to the restaurant it was first read under.
    container.overrideWithValue(core::activeRestaurantScopeProvider, QStringLiteral("resto-2"));
    EXPECT_TRUE(runTask(controller->createCategory({.name = "Vins", .allowsNoPrinter = true})).isSuccess);
    EXPECT_TRUE(waitForCategories({"Vins"}));
    EXPECT_EQ(storedCategories("resto-2").size(), 1);
    // The one document left in resto-1 is the deleted "Boissons"; a second one would mean "Vins"
    // went to the wrong restaurant.
    EXPECT_EQ(storedCategories("resto-1").size(), 1);
}

TEST_F(CatalogProvidersTest, SavedRulesReachTheRulesStream)
{
    auto subscription = container.listen(catalogRulesStreamProvider, [](const auto &) {});
    const auto rules = CatalogRules::defaults.copyWith({.priceRequiredToSaveItem = true});
    const auto result = runTask(container.read(catalogRulesControllerProvider)->saveSettings(rules));
    EXPECT_EQ(result.message, "Reglage enregistre.");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto value = container.read(catalogRulesStreamProvider);
            // Waits for the whole rules value to match, since an earlier value may be delivered
            // before the saved one.
            return value.hasValue() && value.value() == rules;
        },
        20000));
}

TEST(CatalogRefresherTest, RestartsOnlyWhatIsRegisteredUnderTheKey)
{
    const auto refresher = std::make_shared<CatalogRefresher>();
    QStringList restarted;
    // Declared before it is assigned because the callback captures it by reference and removes it
    // while a refresh is running.
    docdb::ListenerRegistration itemsOfA;
    itemsOfA = refresher->add(CatalogRefresher::categoryKey("a"), [&] {
        restarted << "a";
        itemsOfA.remove(); // a restarted provider unregisters itself
    });
    auto list = refresher->add(CatalogRefresher::categoriesKey(), [&] { restarted << "list"; });
    refresher->refresh(CatalogRefresher::categoryKey("a"));
    refresher->refresh(CatalogRefresher::categoryKey("a"));
    refresher->refresh(CatalogRefresher::categoryKey("b"));
    refresher->refresh(CatalogRefresher::categoriesKey());
    // "a" appears once despite two refreshes, as its callback had unregistered itself, and key "b"
    // had nothing to restart.
    EXPECT_EQ(restarted, (QStringList{"a", "list"}));
}
