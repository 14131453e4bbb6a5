/*
 * Checks how sessions with the same number in one service are found, told apart by letters, kept
 * separate or merged. Sessions are seeded in the store and reach a controller through its stream;
 * conflicts and letters are computed from its list, and the actions then write to the stored
 * sessions. Several tests change the store after the list was read, since the actions must go by
 * what is stored at the time of writing. The last one checks the same results through the
 * providers.
 */
#include "controller_fixture.h"

#include "core/session/session_providers.h"
#include "features/orders/data/room_orders_repository.h"
#include "features/orders/application/duplicate_table_actions.h"
#include "features/orders/application/orders_data_providers.h"
#include "features/orders/application/room_order_providers.h"
#include "features/orders/application/room_table_duplicate_providers.h"
#include "features/orders/application/session_lifecycle_actions.h"
#include "features/orders/data/numbering/numbering_providers.h"
#include "features/restaurant/application/restaurant_profile_providers.h"
#include "platform/state/provider_container.h"

#include <gmock/gmock.h>

using namespace orderstest;
using orders::RoomTableState;
using testsupport::runTask;

namespace {

// Sessions built with the same number share a service key and so count as duplicates. The minute
// sets the opening time, 12:05 for 5, which decides the order of the letters.
RoomTableState numbered(const QString &id, qint64 number, int minute, QList<orders::RoomOrderLine> lines = {})
{
    return openTable(id, number).copyWith({.serviceKey = QString("2026-03-14-midi"),
                                           .lines = lines,
                                           .openedAt = QDateTime(QDate(2026, 3, 14), QTime(12, minute))});
}

QStringList lineIds(const std::optional<RoomTableState> &state)
{
    QStringList ids;
    for (const auto &line : state->lines)
        ids.append(line.id);
    return ids;
}

class DuplicatesTest : public ControllerFixture {
protected:
    Device m_device = makeDevice();
    std::shared_ptr<orders::RoomOrderController> m_controller = makeController(m_device);
    orders::DuplicateTableActions m_actions{m_controller};

    // Waits until the stream has delivered the expected number of sessions, because conflicts
    // computed from a partial list could miss a pair. It uses EXPECT_TRUE since ASSERT_TRUE can't
    // be used in a function that returns a value.
    QList<orders::RoomTableDuplicateConflict> conflictsSeenBy(const std::shared_ptr<orders::RoomOrderController> &c,
                                                              int expectedSessions)
    {
        EXPECT_TRUE(waitUntil([&] { return c->tables().size() == expectedSessions; }));
        return orders::roomTableDuplicateConflicts(c->tables(), restaurant::RestaurantProfile::defaults());
    }
};

} // namespace

TEST_F(DuplicatesTest, KeepSeparateAddsThePairKeysToTheStoredSessions)
{
    seed(numbered("t_a", 4, 5));
    // Carries a key from an earlier review, which must survive and be sorted in with the new one.
    seed(numbered("t_b", 4, 30).copyWith({.reviewedDuplicatePairKeys = QStringList{"t_x::t_y"}}));
    const auto conflicts = conflictsSeenBy(m_controller, 2);
    ASSERT_EQ(conflicts.size(), 1);
    // Another device adds a line to one of them before the review is written.
    seed(numbered("t_b", 4, 30, {productLine("new", 5)}).copyWith({.reviewedDuplicatePairKeys = QStringList{"t_x::t_y"}}));
    // conflicts[0] was computed before the line "new" was stored. Writing back that copy of t_b
    // would lose the line, so the keys have to be added to the stored session.
    EXPECT_EQ(runTask(m_actions.keepTablesSeparate(conflicts[0])), "Ces tables resteront separees sur tous les appareils.");
    EXPECT_EQ(stored("t_a")->reviewedDuplicatePairKeys, QStringList{"t_a::t_b"});
    EXPECT_EQ(stored("t_b")->reviewedDuplicatePairKeys, (QStringList{"t_a::t_b", "t_x::t_y"}));
    EXPECT_EQ(lineIds(stored("t_b")), QStringList{"new"});
    EXPECT_EQ(lastAction("t_a"), "review_duplicate_table_conflict");
    // Once the stream brings the reviewed sessions, the conflict is gone and the letters stay.
    EXPECT_TRUE(waitUntil([&] {
        return orders::roomTableDuplicateConflicts(m_controller->tables(), restaurant::RestaurantProfile::defaults())
            .isEmpty();
    }));
    // The letters still count reviewed sessions: t_a, opened at 12:05, stays A and t_b, opened at
    // 12:30, stays B.
    const auto suffixes = orders::roomTableDisplaySuffixes(m_controller->tables(), restaurant::RestaurantProfile::defaults());
    EXPECT_EQ(suffixes.value("t_a"), "A");
    EXPECT_EQ(suffixes.value("t_b"), "B");
}

