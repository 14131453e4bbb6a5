/*
 * Drives a RoomOrderController over a document store that can be made to fail or hang, and checks
 * both the list the controller shows and what is stored. Time comes from a clock that the tests
 * advance by hand, so timeouts and retries run without real waiting. Sessions are mostly seeded
 * straight into the store; the controller then picks them up through snapshots, and waitUntil lets
 * that happen. The order matters throughout: seeds and faults come before the controller is built,
 * and the clock moves only once the awaited timer or read exists.
 */
#include "features/orders/data/room_orders_repository.h"
#include "features/orders/data/support/orders_fixture.h"

#include "core/session/session_providers.h"
#include "features/orders/application/orders_data_providers.h"
#include "features/orders/application/room_order_controller.h"
#include "features/orders/application/room_order_providers.h"
#include "features/orders/data/numbering/numbering_providers.h"
#include "features/restaurant/application/restaurant_profile_providers.h"
#include "platform/state/provider_container.h"
#include "support/drain_events.h"
#include "support/run_task.h"


#include <gmock/gmock.h>

using namespace orderstest;
using orders::RoomOrderController;
using orders::RoomTableState;
using testsupport::runTask;

namespace {

// Runs a task to its end without blocking the test, so that several can be in flight while the
// clock is moved. The results go through pointers to the test's locals, which must therefore
// outlive the task. An exception is stored rather than lost, and done is set last, after either
// the value or the error is in place, so a test that sees done may read both.
template <typename T>
QCoro::Task<void> settleInto(QCoro::Task<T> task, std::optional<T> *value, std::exception_ptr *error, bool *done)
{
    try {
        *value = co_await task;
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}

// One device with a controller that is built on first use. Building it late lets a test seed
// sessions or set a fault first, so that the controller meets them on its very first snapshot.
class ControllerTest : public OrdersFixture {
protected:
    Device m_device = makeDevice();
    std::shared_ptr<RoomOrderController> m_controller;

    // A controller that was built is disposed while the device and its store still exist. Tests
    // that never call controller() have nothing to dispose.
    ~ControllerTest() override
    {
        if (m_controller)
            m_controller->dispose();
    }

    RoomOrderController &controller()
    {
        if (!m_controller) {
            // The guard asks the same repository as the controller does. The lambda holds its own
            // copy of the repository pointer, so it does not depend on the fixture's member.
            auto guard = std::make_shared<orders::SensitiveActionGuardService>(
                [repository = m_device.repository](orders::RoomOrdersSensitiveAction action, QString id) {
                    return repository->evaluateSensitiveActionGuard(action, std::move(id));
                });
            // The same object is passed twice, once to tell the time and once to make timers, so
            // one advance moves both together.
            m_controller = RoomOrderController::create(
                m_device.repository, guard, [] { return restaurant::RestaurantProfile::defaults(); }, m_clock,
                m_clock);
        }
        return *m_controller;
    }
    // Looks in the controller's list, not in the store: null means that the session is not shown,
    // though it may well be stored. The call builds the controller if no test step has done so
    // yet.
    const RoomTableState *listed(const QString &id)
    {
        for (const RoomTableState &table : controller().tables()) {
            if (table.id == id)
                return &table;
        }
        return nullptr;
    }
    // A session stored open without numbers, as a device that could not reserve leaves it.
    void storePending(const QString &id, std::optional<QString> openedBy, orders::OrderSessionKind kind,
                      const QString &serviceKey = {}, const QString &scope = {})
    {
        // Number 0 stands for no number assigned, and the label is rebuilt from 0 for the kind
        // asked for, since openTable knows nothing of the kind.
        RoomTableState state = openTable(id, 0);
        state.label = orders::buildOrderLabel(0, kind);
        state.sessionKind = kind;
        state.serviceKey = serviceKey;
        state.dailyNumberScope = scope;
        state.openedByDeviceId = openedBy;
        // Written to the document directly, not through the repository, so the session reaches the
        // controller in just this state.
        writeRaw(tablePath(id), state.toMap());
    }
    // Counts the reads that transactions made of the number counters. Each attempt to reserve
    // numbers shows up here even when it fails, which lets the tests count attempts.
    int counterReads() const { return m_device.documents->transactionReads(QStringLiteral("sync_counters")); }
};

} // namespace

TEST_F(ControllerTest, ShowsTwelvePlaceholdersUntilTheFirstSnapshot)
{
    // Read right after the controller is built and before any waiting, so no snapshot has replaced
    // the placeholders yet.
    const QList<RoomTableState> tables = controller().tables();
    ASSERT_EQ(tables.size(), 12);
    for (int n = 1; n <= 12; ++n) {
        const RoomTableState &table = tables.at(n - 1);
        EXPECT_EQ(table.id, QStringLiteral("table_") + QString::number(n));
        EXPECT_EQ(table.label, QStringLiteral("Table ") + QString::number(n));
        EXPECT_EQ((std::tuple{table.displayNumber, table.continuousNumber, table.dailyNumber}), (std::tuple{n, n, n}));
        EXPECT_FALSE(table.isOpen || table.isClosed);
    }
    int replacements = 0;
    // The store holds no session, so the first replacement turns twelve placeholders into an empty
    // list. Waiting for the call, not for a size, proves that listeners are told even when the new
    // list is empty.
    const auto registration = controller().listen([&replacements](const QList<RoomTableState> &) { ++replacements; });
    ASSERT_TRUE(waitUntil([&] { return replacements > 0; }));
    EXPECT_TRUE(controller().tables().isEmpty());
}

TEST_F(ControllerTest, OpensNumberedSessionsOnePerKindAtATime)
{
    m_clock->advance(std::chrono::minutes(30)); // 12:30, inside the default lunch service
    std::optional<orders::RoomSessionCreationResult> first, second, takeaway;
    std::exception_ptr error;
    bool firstDone = false, secondDone = false, takeawayDone = false;
    // Both calls start before either is awaited, so the second arrives while the first creation is
    // still running.
    auto a = settleInto(controller().addTable(), &first, &error, &firstDone);
    auto b = settleInto(controller().addTable(), &second, &error, &secondDone);
    ASSERT_TRUE(waitUntil([&] { return firstDone && secondDone; }));
    // The calls share one error slot. Empty here means that neither threw, so the optionals read
    // below are filled.
    ASSERT_FALSE(error);
    auto c = settleInto(controller().addTakeawayOrder(), &takeaway, &error, &takeawayDone);
    ASSERT_TRUE(waitUntil([&] { return takeawayDone; }));
    ASSERT_FALSE(error);

    const RoomTableState &table = first->state;
    // The second call joins the creation under way and gets the same session instead of opening
    // another. That is why the store ends up with two sessions after three calls.
    EXPECT_EQ(second->state, table);
    EXPECT_EQ(first->message, QStringLiteral("Commande ouverte."));
    EXPECT_TRUE(table.id.startsWith(QStringLiteral("table_")));
    EXPECT_EQ(table.label, QStringLiteral("Table 1"));
    EXPECT_EQ(table.serviceKey, QStringLiteral("2026-03-14-midi"));
    // The daily number is counted per service, here lunch, so its scope equals the service key.
    EXPECT_EQ(table.dailyNumberScope, table.serviceKey);
    EXPECT_EQ(table.openedByDeviceId, m_device.store->deviceSessionId());
    EXPECT_TRUE(table.isOpen);
    EXPECT_EQ(table.revision, 1);
    EXPECT_EQ(takeaway->state.label, QStringLiteral("Emporte 1"));
    // The continuous number is shared by both kinds, so the takeaway gets 2 after the table's 1.
    // Its label still says 1, because takeaways have a daily count of their own.
    EXPECT_EQ(takeaway->state.continuousNumber, 2);
    // The newest session comes first in the list.
    EXPECT_EQ(controller().tables().first().id, takeaway->state.id);
    EXPECT_NE(listed(table.id), nullptr);
    EXPECT_EQ(runTask(m_device.repository->readTables()).size(), 2);
}

TEST_F(ControllerTest, CreationIsBlockedWhenNoNumberComesWithinEightSeconds)
{
    m_device.documents->setTransactionFault(testsupport::FaultyDocumentStore::Fault::hang, QStringLiteral("sync_counters"));
    controller();
    // The placeholders must be gone before the creation starts; otherwise the empty list checked
    // at the end would say nothing about whether a session was opened.
    ASSERT_TRUE(waitUntil([&] { return controller().tables().isEmpty(); }));
    std::optional<orders::RoomSessionCreationResult> result;
    std::exception_ptr error;
    bool done = false;
    auto creating = settleInto(controller().addTable(), &result, &error, &done);
    // The clock may move only once the reservation has reached the read that hangs. Advancing
    // earlier would use up the eight seconds before the wait had begun.
    ASSERT_TRUE(waitUntil([&] { return counterReads() > 0; }));
    m_clock->advance(std::chrono::seconds(8));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    try {
        std::rethrow_exception(error);
    } catch (const orders::RoomOrderCreationBlocked &blocked) {
        EXPECT_EQ(blocked.message(), QStringLiteral("Serveur injoignable : aucun numero reserve, rien n'est ouvert. Reessayez a son retour."));
    } catch (...) {
        ADD_FAILURE() << "another error than the blocked creation";
    }
    EXPECT_TRUE(controller().tables().isEmpty());
    // The counter read is still suspended in the store, since the timeout ended only the wait for
    // it. It is released before the fixture is torn down.
    m_device.documents->releaseHungReads();
}

TEST_F(ControllerTest, SimpleChangesOpenTheSessionAndShowAtOnce)
{
    const QString id = QStringLiteral("table_simple");
    // Seeded as not open, so the first change also has to open the session.
    writeRaw(tablePath(id), openTable(id, 3).copyWith({.isOpen = false}).toMap());
    const struct {
        // Each change is wrapped in a function so that it starts only when its turn comes. The
        // cases build on one another: the 4 covers set by the second are still expected after both
        // note changes.
        std::function<QCoro::Task<RoomTableState>()> change;
        qint64 covers;
        std::optional<QString> note;
    } cases[] = {
        {[&] { return controller().setCovers(id, -3); }, 0, std::nullopt},
        {[&] { return controller().setCovers(id, 4); }, 4, std::nullopt},
        {[&] { return controller().setTableNote(id, QStringLiteral("  Allergie noix ")); }, 4, QStringLiteral("Allergie noix")},
        {[&] { return controller().setTableNote(id, QStringLiteral("   ")); }, 4, std::nullopt},
    };
    for (const auto &c : cases) {
        const RoomTableState result = runTask(c.change());
        EXPECT_EQ(result.covers, c.covers);
        EXPECT_EQ(result.tableNote, c.note);
        EXPECT_TRUE(result.isOpen);
        // Checked with no wait in between: the list must hold the result as soon as the task ends,
        // without needing a snapshot.
        EXPECT_EQ(controller().tables().first(), result);
        EXPECT_EQ(runTask(m_device.repository->readTable(id)), result);
    }
}

TEST_F(ControllerTest, RefusedChangeShowsTheRemotelyClosedSessionUntilTheNextSnapshot)
{
    const QString id = QStringLiteral("table_closed");
    RoomTableState closed = openTable(id, 5).copyWith({.isOpen = false, .isClosed = true});
    writeRaw(tablePath(id), closed.toMap());
    // Closed sessions are left out of the list, so a snapshot holding only this one empties it.
    ASSERT_TRUE(waitUntil([&] { return controller().tables().isEmpty(); }));
    const RoomTableState result = runTask(controller().setTableNote(id, QStringLiteral("trop tard")));
    // The change is dropped and the stored closed state comes back, without the note. The
    // controller also puts that state in its list, which is the only reason the session can be
    // found there now.
    EXPECT_EQ(result, closed);
    ASSERT_NE(listed(id), nullptr);
    // An unrelated write brings a new snapshot. The list is rebuilt from it, and the closed
    // session drops out again.
    writeRaw(tablePath(QStringLiteral("table_other")), openTable(QStringLiteral("table_other")).toMap());
    ASSERT_TRUE(waitUntil([&] { return listed(QStringLiteral("table_other")) != nullptr; }));
    EXPECT_EQ(listed(id), nullptr);
}

TEST_F(ControllerTest, PendingNumbersAreRetriedOnTheBackOffSchedule)
{
    const QString id = QStringLiteral("table_pending");
    storePending(id, m_device.store->deviceSessionId(), orders::OrderSessionKind::room);
    m_device.documents->setTransactionFault(testsupport::FaultyDocumentStore::Fault::unavailable, QStringLiteral("sync_counters"));
    controller();
    ASSERT_TRUE(waitUntil([&] { return counterReads() == 1; })) << "the first attempt runs at once";

    // The failed attempt has ended and the next one sleeps on the clock.
    const auto retryWaits = [&] { return m_clock->pendingTimers() == 1; };
    // The wait grows with each failure and stays at ten seconds from the sixth on; the repeated
    // last value checks that limit.
    for (const int delayMs : {350, 900, 2000, 4000, 8000, 10000, 10000}) {
        SCOPED_TRACE(delayMs);
        const int before = counterReads();
        ASSERT_TRUE(waitUntil(retryWaits));
        // Stops one millisecond short, for instance at 349 of 350, and drains the events so that a
        // retry fired too early would show. The last millisecond must then bring exactly one more
        // read.
        m_clock->advance(std::chrono::milliseconds(delayMs - 1));
        testsupport::drainEvents();
        EXPECT_EQ(counterReads(), before);
        EXPECT_TRUE(retryWaits());
        m_clock->advance(std::chrono::milliseconds(1));
        ASSERT_TRUE(waitUntil([&] { return counterReads() == before + 1; }));
    }

    m_device.documents->setTransactionFault(testsupport::FaultyDocumentStore::Fault::none);
    // The fault is lifted while the next attempt sleeps, so recovery comes only when that
    // ten-second wait ends.
    ASSERT_TRUE(waitUntil(retryWaits));
    m_clock->advance(std::chrono::seconds(10));
    ASSERT_TRUE(waitUntil([&] { return listed(id) && listed(id)->label == QStringLiteral("Table 1"); }));
    const auto stored = runTask(m_device.repository->readTable(id));
    ASSERT_TRUE(stored.has_value());
    // Eight attempts failed before this one, yet the session gets number 1: a failed attempt uses
    // up no number.
    EXPECT_EQ((std::tuple{stored->displayNumber, stored->continuousNumber, stored->dailyNumber}),
              (std::tuple{qint64(1), qint64(1), qint64(1)}));
    // The session was stored with no service key and no scope; both are filled in along with the
    // numbers.
    EXPECT_EQ(stored->serviceKey, QStringLiteral("2026-03-14-midi"));
    EXPECT_EQ(stored->dailyNumberScope, QStringLiteral("2026-03-14-midi"));
    EXPECT_EQ(readRaw(tablePath(id)).data.value(QStringLiteral("lastAction")),
              docdb::Value(QStringLiteral("assign_order_numbers")));
}

TEST_F(ControllerTest, ResolvesOnlyItsOwnOrUnclaimedSessionsInTheRightNamespace)
{
    using Kind = orders::OrderSessionKind;
    const QString soir = QStringLiteral("2026-03-14-soir");
    // Claimed by another device, so this controller must leave it alone. The next one has an
    // opener made of spaces, which counts as unclaimed.
    storePending(QStringLiteral("theirs"), QStringLiteral("user-9::other"), Kind::room);
    storePending(QStringLiteral("unclaimed"), QStringLiteral("  "), Kind::room);
    storePending(QStringLiteral("takeaway"), m_device.store->deviceSessionId(), Kind::takeaway, soir,
                 QStringLiteral("2026-03-14"));
    storePending(QStringLiteral("dine_in"), m_device.store->deviceSessionId(), Kind::room, soir,
                 QStringLiteral("2026-03-14"));
    controller();
    const auto numbered = [&](const QString &id) { return listed(id) && listed(id)->hasAssignedNumbers(); };
    ASSERT_TRUE(waitUntil([&] {
        return numbered(QStringLiteral("unclaimed")) && numbered(QStringLiteral("takeaway"))
            && numbered(QStringLiteral("dine_in"));
    }));
    // Waits for the work in progress to end, then drains the events, so that a late attempt on the
    // other device's session would be seen by the check that follows.
    ASSERT_TRUE(waitUntil([&] { return controller().pendingNumberResolutions() == 0; }));
    testsupport::drainEvents();
    EXPECT_FALSE(numbered(QStringLiteral("theirs")));
    // Three sessions took the numbers 1 to 3, so the next value is 4. A number given to the fourth
    // session would have made it 5.
    EXPECT_EQ(readRaw(counterPath(QStringLiteral("orders::continuous"))).data.value(QStringLiteral("nextValue")),
              docdb::Value(4));
    // A bare-date takeaway scope gives way to the service key; a dine-in one stays.
    EXPECT_EQ(listed(QStringLiteral("takeaway"))->dailyNumberScope, soir);
    EXPECT_EQ(listed(QStringLiteral("takeaway"))->label, QStringLiteral("Emporte 1"));
    // The daily counters are kept apart by kind and by scope, which is how the takeaway gets
    // number 1 next to two dine-in sessions.
    EXPECT_TRUE(readRaw(counterPath(QStringLiteral("orders::daily::takeaway::2026-03-14-soir"))).exists);
    EXPECT_EQ(listed(QStringLiteral("dine_in"))->dailyNumberScope, QStringLiteral("2026-03-14"));
    EXPECT_TRUE(readRaw(counterPath(QStringLiteral("orders::daily::dine_in::2026-03-14"))).exists);
}

TEST_F(ControllerTest, ProvidersPublishTheListAndOneSessionAndDisposeTheController)
{
    const QString id = QStringLiteral("table_seen");
    writeRaw(tablePath(id), openTable(id, 2).toMap());
    // Held outside the block so that the controller object outlives the container and can still be
    // asked whether it is mounted.
    std::shared_ptr<RoomOrderController> built;
    {
        state::ProviderContainer container;
        // These overrides put the fixture's store, number leases and clock under the real
        // providers, so the controller is built by the provider itself and not by controller().
        container.overrideWithValue(orders::firestoreRoomOrdersStoreProvider, m_device.store);
        container.overrideWithValue(numbering::leaseServiceProvider, m_device.leases);
        container.overrideWithValue(core::clockProvider, std::shared_ptr<const core::Clock>(m_clock));
        container.overrideWithValue(core::timerFactoryProvider, std::shared_ptr<core::TimerFactory>(m_clock));
        container.overrideWithValue(restaurant::restaurantProfileStreamProvider,
                                    restaurant::RestaurantProfile::defaults());

        EXPECT_EQ(container.read(orders::roomTablesProvider).size(), 12);
        // Declared before the subscription that writes to it, so it is destroyed after it. The
        // subscription in turn goes before the container.
        std::optional<RoomTableState> seen;
        auto subscription = container.listen(orders::roomTableProvider(id),
                                             [&seen](const std::optional<RoomTableState> &table) { seen = table; });
        ASSERT_TRUE(waitUntil([&] { return seen.has_value(); }));
        EXPECT_EQ(seen->label, QStringLiteral("Table 2"));
        EXPECT_EQ(container.read(orders::roomTablesProvider).size(), 1);
        // table_1 was a placeholder id. Once the first snapshot has replaced the placeholders, it
        // no longer names a session.
        EXPECT_EQ(container.read(orders::roomTableProvider(QStringLiteral("table_1"))), std::nullopt);
        built = container.read(orders::roomOrderControllerProvider);
        EXPECT_TRUE(built->isMounted());
    }
    // Leaving the block destroyed the container, which disposed the controller even though this
    // test still holds a pointer to it.
    EXPECT_FALSE(built->isMounted());
}
