/*
 * Runs the push notification service against a fake push client and a real SQLite store in a
 * temporary directory. Calling initialize is what registers the device and sets up navigation; the
 * tests then read the staff_devices collection and the recorded locations to see the effect. Later
 * events are sent by hand through the sinks kept in the fake, so a sink exists only after
 * initialize has run. The last test needs none of this, since it maps message data to a location
 * through a static function.
 */
#include "core/notifications/push_notification_service.h"

#include "fake_push_messaging.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "support/run_task.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace notifications;
using testsupport::FakePushMessaging;
using testsupport::reservationMessage;
using testsupport::runTask;

namespace {

class PushNotificationServiceTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Uses dir, so dir has to be declared first. Members are destroyed in reverse order, which
    // also means the fixture lets go of the store before the directory is removed.
    std::shared_ptr<docdb::SqliteDocumentStore> store =
        std::make_shared<docdb::SqliteDocumentStore>(dir.filePath(QStringLiteral("push.sqlite")));
    std::shared_ptr<FakePushMessaging> messaging = std::make_shared<FakePushMessaging>();
    // Passed to every service a test creates, so that a second one can find the navigation already
    // set up. A fresh fixture per test starts it anew.
    NotificationNavigationSetup navigationSetup;
    QStringList locations;

    // Builds a new service on each call from the current messaging and store, so a test can
    // replace either beforehand. The callback captures the fixture and records locations instead
    // of navigating.
    std::shared_ptr<PushNotificationService> service()
    {
        return std::make_shared<PushNotificationService>(
            messaging, store, [this](const QString &location) { locations << location; }, navigationSetup);
    }

    // Document id -> data of every staff device of the restaurant.
    std::map<QString, docdb::Map> devices(const QString &restaurantId)
    {
        const auto snapshot = runTask(store->getQuery(
            docdb::Query{QStringLiteral("restaurants/%1/staff_devices").arg(restaurantId)}));
        std::map<QString, docdb::Map> byId;
        for (const auto &doc : snapshot.docs)
            byId[doc.id()] = doc.data;
        return byId;
    }
};

} // namespace

TEST_F(PushNotificationServiceTest, RegistersTheTrimmedTokenOfTheUserWithMerge)
{
    messaging->token = QStringLiteral("  tok-1 ");
    // The document exists beforehand under the trimmed token. Registration must turn enabled back
    // to true and leave note alone, which a plain overwrite would lose.
    runTask(store->set(QStringLiteral("restaurants/r1/staff_devices/tok-1"),
                       docdb::Map{{QStringLiteral("enabled"), false}, {QStringLiteral("note"), QStringLiteral("kept")}}));

    runTask(service()->initialize(QStringLiteral(" r1 "), QStringLiteral(" u1 ")));

    const auto written = devices(QStringLiteral("r1"));
    ASSERT_EQ(written.size(), 1u);
    const docdb::Map &device = written.at(QStringLiteral("tok-1"));
    EXPECT_EQ(device.value(QStringLiteral("token")).toString(), "tok-1");
    EXPECT_EQ(device.value(QStringLiteral("restaurantId")).toString(), "r1");
    EXPECT_EQ(device.value(QStringLiteral("userId")).toString(), "u1");
    EXPECT_EQ(device.value(QStringLiteral("enabled")), docdb::Value(true));
    EXPECT_EQ(device.value(QStringLiteral("platform")).toString(), "windows");
    // Only the type is checked, because the time itself depends on when the test runs.
    EXPECT_TRUE(device.value(QStringLiteral("updatedAt")).isTimestamp());
    EXPECT_TRUE(device.value(QStringLiteral("createdAt")).isTimestamp());
    EXPECT_EQ(device.value(QStringLiteral("note")).toString(), "kept") << "written with merge";
}

