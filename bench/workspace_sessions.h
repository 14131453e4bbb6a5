/*
 * Builds closed sessions for the benchmarks from the index alone, with nothing random, so the same
 * arguments give the same list, newest first.
 */
#pragma once

#include "features/orders/domain/room_table_state.h"

#include <QDateTime>
#include <QList>

namespace benchfixtures {

// Closed sessions going back from `newest`, one every `spacingSeconds`, three lines each,
// a quarter takeaway, a third unpaid; ids start at `firstId`.
inline QList<orders::RoomTableState> closedSessions(int count, const QDateTime &newest, qint64 spacingSeconds,
                                                    int firstId = 0)
{
    QList<orders::RoomTableState> sessions;
    sessions.reserve(count);
    for (int i = 0; i < count; ++i) {
        orders::RoomTableState session;
        session.id = QStringLiteral("table_%1").arg(firstId + i);
        session.dailyNumber = 1 + i % 60;
        session.sessionKind = i % 4 == 0 ? orders::OrderSessionKind::takeaway : orders::OrderSessionKind::room;
        session.isClosed = true;
        // With 250 s spacing, session 4 closes 1,000 s before `newest`.
        session.closedAt = newest.addSecs(-qint64(i) * spacingSeconds);
        session.updatedAt = session.closedAt;
        // The suffix follows the parity of the index, not the hour of closing: neighbours on the
        // same day alternate between the two services.
        session.serviceKey = session.closedAt->date().toString(QStringLiteral("yyyy-MM-dd"))
            + (i % 2 ? QStringLiteral("-midi") : QStringLiteral("-soir"));
        // Indexes 0, 3, 6 and so on are unpaid, yet they too get a payment method below.
        session.isPaid = i % 3 != 0;
        session.paymentMethodKey = i % 2 ? QStringLiteral("cash") : QStringLiteral("card");
        for (int l = 0; l < 3; ++l) {
            orders::RoomOrderLine line;
            line.id = QStringLiteral("l%1").arg(l);
            line.name = l == 0 ? QStringLiteral("Pizza Reine") : QStringLiteral("Boisson");
            // Prices 4.5, 5.5 and 6.5 with quantities 1, 2 and 3 give 4.5 + 11 + 19.5 = 35 for
            // each session.
            line.unitPrice = 4.5 + l;
            line.quantity = 1 + l;
            session.lines.append(line);
        }
        sessions.append(session);
    }
    return sessions;
}

} // namespace benchfixtures
