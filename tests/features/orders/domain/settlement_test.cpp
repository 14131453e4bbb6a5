/*
 * Checks the money side of a table session: totals, settlement status and its label, then the
 * payment method shown, and finally how a payment entry is written to and read from its stored
 * map. The settlement cases build a state from line totals, a discount and payments, and compare
 * the derived figures together, since status and label have to agree with them. The stored-form
 * tests separate input that is quietly repaired or skipped from input that raises StoredTypeError.
 */
#include "features/orders/domain/room_table_state.h"
#include "features/orders/domain/stored_type_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orders;

namespace {

// The defaults let {10.0} mean a cash payment without a tip. The tip is kept apart from the
// amount, so {45.0, 1.5} pays 45 and not 46.5.
struct Pay {
    double amount;
    double tip = 0.0;
    const char *key = "cash";
};

// A negative line total stands for a cancellation outweighing the products.
RoomTableState session(std::initializer_list<double> lineTotals, double discount, std::initializer_list<Pay> pays,
                       bool isPaid = false)
{
    RoomTableState s;
    int n = 0;
    for (double t : lineTotals) {
        RoomOrderLine line;
        line.id = QString("l%1").arg(++n);
        // The price stays positive and the line type carries the sign, so -15.0 becomes a
        // cancellation priced at 15.
        line.unitPrice = std::abs(t);
        line.lineType = t < 0 ? RoomOrderLineType::productCancellation : RoomOrderLineType::product;
        s.lines.append(line);
    }
    for (const auto &p : pays) {
        RoomPaymentEntry entry;
        entry.amount = p.amount;
        entry.tipAmount = p.tip;
        entry.methodKey = p.key;
        s.payments.append(entry);
    }
    s.discountAmount = discount;
    s.isPaid = isPaid;
    return s;
}

} // namespace

