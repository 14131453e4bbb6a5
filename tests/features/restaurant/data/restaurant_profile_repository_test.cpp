/*
 * Exercises the profile repository over a real SQLite store, with failures injected by a wrapper
 * in between. The profile lives in two documents, a shared copy on the restaurant and a full one
 * in its settings: watching prefers the first and falls back to the second, while saving writes
 * both. Tests prepare and inspect documents through `real`, so the injected failures touch only
 * the repository's own calls.
 */
#include "features/restaurant/data/restaurant_profile_repository.h"

#include "tests/support/faulty_document_store.h"

#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "support/run_task.h"

#include <QCoroTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>


using namespace restaurant;
using docdb::CloudError;
using FailingStore = testsupport::FaultyDocumentStore;
using docdb::Map;
using testsupport::runTask;

namespace {

const QString restaurantPath = QStringLiteral("restaurants/r1");
const QString settingsPath = QStringLiteral("restaurants/r1/settings/restaurant_profile");

// Returns as soon as done; the bound only stops a test that would otherwise hang on a loaded machine.
QCoro::Task<void> waitFor(std::function<bool()> done)
{
    // Running out of time is not reported here; the checks on what was received fail instead.
    for (int i = 0; i < 2000 && !done(); ++i)
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
}

class RestaurantProfileRepositoryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The order of these members matters: the store opens a file in `dir`, the wrapper takes the
    // store and the repository takes the wrapper. Members are initialised in the order they are
    // declared.
    std::shared_ptr<docdb::DocumentStore> real =
        std::make_shared<docdb::SqliteDocumentStore>(dir.filePath(QStringLiteral("store.sqlite")));
    std::shared_ptr<FailingStore> store = std::make_shared<FailingStore>(real);
    RestaurantProfileRepository repository{store, QStringLiteral("r1")};

    struct Received {
        QList<RestaurantProfile> values;
        QStringList errors;
    };

    // Listens until `count` values or an error came; `afterFirst` runs once the first one is in.
    Received listen(int count, std::function<QCoro::Task<void>()> afterFirst = {})
    {
        Received received;
        // The callbacks write into `received` by reference, so it is declared before the
        // registration and destroyed after it.
        auto registration = repository.watch().listen(
            [&](const RestaurantProfile &p) { received.values << p; },
            [&](std::exception_ptr e) {
                // An exception pointer gives up its message only when rethrown. Errors not derived
                // from `std::exception` would escape the callback.
                try {
                    std::rethrow_exception(e);
                } catch (const std::exception &error) {
                    received.errors << QString::fromUtf8(error.what());
                }
            });
        // The first value has to be in before `afterFirst` runs; otherwise a save could overtake
        // it and the starting state would never be seen.
        runTask(waitFor([&] { return !received.values.isEmpty() || !received.errors.isEmpty(); }));
        if (afterFirst)
            runTask(afterFirst());
        // An error ends the wait early, so fewer than `count` values may come back and callers
        // must check before using them.
        runTask(waitFor([&] { return received.values.size() >= count || !received.errors.isEmpty(); }));
        return received;
    }
};

} // namespace

TEST_F(RestaurantProfileRepositoryTest, ReadsTheSharedCopyOrFallsBackToTheSettingsDocument)
{
    EXPECT_EQ(listen(1).values.value(0), RestaurantProfile::defaults());

    // The shared document exists but holds only an id and a creator, without a name, so the
    // profile is still taken from the settings.
    runTask(real->set(restaurantPath, Map{{"restaurantId", "r1"}, {"createdBy", "u1"}}));
    runTask(real->set(settingsPath, Map{{"name", "Depuis reglages"}, {"city", "Lyon"}}));
    const auto fromSettings = listen(1).values.value(0);
    EXPECT_EQ(fromSettings.name, "Depuis reglages");
    EXPECT_EQ(fromSettings.city, "Lyon");

    // Once it has a name the shared copy is used alone. The city `Lyon` from the settings
    // disappears instead of being merged in, while the trade name and first address line are
    // derived from `name` and `address`.
    runTask(real->set(restaurantPath, Map{{"restaurantId", "r1"}, {"name", "Le Quai"}, {"currency", "EUR"},
                                          {"timezone", "Europe/Paris"}, {"address", "1 quai Ouest"},
                                          {"phone", "0102030405"}, {"createdBy", "u1"}}));
    const auto created = listen(1).values.value(0);
    EXPECT_EQ(created.name, "Le Quai");
    EXPECT_EQ(created.tradeName, "Le Quai");
    EXPECT_EQ(created.addressLine1, "1 quai Ouest");
    EXPECT_EQ(created.phone, "0102030405");
    EXPECT_EQ(created.city, "") << "the settings document is not read when the shared copy exists";
    EXPECT_EQ(created.openingHours, RestaurantProfile::defaultOpeningHours());
}

