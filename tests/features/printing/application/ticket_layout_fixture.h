/*
 * Inline builders that fill order lines, supplements and tables with fixed defaults, and a reader
 * that flattens a ticket into its texts. Tests take a built value and overwrite just the fields
 * they care about. Expected totals and times rest on these defaults, so a changed default breaks
 * tests that never mention it.
 */
#pragma once

#include "features/printing/domain/room_ticket_document.h"

#include "features/orders/domain/room_table_state.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// Order lines and sessions for the ticket layout tests.
namespace tickettest {

inline orders::RoomOrderLine product(const QString &id, const QString &name, qint64 quantity, double unitPrice,
                                     const QString &category = QStringLiteral("Plats"))
{
    orders::RoomOrderLine line;
    line.id = id;
    // Ids are derived from the names, so two products with the same name share an itemId even when
    // their line ids differ.
    line.itemId = QStringLiteral("item-") + name;
    line.categoryId = QStringLiteral("cat-") + category;
    line.categoryName = category;
    line.name = name;
    line.quantity = quantity;
    line.unitPrice = unitPrice;
    line.printerRoles = {QStringLiteral("cuisine")};
    return line;
}

// The default price counts towards the order's total; removed items are passed with 0.
inline orders::RoomSelectedSupplement supplement(const QString &name, double price = 1.5)
{
    orders::RoomSelectedSupplement supplement;
    supplement.categoryId = QStringLiteral("cat-supp");
    supplement.itemId = QStringLiteral("supp-") + name;
    supplement.name = name;
    supplement.unitPrice = price;
    return supplement;
}

inline orders::RoomTableState table(qint64 number)
{
    orders::RoomTableState state;
    state.id = QStringLiteral("table-%1").arg(number);
    state.displayNumber = number;
    state.covers = 2;
    state.isOpen = true;
    state.openedAt = QDateTime(QDate(2026, 3, 14), QTime(11, 42));
    return state;
}

// The texts of a ticket's lines, in order.
inline QStringList texts(const printing::RoomTicketDocument &document)
{
    QStringList out;
    for (const auto &line : document.lines)
        out.append(line.text);
    return out;
}

} // namespace tickettest
