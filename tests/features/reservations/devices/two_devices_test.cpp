// Two devices on one restaurant: an embedded file shared by two connections, and two
// devices of the document server.
#include "features/reservations/application/reservation_change_alerts.h"
#include "features/reservations/application/reservation_settings_controller.h"
#include "features/reservations/data/reservation_settings_repository.h"
#include "features/reservations/data/reservations_repository.h"

#include "support/fake_clock.h"
#include "platform/docdb/remote/remote_document_store.h"
#include "platform/docdb/remote/remote_link.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "support/document_server_process.h"
#include "support/drain_events.h"
#include "support/run_task.h"

#include <QCoroTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace reservations;
using docdb::Map;
using testsupport::runTask;

namespace {

const QString kRestaurant = QStringLiteral("r1");
const QString kCollection = QStringLiteral("restaurants/r1/reservations");
const QDateTime dinner(QDate(2025, 6, 13), QTime(19, 30), Qt::LocalTime);

// Chooses what the two devices share. The whole suite runs once per value.
enum class Backend { embedded, remote };

// Returns as soon as done; the bound only stops a test that would otherwise hang.
bool waitFor(const std::function<bool()> &done)
{
    // At most 2000 waits of 5 ms, so about ten seconds. The pause is an awaited timer rather than
    // a blocking sleep, which lets store notifications be handled meanwhile. The condition is
    // asked once more at the end, so a change during the last wait still counts.
    for (int i = 0; i < 2000 && !done(); ++i)
        runTask(QCoro::sleepFor(std::chrono::milliseconds(5)));
    return done();
}

// Gives each test two stores, a and b, that see the same restaurant. They are declared after the
// server and the folder, so they are destroyed before the things they depend on.
class TwoDevicesTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == Backend::remote) {
            ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
            testsupport::DocumentServerProcess::Options options;
            options.openRules = true;
            m_server = std::make_unique<testsupport::DocumentServerProcess>(options);
        }
        // Must come after the server is created, because openDevice picks the backend by looking
        // at m_server.
        a = openDevice(QStringLiteral("a"));
        b = openDevice(QStringLiteral("b"));
    }

    // Without a server, both devices open the same SQLite file through separate store objects, and
    // the name plays no part. With one, the name gives each device its own cache folder, so they
    // can only share data through the server.
    std::shared_ptr<docdb::DocumentStore> openDevice(const QString &name)
    {
        if (!m_server)
            return std::make_shared<docdb::SqliteDocumentStore>(m_dir.filePath(QStringLiteral("shared.sqlite")));
        docdb::remote::LinkOptions link;
        link.url = m_server->url();
        docdb::remote::RemoteStoreOptions options;
        options.link = std::make_shared<docdb::remote::RemoteLink>(link);
        options.serverUrl = m_server->url();
        options.cacheFolder = m_dir.filePath(name);
        return std::make_shared<docdb::remote::RemoteDocumentStore>(options);
    }

    // Both devices use the same fake clock, so advancing it moves the time for A and B together.
    ReservationsRepository repository(const std::shared_ptr<docdb::DocumentStore> &store)
    {
        return ReservationsRepository(store, kRestaurant, std::nullopt, clock);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<testsupport::DocumentServerProcess> m_server;
    // Starts on 12 June 2025 at 19:30, a day before the dinner, which makes that booking one to
    // come.
    std::shared_ptr<core::FakeClock> clock = std::make_shared<core::FakeClock>(dinner.addDays(-1));
    std::shared_ptr<docdb::DocumentStore> a;
    std::shared_ptr<docdb::DocumentStore> b;
};

// Device A's agenda: every list it receives, what it raised.
struct Agenda {
    // Keeps each delivery, even when its content repeats the one before. That is how a test can
    // notice the store's confirmation of a write.
    QList<QList<Reservation>> lists;
    QStringList alerts;
    // One tracker lives as long as the agenda, since telling what is new depends on what it was
    // given earlier.
    ReservationChangeAlerts tracker{std::make_shared<const ReservationsNotificationService>()};
    docdb::ListenerRegistration registration;

