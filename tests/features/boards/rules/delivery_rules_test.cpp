/*
 * Covers the rules of the delivery list: which orders pass the status and date filters, how they
 * are counted, what the subtitle says and when delivery may be confirmed. Delivery progress comes
 * from the ids of the ticked lines compared with the order's own lines, or from a recorded
 * delivery time. The tests start from one helper order and change just the fields the rule looks
 * at.
 */
#include "features/boards/presentation/delivery_rules.h"

#include <gtest/gtest.h>

using boards::DeliveryDateFilter;
using boards::DeliveryFilter;
using orders::RoomOrderLine;
using orders::RoomTableState;

namespace {

// The day is passed into the rules as an argument, so the tests give the same result on whatever
// day they run.
const QDate kToday(2026, 3, 14);

// By default the order has three lines, l0 to l2, at 5 each, for a total of 15. The ticked ids
// must use the same names to count as delivered lines.
RoomTableState order(QStringList ticked = {}, int lineCount = 3)
{
    RoomTableState state;
    state.id = QStringLiteral("order");
    state.sessionKind = orders::OrderSessionKind::takeaway;
    state.isOpen = true;
    for (int i = 0; i < lineCount; ++i)
        state.lines.append(RoomOrderLine{.id = QStringLiteral("l%1").arg(i), .quantity = 1, .unitPrice = 5});
    state.deliveryLineIds = std::move(ticked);
    return state;
}

} // namespace

TEST(DeliveryFilters, StatusFilterSplitsDeliveredFromTheRest)
{
    struct Case {
        RoomTableState order;
        bool active, delivered;
    };
    // No line is ticked here: the recorded delivery time is enough to make the order delivered.
    RoomTableState confirmed = order();
    confirmed.deliveredAt = QDateTime(kToday, QTime(13, 0));
    const Case cases[] = {{order(), true, false},
                          {order({"l0"}), true, false},
                          {order({"l0", "l1", "l2"}), false, true},
                          {confirmed, false, true}};
    for (const Case &c : cases) {
        EXPECT_EQ(boards::matchesFilter(c.order, DeliveryFilter::active), c.active);
        EXPECT_EQ(boards::matchesFilter(c.order, DeliveryFilter::delivered), c.delivered);
        EXPECT_TRUE(boards::matchesFilter(c.order, DeliveryFilter::all));
    }
}

TEST(DeliveryFilters, TodayTakesTheDeliveryThenOpeningThenLastChange)
{
    struct Case {
        const char *what;
        std::optional<QDateTime> deliveryAt, openedAt, updatedAt;
        bool listed;
    };
    const QDateTime tomorrow(kToday.addDays(1), QTime(19, 0));
    const QDateTime today(kToday, QTime(11, 0));
    // The first date present decides and the later ones are not consulted. An order opened
    // yesterday is left out even though it changed today, and one due tomorrow is left out
    // although it was opened today. An order without a date is listed, so it cannot vanish from
    // the day's view.
    const Case cases[] = {
        {"delivered tomorrow, opened today", tomorrow, today, today, false},
        {"no delivery time, opened today", std::nullopt, today, std::nullopt, true},
        {"opened yesterday, changed today", std::nullopt, today.addDays(-1), today, false},
        {"only changed today", std::nullopt, std::nullopt, today, true},
        {"no date at all", std::nullopt, std::nullopt, std::nullopt, true},
    };
    for (const Case &c : cases) {
        RoomTableState state = order();
        state.deliveryAt = c.deliveryAt;
        state.openedAt = c.openedAt;
        state.updatedAt = c.updatedAt;
        EXPECT_EQ(boards::matchesDateFilter(state, DeliveryDateFilter::today, kToday), c.listed) << c.what;
        EXPECT_TRUE(boards::matchesDateFilter(state, DeliveryDateFilter::allDates, kToday)) << c.what;
    }
}

TEST(DeliveryCounts, IgnoreTheStatusFilterButFollowTheDay)
{
    RoomTableState tomorrow = order();
    tomorrow.deliveryAt = QDateTime(kToday.addDays(1), QTime(12, 0));
    // For today, the unticked and the partly ticked order are to follow and the fully ticked one
    // is delivered, giving 2 and 1. The order due tomorrow joins when all dates are shown, giving
    // 3 and 1.
    const QList<RoomTableState> orders{order(), order({"l0"}), order({"l0", "l1", "l2"}), tomorrow};
    EXPECT_EQ(boards::deliveryCountLine(boards::deliveryCounts(orders, DeliveryDateFilter::today, kToday)),
              "2 a suivre • 1 livrees");
    EXPECT_EQ(boards::deliveryCountLine(boards::deliveryCounts(orders, DeliveryDateFilter::allDates, kToday)),
              "3 a suivre • 1 livrees");
}

TEST(DeliverySubtitle, JoinsWhatIsKnown)
{
    struct Case {
        std::optional<QString> name, phone;
        std::optional<QDateTime> deliveryAt;
        QString subtitle;
    };
    const QDateTime evening(kToday, QTime(18, 30));
    // Name and phone are trimmed, and a value made of spaces counts as missing. The general text
    // appears when no part remains.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, "Suivi livraison commande emporter"},
        {std::nullopt, QString("06 12 34 56 78"), evening, "06 12 34 56 78 • Livraison 18:30"},
        {QString(" Dupont "), QString("06 12 34 56 78"), evening, "Dupont • 06 12 34 56 78 • Livraison 18:30"},
        {QString("  "), QString(" "), std::nullopt, "Suivi livraison commande emporter"},
    };
    for (const Case &c : cases) {
        RoomTableState state = order();
        state.customerName = c.name;
        state.customerPhone = c.phone;
        state.deliveryAt = c.deliveryAt;
        EXPECT_EQ(boards::deliverySubtitle(state), c.subtitle);
    }
}

TEST(DeliveryConfirmation, OfferedOnlyClosedSettledAndFullyTicked)
{
    // Takes the order by value, so each check closes and pays its own copy.
    const auto closedPaid = [](RoomTableState state, double paid) {
        state.isOpen = false;
        state.isClosed = true;
        state.payments = {orders::RoomPaymentEntry{.id = "p", .amount = paid, .methodKey = "cash"}};
        return state;
    };
    EXPECT_TRUE(boards::offersDeliveryConfirmation(closedPaid(order({"l0", "l1", "l2"}), 15)));
    // A shortfall of 0.00005 is within the tolerance for a settled order, whereas the missing cent
    // on the next line is not.
    EXPECT_TRUE(boards::offersDeliveryConfirmation(closedPaid(order({"l0", "l1", "l2"}), 15 - 0.00005)));
    EXPECT_FALSE(boards::offersDeliveryConfirmation(closedPaid(order({"l0", "l1", "l2"}), 14.99)));
    EXPECT_FALSE(boards::offersDeliveryConfirmation(closedPaid(order({"l0", "l1"}), 15)));
    // Fully ticked but open and unpaid, so no confirmation is offered. The pill text still reads
    // "Livree" because it follows the ticked lines and not the payment.
    RoomTableState openTicked = order({"l0", "l1", "l2"});
    EXPECT_FALSE(boards::offersDeliveryConfirmation(openTicked));
    EXPECT_EQ(boards::deliveryPillText(order({"l0"}).deliveryStatus()), "Partielle");
    EXPECT_EQ(boards::deliveryPillText(order().deliveryStatus()), "A livrer");
    EXPECT_EQ(boards::deliveryPillText(openTicked.deliveryStatus()), "Livree");
}
