/*
 * Checks how a ticket charged to a customer account is matched to its order and turned into the
 * chips, lines, amounts and payments of its detail. statusOf supplies the account's side (amount
 * charged, amount remaining) and quotableOrder the order's side. The second test changes one order
 * in steps and rebuilds the detail after each, so the later expectations rest on the lines and
 * payments set at the start.
 */
#include "features/customers/domain/customer_ticket_detail.h"

#include "tests/features/orders/support/quote_samples.h"

#include <gtest/gtest.h>

#include <limits>

using namespace customers;

namespace {

CustomerTicketStatus statusOf(double amount, double remaining)
{
    CustomerTicketStatus status;
    status.debit.ticketId = QStringLiteral("table_7");
    status.debit.amount = amount;
    status.remaining = remaining;
    // Settled follows the remaining amount with a tolerance of 0.0001, so a leftover of 0.00005
    // from rounding counts as paid while 14.5 does not.
    status.settled = remaining <= 0.0001;
    return status;
}

QStringList chipTexts(const CustomerTicketOrderDetail &detail)
{
    QStringList texts;
    for (const auto &chip : detail.chips)
        texts << chip.text;
    return texts;
}

} // namespace

TEST(CustomerTicketDetailTest, TheOrderIsFoundByTheTrimmedTicketId)
{
    const QList<orders::RoomTableState> listed{customerstest::quotableOrder(QStringLiteral("t1")),
                                               customerstest::quotableOrder(QStringLiteral("table_7"), 3)};
    EXPECT_EQ(findOrderForTicket(listed, QStringLiteral(" table_7 "))->lines.size(), 3);
    // A blank id trims to nothing and must give no order, just like an id that is not listed.
    EXPECT_FALSE(findOrderForTicket(listed, QStringLiteral("  ")).has_value());
    EXPECT_FALSE(findOrderForTicket(listed, QStringLiteral("closed_one")).has_value());
    EXPECT_EQ(ticketOrderSummary(listed.at(1)), "3 ligne(s) - 75.00 EUR");
}

TEST(CustomerTicketDetailTest, ChipsLinesAmountsAndPayments)
{
    auto order = customerstest::quotableOrder();
    auto &line = order.lines.first();
    line.note = QStringLiteral("  sans sel ");
    // The supplement is priced per unit: the plain line is 25.00 for 2, so 2.0 more on each makes
    // 2 x 14.50 = 29.00.
    line.selectedSupplements = {{.name = QStringLiteral("Frites"), .unitPrice = 2.0,
                                 .categoryPrefix = QStringLiteral("Acc")}};
    line.removedConstituents = {{.name = QStringLiteral("Oignons")}};
    // The key " ACCOUNT " is recognised once trimmed and lowercased. Other payments are numbered
    // by their place in the whole list, so the card is "Paiement 2", and a negative or NaN amount
    // is shown as 0.00.
    order.payments = {{.id = QStringLiteral("p1"), .amount = 10.0, .methodKey = QStringLiteral(" ACCOUNT "),
                       .methodLabel = QStringLiteral("Sur le compte")},
                      {.id = QStringLiteral("p2"), .amount = -3.0, .methodKey = QStringLiteral("card"),
                       .methodLabel = QStringLiteral("Carte bancaire")},
                      {.id = QStringLiteral("p3"), .amount = std::numeric_limits<double>::quiet_NaN(),
                       .methodKey = QStringLiteral("cash"), .methodLabel = QStringLiteral("Especes")}};

    auto detail = customerTicketOrderDetail(order, statusOf(29.0, 14.5));
    EXPECT_EQ(chipTexts(detail), (QStringList{"Salle", "Ouvert", "Sur compte"}));
    ASSERT_EQ(detail.lines.size(), 1);
    EXPECT_EQ(detail.lines.first().title, "2 x Menu banquet 1");
    EXPECT_EQ(detail.lines.first().amount, "29.00 EUR");
    EXPECT_EQ(detail.lines.first().extras, (QStringList{"Note : sans sel", "+ Acc Frites", "- Oignons"}));
    // No discount: initial and final totals alike, and no discount line.
    ASSERT_EQ(detail.amounts.size(), 3);
    EXPECT_EQ(detail.amounts.at(0).label, "Total initial");
    EXPECT_EQ(detail.amounts.at(0).amount, detail.amounts.at(1).amount);
    EXPECT_EQ(detail.amounts.at(1).label, "Total final");
    EXPECT_TRUE(detail.amounts.at(1).emphasised);
    EXPECT_EQ(detail.amounts.at(2).label, "Mis sur compte");
    EXPECT_EQ(detail.amounts.at(2).amount, "29.00 EUR");
    EXPECT_EQ(detail.payments, (QStringList{"Sur compte client : 10.00 EUR - Sur le compte",
                                            "Paiement 2 : 0.00 EUR - Carte bancaire",
                                            "Paiement 3 : 0.00 EUR - Especes"}));

    order.sessionKind = orders::OrderSessionKind::takeaway;
    order.isClosed = true;
    // A discount adds a fourth amount between the two totals: 29.00 - 4.00 = 25.00. Its blank
    // label falls back to "Remise".
    order.discountAmount = 4.0;
    order.discountLabel = QStringLiteral("   ");
    detail = customerTicketOrderDetail(order, statusOf(29.0, 0.00005));
    EXPECT_EQ(chipTexts(detail), (QStringList{"Emporter", "Cloture", "Regle"}));
    ASSERT_EQ(detail.amounts.size(), 4);
    EXPECT_EQ(detail.amounts.at(1).label, "Remise");
    EXPECT_EQ(detail.amounts.at(1).amount, "-4.00 EUR");
    EXPECT_EQ(detail.amounts.at(2).amount, "25.00 EUR");
}
