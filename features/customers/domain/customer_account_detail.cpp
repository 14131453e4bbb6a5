#include "customer_account_detail.h"

#include "features/customers/domain/euro_text.h"

#include <algorithm>
#include <cmath>

namespace customers {

namespace {

constexpr double ticketEpsilon = 0.0001;

} // namespace

QString CustomerTicketStatus::title() const
{
    return debit.ticketLabel.trimmed().isEmpty() ? debit.label : debit.ticketLabel;
}

QList<CustomerTicketStatus> customerTicketStatuses(const QList<orders::CustomerAccountMovement> &movements)
{
    const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime);
    QList<orders::CustomerAccountMovement> ticketDebits;
    double available = 0.0;
    for (const auto &movement : movements) {
        if (movement.type == orders::CustomerAccountMovementType::credit)
            available += movement.amount;
        else if (movement.ticketId.trimmed().isEmpty())
            available -= movement.amount;
        else
            ticketDebits << movement;
    }
    available = std::max(available, 0.0);
    std::stable_sort(ticketDebits.begin(), ticketDebits.end(), [&epoch](const auto &a, const auto &b) {
        return a.createdAt.value_or(epoch) < b.createdAt.value_or(epoch);
    });
    QList<CustomerTicketStatus> statuses;
    for (const auto &debit : ticketDebits) {
        const double allocated = std::min(available, debit.amount);
        available = std::max(available - allocated, 0.0);
        const double remaining = std::clamp(debit.amount - allocated, 0.0, debit.amount);
        statuses.prepend(CustomerTicketStatus{debit, allocated, remaining, remaining <= ticketEpsilon});
    }
    return statuses;
}

QString customerStatementText(const orders::CustomerAccount &account,
                              const QList<orders::CustomerAccountMovement> &movements, const QDateTime &now)
{
    QStringList lines{QStringLiteral("Releve client - ") + account.displayName,
                      QStringLiteral("Date : ") + now.toString(QStringLiteral("dd/MM/yyyy HH:mm")), QString()};
    const double balance = orders::customerAccountBalance(movements);
    if (balance > ticketEpsilon)
        lines << QStringLiteral("Reste a payer : ") + euroText(balance);
    else if (balance < -ticketEpsilon)
        lines << QStringLiteral("Credit disponible : ") + euroText(std::abs(balance));
    else
        lines << QStringLiteral("Aucun montant restant du.");
    lines << QString() << QStringLiteral("Tickets restant a regler :");
    const qsizetype before = lines.size();
    for (const auto &status : customerTicketStatuses(movements))
        if (!status.settled)
            lines << status.title() + QStringLiteral(" : ") + euroText(status.remaining);
    if (lines.size() == before)
        lines << QStringLiteral("Aucun ticket restant a regler.");
    return lines.join(QLatin1Char('\n'));
}

} // namespace customers