TEST_F(PushNotificationServiceTest, WhatIsRegisteredAndWhere)
{
    struct Case {
        const char *name;
        QString restaurantId;
        QString userId;
        std::optional<QString> token;
        QString expectedRestaurant; // empty: nothing written anywhere
        QString expectedDocument;
    };
    const Case cases[] = {
        {"blank restaurant writes nowhere", "  ", "u1", "tok-1", "", ""},
        {"empty user", "r1", "  ", "tok-1", "", ""},
        {"blank token", "r1", "u1", "   ", "", ""},
        {"no token at all", "r1", "u1", std::nullopt, "", ""},
        {"a token with slashes writes nowhere", "r1", "u1", "a/x/b", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir caseDir;
        // A fresh database for each case keeps a stray write from one out of the next. It must be
        // in place before service() is called, since the service receives the store at
        // construction.
        store = std::make_shared<docdb::SqliteDocumentStore>(caseDir.filePath(QStringLiteral("push.sqlite")));
        messaging->token = c.token;

        // The case without a token makes getToken throw, so this also shows that the failure stays
        // inside initialize.
        EXPECT_NO_THROW(runTask(service()->initialize(c.restaurantId, c.userId)));

        if (c.expectedRestaurant.isEmpty()) {
            EXPECT_TRUE(devices(QStringLiteral("r1")).empty());
            EXPECT_TRUE(devices(QStringLiteral("ORVANEL")).empty());
            // Used as a path, the token a/x/b would name a document two levels deeper, which a
            // query on staff_devices does not list. Reading that path directly is what would
            // reveal it.
            const auto nested = runTask(store->getDocument(QStringLiteral("restaurants/r1/staff_devices/a/x/b")));
            EXPECT_FALSE(nested.exists);
        } else {
            const auto written = devices(c.expectedRestaurant);
            ASSERT_EQ(written.size(), 1u);
            EXPECT_EQ(written.begin()->first, c.expectedDocument);
            EXPECT_EQ(written.begin()->second.value(QStringLiteral("restaurantId")).toString(), c.expectedRestaurant);
        }
    }
}

TEST_F(PushNotificationServiceTest, WithoutPermissionNothingHappens)
{
    messaging->permissionGranted = false;
    // With a launch message waiting, an empty list of locations proves that it was not handled,
    // rather than that there was nothing to handle.
    messaging->launchMessage = reservationMessage(QStringLiteral("res-1"));

    runTask(service()->initialize(QStringLiteral("r1"), QStringLiteral("u1")));

    EXPECT_TRUE(devices(QStringLiteral("r1")).empty());
    EXPECT_FALSE(navigationSetup.started);
    EXPECT_TRUE(messaging->refreshSinks.empty());
    EXPECT_TRUE(locations.isEmpty());
}

TEST_F(PushNotificationServiceTest, TheDesktopClientFailsSilently)
{
    // The real desktop client takes the place of the fake. Its initialize must end without an
    // exception and without a registered device.
    auto desktop = std::make_shared<PushNotificationService>(std::make_shared<DesktopPushMessaging>(), store,
                                                             Navigate(), navigationSetup);
    EXPECT_NO_THROW(runTask(desktop->initialize(QStringLiteral("r1"), QStringLiteral("u1"))));
    EXPECT_TRUE(devices(QStringLiteral("r1")).empty());
}

TEST_F(PushNotificationServiceTest, RefreshedTokensAreRegisteredForTheSameRestaurantAndUser)
{
    // Held in a variable so that the service is still alive when the refreshed tokens arrive.
    auto running = service();
    runTask(running->initialize(QStringLiteral("r1"), QStringLiteral("u1")));
    ASSERT_EQ(messaging->refreshSinks.size(), 1u);

    messaging->refreshSinks.front().add(QStringLiteral("tok-2"));
    // A blank refresh must add no device: tok-1 from initialize and tok-2 make the two expected
    // below.
    messaging->refreshSinks.front().add(QStringLiteral("  "));
    // Each registration is a write of its own: wait until the new one is there.
    for (int i = 0; i < 100 && devices(QStringLiteral("r1")).size() < 2; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    const auto written = devices(QStringLiteral("r1"));
    // The wait gives up after 100 rounds, so the size is asserted before at(), which throws when
    // the key is missing.
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written.at(QStringLiteral("tok-2")).value(QStringLiteral("userId")).toString(), "u1");
}

TEST_F(PushNotificationServiceTest, TappedNotificationsNavigateAndNavigationIsSetUpOncePerProcess)
{
    messaging->launchMessage = reservationMessage(QStringLiteral("launch"));
    auto first = service();
    runTask(first->initialize(QStringLiteral("r1"), QStringLiteral("u1")));
    // The launch message is handled within initialize, so its location is recorded by the time the
    // task has finished.
    EXPECT_EQ(locations, QStringList({"/reservations?reservationId=launch"}));

    ASSERT_EQ(messaging->openedAppSinks.size(), 1u);
    messaging->openedAppSinks.front().add(reservationMessage(QStringLiteral("tapped")));
    ASSERT_EQ(messaging->foregroundSinks.size(), 1u);
    messaging->foregroundSinks.front().add(reservationMessage(QStringLiteral("foreground")));
    // The tapped location is still the last one although a foreground message came after it.
    EXPECT_EQ(locations.last(), "/reservations?reservationId=tapped") << "foreground messages never navigate";

    auto second = service();
    // The same launch message is still available from the fake. The count stays at 2, launch and
    // tapped, because navigation had already been set up by the first service.
    runTask(second->initialize(QStringLiteral("r1"), QStringLiteral("u1")));
    EXPECT_EQ(messaging->openedAppListens, 1);
    EXPECT_EQ(locations.size(), 2) << "the launch notification is handled once";

    // Both services are released before the next tap, so the handler behind the sink must not
    // depend on either of them.
    first.reset();
    second.reset();
    messaging->openedAppSinks.front().add(reservationMessage(QStringLiteral("later")));
    EXPECT_EQ(locations.last(), "/reservations?reservationId=later") << "the navigation outlives the services";
}

TEST(PushNotificationLocation, OnlyReservationCreatedWithAnIdNavigates)
{
    struct Case {
        QVariantMap data;
        std::optional<QString> location;
    };
    // Type and id are trimmed, and the id is then percent-encoded as UTF-8: a space becomes %20, a
    // slash %2F and é %C3%A9, while !'()*~ stay as they are. A blank id, another type or a missing
    // key gives no location.
    const Case cases[] = {
        {reservationMessage("r-1").data, "/reservations?reservationId=r-1"},
        {reservationMessage(" a b/c ").data, "/reservations?reservationId=a%20b%2Fc"},
        {reservationMessage("x!'()*~é").data, "/reservations?reservationId=x!'()*~%C3%A9"},
        {reservationMessage("r-1", " reservation_created ").data, "/reservations?reservationId=r-1"},
        {reservationMessage("   ").data, std::nullopt},
        {reservationMessage("r-1", "reservation_cancelled").data, std::nullopt},
        {QVariantMap{{"type", "reservation_created"}}, std::nullopt},
        {QVariantMap{{"reservationId", "r-1"}}, std::nullopt},
        {QVariantMap{}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QDebug::toString(c.data).toStdString());
        EXPECT_EQ(PushNotificationService::locationFor(PushMessage{c.data}), c.location);
    }
}
