#pragma once

#include "features/orders/domain/session_enums.h"

#include <QDateTime>
#include <QString>

namespace orders {

// One order session taken up from a quote.
struct QuoteOrderHistoryEntry {
    QString orderId{};
    QString orderLabel{};
    OrderSessionKind sessionKind = OrderSessionKind::room;
    QDateTime createdAt{};

    docdb::Map toMap() const;
    // A missing or unreadable createdAt reads the epoch.
    static QuoteOrderHistoryEntry fromMap(const docdb::Map &map);

    friend bool operator==(const QuoteOrderHistoryEntry &, const QuoteOrderHistoryEntry &) = default;
};

} // namespace orders
