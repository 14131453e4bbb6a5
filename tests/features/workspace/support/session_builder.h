#pragma once

#include "features/orders/domain/room_table_state.h"

#include <QDateTime>

namespace workspacetest {

using orders::RoomOrderLine;
using orders::RoomTableState;

inline QDateTime at(int year, int month, int day, int hour = 12, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

inline RoomOrderLine line(const QString &name, double unitPrice, qint64 quantity = 1, QStringList roles = {})
{
    RoomOrderLine result;
    result.id = QStringLiteral("line_") + name;
    result.name = name;
    result.unitPrice = unitPrice;
    result.quantity = quantity;
    result.printerRoles = std::move(roles);
    return result;
}

// A closed dine-in session numbered `number` with one line worth `payable`.
inline RoomTableState closedTable(const QString &id, qint64 number, double payable, const QDateTime &closedAt)
{
    RoomTableState session;
    session.id = id;
    session.dailyNumber = number;
    session.isClosed = true;
    session.covers = 2;
    session.serviceKey = closedAt.date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("-soir");
    session.openedAt = closedAt.addSecs(-3600);
    session.closedAt = closedAt;
    session.updatedAt = closedAt;
    if (payable > 0)
        session.lines = {line(QStringLiteral("Plat"), payable)};
    return session;
}

inline RoomTableState asTakeaway(RoomTableState session, const QString &customerName = {})
{
    session.sessionKind = orders::OrderSessionKind::takeaway;
    if (!customerName.isEmpty())
        session.customerName = customerName;
    return session;
}

inline RoomTableState paidWith(RoomTableState session, const QString &methodKey, double accountPart = 0.0)
{
    session.isPaid = true;
    session.paidAt = session.closedAt;
    if (!methodKey.isEmpty())
        session.paymentMethodKey = methodKey;
    if (accountPart > 0) {
        orders::RoomPaymentEntry entry;
        entry.id = QStringLiteral("pay_account");
        entry.amount = accountPart;
        entry.methodKey = QStringLiteral("account");
        session.payments = {entry};
    }
    return session;
}

} // namespace workspacetest
