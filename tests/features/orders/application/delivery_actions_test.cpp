/*
 * Checks how ticking lines and confirming a delivery change a stored takeaway session. The tests
 * seed a session, run actions through a device's controller, then read the session back and
 * compare the answer, the ticks and the revision. A confirmation is accepted only once the order
 * is closed, settled and fully ticked, and a later change of the ticks withdraws it. The last test
 * lets two devices tick at once.
 */
#include "actions_fixture.h"

#include "features/orders/application/room_order_delivery_actions.h"
#include "features/orders/domain/order_lines.h"

#include <gmock/gmock.h>

using namespace orderstest;
using namespace orders::testing;
using orders::RoomOrderDeliveryActions;
using orders::RoomTableState;
using testsupport::runTask;

namespace {

const QString kDeliveryTable = QStringLiteral("table_t");
const QString kCheckAll = QStringLiteral("Veuillez cocher tous les articles avant de confirmer la livraison.");
const QString kTakeawayOnly = QStringLiteral("Seules les commandes a emporter peuvent etre livrees.");

// Lists "b" before "a", so a stored {"a", "b"} can't be mere line order. "gone" and its
// cancellation are given the same note. The ticks go in exactly as passed, which lets a test seed
// padded or empty ids.
RoomTableState takeaway(QStringList ticked = {})
{
    RoomTableState state = openTable(kDeliveryTable, 5);
    state.sessionKind = orders::OrderSessionKind::takeaway;
    // "gone" is fully cancelled: nothing of it leaves the restaurant.
    state.lines = {sentPizza("b", 1), pizza("a", 2), sentPizza("gone", 1).copyWith({.note = "x"}),
                   cancellation("cg", 1, orders::RoomLineSendStatus::sentAll).copyWith({.note = "x"})};
    state.deliveryLineIds = std::move(ticked);
    return state;
}

// Records one cash payment and leaves isPaid as it was, so whether the order counts as settled
// rests on the amount: 37.5 passes and 37.49 does not.
RoomTableState closedAndPaid(RoomTableState state, double paid)
{
    orders::RoomPaymentEntry payment;
    payment.id = QStringLiteral("p1");
    payment.amount = paid;
    payment.methodKey = QStringLiteral("cash");
    return state.copyWith({.isOpen = false, .isClosed = true, .payments = QList{payment}});
}

class DeliveryActionsTest : public ActionsFixture {
protected:
    ControlledDevice m_a = makeControlledDevice(QStringLiteral("user-a"));
    RoomOrderDeliveryActions m_actions{m_a.controller};

    // Hides the fixture's two-argument seedSeen; a test that seeds another device has to name
    // ActionsFixture explicitly.
    void seedSeen(const RoomTableState &state) { ActionsFixture::seedSeen(m_a, state); }
};

} // namespace

TEST_F(DeliveryActionsTest, TicksAreKeptSortedAndWithdrawAConfirmation)
{
    const RoomTableState confirmed =
        takeaway({"a", "b"}).copyWith({.deliveredAt = m_clock->now(), .deliveredByDeviceId = QStringLiteral("dev")});
    const struct {
        const char *name;
        RoomTableState start;
        // Holds the call back until the row's session is seeded, since a QCoro task starts running
        // as soon as it is created.
        std::function<QCoro::Task<QString>()> run;
        QString message;
        // Trimmed, sorted and without empty ids: unticking "a" from {" b", ""} leaves {"b"}.
        QStringList stored;
        // 1 stands for a single write on the fresh seed, 0 for a refusal that wrote nothing.
        // Ticking a line that is already ticked still writes, so it expects 1.
        int revision;
    } cases[] = {
        {"tick", takeaway({"b"}), [&] { return m_actions.setDeliveryLineChecked(true, " a ", kDeliveryTable); },
         "Article marque livre.", {"a", "b"}, 1},
        {"tick twice", takeaway({"a"}), [&] { return m_actions.setDeliveryLineChecked(true, "a", kDeliveryTable); },
         "Article marque livre.", {"a"}, 1},
        {"untick what is not ticked", takeaway({" b", ""}),
         [&] { return m_actions.setDeliveryLineChecked(false, "a", kDeliveryTable); }, "Article remis a livrer.", {"b"}, 1},
        {"a fully cancelled line", takeaway(), [&] { return m_actions.setDeliveryLineChecked(true, "gone", kDeliveryTable); },
         "Article introuvable.", {}, 0},
        {"untick after confirming", confirmed, [&] { return m_actions.setDeliveryLineChecked(false, "b", kDeliveryTable); },
         "Article remis a livrer.", {"a"}, 1},
        {"all", takeaway(), [&] { return m_actions.setAllDeliveryLines(true, kDeliveryTable); }, "Tous les articles sont coches.",
         {"a", "b"}, 1},
        {"none", confirmed, [&] { return m_actions.setAllDeliveryLines(false, kDeliveryTable); }, "Livraison remise a zero.", {},
         1},
        {"missing session", takeaway(), [&] { return m_actions.setAllDeliveryLines(true, "table_none"); },
         "Commande introuvable.", {}, 0},
    };
    for (const auto &c : cases) {
        seedSeen(c.start);
        EXPECT_EQ(runTask(c.run()), c.message) << c.name;
        const RoomTableState after = stored(kDeliveryTable);
        EXPECT_EQ(after.revision, c.revision) << c.name;
        if (c.revision == 0)
            continue;
        EXPECT_EQ(after.deliveryLineIds, c.stored) << c.name;
        EXPECT_FALSE(after.deliveredAt || after.deliveredByDeviceId) << c.name;
    }
    // Reads the session left by the last row, seeded without ticks and untouched by the call for
    // "table_none"; moving another row to the end can change this answer.
    EXPECT_EQ(stored(kDeliveryTable).deliveryStatus(), orders::RoomDeliveryStatus::waiting);
    seedSeen(confirmed);
    runTask(m_actions.setDeliveryLineChecked(false, "b", kDeliveryTable));
    EXPECT_EQ(stored(kDeliveryTable).deliveryStatus(), orders::RoomDeliveryStatus::partiallyDelivered);
}

