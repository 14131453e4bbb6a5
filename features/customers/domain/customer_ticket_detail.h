#pragma once

#include "features/customers/domain/customer_account_detail.h"
#include "features/orders/domain/room_table_state.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace customers {

// The order behind a ticket of the account, among the orders listed on this device.
std::optional<orders::RoomTableState> findOrderForTicket(const QList<orders::RoomTableState> &orders,
                                                         const QString &ticketId);

// "3 ligne(s) - 42.00 EUR": the order's lines and payable total, for the ticket's row.
QString ticketOrderSummary(const orders::RoomTableState &order);

// What the ticket's dialog shows of its order.
struct CustomerTicketOrderDetail {
    struct Chip {
        QString icon;
        QString text;
    };
    struct Line {
        QString title;  // "2 x Burger"
        QString amount; // the line total
        QStringList extras; // "Note : ...", "+ supplement", "- removed"
    };
    struct Amount {
        QString label;
        QString amount;
        bool emphasised = false;
    };
    QList<Chip> chips;
    QList<Line> lines;
    QList<Amount> amounts;
    QStringList payments;
};

CustomerTicketOrderDetail customerTicketOrderDetail(const orders::RoomTableState &order,
                                                    const CustomerTicketStatus &status);

} // namespace customers