TEST_F(DuplicatesTest, KeepSeparateNeedsOneSessionToTakeTheKeys)
{
    seed(numbered("t_a", 4, 5));
    seed(numbered("t_b", 4, 30));
    const auto conflicts = conflictsSeenBy(m_controller, 2);
    ASSERT_EQ(conflicts.size(), 1);
    // Closed after the conflict was computed. One session that can still take the key is enough
    // for the usual answer, and the closed one is left as it is.
    seed(numbered("t_a", 4, 5).copyWith({.isOpen = false, .isClosed = true}));
    EXPECT_EQ(runTask(m_actions.keepTablesSeparate(conflicts[0])), "Ces tables resteront separees sur tous les appareils.");
    EXPECT_TRUE(stored("t_a")->reviewedDuplicatePairKeys.isEmpty());
    EXPECT_EQ(stored("t_b")->reviewedDuplicatePairKeys, QStringList{"t_a::t_b"});
    // Now both are closed, so no session can take the key and the answer changes.
    seed(numbered("t_b", 4, 30).copyWith({.isOpen = false, .isClosed = true}));
    EXPECT_EQ(runTask(m_actions.keepTablesSeparate(conflicts[0])), kClosedMessage);
}

TEST_F(DuplicatesTest, MergeFoldsTheStoredSourcesIntoTheDestination)
{
    orders::RoomPaymentEntry paid{.id = "p", .amount = 3, .methodKey = "cash"};
    seed(numbered("t_d", 4, 5, {productLine("d1", 10)}).copyWith({.covers = 2, .tableNote = QString("A")}));
    seed(numbered("t_s1", 4, 2, {productLine("s1", 3)}).copyWith({.covers = 6, .tableNote = QString("B"),
                                                                 .payments = QList{paid}}));
    seed(numbered("t_s2", 4, 30, {productLine("s2", 4)}).copyWith({.tableNote = QString("B")}));
    // The destination's own id and an unknown id are dropped from the list. The 3 in the answer is
    // the destination plus t_s1 and t_s2, and 12:02 is the opening time after the merge.
    EXPECT_EQ(runTask(m_actions.mergeTables("t_d", {"t_s1", "t_d", "t_gone_x", "t_s2"})),
              "3 tables fusionnees dans Table 4 - 12:02.");
    const auto destination = stored("t_d");
    EXPECT_EQ(lineIds(destination), (QStringList{"d1", "s1", "s2"}));
    // The larger of 2 and 6, not their sum.
    EXPECT_EQ(destination->covers, 6);
    // Notes are joined destination first, and a repeated text is kept.
    EXPECT_EQ(destination->tableNote, "A | B | B");
    // The earliest of 12:05, 12:02 and 12:30.
    EXPECT_EQ(destination->openedAt, QDateTime(QDate(2026, 3, 14), QTime(12, 2)));
    // The payment of t_s1 stays on t_s1 and is not carried over, while the lines are: 10 + 3 + 4 =
    // 17.
    EXPECT_TRUE(destination->payments.isEmpty());
    EXPECT_DOUBLE_EQ(destination->total(), 17);
    EXPECT_EQ(lastAction("t_d"), "merge_table_destination");
    const auto source = stored("t_s1");
    EXPECT_TRUE(source->lines.isEmpty());
    // A merged source is neither open nor closed; mergedIntoTableId tells where its lines went.
    EXPECT_FALSE(source->isOpen || source->isClosed);
    EXPECT_EQ(source->mergedIntoTableId, "t_d");
    EXPECT_EQ(source->payments.size(), 1);
    // Three sessions make three pairs, and a source receives them all, even the pair it is not
    // part of.
    EXPECT_EQ(source->reviewedDuplicatePairKeys, (QStringList{"t_d::t_s1", "t_d::t_s2", "t_s1::t_s2"}));
    EXPECT_EQ(lastAction("t_s2"), "merge_table_source");

    EXPECT_EQ(runTask(m_actions.mergeTables("t_d", {"t_d"})), "Aucune table a fusionner.");
    EXPECT_EQ(runTask(m_actions.mergeTables("t_d", {"t_nope_x"})), "Aucune table a fusionner.");
    EXPECT_EQ(runTask(m_actions.mergeTables("t_nope_y", {"t_s1"})), "Table destination introuvable.");
}

