/*
 * Builds the sample order and the sample draft from which tests create quotes, with fixed dates so
 * that results do not depend on the day of the run.
 */
#pragma once

#include "features/orders/domain/quote_draft.h"
#include "features/orders/domain/room_table_state.h"

#include <QDateTime>

namespace customerstest {

// An open dine-in session with `lines` lines of 12.50 x 2, nothing sent to production.
inline orders::RoomTableState quotableOrder(const QString &id = QStringLiteral("table_7"), int lines = 1)
{
    orders::RoomTableState order;
    order.id = id;
    order.label = QStringLiteral("Table 7");
    order.displayNumber = 7;
    order.isOpen = true;
    order.openedAt = QDateTime(QDate(2025, 1, 31), QTime(12, 0), Qt::LocalTime);
    // Ids count from 0 and names from 1: the first line is line_0, "Menu banquet 1", worth 2 x
    // 12.50 = 25.00, so three lines make 75.00.
    for (int i = 0; i < lines; ++i) {
        orders::RoomOrderLine line;
        line.id = QStringLiteral("line_%1").arg(i);
        line.itemId = QStringLiteral("item_%1").arg(i);
        line.name = QStringLiteral("Menu banquet %1").arg(i + 1);
        line.quantity = 2;
        line.unitPrice = 12.5;
        line.printerRoles = {QStringLiteral("cuisine")};
        order.lines.append(line);
    }
    return order;
}

inline orders::QuoteDraft draftFor(const QString &phone, const QString &name = QStringLiteral("Mme Dupont"))
{
    orders::QuoteDraft draft;
    draft.customer.name = name;
    draft.customer.phone = phone;
    draft.validUntil = QDateTime(QDate(2025, 3, 2), QTime(0, 0), Qt::LocalTime);
    // The outer spaces here and in the conditions are deliberate, giving tests untrimmed input.
    draft.eventLabel = QStringLiteral("  Mariage  ");
    draft.depositAmount = 100;
    draft.conditions = QStringLiteral(" Acompte a la commande ");
    return draft;
}

} // namespace customerstest
