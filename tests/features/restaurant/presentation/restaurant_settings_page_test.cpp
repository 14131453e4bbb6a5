// The restaurant settings form over an embedded store: filled once, saved whole.
#include "features/restaurant/presentation/restaurant_settings_page_model.h"

#include "support/run_task.h"
#include "tests/support/faulty_document_store.h"

#include "core/session/session_providers.h"
#include "core/widgets/kit/page_kit.h"
#include "core/widgets/view_model/provider_scope.h"
#include "features/auth/application/auth_providers.h"
#include "features/restaurant/application/restaurant_profile_providers.h"
#include "features/restaurant/data/restaurant_profile_repository.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "platform/state/provider_container.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace restaurant;
using testsupport::runTask;

namespace {

// Runs the page model against a real database file in a temporary folder. The page writes through
// a wrapper that can be told to fail, while stored() reads the database beneath it. Members are
// built in order, folder, database, wrapper, container, scope, and destroyed in reverse, so the
// folder goes last.
class RestaurantSettingsPageTest : public ::testing::Test {
protected:
    // Puts the profile straight into the providers, with no real authentication, and ties the
    // session to restaurant r1. Call it before the page gets its scope, so that the page finds the
    // test's store and user.
    void SignIn(const QString &role)
    {
        auth::AppUserProfile profile;
        profile.uid = QStringLiteral("u1");
        profile.role = role;
        profile.restaurantId = QStringLiteral("r1");
        m_container.overrideWithValue(auth::currentUserProfileProvider, std::optional<auth::AppUserProfile>(profile));
        m_container.overrideWithValue(core::documentStoreProvider, std::shared_ptr<docdb::DocumentStore>(m_store));
        m_container.overrideWithValue(core::activeRestaurantScopeProvider, QStringLiteral("r1"));
        // The stored profile, read as the signed-in application reads it.
        m_container.overrideWith(restaurantProfileStreamProvider,
                                 [](state::Ref &ref) { return ref.watch(restaurantProfileRepositoryProvider)->watch(); });
    }

    // What the page has shown so far.
    QStringList messages()
    {
        const auto messenger = m_container.read(kit::snackBarMessengerProvider);
        // The message on screen is no longer in the queue, so it is put in front to keep the order
        // of display.
        QStringList shown = messenger->queued();
        if (messenger->showing())
            shown.prepend(messenger->currentMessage());
        return shown;
    }

    RestaurantProfile stored()
    {
        // Read afresh on each call and past the page's own state, so it shows what was really
        // written.
        const auto snapshot = runTask(
            m_sqlite->getDocument(QStringLiteral("restaurants/r1/settings/restaurant_profile"), docdb::Source::Server));
        return RestaurantProfile::fromMap(snapshot.data);
    }

    QTemporaryDir m_dir;
    std::shared_ptr<docdb::SqliteDocumentStore> m_sqlite =
        std::make_shared<docdb::SqliteDocumentStore>(m_dir.filePath(QStringLiteral("store.sqlite")));
    std::shared_ptr<testsupport::FaultyDocumentStore> m_store = std::make_shared<testsupport::FaultyDocumentStore>(m_sqlite);
    state::ProviderContainer m_container;
    view_model::ProviderScope m_scope{m_container};
};

} // namespace

