/*
 * Works out which tickets of a customer account are still due and how that is written on
 * statements and receipts. Credits are not tied to a ticket: they pay debits without a ticket
 * first, then the tickets from the oldest on. The same movements are followed through open
 * tickets, ticket statuses, the printed document and the plain text, which must agree on what
 * remains. Nothing is stored or printed; the helpers build movements and a fixed time so the lines
 * can be compared exactly.
 */
#include "features/customers/domain/customer_account_detail.h"
#include "features/customers/domain/customer_account_tickets.h"

#include <gtest/gtest.h>

using namespace customers;

namespace {

// An empty ticketId makes a movement that belongs to no ticket.
orders::CustomerAccountMovement movement(orders::CustomerAccountMovementType type, double amount,
                                         const QString &ticketId = {}, int day = 1, const QString &ticketLabel = {})
{
    orders::CustomerAccountMovement m;
    m.type = type;
    m.amount = amount;
    m.ticketId = ticketId;
    // Tests for null, not for empty, so that a case can pass a label of blanks and have it kept;
    // leaving the argument out repeats the ticket id.
    m.ticketLabel = ticketLabel.isNull() ? ticketId : ticketLabel;
    m.label = QStringLiteral("Ticket ") + ticketId;
    m.createdAt = QDateTime(QDate(2025, 3, day), QTime(12, 0));
    return m;
}

const auto debit = orders::CustomerAccountMovementType::debit;
const auto credit = orders::CustomerAccountMovementType::credit;

// Keeps just the text of the lines, so these tests don't cover how a line is laid out.
QStringList texts(const printing::PrintableTicketDocument &document)
{
    QStringList out;
    for (const auto &line : document.lines)
        out << line.text;
    return out;
}

orders::CustomerAccount dupont()
{
    orders::CustomerAccount account;
    account.id = QStringLiteral("k1");
    account.displayName = QStringLiteral("Mme Dupont");
    return account;
}

// A fixed time makes the date line of every document predictable.
const QDateTime now(QDate(2025, 3, 5), QTime(14, 7));

} // namespace

