/*
 * Checks the texts shown for a table or takeaway session, the predicates that decide whether it is
 * empty, deletable or tracked for delivery, and the order of the session lists. Sessions come from
 * one small builder and are varied through copyWith, so each case states just what differs. The
 * list tests compare ids in sequence, which covers both filtering and sorting.
 */
#include "features/orders/domain/order_enum_texts.h"
#include "features/orders/domain/room_session_lists.h"
#include "features/orders/domain/room_table_state_labels.h"

#include "order_lines.h"


#include <gtest/gtest.h>

using namespace orders;
using namespace orders::testing;

namespace {

// Built in local time, so the hour and minute given here are the ones expected in the labels.
QDateTime at(int hour, int minute, int day = 14)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), Qt::LocalTime);
}

// The daily number comes before the display number, and the two often differ on purpose so that a
// label reveals which one it used. The session starts open and without lines; cases that need
// another state override it with copyWith.
RoomTableState session(const QString &id, OrderSessionKind kind, qint64 daily, qint64 display,
                       std::optional<QDateTime> openedAt = std::nullopt)
{
    RoomTableState state;
    state.id = id;
    state.sessionKind = kind;
    state.dailyNumber = daily;
    state.displayNumber = display;
    state.openedAt = openedAt;
    state.isOpen = true;
    return state;
}

const auto ids = idsOf<RoomTableState>;

const auto room = OrderSessionKind::room;
const auto takeaway = OrderSessionKind::takeaway;

} // namespace