TEST_F(RestaurantSettingsPageTest, TheFormIsFilledOnceAndSavedWhole)
{
    RestaurantProfile before;
    before.name = QStringLiteral("Chez Lou");
    before.enabledSalesModes = {QStringLiteral("salle"), QStringLiteral("emporter")};
    // Saved before the page exists, since the form takes its values from the first profile it
    // receives.
    runTask(RestaurantProfileRepository(m_store, QStringLiteral("r1")).save(before));
    SignIn(QStringLiteral("manager"));

    RestaurantSettingsPageModel page;
    page.setScope(&m_scope);
    ASSERT_TRUE(page.canManage());
    // The stored profile arrives through the event loop. This has to succeed before anything is
    // typed, or the filling could overwrite the test's input.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.formReady(); }));
    EXPECT_EQ(page.text(QStringLiteral("name")), QStringLiteral("Chez Lou"));

    page.setText(QStringLiteral("name"), QStringLiteral(" Chez Lou et Marc "));
    page.setText(QStringLiteral("defaultVatTakeaway"), QStringLiteral("5,5"));
    page.setSalesMode(QStringLiteral("livraison"), true);
    page.setBusinessType(QStringLiteral("food_truck"));
    // Day 2 is Tuesday, found at index 1 of the rows and of the saved week.
    page.setDay({{QStringLiteral("day"), 2}, {QStringLiteral("isOpen"), false}});
    EXPECT_EQ(page.openingHours().at(1).toMap().value(QStringLiteral("subtitle")).toString(), QStringLiteral("Ferme"));
    // Nothing is written before "Enregistrer".
    EXPECT_TRUE(stored().openingHours.at(1).isOpen);

    // Another device's save does not reset what is typed here.
    RestaurantProfile elsewhere = before;
    elsewhere.name = QStringLiteral("Autre nom");
    // Goes through the same store as the page, so its watch sees the change like one from another
    // writer.
    runTask(RestaurantProfileRepository(m_store, QStringLiteral("r1")).save(elsewhere));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored().name == QStringLiteral("Autre nom"); }));
    EXPECT_EQ(page.text(QStringLiteral("name")), QStringLiteral(" Chez Lou et Marc "));

    // Runs the coroutine to its end, so the message, the saving flag and the document can be
    // checked right after.
    runTask(page.saveForm());
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Reglages restaurant enregistres.")});
    EXPECT_FALSE(page.saving());
    const RestaurantProfile saved = stored();
    // The save writes the whole form: the typed name, trimmed, replaces "Autre nom" from the save
    // in between.
    EXPECT_EQ(saved.name, QStringLiteral("Chez Lou et Marc"));
    EXPECT_EQ(saved.defaultVatTakeaway, 5.5);
    EXPECT_EQ(saved.businessType, QStringLiteral("food_truck"));
    EXPECT_EQ(saved.enabledSalesModes,
              (QStringList{QStringLiteral("emporter"), QStringLiteral("livraison"), QStringLiteral("salle")}));
    EXPECT_FALSE(saved.openingHours.at(1).isOpen);
}

TEST_F(RestaurantSettingsPageTest, AFailedSaveKeepsTheFormAndStaffIsRefused)
{
    SignIn(QStringLiteral("admin"));
    // The failure is tied to this document's path and must be set before the save. No profile is
    // stored in this test, yet the form still becomes ready.
    m_store->writeFailures.insert(QStringLiteral("restaurants/r1/settings/restaurant_profile"), QStringLiteral("unavailable"));
    RestaurantSettingsPageModel page;
    page.setScope(&m_scope);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.formReady(); }));
    page.setText(QStringLiteral("city"), QStringLiteral("Lyon"));
    runTask(page.saveForm());
    // Asserted because first() below needs an entry.
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().first().startsWith(QStringLiteral("Erreur : "))) << messages().first().toStdString();
    // The typed text stays after the failure, so the user can try the save again without retyping.
    EXPECT_EQ(page.text(QStringLiteral("city")), QStringLiteral("Lyon"));
    EXPECT_FALSE(page.saving());

    auth::AppUserProfile staff;
    staff.uid = QStringLiteral("u1");
    staff.role = QStringLiteral("staff");
    staff.restaurantId = QStringLiteral("r1");
    // Only the role differs from the first user, and the page stays open: the right to manage
    // follows the current profile instead of being fixed when the page was set up.
    m_container.overrideWithValue(auth::currentUserProfileProvider, std::optional<auth::AppUserProfile>(staff));
    EXPECT_FALSE(page.canManage());
}
