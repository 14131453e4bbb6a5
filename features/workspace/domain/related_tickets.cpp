/*
 * Finds the sessions that share a customer key with the given one, then sorts and cuts the list.
 */
#include "related_tickets.h"

#include "ticket_dates.h"

#include <algorithm>

namespace workspace {

namespace {

QString customerKey(const std::optional<QString> &field)
{
    return field.value_or(QString()).trimmed().toLower();
}

} // namespace

QList<orders::RoomTableState> findRelatedTickets(const QList<orders::RoomTableState> &sessions,
                                                 const orders::RoomTableState &session)
{
    const QString phone = customerKey(session.customerPhone);
    const QString name = customerKey(session.customerName);
    // With neither key there is no customer to look for, and the result is empty.
    if (phone.isEmpty() && name.isEmpty())
        return {};
    QList<orders::RoomTableState> related;
    for (const orders::RoomTableState &other : sessions) {
        if (other.id == session.id)
            continue;
        // Each key counts only when filled; otherwise two sessions without a phone would pass as
        // the same customer.
        if ((!phone.isEmpty() && customerKey(other.customerPhone) == phone)
            || (!name.isEmpty() && customerKey(other.customerName) == name))
            related.append(other);
    }
    // Sorted before the cut, so the oldest are dropped; equal moments keep their list order.
    std::stable_sort(related.begin(), related.end(), [](const auto &a, const auto &b) {
        return sessionMomentOrEpoch(a) > sessionMomentOrEpoch(b);
    });
    if (related.size() > 6)
        related.resize(6);
    return related;
}

} // namespace workspace