TEST_F(DuplicatesTest, MergeWithASessionClosedOnAnotherDeviceWritesNothing)
{
    Device second = makeDevice(QStringLiteral("user-2"));
    orders::SessionLifecycleActions deviceB(makeController(second));
    seed(numbered("t_d", 4, 5, {productLine("d1", 10, 1, {"caisse"})}).copyWith({.isPaid = true}));
    seed(numbered("t_s", 4, 30, {productLine("s1", 3, 1, {"caisse"})}).copyWith({.isPaid = true}));
    ASSERT_TRUE(waitUntil([&] { return m_controller->tables().size() == 2; }));
    m_controller->dispose(); // this device does not hear of the close
    // In the first round only the source is closed, in the second the destination is closed as
    // well. Both sessions must keep their lines, as a merge written by half would lose or double
    // some.
    for (const QString &closed : {QStringLiteral("t_s"), QStringLiteral("t_d")}) {
        SCOPED_TRACE(closed.toStdString());
        EXPECT_EQ(runTask(deviceB.closeTable(closed)).left(5), "Table");
        orders::DuplicateTableActions deviceA(m_controller);
        EXPECT_EQ(runTask(deviceA.mergeTables("t_d", {"t_s"})), kClosedMessage);
        EXPECT_EQ(lineIds(stored("t_d")), QStringList{"d1"});
        EXPECT_EQ(lineIds(stored("t_s")), QStringList{"s1"});
        EXPECT_EQ(stored("t_s")->mergedIntoTableId, std::nullopt);
    }
}

TEST_F(DuplicatesTest, TwoDevicesGiveTheSameLetters)
{
    // Same number and same opening time: only the id can order them.
    seed(numbered("t_z", 7, 0));
    seed(numbered("t_m", 7, 0));
    seed(numbered("t_a", 7, 0));
    Device second = makeDevice(QStringLiteral("user-2"));
    const auto other = makeController(second);
    ASSERT_TRUE(waitUntil([&] { return m_controller->tables().size() == 3 && other->tables().size() == 3; }));
    const auto profile = restaurant::RestaurantProfile::defaults();
    const auto mine = orders::roomTableDisplaySuffixes(m_controller->tables(), profile);
    // Seeded as t_z, t_m, t_a, so letters given by arrival would come out reversed.
    EXPECT_EQ(mine, (QHash<QString, QString>{{"t_a", "A"}, {"t_m", "B"}, {"t_z", "C"}}));
    EXPECT_EQ(orders::roomTableDisplaySuffixes(other->tables(), profile), mine);
    EXPECT_EQ(orders::roomTableDuplicateConflicts(other->tables(), profile).first().tables.first().id, "t_a");
}

TEST_F(DuplicatesTest, ProvidersFollowTheSessionsAndTheProfile)
{
    seed(numbered("t_1", 2, 10));
    seed(numbered("t_2", 2, 20));
    state::ProviderContainer container;
    // The overrides are set before the first listen, so the providers are built on this device's
    // store and the test clock.
    container.overrideWithValue(orders::firestoreRoomOrdersStoreProvider, m_device.store);
    container.overrideWithValue(numbering::leaseServiceProvider, m_device.leases);
    container.overrideWithValue(core::clockProvider, std::shared_ptr<const core::Clock>(m_clock));
    container.overrideWithValue(core::timerFactoryProvider, std::shared_ptr<core::TimerFactory>(m_clock));
    container.overrideWithValue(restaurant::restaurantProfileStreamProvider, restaurant::RestaurantProfile::defaults());
    QHash<QString, QString> suffixes;
    auto subscription = container.listen(orders::roomTableDisplaySuffixesProvider,
                                         [&suffixes](const QHash<QString, QString> &value) { suffixes = value; });
    ASSERT_TRUE(waitUntil([&] { return suffixes.size() == 2; }));
    EXPECT_EQ(suffixes.value("t_2"), "B");
    EXPECT_EQ(container.read(orders::roomTableDuplicateConflictsProvider).size(), 1);
}
