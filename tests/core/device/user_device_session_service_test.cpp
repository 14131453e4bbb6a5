/*
 * Plays several installations against one database file to check which of them holds an account.
 * Each has its own identity and its own connection, but they share a fake clock, so a lease lapses
 * only when a test moves the time. Acquiring takes the lease from whoever holds it, renewing is
 * refused while another device's lease is live, and releasing ends only one's own. The lease is a
 * single document per restaurant and user, which the tests also read, overwrite and watch
 * directly.
 */
#include "core/device/user_device_session_service.h"

#include "support/fake_clock.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "platform/kvstore/file_key_value_store.h"
#include "support/run_task.h"

#include <QCoroTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace core;
using namespace std::chrono_literals;
using Decision = UserDeviceSessionDecision;
using testsupport::runTask;

namespace {

// Matches the default restaurant and user of signedIn(); the two have to change together.
const QString leasePath = QStringLiteral("restaurants/r1/user_device_sessions/u1");

AppSession signedIn(QString restaurantId = QStringLiteral("r1"), QString uid = QStringLiteral("u1"))
{
    AppSession session;
    session.status = AppSessionStatus::ready;
    session.uid = std::move(uid);
    session.email = QStringLiteral("lou@example.fr");
    session.displayName = QStringLiteral("Lou");
    session.activeRestaurantId = std::move(restaurantId);
    session.role = QStringLiteral("admin");
    session.isActive = true;
    return session;
}

// A local store whose boxes can never be opened.
class BrokenKeyValueStore final : public kvstore::KeyValueStore {
public:
    QCoro::Task<std::shared_ptr<kvstore::Box>> openBox(QString name) override
    {
        throw kvstore::StoreError(QStringLiteral("Boite illisible : ") + name);
        // Never reached, but it makes the function a coroutine: the exception is then kept in the
        // task and thrown where the task is awaited, not by the call itself.
        co_return std::shared_ptr<kvstore::Box>();
    }
    QCoro::Task<void> deleteBox(QString name) override
    {
        throw kvstore::StoreError(QStringLiteral("Boite illisible : ") + name);
        co_return;
    }
};

// One installation: its own local boxes and its own connection to the shared database file.
struct Device {
    // With no boxes given, the identity is kept in files under dataFolder. Two devices built over
    // the same folder therefore stand for the same installation.
    Device(const QString &databaseFile, const QString &dataFolder, std::shared_ptr<FakeClock> clock,
           std::shared_ptr<kvstore::KeyValueStore> boxes = {})
        : store(std::make_shared<docdb::SqliteDocumentStore>(databaseFile)),
          identity(std::make_shared<UserDeviceIdentityStore>(
              boxes ? boxes : std::make_shared<kvstore::FileKeyValueStore>(dataFolder))),
          service(std::make_unique<UserDeviceSessionService>(store, identity, clock))
    {
    }
    std::shared_ptr<docdb::SqliteDocumentStore> store;
    std::shared_ptr<UserDeviceIdentityStore> identity;
    std::unique_ptr<UserDeviceSessionService> service;

    UserDeviceSessionResult acquire(const AppSession &session = signedIn()) { return runTask(service->acquire(session)); }
    UserDeviceSessionResult renew(const AppSession &session = signedIn()) { return runTask(service->renew(session)); }
    void release(const AppSession &session = signedIn()) { runTask(service->release(session)); }
    std::optional<UserDeviceSessionLease> lease() const
    {
        // Read through this device's own connection, so it also shows what another device has
        // written.
        return UserDeviceSessionLease::fromSnapshot(runTask(store->getDocument(leasePath)));
    }
    // The clock counts microseconds and QDateTime milliseconds, so the remainder is dropped:
    // 1,500,999 µs reads as 1,500 ms.
    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(clock->nowMicros() / 1000, Qt::UTC); }
    // Filled in by the fixture's device(), not by the constructor, so now() needs a device made
    // there.
    std::shared_ptr<FakeClock> clock;
};

class UserDeviceSessionServiceTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    // Built from dir, which must stay declared above it.
    QString database = dir.filePath(QStringLiteral("shared.sqlite"));

    std::unique_ptr<Device> device(const QString &name, std::shared_ptr<kvstore::KeyValueStore> boxes = {})
    {
        auto made = std::make_unique<Device>(database, dir.filePath(name), clock, std::move(boxes));
        made->clock = clock;
        clock->advance(1us); // distinct run ids
        return made;
    }
};

} // namespace

