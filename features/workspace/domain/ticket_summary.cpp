/*
 * Adds up the counts and amounts of a list of sessions in one pass. Each session falls on the paid
 * or the unpaid side by its isPaid flag, and only paid ones go on to the helper that picks a
 * payment bucket. The room count and the average are derived after the loop, since they need the
 * finished totals.
 */
#include "ticket_summary.h"

namespace workspace {

namespace {

// The pointer leads into the caller's summary and lives no longer than it. A missing or unknown
// key lands in other; null tells the caller to add nothing.
double *paidByKeyBucket(TicketSummary &summary, const orders::RoomTableState &session)
{
    const QString key = session.resolvedPaymentMethodKey().value_or(QString()).trimmed().toLower();
    if (key == QLatin1String("cash"))
        return &summary.cash;
    if (key == QLatin1String("card"))
        return &summary.card;
    if (key == QLatin1String("mixed"))
        return &summary.mixed;
    // A session paid on account counts in none of the payment kinds.
    if (key == QLatin1String("account"))
        return nullptr;
    return &summary.other;
}

} // namespace

TicketSummary summarizeTickets(const QList<orders::RoomTableState> &sessions)
{
    TicketSummary summary;
    summary.sessions = int(sessions.size());
    for (const orders::RoomTableState &session : sessions) {
        const double payable = session.payableTotal();
        summary.total += payable;
        if (session.sessionKind == orders::OrderSessionKind::takeaway)
            ++summary.takeaway;
        if (!session.isPaid) {
            ++summary.unpaid;
            summary.toCollect += payable;
            continue;
        }
        ++summary.paid;
        summary.covered += payable;
        summary.actualCollected += session.actualCollectedTotal();
        summary.onAccount += session.accountChargeTotal();
        if (double *bucket = paidByKeyBucket(summary, session))
            *bucket += payable;
    }
    summary.room = summary.sessions - summary.takeaway;
    // Paid and unpaid sessions both weigh in the average: 60.0 over 3 sessions gives 20.0. The
    // zero test avoids dividing 0 by 0, which would give NaN.
    summary.averageTicket = summary.sessions == 0 ? 0.0 : summary.total / summary.sessions;
    return summary;
}

} // namespace workspace
