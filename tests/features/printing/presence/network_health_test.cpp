/*
 * Checks the presence record that a device writes for its restaurant, from the parsing of one
 * stored map up to two devices that see each other through a shared store. Each simulated device
 * has its own provider container and key-value store, while the document store and the fake clock
 * are common to both. Listening to the providers starts the heartbeat that writes the record, and
 * advancing the clock by 30 s brings the next read of the list. Results arrive through the event
 * loop, so the tests poll with qWaitFor. The remaining tests cover the version label and the
 * splitting of a product version text.
 */
#include "features/printing/application/network_health_providers.h"

#include "core/device/device_providers.h"
#include "core/session/session_providers.h"
#include "support/fake_clock.h"
#include "core/version/package_info_providers.h"
#include "features/auth/application/auth_providers.h"
#include "features/orders/domain/stored_type_error.h"
#include "platform/kvstore/file_key_value_store.h"
#include "platform/state/provider_container.h"
#include "support/drain_events.h"
#include "support/run_task.h"
#include "support/test_store.h"
#include "tests/support/wait_limit.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace printing;
using testsupport::runTask;

TEST(NetworkDevicePresenceTest, AliveForFortyFiveSecondsInclusive)
{
    // This is 1000 s after the epoch, so a record whose time reads as 0 is well past its 45 s when
    // the loop below checks it at this instant.
    const docdb::Timestamp heard{1'000'000'000};
    const auto presence = NetworkDevicePresence::fromMap({{"deviceId", "d1"}, {"updatedAt", heard}});
    // The last live instant is 1'045'000'000; one microsecond more and the device counts as gone.
    EXPECT_TRUE(presence.isAlive({heard.micros + 45'000'000}));
    EXPECT_FALSE(presence.isAlive({heard.micros + 45'000'001}));
    EXPECT_TRUE(presence.isAlive({heard.micros - 5'000'000})) << "a time in the future counts as alive";

    // Pending, missing or unreadable times read as the epoch.
    for (const docdb::Value &pending : {docdb::Value(), docdb::Value("pas une date"), docdb::Value(true)}) {
        // A null, an unreadable text and a value of the wrong type take the same path here: none
        // of them throws, unlike the strict fields of the next test.
        const auto read = NetworkDevicePresence::fromMap({{"deviceId", "d2"}, {"updatedAt", pending}});
        EXPECT_EQ(read.updatedAt.micros, 0);
        EXPECT_FALSE(read.isAlive({heard.micros}));
    }
    // The time may also be stored as ISO text. The "Z" makes it UTC, so the expected value is
    // built in UTC too and does not depend on the machine's time zone.
    EXPECT_EQ(NetworkDevicePresence::fromMap({{"updatedAt", "2026-03-14T12:00:00Z"}}).updatedAt,
              docdb::Timestamp::fromDateTime(QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC)));
}

TEST(NetworkDevicePresenceTest, StrictAboutBuildNumberAndModelTypes)
{
    // A fractional number is cut, not rounded: 15.7 gives 15. A missing field gives 0, while a
    // text throws even if it spells a number.
    EXPECT_EQ(NetworkDevicePresence::fromMap({{"appBuildNumber", 15.7}}).appBuildNumber, 15);
    EXPECT_EQ(NetworkDevicePresence::fromMap({}).appBuildNumber, 0);
    EXPECT_THROW(NetworkDevicePresence::fromMap({{"appBuildNumber", "15"}}), orders::StoredTypeError);
    EXPECT_THROW(NetworkDevicePresence::fromMap({{"embeddedModel", 3}}), orders::StoredTypeError);
    // The number in hostedPrinterRoles is tolerated, so the type check applies field by field and
    // not to the whole map.
    EXPECT_NO_THROW(NetworkDevicePresence::fromMap({{"embeddedModel", "T2"}, {"hostedPrinterRoles", 4}}));
}

// The name becomes the suffix of the generated test, so it must be unique in the list and hold
// only letters, digits or underscores.
struct VersionCase {
    const char *name;
    QString versionName;
    int build;
    QString label;
};

class AppVersionLabelTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(AppVersionLabelTest, NamesTheRunningVersion)
{
    NetworkHealthLocalStatus status;
    status.appVersionName = GetParam().versionName;
    status.appBuildNumber = GetParam().build;
    EXPECT_EQ(status.appVersionLabel(), GetParam().label);
}

// Both parts are optional. The name is trimmed, so " " counts as missing, and a build of 0 counts
// as none: " 2.1.0 " with 0 gives "2.1.0" and not "2.1.0+0".
INSTANTIATE_TEST_SUITE_P(Cases, AppVersionLabelTest,
                         ::testing::Values(VersionCase{"NameAndBuild", "2.1.0", 15, "2.1.0+15"},
                                           VersionCase{"NameOnly", " 2.1.0 ", 0, "2.1.0"},
                                           VersionCase{"BuildOnly", " ", 15, "build 15"},
                                           VersionCase{"Nothing", "", 0, "Version inconnue"}),
                         [](const auto &info) { return info.param.name; });

namespace {

// One device of restaurant r1: its own local boxes (device id), the shared database.
struct PresenceDevice {
    PresenceDevice(std::shared_ptr<docdb::DocumentStore> store, std::shared_ptr<core::FakeClock> clock,
                   const QString &deviceId, const QString &userName, core::PackageInfo package)
    {
        // The inner runTask waits for the box, the outer one for the write. The id has to be
        // stored before anything is read from the container, because the record's key and label
        // come from it.
        runTask(runTask(boxes->openBox(core::LocalDeviceIdStore::boxName))->put("device_id", deviceId));
        container.overrideWithValue(core::documentStoreProvider, store);
        container.overrideWithValue(core::activeRestaurantScopeProvider, QStringLiteral("r1"));
        container.overrideWithValue(core::keyValueStoreProvider, std::shared_ptr<kvstore::KeyValueStore>(boxes));
        container.overrideWithValue(core::clockProvider, std::shared_ptr<const core::Clock>(clock));
        // One object provides both the time and the timers, so a single clock->advance moves the
        // two together.
        container.overrideWithValue(core::timerFactoryProvider, std::shared_ptr<core::TimerFactory>(clock));
        container.overrideWithValue(core::packageInfoProvider, package);
        auth::AppUserProfile profile;
        profile.uid = QStringLiteral("u-") + deviceId;
        // The blanks around the name must not reach the record: the tests expect plain "Ana" and
        // "Bob".
        profile.displayName = QStringLiteral("  ") + userName + QStringLiteral(" ");
        profile.jobTitle = QStringLiteral("Service");
        container.overrideWithValue(auth::currentUserProfileProvider, std::optional<auth::AppUserProfile>(profile));
    }

    // A list that is still loading or has failed reads as empty, so callers can poll this without
    // first checking the state.
    QList<NetworkDevicePresence> devices()
    {
        const auto value = container.read(networkDevicesProvider);
        return value.hasValue() ? value.value() : QList<NetworkDevicePresence>{};
    }

    // The order of these members matters: boxes takes its path from dir, and on destruction the
    // container goes first, then the boxes, then the directory.
    QTemporaryDir dir;
    std::shared_ptr<kvstore::FileKeyValueStore> boxes = std::make_shared<kvstore::FileKeyValueStore>(dir.path());
    state::ProviderContainer container;
};

class NetworkHealthTest : public ::testing::Test {
protected:
    // Queries the store directly instead of asking a device, so that counting does not itself
    // start a heartbeat.
    int presenceDocuments()
    {
        return int(runTask(test.store->getQuery(docdb::Query{QStringLiteral("restaurants/r1/device_presence_v1")},
                                                docdb::Source::Default))
                       .docs.size());
    }

    // The store and the clock are declared before the two devices, whose initialisers use them.
    testsupport::TestStore test;
    std::shared_ptr<core::FakeClock> clock = std::make_shared<core::FakeClock>();
    // A build text with a second "+": what follows it is not part of the build.
    PresenceDevice first{test.store, clock, QStringLiteral("abcd"), QStringLiteral("Ana"),
                         core::PackageInfo::fromProductVersion(QStringLiteral("2.1.0+15+3"))};
    // The id has ten characters, of which the label keeps six, and the package has no build
    // number.
    PresenceDevice second{test.store, clock, QStringLiteral("a1b2c3d4e5"), QStringLiteral("Bob"), {"2.1.0", ""}};
};

} // namespace