TEST_F(DeliveryActionsTest, ConfirmationNeedsAClosedSettledAndFullyTickedOrder)
{
    // This order is open as well, so its answer shows that the session kind is checked before
    // closure.
    const RoomTableState dineIn = openTable(kDeliveryTable, 5).copyWith({.lines = QList{pizza("a", 1)}});
    // With no lines left, no tick is missing, yet the confirmation must still be refused.
    RoomTableState nothingTrackable = closedAndPaid(takeaway(), 0.0).copyWith({.isPaid = true});
    nothingTrackable.lines = {};
    const struct {
        const char *name;
        RoomTableState start;
        QString message;
    } cases[] = {
        {"dine-in", dineIn, kTakeawayOnly},
        {"still open", takeaway({"a", "b"}), "CLOSE_REQUIRED"},
        {"one cent left", closedAndPaid(takeaway({"a", "b"}), 37.49), "CLOSE_REQUIRED"},
        {"a line unticked", closedAndPaid(takeaway({"a"}), 37.5), kCheckAll},
        {"nothing to deliver", nothingTrackable, kCheckAll},
    };
    for (const auto &c : cases) {
        seedSeen(c.start);
        EXPECT_EQ(runTask(m_actions.confirmDelivery(kDeliveryTable)), c.message) << c.name;
        EXPECT_EQ(stored(kDeliveryTable).revision, 0) << c.name;
    }
    seedSeen(dineIn);
    EXPECT_EQ(runTask(m_actions.setDeliveryLineChecked(true, "a", kDeliveryTable)), kTakeawayOnly);
    EXPECT_EQ(runTask(m_actions.setAllDeliveryLines(true, kDeliveryTable)), kTakeawayOnly);

    // Ticked in the order b, a: confirming stores them sorted.
    seedSeen(closedAndPaid(takeaway({"b", "a"}), 37.5));
    EXPECT_EQ(runTask(m_actions.confirmDelivery(kDeliveryTable)), "Livraison confirmee.");
    const RoomTableState after = stored(kDeliveryTable);
    EXPECT_EQ(after.deliveryLineIds, (QStringList{"a", "b"}));
    EXPECT_EQ(after.deliveredAt, m_clock->now());
    EXPECT_EQ(after.deliveredByDeviceId, m_a.device.store->deviceSessionId());
    EXPECT_EQ(lastAction(kDeliveryTable), "confirm_delivery");
    EXPECT_TRUE(after.isClosed) << "accepted on a closed ticket";
}

TEST_F(DeliveryActionsTest, TicksFromTwoDevicesAtOnceBothSurvive)
{
    ControlledDevice b = makeControlledDevice(QStringLiteral("user-b"));
    RoomOrderDeliveryActions onB(b.controller);
    seedSeen(takeaway());
    ActionsFixture::seedSeen(b, takeaway());
    std::optional<QString> fromA, fromB;
    // Both calls are started before either is awaited. Each device was seeded without ticks, so
    // writing back its own view would drop the other's tick; the union shows that each tick is
    // applied to the stored list.
    auto first = storeInto(m_actions.setDeliveryLineChecked(true, "a", kDeliveryTable), &fromA);
    auto second = storeInto(onB.setDeliveryLineChecked(true, "b", kDeliveryTable), &fromB);
    ASSERT_TRUE(waitUntil([&] { return fromA && fromB; }));
    EXPECT_EQ(stored(kDeliveryTable).deliveryLineIds, (QStringList{"a", "b"}));
}