TEST_F(RestaurantProfileRepositoryTest, SettingsReadFallsBackToTheCacheThenToTheDefaults)
{
    runTask(real->set(settingsPath, Map{{"name", "En cache"}}));
    // Only the server read fails here, so the value has to come from the second, cache-only read.
    store->serverFailures.insert(settingsPath, docdb::codes::unavailable);
    EXPECT_EQ(listen(1).values.value(0).name, "En cache");

    store->cacheFailures.insert(settingsPath, docdb::codes::unavailable);
    EXPECT_EQ(listen(1).values.value(0), RestaurantProfile::defaults());

    // `insert` replaces the earlier code for this path. The cache is made readable again, so a
    // wrong second read would be noticed: it would return `En cache`.
    store->serverFailures.insert(settingsPath, docdb::codes::permissionDenied);
    store->cacheFailures.clear();
    EXPECT_EQ(listen(1).values.value(0), RestaurantProfile::defaults()) << "no cache read for other codes";
}

TEST_F(RestaurantProfileRepositoryTest, MalformedDocumentReachesTheListenerAsAnError)
{
    // A counter that is not a number is reported instead of being replaced by a default, and the
    // listener gets no value beside the error.
    runTask(real->set(restaurantPath, Map{{"name", "X"}, {"nextInvoiceNumber", "douze"}}));
    const auto received = listen(1);
    EXPECT_TRUE(received.values.isEmpty());
    ASSERT_EQ(received.errors.size(), 1);
    EXPECT_TRUE(received.errors.first().contains("nextInvoiceNumber"));
}

TEST_F(RestaurantProfileRepositoryTest, SaveWritesBothDocumentsAndTheChangeIsSeenPendingThenConfirmed)
{
    const auto profile = RestaurantProfile::defaults().copyWith(
        {.name = "Le Quai", .city = "Nantes", .siret = "55210055400013", .nextInvoiceNumber = 8, .capacity = 40});
    // The save starts from `afterFirst`, once the defaults have arrived, so its two notifications
    // can be told apart from the initial value.
    const auto received = listen(3, [&]() -> QCoro::Task<void> { co_await repository.save(profile); });
    ASSERT_EQ(received.values.size(), 3) << "defaults, then the local write, then its confirmation";
    EXPECT_EQ(received.values.at(2), profile);

    // Everyday fields sit at the top level of the shared document, and the legal ones only in its
    // nested map. The update time is a timestamp at both levels, but text in the settings
    // document.
    const Map shared = runTask(real->getDocument(restaurantPath)).data;
    EXPECT_EQ(shared.value("restaurantId").toString(), "r1");
    EXPECT_EQ(shared.value("city").toString(), "Nantes");
    EXPECT_EQ(shared.value("capacity").toInteger(), 40);
    EXPECT_TRUE(shared.value("updatedAt").isTimestamp());
    EXPECT_FALSE(shared.contains("siret")) << "legal keys stay out of the shared top level";
    EXPECT_FALSE(shared.contains("nextInvoiceNumber"));
    const Map nested = shared.value("restaurantProfile").toMap();
    EXPECT_EQ(nested.value("siret").toString(), "55210055400013");
    EXPECT_TRUE(nested.value("updatedAt").isTimestamp());

    const Map settings = runTask(real->getDocument(settingsPath)).data;
    // The settings document alone is enough to rebuild the entire profile.
    EXPECT_EQ(RestaurantProfile::fromMap(settings), profile);
    EXPECT_TRUE(settings.value("updatedAt").isString());
}

TEST_F(RestaurantProfileRepositoryTest, RefusedSharedCopyStillSavesTheSettings)
{
    // A permission refusal on the shared copy is tolerated. Since the settings are saved all the
    // same, the two documents cannot be part of one all-or-nothing write.
    store->writeFailures.insert(restaurantPath, docdb::codes::permissionDenied);
    runTask(repository.save(RestaurantProfile::defaults().copyWith({.name = "Membre"})));
    EXPECT_FALSE(runTask(real->getDocument(restaurantPath)).exists);
    EXPECT_EQ(runTask(real->getDocument(settingsPath)).data.value("name").toString(), "Membre");
}

TEST_F(RestaurantProfileRepositoryTest, SaveFailures)
{
    // Any other failure, such as an unavailable store, stops the save. The shared copy is written
    // first, so the settings remain untouched.
    store->writeFailures.insert(restaurantPath, docdb::codes::unavailable);
    try {
        runTask(repository.save(RestaurantProfile::defaults()));
        // Reached only if the save did not throw; without this line a silent success would pass
        // the test.
        ADD_FAILURE() << "expected the shared write's error";
    } catch (const CloudError &error) {
        EXPECT_EQ(error.code(), docdb::codes::unavailable);
    }
    EXPECT_FALSE(runTask(real->getDocument(settingsPath, docdb::Source::Server)).exists)
        << "the settings document is not written after another error";

    // This replaces the `unavailable` code set above, so the save now gets past the shared copy
    // and on to the second failure.
    store->writeFailures.insert(restaurantPath, docdb::codes::permissionDenied);
    store->writeFailures.insert(settingsPath, docdb::codes::failedPrecondition);
    try {
        runTask(repository.save(RestaurantProfile::defaults()));
        ADD_FAILURE() << "expected a combined error";
    } catch (const CloudError &error) {
        // When both writes fail, the error carries the code of the settings write, and its message
        // names both documents in the order they were tried.
        EXPECT_EQ(error.code(), docdb::codes::failedPrecondition);
        EXPECT_EQ(error.message(),
                  "Enregistrement restaurant impossible. restaurants/r1 => permission-denied (Missing or "
                  "insufficient permissions.) ; settings/restaurant_profile => failed-precondition (Missing or "
                  "insufficient permissions.)");
    }
}