    // The listener captures this, so the agenda must stay in place, neither copied nor moved,
    // while it is listening.
    void follow(const ReservationsRepository &repository)
    {
        registration = repository.watchReservations().listen([this](const QList<Reservation> &list) {
            lists << list;
            if (const auto text = tracker.onList(list, ReservationUiSettings::defaults(), QString()).alertText)
                alerts << *text;
        });
    }
    // Returns -1 until a first list arrives, so waiting for 0 means waiting for a list that is
    // really empty.
    int latestSize() const { return lists.isEmpty() ? -1 : int(lists.last().size()); }

    // As the agenda page does: the days to come as a list, and the changes of every day
    // written since it opened.
    void followFrom(const ReservationsRepository &repository, const QDateTime &opened)
    {
        // The range starts on the opening day and has a null date as its end, as no last day is
        // set for the bookings to come.
        registration = repository.watchReservationsOfDays(opened.date(), QDate()).listen([this](const QList<Reservation> &list) {
            lists << list;
            if (const auto text = tracker.onList(list, ReservationUiSettings::defaults(), QString()).alertText)
                alerts << *text;
        });
        // Feeds the same tracker and alerts as the list above, so a change reported by both
        // listeners would show up as a duplicate alert. The opening time is captured by value
        // because the listener outlives this call.
        changes = repository.watchChangedSince(opened).listen([this, opened](const QList<Reservation> &changed) {
            if (const auto text = tracker.onChanges(changed, ReservationUiSettings::defaults(), opened).alertText)
                alerts << *text;
        });
    }
    docdb::ListenerRegistration changes;
};

} // namespace

TEST_P(TwoDevicesTest, ABookingMadeOnOneDeviceIsToldOnTheOther)
{
    // The outside channel wrote one booking with its times as text.
    runTask(b->set(kCollection + "/web1", Map{{"customerName", "Web"}, {"reservedAt", "2025-06-13T20:00:00"},
                                             {"createdAt", "hier"}, {"source", "wordpress"}}));
    // The outside booking is stored before A starts to listen, so it belongs to the first list and
    // must raise no alert.
    Agenda agenda;
    agenda.follow(repository(a));
    ASSERT_TRUE(waitFor([&] { return agenda.latestSize() == 1; }));
    clock->advance(std::chrono::minutes(3)); // an unreadable time would now read differently

    runTask(repository(b).addReservation({{}, "Dupont", 2, "", "0612345678", dinner}));
    ASSERT_TRUE(waitFor([&] { return agenda.latestSize() == 2; }));
    // Waits for the alert apart from the list size, then compares the whole list of alerts to
    // prove there is exactly one.
    ASSERT_TRUE(waitFor([&] { return !agenda.alerts.isEmpty(); }));
    EXPECT_EQ(agenda.alerts, QStringList{"Notifications : 1 nouvelle réservation"});

    // A's own booking: told once, its confirmation by the store raises nothing more.
    runTask(repository(a).addReservation({{}, "Martin", 4, "", "", dinner.addSecs(1800)}));
    ASSERT_TRUE(waitFor([&] { return agenda.latestSize() == 3; }));
    // Three contents, and the store's confirmation of A's write as one more list; a read of A
    // from the server comes back after it, and what it brought has run.
    ASSERT_TRUE(waitFor([&] { return agenda.lists.size() >= 4; }));
    runTask(a->getDocument(kCollection + "/web1", docdb::Source::Server));
    // Handles what is still pending before the comparison. Without it, a second alert arriving
    // late would go unseen.
    testsupport::drainEvents();
    EXPECT_EQ(agenda.alerts,
              (QStringList{"Notifications : 1 nouvelle réservation", "Notifications : 1 nouvelle réservation"}));
}