TEST_F(UserDeviceSessionServiceTest, TheLastDeviceToAcquireHoldsTheAccountUntilItsLeaseLapses)
{
    auto tablet = device("tablet");
    auto counter = device("counter");

    const auto first = tablet->acquire();
    ASSERT_EQ(first.decision, Decision::allowed) << first.message.toStdString();
    EXPECT_TRUE(first.message.isEmpty());
    EXPECT_EQ(tablet->renew().decision, Decision::allowed);

    // Renewing never takes over a live lease. The refusal carries that lease, so the caller can
    // tell who holds the account.
    const auto refused = counter->renew();
    EXPECT_EQ(refused.decision, Decision::blocked);
    EXPECT_EQ(refused.message, "Ce compte est deja utilise sur un autre appareil.");
    ASSERT_TRUE(refused.lease);
    EXPECT_EQ(refused.lease->deviceId, first.deviceId);

    // Acquiring, unlike renewing, succeeds although the tablet's lease is still live.
    const auto takeOver = counter->acquire();
    ASSERT_EQ(takeOver.decision, Decision::allowed);
    const auto held = tablet->lease();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->deviceId, takeOver.deviceId);
    EXPECT_EQ(held->sessionId, takeOver.sessionId);
    EXPECT_EQ(held->deviceLabel, "Windows " + takeOver.deviceId.left(6).toUpper());
    EXPECT_EQ(held->status, "active");
    // The clock has not moved since the take-over, so the expiry is exactly 95 seconds from now.
    EXPECT_EQ(*held->expiresAt, tablet->now().addSecs(95));

    // Nothing told the tablet that it lost the account: it learns this from its next renewal.
    const auto lost = tablet->renew();
    EXPECT_EQ(lost.decision, Decision::blocked);
    EXPECT_EQ(lost.lease->sessionId, takeOver.sessionId);

    // Exactly the length of the lease, with nothing added: a lease whose expiry equals the present
    // moment has already lapsed. The tablet's renewal then writes its own lease in place of the
    // old one.
    clock->advance(95s);
    EXPECT_EQ(tablet->renew().decision, Decision::allowed) << "a lease ends 95 s after its latest write";
    EXPECT_EQ(tablet->lease()->deviceId, first.deviceId);
}

TEST_F(UserDeviceSessionServiceTest, ReleaseEndsOnlyTheOwnLease)
{
    auto tablet = device("tablet");
    auto counter = device("counter");
    ASSERT_EQ(tablet->acquire().decision, Decision::allowed);

    // The counter holds no lease, so this call must change nothing.
    counter->release();
    EXPECT_EQ(tablet->lease()->status, "active") << "another device's lease is left untouched";
    EXPECT_EQ(counter->renew().decision, Decision::blocked);

    tablet->release();
    const auto released = tablet->lease();
    EXPECT_EQ(released->status, "released");
    // The expiry is moved into the past as well, so the lease reads as ended by its date and not
    // only by its status.
    EXPECT_LT(*released->expiresAt, tablet->now());
    EXPECT_TRUE(released->isExpiredAt(tablet->now()));
    // With no live lease in the way, a renewal is enough to take the account, without acquiring
    // first.
    EXPECT_EQ(counter->renew().decision, Decision::allowed);
}

TEST_F(UserDeviceSessionServiceTest, OwnershipByDeviceIdOrByRunId)
{
    auto tablet = device("tablet");
    ASSERT_EQ(tablet->acquire().decision, Decision::allowed);

    // The same installation after a restart: same device id, new run id.
    auto restarted = std::make_unique<Device>(database, dir.filePath("tablet"), clock);
    // This device was built without the fixture's helper, so the clock is moved on by hand.
    clock->advance(1us);
    // The run id no longer matches the stored lease; the device id alone proves ownership.
    EXPECT_EQ(restarted->renew().decision, Decision::allowed);

    // An installation whose identity store fails: an id bound to this run only.
    auto broken = device("broken", std::make_shared<BrokenKeyValueStore>());
    const auto taken = broken->acquire();
    ASSERT_EQ(taken.decision, Decision::allowed);
    // When the identity cannot be read, the session id stands in for it, so the lease can still be
    // taken and renewed during this run.
    EXPECT_EQ(taken.deviceId, "ephemeral-" + taken.sessionId);
    // The label takes the first six characters of the device id in capitals, here from the
    // "ephemeral-" prefix.
    EXPECT_EQ(broken->lease()->deviceLabel, "Windows EPHEME");
    EXPECT_EQ(broken->renew().decision, Decision::allowed);
    EXPECT_EQ(restarted->renew().decision, Decision::blocked);
}