TEST(SessionLabels, NumbersTimesNamesAndNotes)
{
    const RoomTableState waiting = session("w", room, 0, 0, at(9, 5));
    // Daily 12 and display 3 give "Emporte 12", so the daily number wins. The display number is
    // used when the daily one is 0, as in the "Table 7" case.
    const RoomTableState named =
        session("t", takeaway, 12, 3, at(18, 30)).copyWith({.customerName = QStringLiteral("  Mme Dupont ")});
    const RoomTableState table4 = session("r", room, 4, 9);
    // Designated initialisers must follow the declaration order of the fields, so keep their
    // sequence when adding one to a copyWith call.
    const RoomTableState noted = table4.copyWith({.tableNote = QStringLiteral(" Terrasse "), .openedAt = at(20, 0)});
    const RoomTableState takeawayNoted = named.copyWith({.tableNote = QStringLiteral("Sonner")});
    // For a takeaway the suffix shows only together with a note: with "Sonner" the title is
    // "Emporte 12A - 18:30 - Sonner", without one it stays "Mme Dupont - 18:30" and the "A" is
    // dropped. A dine-in title takes the suffix either way, and a session without a number never
    // does.
    const struct {
        const char *name;
        QString actual;
        QString expected;
    } cases[] = {
        {"number from display", session("d", room, 0, 7).displayLabel(), "Table 7"},
        {"waiting", waiting.displayLabel(), "Table en attente"},
        {"waiting takeaway", session("e", takeaway, 0, 0).displayLabel(), "Emporte en attente"},
        {"waiting with time", openedAtLabel(waiting), "Table en attente - 09:05"},
        {"waiting takes no suffix", kitchenLabel(waiting, QStringLiteral("B")), "Table en attente"},
        {"name trimmed", sessionTitle(named), "Mme Dupont"},
        {"name with time", sessionTitleWithDate(named), "Mme Dupont - 18:30"},
        {"takeaway opened", openedAtLabel(named), "Emporte 12 - 18:30"},
        {"dine-in title is the opening label", sessionTitleWithDate(table4), "Table 4"},
        {"dine-in ignores a customer name", sessionTitle(table4.copyWith({.customerName = QStringLiteral("X")})),
         "Table 4"},
        {"suffix", kitchenLabel(table4, QStringLiteral("B")), "Table 4B"},
        {"no suffix", kitchenLabel(table4), "Table 4"},
        {"suffix and time", openedAtLabelWithSuffix(noted, QStringLiteral("B")), "Table 4B - 20:00"},
        {"note", titleWithNote(noted), "Table 4 - 20:00 - Terrasse"},
        {"blank note", titleWithNote(named.copyWith({.tableNote = QStringLiteral("  ")})), "Mme Dupont - 18:30"},
        {"note and suffix", titleWithNoteAndSuffix(noted, QStringLiteral("C")), "Table 4C - 20:00 - Terrasse"},
        {"takeaway note hides the name", titleWithNoteAndSuffix(takeawayNoted, QStringLiteral("A")),
         "Emporte 12A - 18:30 - Sonner"},
        {"takeaway without note", titleWithNoteAndSuffix(named, QStringLiteral("A")), "Mme Dupont - 18:30"},
        {"dine-in without note", titleWithNoteAndSuffix(table4, QStringLiteral("A")), "Table 4A"},
        {"diagnostics", diagnosticText(RoomLineSendStatus::sentBar), "RoomLineSendStatus.sentBar"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST(SessionLabels, PredicatesOfEmptyAndDeletableSessions)
{
    // Neither open nor closed: this state, with nothing in it, is what counts as a cancelled empty
    // session. The closed case below is just as empty but gives false.
    const RoomTableState setAside = session("t", takeaway, 3, 3).copyWith({.isOpen = false});
    // Meaningful data and deletability are separate questions. A phone number or covers make a
    // session meaningful yet leave it deletable, while lines block deletion, even when a
    // cancellation of 1 offsets the 1 pizza sent. Such a fully cancelled takeaway also drops out
    // of delivery tracking.
    const struct {
        const char *name;
        RoomTableState state;
        bool meaningful;
        bool cancelledEmpty;
        bool deletable;
        bool deliveryTracked;
    } cases[] = {
        {"set aside and empty", setAside, false, true, true, false},
        {"set aside with a phone", setAside.copyWith({.customerPhone = QStringLiteral("0601")}), true, false, true,
         false},
        {"blank phone", setAside.copyWith({.customerPhone = QStringLiteral(" ")}), false, true, true, false},
        {"set aside with lines", setAside.copyWith({.lines = QList{pizza("p", 1)}}), true, false, false, true},
        {"open empty", session("r", room, 1, 1), false, false, true, false},
        {"closed", session("r", room, 1, 1).copyWith({.isOpen = false, .isClosed = true}), false, false, false,
         false},
        {"covers", session("r", room, 1, 1).copyWith({.covers = 2}), true, false, true, false},
        {"fully cancelled takeaway", session("t", takeaway, 1, 1).copyWith({.lines = QList{sentPizza("s", 1),
                                                                                          cancellation("c", 1)}}),
         true, false, false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.state.hasMeaningfulData(), c.meaningful) << c.name;
        EXPECT_EQ(c.state.isCancelledEmptySession(), c.cancelledEmpty) << c.name;
        EXPECT_EQ(canDelete(c.state), c.deletable) << c.name;
        EXPECT_EQ(c.state.hasDeliveryTracking(), c.deliveryTracked) << c.name;
    }
    EXPECT_TRUE(hasCustomerName(setAside.copyWith({.customerName = QStringLiteral("A")})));
    EXPECT_FALSE(hasCustomerPhone(setAside));
}

TEST(SessionLists, OpenListsSortByNumberAndTimeThenId)
{
    // The closed and set-aside tables carry number 0, so they would come first if the filter let
    // them through. Three tables share number and time and can be told apart by id alone.
    const QList<RoomTableState> sessions{
        session("z", room, 2, 2, at(12, 0)),
        session("b", room, 2, 2, at(12, 0)),
        session("a", room, 2, 2, at(12, 0)),
        session("early", room, 2, 2),
        session("one", room, 1, 1, at(13, 0)),
        session("closed", room, 0, 0).copyWith({.isClosed = true}),
        session("aside", room, 0, 0).copyWith({.isOpen = false}),
        session("t2", takeaway, 1, 1, at(12, 0)),
        session("t1", takeaway, 2, 2, at(12, 0)),
        session("t0", takeaway, 3, 3, at(11, 0)),
    };
    // Tables go by number, then opening time with a missing time first, then id: "early" has no
    // time and precedes "a", "b" and "z" within number 2.
    EXPECT_EQ(ids(openRoomTables(sessions)), (QStringList{"one", "early", "a", "b", "z"}));
    // Takeaways go by opening time and then id, not by number: "t0" has the highest number but
    // opened at 11:00, and "t1" precedes "t2" despite its higher number.
    EXPECT_EQ(ids(openTakeawayOrders(sessions)), (QStringList{"t0", "t1", "t2"}));

    // Feeding the list backwards shows that the result does not lean on input order, which a sort
    // without the final id comparison would do for ties.
    QList<RoomTableState> reversed(sessions.crbegin(), sessions.crend());
    EXPECT_EQ(ids(openRoomTables(reversed)), ids(openRoomTables(sessions))) << "every device lists the same order";
    EXPECT_EQ(ids(openTakeawayOrders(reversed)), ids(openTakeawayOrders(sessions)));
}

TEST(SessionLists, DeliveryListByStatusThenTime)
{
    // Each order holds two lines, so ticking none, one or both ids gives an untouched, partly
    // delivered or finished order.
    const auto order = [](const QString &id, std::optional<QDateTime> deliveryAt, QStringList ticked = {}) {
        return session(id, takeaway, 1, 1, at(10, 0))
            .copyWith({.lines = QList{pizza("p1", 1), pizza("p2", 1)}, .deliveryAt = deliveryAt,
                       .deliveryLineIds = ticked, .updatedAt = at(9, 0)});
    };
    const QList<RoomTableState> sessions{
        order("done", at(11, 0), {"p1", "p2"}),
        order("part", at(11, 0), {"p1"}),
        order("late", at(19, 0)),
        order("noTime", std::nullopt),
        order("same", at(19, 0)),
        order("confirmed", at(8, 0)).copyWith({.isClosed = true, .deliveredAt = at(12, 0)}),
        session("empty", takeaway, 1, 1).copyWith({.isOpen = false}),
        session("room", room, 1, 1).copyWith({.lines = QList{pizza("p", 1)}}),
    };
    // Progress outranks time: "part" is due at 11:00 but follows the untouched orders due at
    // 19:00. "confirmed" has no ticked line, yet its delivery time puts it among the finished
    // ones, where 8:00 precedes the 11:00 of "done". Being closed does not remove it from the
    // list.
    EXPECT_EQ(ids(deliveryTakeawayOrders(sessions)),
              (QStringList{"noTime", "late", "same", "part", "confirmed", "done"}));
}

TEST(SessionLists, RecentlyClosedKeepOnlySessionsThatHoldSomething)
{
    const QList<RoomTableState> closed{
        session("b", room, 1, 1).copyWith({.covers = 2, .isClosed = true}),
        session("empty", room, 2, 2).copyWith({.isClosed = true}),
        session("a", takeaway, 3, 3).copyWith({.isClosed = true, .customerName = QStringLiteral("Paul")}),
    };
    // Covers or a customer name are enough to keep a closed session. The input order is kept, so
    // "b" stays ahead of "a".
    EXPECT_EQ(ids(recentClosedRoomTables(closed)), (QStringList{"b", "a"}));
    const QList<RoomTableState> allHoldSomething{closed[0], closed[2]};
    // When nothing has to be dropped, the result equals the input in content and order.
    EXPECT_EQ(recentClosedRoomTables(allHoldSomething), allHoldSomething);
    EXPECT_TRUE(recentClosedRoomTables({}).isEmpty());
}
