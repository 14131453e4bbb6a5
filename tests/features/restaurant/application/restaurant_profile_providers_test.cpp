/*
 * Checks that the restaurant's document is listened to only when there is an account, a staff
 * profile and the right to use the application. Each case puts a counting wrapper around a fresh
 * SQLite store, overrides the session providers, then compares both the profile delivered and the
 * number of listeners opened.
 */
#include "features/restaurant/application/restaurant_profile_providers.h"

#include "tests/support/faulty_document_store.h"

#include "core/session/session_providers.h"
#include "features/auth/application/auth_providers.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "platform/state/provider_container.h"
#include "support/run_task.h"

#include <QCoroTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace restaurant;
using testsupport::runTask;

namespace {

// Returns as soon as done; the bound only stops a test that would otherwise hang on a loaded machine.
QCoro::Task<void> waitFor(std::function<bool()> done)
{
    // The sleeps add up to about ten seconds at most. Reaching that bound raises no failure here,
    // so the caller has to check what it was waiting for.
    for (int i = 0; i < 2000 && !done(); ++i)
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
}

} // namespace

TEST(RestaurantProfileStreamProvider, ReadsOnlyForASignedInMemberAllowedToUseTheApplication)
{
    // `std::in_place` creates the value inside the optional; without it the assignments through
    // `->` would act on an empty one.
    std::optional<auth::AuthUser> user{std::in_place};
    user->uid = QStringLiteral("u1");
    std::optional<auth::AppUserProfile> member{std::in_place};
    member->uid = QStringLiteral("u1");
    struct Case {
        const char *what;
        std::optional<auth::AuthUser> account;
        std::optional<auth::AppUserProfile> profile;
        bool canAccessApp;
        bool reads;
    };
    // Each refused case lacks exactly one of the three conditions, so a failure points to the
    // condition that was ignored.
    const Case cases[] = {
        {"signed out", std::nullopt, member, true, false},
        {"no staff profile", user, std::nullopt, true, false},
        {"no right to use the application", user, member, false, false},
        {"allowed", user, member, true, true},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        auto real = std::make_shared<docdb::SqliteDocumentStore>(dir.filePath(QStringLiteral("store.sqlite")));
        // Written through the real store, not the wrapper, so the counters reflect the provider's
        // own calls.
        runTask(real->set(QStringLiteral("restaurants/r1"), docdb::Map{{"name", "Le Quai"}}));
        auto store = std::make_shared<testsupport::FaultyDocumentStore>(real);

        state::ProviderContainer container;
        container.overrideWithValue(core::documentStoreProvider, store);
        container.overrideWithValue(core::activeRestaurantScopeProvider, QStringLiteral("r1"));
        container.overrideWithValue(auth::authStateChangesProvider, c.account);
        container.overrideWithValue(auth::currentUserProfileProvider, c.profile);
        container.overrideWithValue(auth::canAccessAppProvider, c.canAccessApp);

        QList<RestaurantProfile> values;
        auto subscription = container.listen(
            restaurantProfileStreamProvider,
            [&](const state::AsyncValue<RestaurantProfile> &value) {
                // States without a value, such as loading, are skipped.
                if (const auto *profile = value.valueOrNull())
                    values << *profile;
            },
            true);
        runTask(waitFor([&] { return !values.isEmpty(); }));
        ASSERT_EQ(values.size(), 1) << c.what;
        // A refused session still gets a value, the profile named `Orvanel`, instead of an error
        // or endless loading.
        EXPECT_EQ(values.first().name, c.reads ? "Le Quai" : "Orvanel") << c.what;
        EXPECT_EQ(store->listens > 0, c.reads) << c.what;
        // Even the allowed case makes no one-off read: its name arrives through the listener
        // alone.
        EXPECT_EQ(store->reads, 0) << c.what;
    }
}