TEST_F(UserDeviceSessionServiceTest, StoredLeasesOfAnotherDevice)
{
    auto counter = device("counter");
    const auto stamp = [&](qint64 offsetSeconds) {
        // Seconds become microseconds: stamp(30) lies 30,000,000 µs ahead, and stamp(0) is the
        // present moment.
        return docdb::Timestamp{clock->nowMicros() + offsetSeconds * 1'000'000};
    };
    struct Case {
        const char *what;
        docdb::Map stored;
        Decision renewal;
    };
    // The clock stands still throughout the table, so "expired" tests the exact limit. A lease
    // blocks only with an expiry still ahead and a status that is active or absent; the expiry may
    // be a timestamp or ISO text.
    const Case cases[] = {
        {"live", {{"deviceId", "other"}, {"sessionId", "UDSx"}, {"expiresAt", stamp(30)}}, Decision::blocked},
        {"no status reads active", {{"deviceId", "other"}, {"expiresAt", stamp(30)}}, Decision::blocked},
        {"expired", {{"deviceId", "other"}, {"status", "active"}, {"expiresAt", stamp(0)}}, Decision::allowed},
        {"released", {{"deviceId", "other"}, {"status", "released"}, {"expiresAt", stamp(30)}}, Decision::allowed},
        {"no expiresAt", {{"deviceId", "other"}, {"status", "active"}}, Decision::allowed},
        {"expiresAt as ISO text", {{"deviceId", "other"}, {"expiresAt", counter->now().addSecs(30).toString(Qt::ISODateWithMs)}},
         Decision::blocked},
    };
    for (const auto &c : cases) {
        // Written anew for each case, because a renewal that was allowed has left the counter's
        // own lease in the document.
        runTask(counter->store->set(leasePath, c.stored));
        EXPECT_EQ(counter->renew().decision, c.renewal) << c.what;
    }
}

TEST_F(UserDeviceSessionServiceTest, IncompleteOrUnusableSessions)
{
    auto tablet = device("tablet");
    // A null message accepts any text that is not empty. The id "a/b" holds a slash, which
    // separates the parts of a document path, so it cannot name one document.
    const struct {
        const char *what;
        AppSession session;
        const char *message;
    } cases[] = {
        {"blank restaurant", signedIn(QStringLiteral("  ")), "Session restaurant incomplete."},
        {"blank user", signedIn(QStringLiteral("r1"), QString()), "Session restaurant incomplete."},
        {"user id that is no document id", signedIn(QStringLiteral("r1"), QStringLiteral("a/b")), nullptr},
    };
    for (const auto &c : cases) {
        for (const auto &result : {tablet->acquire(c.session), tablet->renew(c.session)}) {
            EXPECT_EQ(result.decision, Decision::unavailable) << c.what;
            // The device id is reported even when the session cannot be used.
            EXPECT_FALSE(result.deviceId.isEmpty());
            if (c.message)
                EXPECT_EQ(result.message, c.message) << c.what;
            else
                EXPECT_FALSE(result.message.isEmpty()) << c.what;
        }
        EXPECT_NO_THROW(tablet->release(c.session));
    }

    QList<std::optional<UserDeviceSessionLease>> seen;
    // With a blank restaurant there is no document to follow. The listener gets one empty value
    // during the call to listen(), so no waiting is needed here.
    auto registration = tablet->service->watchLease(signedIn(QString())).listen([&](const auto &l) { seen << l; });
    ASSERT_EQ(seen.size(), 1);
    EXPECT_FALSE(seen.first().has_value());
}

TEST_F(UserDeviceSessionServiceTest, WatchFollowsTheLeaseDocument)
{
    auto tablet = device("tablet");
    auto counter = device("counter");
    QList<std::optional<UserDeviceSessionLease>> seen;
    auto registration = tablet->service->watchLease(signedIn()).listen([&](const auto &l) { seen << l; });
    const auto waitForCount = [&](int count) -> QCoro::Task<void> {
        // Gives up after 2000 pauses of 5 ms, about 10 seconds, so a missing event fails the check
        // that follows instead of hanging the test.
        for (int i = 0; i < 2000 && seen.size() < count; ++i)
            co_await QCoro::sleepFor(5ms);
    };
    runTask(waitForCount(1));
    ASSERT_EQ(seen.size(), 1);
    // The first event describes the state at the start, when no lease has been written yet.
    EXPECT_FALSE(seen.last().has_value());

    // Written through the counter's connection and watched through the tablet's, so the change has
    // to pass through the shared file.
    const auto taken = counter->acquire();
    runTask(waitForCount(2));
    // More than one event may arrive for the change, so the test sets a minimum and looks at the
    // last one.
    ASSERT_GE(seen.size(), 2);
    ASSERT_TRUE(seen.last().has_value());
    EXPECT_EQ(seen.last()->deviceId, taken.deviceId);
}