TEST(CustomerAccountTicketsTest, CreditsSettleTheOldestTicketsAfterTheDebitsOfNoTicket)
{
    struct Case {
        const char *name;
        QList<orders::CustomerAccountMovement> movements;
        QList<CustomerStatementTicket> open;
    };
    // Movements may come in any date order. In the second case, 30 pays A's 20 and then 10 of B's
    // 25, leaving 15. In the third, the manual debit of 10 uses up the whole credit, so T still
    // owes 20. In the fourth, 20 - 19.99995 leaves 0.00005, below the tolerance of 0.0001, so the
    // ticket counts as paid.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"credit 30 against A 20 and B 25",
         {movement(credit, 30, {}, 3), movement(debit, 25, "B", 2), movement(debit, 20, "A", 1)},
         {{"B", 15}}},
        {"a manual debit is paid first",
         {movement(debit, 10, {}, 1), movement(credit, 10, {}, 2), movement(debit, 20, "T", 3)},
         {{"T", 20}}},
        {"settled to within 0.0001", {movement(debit, 20, "A", 1), movement(credit, 19.99995, {}, 2)}, {}},
        {"a blank ticket label gives the movement's label",
         {movement(debit, 8, "T9", 1, QStringLiteral("  "))},
         {{"Ticket T9", 8}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(openTicketStatements(c.movements), c.open) << c.name;
}

TEST(CustomerAccountTicketsTest, TheStatementShowsTheBalanceAndTwentyTicketsAtMost)
{
    const QList<orders::CustomerAccountMovement> paid{movement(credit, 30, {}, 3), movement(debit, 25, "B", 2),
                                                      movement(debit, 20, "A", 1)};
    EXPECT_EQ(texts(customerStatementDocument(dupont(), customerStatementOf(paid), now)),
              QStringList({"RELEVE COMPTE CLIENT", "Client : Mme Dupont", "Date : 05/03 14:07", QString(30, '-'),
                           "Reste a payer : 15.00 EUR", QString(30, '-'), "Tickets restant a regler :",
                           "B : 15.00 EUR"}));

    QList<orders::CustomerAccountMovement> many;
    // Gives T00 to T24 one day each, from 1 to 25 March, so the label order is also the age order.
    for (int i = 0; i < 25; ++i)
        many << movement(debit, 2, QStringLiteral("T%1").arg(i, 2, 10, QLatin1Char('0')), 1 + i);
    const QStringList lines = texts(customerStatementDocument(dupont(), customerStatementOf(many), now));
    // Seven lines come before the tickets, and 20 of the 25 follow. The oldest are kept, so the
    // last one printed is T19.
    EXPECT_EQ(lines.size(), 7 + 20);
    EXPECT_EQ(lines.last(), "T19 : 2.00 EUR");
    // The limit affects the printed lines alone: the payload still counts all 25 tickets, and its
    // balance is 25 x 2 = 50.00.
    EXPECT_EQ(customerStatementPayload(dupont(), customerStatementOf(many)).value("openTicketCount").toInteger(), 25);
    EXPECT_EQ(customerStatementPayload(dupont(), customerStatementOf(many)).value("balance").toString(), "50.00");

    const QStringList inCredit = texts(customerStatementDocument(dupont(), customerStatementOf({movement(credit, 12.5)}), now));
    // Index 4 is the balance line, which has three wordings: an amount due, a credit available, or
    // nothing due.
    EXPECT_EQ(inCredit[4], "Credit disponible : 12.50 EUR");
    EXPECT_EQ(inCredit.last(), "Aucun ticket restant a regler.");
    EXPECT_EQ(texts(customerStatementDocument(dupont(), customerStatementOf({}), now))[4], "Aucun montant restant du.");
}

TEST(CustomerAccountTicketsTest, TheReceiptNamesItsCredit)
{
    EXPECT_EQ(texts(customerCreditReceiptDocument(dupont(), QStringLiteral("Especes"), 50, now)),
              QStringList({"RECU COMPTE CLIENT", "Client : Mme Dupont", "Date : 05/03 14:07", QString(30, '-'),
                           "Montant : 50.00 EUR", "Moyen   : Especes", QString(30, '-'),
                           "Montant credite sur le compte client."}));
    const auto first = customerCreditReceiptPayload(dupont(), QStringLiteral("Especes"), 50, QStringLiteral("m1"));
    EXPECT_EQ(first.value("amount").toString(), "50.00");
    // The receipt's lines don't show the movement, but the payload differs with it, so two equal
    // payments remain two distinct receipts.
    EXPECT_NE(first, customerCreditReceiptPayload(dupont(), QStringLiteral("Especes"), 50, QStringLiteral("m2")));
}

TEST(CustomerTicketStatuses, PaymentsSettleTheOldestTicketsFirstAndTheStatementFollows)
{
    const QDateTime now(QDate(2025, 3, 5), QTime(14, 7));
    struct Case {
        const char *name;
        QList<orders::CustomerAccountMovement> movements;
        QStringList statuses; // newest first: title remaining settled
        QStringList statementTail;
    };
    // In the first case, 35 pays A's 30 and then 5 of B's 20, leaving 15, although the credit is
    // dated before B: a credit's own date does not limit what it pays. Statuses are listed newest
    // first, the reverse of the order in which tickets are paid, and settled tickets stay in that
    // list while the statement leaves them out.
    const QList<Case> cases{
        {"credits settle the oldest",
         {movement(debit, 30, "A", 1), movement(debit, 20, "B", 2), movement(credit, 35)},
         {"B 15.00 open", "A 0.00 settled"},
         {"Reste a payer : 15.00 EUR", "", "Tickets restant a regler :", "B : 15.00 EUR"}},
        {"a debit of no ticket takes the credits first",
         {movement(debit, 10), movement(credit, 10), movement(debit, 20, "A", 2)},
         {"A 20.00 open"},
         {"Reste a payer : 20.00 EUR", "", "Tickets restant a regler :", "A : 20.00 EUR"}},
        {"more credit than debit",
         {movement(debit, 20, "A", 1), movement(credit, 50)},
         {"A 0.00 settled"},
         {"Credit disponible : 30.00 EUR", "", "Tickets restant a regler :", "Aucun ticket restant a regler."}},
        {"no movement", {}, {}, {"Aucun montant restant du.", "", "Tickets restant a regler :",
                                  "Aucun ticket restant a regler."}},
    };
    for (const auto &c : cases) {
        QStringList statuses;
        for (const auto &status : customerTicketStatuses(c.movements))
            statuses << status.title() + ' ' + QString::number(status.remaining, 'f', 2) + ' ' +
                            (status.settled ? "settled" : "open");
        EXPECT_EQ(statuses, c.statuses) << c.name;
        // Takes the raw movements rather than a computed statement, and its date has the year,
        // which the printed ticket omits.
        const QStringList statement = customerStatementText(dupont(), c.movements, now).split('\n');
        EXPECT_EQ(statement.mid(0, 3), QStringList({"Releve client - Mme Dupont", "Date : 05/03/2025 14:07", ""}))
            << c.name;
        // The first three lines are the same in every case, so the rest is compared apart.
        EXPECT_EQ(statement.mid(3), c.statementTail) << c.name;
    }
}
