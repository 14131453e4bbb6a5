/*
 * Checks what a session derives from its payments: the next equal share, whether methods are
 * mixed, how much of each line is paid and whether the session may go back to unpaid. It also
 * checks how a stored key and label resolve to a payment method. The session tests start from
 * sessionOf, whose single line makes the total a plain input.
 */
#include "features/orders/domain/payment_method_resolution.h"
#include "features/orders/domain/room_table_state.h"

#include <gtest/gtest.h>

using namespace orders;

namespace {

// One line of quantity 1 priced at total makes the session total equal to it; each paid amount
// becomes a cash entry, in order.
RoomTableState sessionOf(double total, qint64 covers, QList<double> paid = {})
{
    RoomOrderLine line;
    line.id = "l";
    line.quantity = 1;
    line.unitPrice = total;
    RoomTableState state;
    state.covers = covers;
    state.lines = {line};
    for (double amount : paid)
        state.payments.append(RoomPaymentEntry{.amount = amount, .methodKey = "cash"});
    return state;
}

} // namespace

TEST(NextShareAmount, EqualSharesAndTheExactRestLast)
{
    struct Case { double total; qint64 covers; QList<double> paid; std::optional<double> share; };
    // Shares are rounded to the cent and the last cover takes the rest: 100 - 33.33 - 33.33 =
    // 33.34. No share is offered for one cover, for a settled session, or when the share would
    // round to nothing, as with 0.01 over 4.
    const Case cases[] = {
        {100, 3, {}, 33.33},
        {100, 3, {33.33}, 33.33},
        {100, 3, {33.33, 33.33}, 33.34},
        {100, 1, {}, std::nullopt},
        {100, 3, {100}, std::nullopt},
        {0.01, 4, {}, std::nullopt},
        {0.004, 4, {}, std::nullopt},
        {10.05, 2, {}, 5.03},
    };
    for (const auto &c : cases) {
        const auto share = sessionOf(c.total, c.covers, c.paid).nextShareAmount();
        // A mismatch ends the test here, so the expected share is not dereferenced below when it
        // is empty.
        ASSERT_EQ(share.has_value(), c.share.has_value()) << c.total << "/" << c.covers;
        if (share) {
            EXPECT_DOUBLE_EQ(*share, *c.share) << c.total << "/" << c.covers;
        }
    }
}

TEST(PaymentGetters, MixedKeysAllocationsAndAccountCharges)
{
    RoomTableState state = sessionOf(50, 2);
    // " Cash " and "cash" count as one method, and the blank key on a zero amount adds none.
    // Allocations add up across payments: l1 gets 1 + 2 = 3.
    state.payments = {
        {.id = "a", .amount = 10, .methodKey = " Cash ", .lineAllocations = {{.lineId = "l1", .quantity = 1}}},
        {.id = "b", .amount = 10, .methodKey = "cash", .lineAllocations = {{.lineId = "l1", .quantity = 2},
                                                                           {.lineId = "l2", .quantity = 1}}},
        {.id = "c", .amount = 0, .methodKey = "  "},
    };
    EXPECT_FALSE(state.hasMixedPayments());
    EXPECT_EQ(state.paidQuantitiesByLineId(), (QMap<QString, qint64>{{"l1", 3}, {"l2", 1}}));
    EXPECT_TRUE(state.canBeMarkedUnpaid());
    // An amount of 0.0001 is enough to make the methods mixed but too small to count as an account
    // charge; the 5 added next does block the return to unpaid.
    state.payments.append({.id = "d", .amount = 0.0001, .methodKey = " ACCOUNT "});
    EXPECT_TRUE(state.hasMixedPayments());
    EXPECT_TRUE(state.canBeMarkedUnpaid());
    state.payments.append({.id = "e", .amount = 5, .methodKey = "account"});
    EXPECT_FALSE(state.canBeMarkedUnpaid());
}

TEST(ResolvePaymentMethod, KeyLabelAndStoredMethod)
{
    struct Case { QString key, label; std::optional<RoomPaymentMethod> method; QString rkey, rlabel; };
    // The padded " cash " comes back trimmed as key but finds no method. An empty key becomes
    // "other" and an empty label "Paiement".
    const Case cases[] = {
        {"cash", "Especes", RoomPaymentMethod::cash, "cash", "Especes"},
        {" cash ", "", std::nullopt, "cash", "Paiement"},
        {"", "", std::nullopt, "other", "Paiement"},
        {"account", " Compte ", std::nullopt, "account", "Compte"},
        {"mixed", "x", RoomPaymentMethod::mixed, "mixed", "x"},
    };
    for (const auto &c : cases) {
        const auto r = resolvePaymentMethod(c.key, c.label);
        EXPECT_EQ(r.method, c.method) << c.key.toStdString();
        EXPECT_EQ(r.key, c.rkey);
        EXPECT_EQ(r.label, c.rlabel);
    }
    EXPECT_EQ(moneyText(4.5), "4.50");
    EXPECT_EQ(moneyText(12), "12.00");
}
