/*
 * Works out how much of each ticket on a customer account is still unpaid and writes the result as
 * a plain text statement. Movements are sorted newest first, then the open total is spread over
 * the ticket debits in that order, which leaves the oldest tickets settled first. The text
 * overload taking movements computes the balance and statuses itself; the other takes them
 * ready-made.
 */
#include "customer_account_detail.h"

#include "features/customers/domain/euro_text.h"

#include <algorithm>
#include <cmath>

namespace customers {

namespace {

// Remainders up to this size count as paid, which absorbs the rounding error of sums of doubles.
constexpr double ticketEpsilon = 0.0001;

} // namespace

QString CustomerTicketStatus::title() const
{
    return debit.ticketLabel.trimmed().isEmpty() ? debit.label : debit.ticketLabel;
}

QList<CustomerTicketStatus> customerTicketStatuses(const QList<orders::CustomerAccountMovement> &movements)
{
    // Movements without a creation date are placed at this date, so they normally count as the
    // oldest.
    const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime);
    QList<orders::CustomerAccountMovement> newestFirst = movements;
    std::stable_sort(newestFirst.begin(), newestFirst.end(), [&epoch](const auto &a, const auto &b) {
        return a.createdAt.value_or(epoch) < b.createdAt.value_or(epoch);
    });
    // Reversing a stable ascending sort also reverses ties: of two movements with the same date,
    // the later one in the input comes first.
    std::reverse(newestFirst.begin(), newestFirst.end());
    return customerTicketWalk(orders::CustomerAccountTotals::of(movements), newestFirst).statuses;
}

CustomerTicketWalk customerTicketWalk(const orders::CustomerAccountTotals &totals,
                                      const QList<orders::CustomerAccountMovement> &newestFirst)
{
    CustomerTicketWalk walk;
    // The totals must cover the whole account even when the list holds only its newest movements.
    double open = totals.openTicketTotal();
    for (const auto &movement : newestFirst) {
        if (movement.type != orders::CustomerAccountMovementType::debit || movement.ticketId.trimmed().isEmpty())
            continue;
        // With 50 open and debits of 30, 40 and 20 newest first, the remainders are 30, 20 and 0,
        // so the credits covered 0, 20 and 20. A negative open total gives 0; the debit amount
        // must not be negative, as std::clamp needs ordered bounds.
        const double remaining = std::clamp(open, 0.0, movement.amount);
        open -= remaining;
        walk.statuses << CustomerTicketStatus{movement, movement.amount - remaining, remaining,
                                              remaining <= ticketEpsilon};
    }
    // False means part of the open total belongs to tickets older than the movements given.
    walk.openPlaced = open <= ticketEpsilon;
    return walk;
}

QString customerStatementText(const orders::CustomerAccount &account,
                              const QList<orders::CustomerAccountMovement> &movements, const QDateTime &now)
{
    return customerStatementText(account, orders::customerAccountBalance(movements), customerTicketStatuses(movements),
                                 now);
}

QString customerStatementText(const orders::CustomerAccount &account, double balance,
                              const QList<CustomerTicketStatus> &statuses, const QDateTime &now)
{
    QStringList lines{QStringLiteral("Releve client - ") + account.displayName,
                      QStringLiteral("Date : ") + now.toString(QStringLiteral("dd/MM/yyyy HH:mm")), QString()};
    if (balance > ticketEpsilon)
        lines << QStringLiteral("Reste a payer : ") + euroText(balance);
    else if (balance < -ticketEpsilon)
        lines << QStringLiteral("Credit disponible : ") + euroText(std::abs(balance));
    else
        lines << QStringLiteral("Aucun montant restant du.");
    lines << QString() << QStringLiteral("Tickets restant a regler :");
    // Comparing the size afterwards shows whether the loop added a ticket, since settled ones are
    // skipped.
    const qsizetype before = lines.size();
    for (const auto &status : statuses)
        if (!status.settled)
            lines << status.title() + QStringLiteral(" : ") + euroText(status.remaining);
    if (lines.size() == before)
        lines << QStringLiteral("Aucun ticket restant a regler.");
    return lines.join(QLatin1Char('\n'));
}

} // namespace customers