TEST(Settlement, FiguresStatusAndLabel)
{
    using St = RoomSettlementStatus;
    struct Case {
        const char *name;
        RoomTableState state;
        // The cases fill these by position, so a new figure needs its value inserted at the same
        // place in each row.
        double discount, payable, paid, remaining, tips, collected;
        St status;
        const char *label;
    };
    // Split payments: 42.5 less 2.5 leaves 40 payable, and 20 + 10 paid leaves 10 remaining. Money
    // put on account counts as paid but not as collected, so 20 on account and 10 in cash give 30
    // paid and 10 collected. A negative total, such as 10 - 15, is payable as 0 and cuts the
    // discount to 0. Nothing to pay still reads as open until the session is marked paid or has a
    // payment.
    const Case cases[] = {
        {"discount above total", session({50.0}, 80.0, {}), 50, 0, 0, 0, 0, 0, St::open, "Non regle"},
        {"negative discount", session({50.0}, -5.0, {}), 0, 50, 0, 50, 0, 0, St::open, "Non regle"},
        {"split payments", session({42.5}, 2.5, {{20.0, 0, "card"}, {10.0}}), 2.5, 40, 30, 10, 0, 30,
         St::partiallyPaid, "Partiellement regle"},
        {"overpayment", session({40.0}, 0, {{45.0, 1.5}}), 0, 40, 45, 0, 1.5, 45, St::paid, "Regle"},
        {"marked paid, no entries", session({18.0}, 0, {}, true), 0, 18, 18, 0, 0, 18, St::paid, "Regle"},
        {"marked paid, no lines", session({}, 0, {}, true), 0, 0, 0, 0, 0, 0, St::paid, "Regle"},
        {"nothing to pay", session({}, 0, {}), 0, 0, 0, 0, 0, 0, St::open, "Non regle"},
        {"remaining within tolerance", session({30.00005}, 0, {{30.0}}), 0, 30.00005, 30, 0.00005, 0, 30, St::paid,
         "Regle"},
        {"remaining above tolerance", session({30.0002}, 0, {{30.0}}), 0, 30.0002, 30, 0.0002, 0, 30,
         St::partiallyPaid, "Partiellement regle"},
        {"on account alone", session({30.0}, 0, {{30.0, 0, "account"}}), 0, 30, 30, 0, 0, 0, St::paid,
         "Cloture sur compte"},
        {"partly on account", session({30.0}, 0, {{20.0, 0, " Account "}, {10.0}}), 0, 30, 30, 0, 0, 10, St::paid,
         "Regle + compte client"},
        {"negative amount with tip", session({10.0}, 0, {{-3.0, 2.0}}), 0, 10, 0, 10, 2, 0, St::open, "Non regle"},
        {"negative total with discount", session({10.0, -15.0}, 3.0, {}), 0, 0, 0, 0, 0, 0, St::open, "Non regle"},
        {"negative total marked paid", session({10.0, -15.0}, 0, {}, true), 0, 0, 0, 0, 0, 0, St::paid, "Regle"},
        {"negative total with a payment", session({10.0, -15.0}, 0, {{5.0}}), 0, 0, 5, 0, 0, 5, St::paid, "Regle"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto &s = c.state;
        EXPECT_NEAR(s.effectiveDiscountAmount(), c.discount, 1e-9);
        EXPECT_NEAR(s.payableTotal(), c.payable, 1e-9);
        EXPECT_NEAR(s.paidTotal(), c.paid, 1e-9);
        // The tolerance affects the status, not the figure: 0.00005 left over is still reported as
        // remaining although the session counts as paid. The margin here is therefore far finer
        // than that amount.
        EXPECT_NEAR(s.remainingTotal(), c.remaining, 1e-9);
        EXPECT_NEAR(s.tipTotal(), c.tips, 1e-9);
        EXPECT_NEAR(s.actualCollectedTotal(), c.collected, 1e-9);
        // The comparisons above would accept a tiny negative value, so the lower bound is checked
        // exactly.
        EXPECT_GE(s.payableTotal(), 0.0);
        EXPECT_GE(s.remainingTotal(), 0.0);
        EXPECT_EQ(s.settlementStatus(), c.status);
        EXPECT_EQ(s.accountingSettlementLabel(), c.label);
        // Follows the effective discount rather than the one entered: -5 on a total of 50, or 3 on
        // a negative total, counts as no discount.
        EXPECT_EQ(s.hasDiscount(), c.discount > 0.0001);
    }
}

TEST(Settlement, CustomerAccountCharge)
{
    EXPECT_FALSE(session({30.0}, 0, {{30.0}}).hasCustomerAccountCharge());
    const auto alone = session({30.0}, 0, {{30.0, 0, "account"}});
    EXPECT_TRUE(alone.hasCustomerAccountCharge());
    EXPECT_DOUBLE_EQ(alone.accountChargeTotal(), 30.0);
    EXPECT_TRUE(alone.isSettledOnCustomerAccount());
    // The two account states exclude each other: 30 of 30 on account is fully settled there, while
    // 20 on account plus 10 in cash is partly settled there.
    EXPECT_FALSE(alone.isPartlySettledOnCustomerAccount());
    const auto partly = session({30.0}, 0, {{20.0, 0, " Account "}, {10.0}});
    EXPECT_TRUE(partly.isPartlySettledOnCustomerAccount());
    // Charged but not settled: neither label of the account applies.
    EXPECT_FALSE(session({50.0}, 0, {{20.0, 0, "account"}}).isPartlySettledOnCustomerAccount());
}

TEST(Settlement, ResolvedMethodKeyAndLabel)
{
    struct Case {
        std::optional<RoomPaymentMethod> method;
        std::optional<QString> key, label;
        std::optional<QString> resolvedKey, resolvedLabel;
    };
    // A key or label that is not blank is trimmed and wins over the method, so cash with "
    // ticket_resto " resolves to "ticket_resto". Blank text falls back to the method's own key and
    // label, and without a method the result is empty rather than an empty string.
    const Case cases[] = {
        {RoomPaymentMethod::mixed, std::nullopt, std::nullopt, "mixed", "Mixte"},
        {RoomPaymentMethod::card, "   ", " ", "card", "Carte"},
        {RoomPaymentMethod::cash, " ticket_resto ", " Ticket resto ", "ticket_resto", "Ticket resto"},
        {std::nullopt, "", std::nullopt, std::nullopt, std::nullopt},
        {RoomPaymentMethod::other, std::nullopt, std::nullopt, "other", "Autre"},
    };
    for (const auto &c : cases) {
        RoomTableState s;
        s.paymentMethod = c.method;
        s.paymentMethodKey = c.key;
        s.paymentMethodLabel = c.label;
        EXPECT_EQ(s.resolvedPaymentMethodKey(), c.resolvedKey);
        EXPECT_EQ(s.resolvedPaymentMethodLabel(), c.resolvedLabel);
    }
}

TEST(PaymentEntryStoredForm, WritesSanitisedAmountsAndTrimmedCustomer)
{
    RoomPaymentEntry entry;
    entry.id = "p1";
    entry.amount = -3.0;
    // Negative zero compares equal to 0.0, so an equality check could not show whether the sign
    // was removed; the sign bit is read instead.
    entry.tipAmount = -0.0;
    entry.changeDue = std::numeric_limits<double>::quiet_NaN();
    entry.methodKey = "account";
    entry.customerId = "  cust-1 ";
    // Stored as local time with milliseconds and no zone suffix.
    entry.createdAt = QDateTime(QDate(2025, 3, 14), QTime(19, 42, 5, 120));
    auto map = entry.toMap();
    EXPECT_EQ(map.value("amount"), docdb::Value(0.0));
    EXPECT_FALSE(std::signbit(map.value("tipAmount").toDouble()));
    EXPECT_EQ(map.value("changeDue"), docdb::Value(0.0));
    EXPECT_EQ(map.value("receivedAmount"), docdb::Value());
    EXPECT_EQ(map.value("customerId"), docdb::Value("cust-1"));
    EXPECT_EQ(map.value("createdAt"), docdb::Value("2025-03-14T19:42:05.120"));

    entry.customerId = "   ";
    // A blank customer leaves the key out altogether instead of storing an empty text.
    EXPECT_FALSE(entry.toMap().contains("customerId"));
}

TEST(PaymentEntryStoredForm, ReadsLenientlyAndDropsUnusableAllocations)
{
    // Only the first and last can be used: a blank line id or a quantity of 0 drops the
    // allocation. The quantity 1.7 is cut to 1, not rounded to 2.
    const docdb::Map allocations[] = {
        {{"lineId", "l1"}, {"quantity", 2}, {"amount", 9}},
        {{"lineId", "  "}, {"quantity", 1}},
        {{"lineId", "l2"}, {"quantity", 0}},
        {{"lineId", "l3"}, {"quantity", 1.7}, {"amount", 4.5}},
    };
    docdb::Array allocationArray;
    for (const auto &a : allocations)
        allocationArray.append(a);
    allocationArray.append("not a map");

    // A number as creation time is not read as a timestamp: 5 gives the epoch, just as a missing
    // value does. A null method key becomes an empty text.
    const auto entry = RoomPaymentEntry::fromMap(
        {{"amount", 12}, {"receivedAmount", 20}, {"createdAt", 5}, {"lineAllocations", allocationArray},
         {"customerId", " c1 "}, {"methodKey", nullptr}});
    EXPECT_EQ(entry.amount, 12.0);
    EXPECT_EQ(entry.receivedAmount, 20.0);
    EXPECT_EQ(entry.createdAt, QDateTime::fromMSecsSinceEpoch(0));
    EXPECT_EQ(entry.customerId, "c1");
    EXPECT_EQ(entry.methodKey, "");
    // Stops the test on a wrong size, because the next checks index into the list.
    ASSERT_EQ(entry.lineAllocations.size(), 2);
    EXPECT_EQ(entry.lineAllocations[0], (RoomPaymentLineAllocation{"l1", 2, 9.0}));
    EXPECT_EQ(entry.lineAllocations[1], (RoomPaymentLineAllocation{"l3", 1, 4.5}));

    EXPECT_EQ(RoomPaymentEntry::fromMap({}).createdAt, QDateTime::fromMSecsSinceEpoch(0));
    // Leniency ends at the wrong kind of value: text for an amount throws even if it looks
    // numeric, and so does a map where the allocation list belongs. A wrong element inside a
    // proper list is merely skipped.
    EXPECT_THROW(RoomPaymentEntry::fromMap({{"tipAmount", "2"}}), StoredTypeError);
    EXPECT_THROW(RoomPaymentEntry::fromMap({{"lineAllocations", docdb::Map{}}}), StoredTypeError);
}