// A reservation of a past day, outside the days the agenda lists, changed on the other device:
// told as what it is, once.
TEST_P(TwoDevicesTest, AChangeToAReservationOfAnyDayIsTold)
{
    // 5 June, a week before the clock's date, so outside the days the agenda lists.
    const QDateTime lastWeek = dinner.addDays(-8);
    const auto stamp = [](const QDateTime &at) { return docdb::Timestamp::fromDateTime(at); };
    // Both bookings carry creation and update times of 3 June. They lie before the opening of the
    // agenda, so the bookings do not count as changes by themselves.
    for (const QString &id : {QStringLiteral("past1"), QStringLiteral("past2")})
        runTask(b->set(kCollection + "/" + id,
                       Map{{"customerName", "Ancien " + id}, {"guests", 2}, {"status", "planned"},
                           {"reservedAt", stamp(lastWeek)}, {"createdAt", stamp(lastWeek.addDays(-2))},
                           {"updatedAt", stamp(lastWeek.addDays(-2))}}));
    Agenda agenda;
    agenda.followFrom(repository(a), clock->now());
    ASSERT_TRUE(waitFor([&] { return agenda.latestSize() == 0; })) << "nothing to come";
    // The next writes are then stamped after the opening time, which is what the query for changes
    // goes by.
    clock->advance(std::chrono::minutes(1));

    runTask(repository(b).updateReservationStatus(QStringLiteral("past1"), ReservationStatus::cancelled));
    ASSERT_TRUE(waitFor([&] { return !agenda.alerts.isEmpty(); }));
    EXPECT_EQ(agenda.alerts, QStringList{"Notifications : 1 annulation"});

    ReservationEdit edit;
    edit.customerName = QStringLiteral("Ancien renomme");
    edit.guests = 3;
    // The booking moves from 5 to 4 June. It stays in the past, so only the listener for changes
    // can report it.
    edit.reservedAt = lastWeek.addDays(-1);
    runTask(repository(b).updateReservation(QStringLiteral("past2"), edit));
    ASSERT_TRUE(waitFor([&] { return agenda.alerts.size() == 2; }));
    // 11 June, the day before the clock's date: a booking created now for a past day is told as
    // new, not as a modification.
    runTask(repository(b).addReservation({{}, "Hier", 2, "", "", lastWeek.addDays(6)}));
    ASSERT_TRUE(waitFor([&] { return agenda.alerts.size() == 3; }));
    // Lets late events arrive, so a repeated alert would break the exact comparison below.
    testsupport::drainEvents();
    EXPECT_EQ(agenda.alerts, (QStringList{"Notifications : 1 annulation", "Notifications : 1 modification",
                                          "Notifications : 1 nouvelle réservation"}));
}

TEST_P(TwoDevicesTest, AnEditKeepsWhatTheOutsideChannelWrote)
{
    runTask(b->set(kCollection + "/web1",
                   Map{{"customerName", "Web"}, {"reservedAt", docdb::Timestamp::fromDateTime(dinner)},
                       {"customFields", Map{{"origine_web", "newsletter"}, {"f1", "fenetre"}}}}));
    // A edits a document that B wrote and passes only f1, so the other custom field has to be
    // taken from the stored document.
    runTask(repository(a).updateReservation("web1", {{{"f1", "terrasse"}}, "Web", 2, "", "", dinner}));
    // Asks the server, so that B's cached copy of its own earlier write cannot answer instead.
    const Map stored = runTask(b->getDocument(kCollection + "/web1", docdb::Source::Server)).data;
    EXPECT_EQ(stored.value("customFields").toMap(), (Map{{"origine_web", "newsletter"}, {"f1", "terrasse"}}));
}

TEST_P(TwoDevicesTest, TwoQuickSwitchChangesBothStay)
{
    ReservationSettingsController controller(std::make_shared<ReservationSettingsRepository>(a, kRestaurant, clock));
    const auto shown = ReservationSettings::defaults();
    // Both changes are started from the same shown value before either is awaited. If each saved
    // that value plus its own switch, the second save would undo the first.
    auto first = controller.applyChanges(shown, {.enableCallButton = true});
    auto second = controller.applyChanges(shown, {.notificationSoundEnabled = false});
    EXPECT_TRUE(runTask(std::move(first)).isSuccess);
    EXPECT_TRUE(runTask(std::move(second)).isSuccess);
    // Reads through device B, which proves the settings left device A and did not just reach its
    // cache.
    const auto onB = ReservationSettings::fromMap(
        runTask(b->getDocument("restaurants/r1/settings/reservations", docdb::Source::Server)).data);
    EXPECT_TRUE(onB.enableCallButton);
    EXPECT_FALSE(onB.notificationSoundEnabled);
}

// The function turns the parameter into the test name's suffix, which googletest requires to be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Backends, TwoDevicesTest, ::testing::Values(Backend::embedded, Backend::remote),
                         [](const auto &info) { return info.param == Backend::embedded ? "Embedded" : "Remote"; });
