/*
 * Builds the printable statement and credit receipt of a customer account, each with a small
 * payload that identifies the print. Movements or ready-made ticket statuses are first reduced to
 * a CustomerStatement, which then feeds both the document and its payload. The two documents share
 * the same header and the same amount format. Nothing here reads the clock or sends to a printer:
 * the caller passes the time and takes the result.
 */
#include "customer_account_tickets.h"

#include <algorithm>
#include <cmath>

namespace customers {

namespace {

// Balances and remainders within this distance of zero are treated as zero.
constexpr double epsilon = 0.0001;
// Limits the printed lines only; the statement and its payload still count every open ticket.
constexpr int printedTicketLimit = 20;

// QString::number ignores the user's locale, so 1234.5 becomes "1234.50" with a point and no
// grouping. The payloads rely on this fixed form too.
QString amountText(double amount)
{
    return QString::number(amount, 'f', 2);
}

printing::PrintableTicketLine line(const QString &text)
{
    return printing::PrintableTicketLine{.text = text};
}

printing::PrintableTicketLine center(const QString &text)
{
    return printing::PrintableTicketLine{
        .text = text, .align = printing::PrintableTicketAlign::center, .size = printing::TicketTextScale::large};
}

printing::PrintableTicketLine separator()
{
    return printing::PrintableTicketLine{.text = QString(30, QLatin1Char('-')),
                                         .align = printing::PrintableTicketAlign::center};
}

QList<printing::PrintableTicketLine> header(const QString &title, const orders::CustomerAccount &account,
                                             const QDateTime &now)
{
    return {center(title), line(QStringLiteral("Client : ") + account.displayName),
            line(QStringLiteral("Date : ") + now.toString(QStringLiteral("dd/MM HH:mm"))), separator()};
}

// The sign decides the wording: 12.5 is still to pay, -12.5 prints as 12.50 of available credit,
// and 0.00005 counts as nothing due.
QString balanceLine(double balance)
{
    if (balance > epsilon)
        return QStringLiteral("Reste a payer : ") + amountText(balance) + QStringLiteral(" EUR");
    if (balance < -epsilon)
        return QStringLiteral("Credit disponible : ") + amountText(std::abs(balance)) + QStringLiteral(" EUR");
    return QStringLiteral("Aucun montant restant du.");
}

} // namespace

QList<CustomerStatementTicket> openTicketStatements(const QList<orders::CustomerAccountMovement> &movements)
{
    return customerStatementOf(movements).openTickets;
}

// Needs the full list of movements, as both the balance and the statuses are computed from it.
CustomerStatement customerStatementOf(const QList<orders::CustomerAccountMovement> &movements)
{
    return customerStatementOf(orders::customerAccountBalance(movements), customerTicketStatuses(movements));
}

// The statuses must come newest first and include each ticket still open, because the balance is
// taken as given and not checked against them.
CustomerStatement customerStatementOf(double balance, const QList<CustomerTicketStatus> &statuses)
{
    CustomerStatement statement{.balance = balance};
    for (const auto &status : statuses)
        if (status.remaining > epsilon)
            statement.openTickets.prepend(CustomerStatementTicket{status.title(), status.remaining});
    return statement;
}

printing::PrintableTicketDocument customerStatementDocument(const orders::CustomerAccount &account,
                                                            const CustomerStatement &statement, const QDateTime &now)
{
    printing::PrintableTicketDocument document;
    document.lines = header(QStringLiteral("RELEVE COMPTE CLIENT"), account, now);
    document.lines << line(balanceLine(statement.balance)) << separator();
    // Without open tickets the balance is still printed, since debits tied to no ticket can leave
    // an amount due.
    if (statement.openTickets.isEmpty()) {
        document.lines << line(QStringLiteral("Aucun ticket restant a regler."));
        return document;
    }
    document.lines << line(QStringLiteral("Tickets restant a regler :"));
    // The list is oldest first, so with 25 open tickets the 5 newest are left off the paper. A
    // shorter list is printed whole.
    for (const auto &ticket : statement.openTickets.mid(0, printedTicketLimit))
        document.lines << line(ticket.label + QStringLiteral(" : ") + amountText(ticket.remaining) + QStringLiteral(" EUR"));
    return document;
}

// The print time is left out, so the same statement asked for a minute later gives an equal
// payload. The balance goes in as two-decimal text, which makes 0.1 + 0.2 and 0.3 the same value.
docdb::Map customerStatementPayload(const orders::CustomerAccount &account, const CustomerStatement &statement)
{
    return {{QStringLiteral("type"), QStringLiteral("customer_statement")},
            {QStringLiteral("customerId"), account.id},
            {QStringLiteral("openTicketCount"), static_cast<qint64>(statement.openTickets.size())},
            {QStringLiteral("balance"), amountText(statement.balance)}};
}

// The amount is printed as passed, and the new balance of the account does not appear.
printing::PrintableTicketDocument customerCreditReceiptDocument(const orders::CustomerAccount &account,
                                                                const QString &paymentMethodLabel, double amount,
                                                                const QDateTime &now)
{
    printing::PrintableTicketDocument document;
    document.lines = header(QStringLiteral("RECU COMPTE CLIENT"), account, now);
    document.lines << line(QStringLiteral("Montant : ") + amountText(amount) + QStringLiteral(" EUR"))
                   << line(QStringLiteral("Moyen   : ") + paymentMethodLabel) << separator()
                   << line(QStringLiteral("Montant credite sur le compte client."));
    return document;
}

// The movement id must be that of the stored credit, so the receipt can only be built after the
// credit is recorded.
docdb::Map customerCreditReceiptPayload(const orders::CustomerAccount &account, const QString &paymentMethodLabel,
                                        double amount, const QString &movementId)
{
    return {{QStringLiteral("type"), QStringLiteral("customer_credit_receipt")},
            {QStringLiteral("customerId"), account.id},
            {QStringLiteral("amount"), amountText(amount)},
            {QStringLiteral("method"), paymentMethodLabel},
            {QStringLiteral("movementId"), movementId}};
}

} // namespace customers