// The page's devices card agrees with its own device's tile: the list is read again once the
// heartbeat is written, not 30 s later.
TEST_F(NetworkHealthTest, ADeviceListsItselfOnceItsHeartbeatIsWritten)
{
    auto watch = first.container.listen(networkDevicesProvider, [](const auto &) {});
    // With the clock at rest the 30 s timer cannot fire, so only a read prompted by the write can
    // bring the size to 1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.devices().size() == 1; }, 5000)) << "the clock never moves";
    const NetworkDevicePresence self = first.devices().first();
    EXPECT_EQ(self.deviceId, QStringLiteral("abcd"));
    // This id is shorter than the six characters a label keeps, so it appears whole.
    EXPECT_EQ(self.deviceLabel, QStringLiteral("Appareil abcd"));
    EXPECT_TRUE(self.isAlive(docdb::Timestamp::fromDateTime(clock->now())));
}

TEST_F(NetworkHealthTest, TwoDevicesListEachOtherOnlyOnceTheirListsAreWatched)
{
    // Built but not listened to: nothing is written.
    first.container.read(networkHealthServiceProvider);
    // Gives any write already under way the chance to land; without it, a count of 0 would prove
    // little.
    testsupport::drainEvents();
    EXPECT_EQ(presenceDocuments(), 0);

    auto firstWatch = first.container.listen(networkDevicesProvider, [](const auto &) {});
    // The first record must exist before the second device starts, so that Bob's is the later one
    // and heads the list below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return presenceDocuments() == 1; }, testsupport::kWaitLimitMs));
    auto secondWatch = second.container.listen(networkDevicesProvider, [](const auto &) {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return presenceDocuments() == 2 && !second.devices().isEmpty(); }, testsupport::kWaitLimitMs));

    // Each device reads the list again 30 s later, without writing.
    EXPECT_LE(first.devices().size(), 1);
    clock->advance(std::chrono::seconds(30));
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.devices().size() == 2 && second.devices().size() == 2; }, testsupport::kWaitLimitMs));
    EXPECT_EQ(presenceDocuments(), 2);

    const auto listed = first.devices();
    EXPECT_EQ(listed.at(0).deviceLabel, "Appareil a1b2c3") << "most recent first";
    EXPECT_EQ(listed.at(0).userName, "Bob");
    EXPECT_EQ(listed.at(0).appBuildNumber, 12) << "a package without a build number is build 12";
    EXPECT_EQ(listed.at(1).deviceLabel, "Appareil abcd");
    // "2.1.0+15+3" was split into the name "2.1.0" and the build 15; the "3" appears nowhere.
    EXPECT_EQ(listed.at(1).appVersionName, "2.1.0");
    EXPECT_EQ(listed.at(1).appBuildNumber, 15);
    const auto now = docdb::Timestamp::fromDateTime(QDateTime::currentDateTimeUtc());
    EXPECT_TRUE(listed.at(0).isAlive(now));

    // The device id is the document's key, so each device keeps a single record.
    const auto stored = runTask(test.store->getDocument(QStringLiteral("restaurants/r1/device_presence_v1/abcd"),
                                                        docdb::Source::Default));
    EXPECT_EQ(stored.data.value("appVersionLabel").toString(), "2.1.0+15");
    EXPECT_EQ(stored.data.value("lanPrinterRoles").toArray(), docdb::Array{});
    // The default passed to toBool is true, so a field missing from the record would fail here:
    // false must really have been stored.
    EXPECT_FALSE(stored.data.value("hasEmbeddedPrinter").toBool(true));
    EXPECT_EQ(stored.data.value("embeddedModel").toString(), "");
    EXPECT_EQ(stored.data.value("userJobTitle").toString(), "Service");
}

TEST_F(NetworkHealthTest, LocalStatusFollowsTheHeartbeat)
{
    QList<NetworkHealthLocalStatus> statuses;
    auto watch = first.container.listen(networkLocalStatusProvider, [&](const auto &value) {
        if (value.hasValue())
            statuses.append(value.value());
    }, true);
    // Two values are awaited, the default status and then the heartbeat's. Stopping at the first
    // would check the default as if it were the result.
    ASSERT_TRUE(QTest::qWaitFor([&] { return statuses.size() >= 2; }, testsupport::kWaitLimitMs));
    EXPECT_EQ(statuses.first(), NetworkHealthLocalStatus{}) << "the default status before any heartbeat";
    // This refers into the list, so the event loop must not run while it is in use: another status
    // appended could move the elements.
    const NetworkHealthLocalStatus &beat = statuses.last();
    EXPECT_EQ(beat.deviceId, "abcd");
    EXPECT_EQ(beat.deviceLabel, "Appareil abcd");
    EXPECT_EQ(beat.userName, "Ana");
    EXPECT_EQ(beat.appVersionLabel(), "2.1.0+15");
    EXPECT_EQ(beat.updatedAt, clock->now());
    EXPECT_EQ(beat.errorMessage, std::nullopt);
}

TEST_F(NetworkHealthTest, RefusedReadsGiveAnEmptyListAndAreRetried)
{
    auto status = first.container.listen(networkLocalStatusProvider, [](const auto &) {});
    // The record has to be written while reads still work, so that the retry at the end has one
    // device to find.
    ASSERT_TRUE(QTest::qWaitFor([&] { return presenceDocuments() == 1; }, testsupport::kWaitLimitMs));

    // presenceDocuments() reads from the same default source, so it is not used again while this
    // is set.
    test.store->failDefaultReadsWith = QStringLiteral("permission-denied");
    // The optional tells "nothing delivered yet" from "an empty list delivered", which is the
    // result expected here.
    std::optional<QList<NetworkDevicePresence>> last;
    auto devices = first.container.listen(networkDevicesProvider, [&](const auto &value) {
        if (value.hasValue())
            last = value.value();
    }, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return last.has_value(); }, testsupport::kWaitLimitMs));
    EXPECT_TRUE(last->isEmpty());
    // The refusal shows in the local status, while listeners of the list receive an ordinary empty
    // value.
    EXPECT_EQ(first.container.read(networkHealthServiceProvider)->localStatus().errorMessage,
              QStringLiteral("Firestore permission denied sur device_presence_v1."));

    test.store->failDefaultReadsWith.reset();
    // Lifting the refusal is not enough by itself: the list is read again when its 30 s have
    // passed.
    clock->advance(std::chrono::seconds(30));
    ASSERT_TRUE(QTest::qWaitFor([&] { return last && last->size() == 1; }, testsupport::kWaitLimitMs));
}

TEST(PackageInfoTest, ReadsTheBuildsProductVersion)
{
    // The text is trimmed, then split at "+": the first part is the name, the second the build,
    // and a third is dropped, so "1.0.6+43+7" gives "43". Without a "+" the build stays empty.
    EXPECT_EQ(core::PackageInfo::fromProductVersion(" 1.0.6+43 "),
              (core::PackageInfo{"1.0.6", "43"}));
    EXPECT_EQ(core::PackageInfo::fromProductVersion("2.1.0"), (core::PackageInfo{"2.1.0", ""}));
    EXPECT_EQ(core::PackageInfo::fromProductVersion("1.0.6+43+7"), (core::PackageInfo{"1.0.6", "43"}));
    // Nothing is overridden in this container, so the provider reports on the running test
    // program. Its version changes from build to build, hence the checks for non-empty texts only.
    state::ProviderContainer providers;
    std::optional<core::PackageInfo> running;
    auto watch = providers.listen(core::packageInfoProvider, [&](const auto &value) {
        if (value.hasValue())
            running = value.value();
    }, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return running.has_value(); }, testsupport::kWaitLimitMs));
    EXPECT_FALSE(running->versionName.isEmpty());
    EXPECT_FALSE(running->buildNumber.isEmpty());
}
