#pragma once

#include "features/orders/domain/quote_customer_info.h"
#include "features/orders/domain/quote_order_history_entry.h"
#include "features/orders/domain/quote_status.h"
#include "features/orders/domain/room_table_state.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace orders {

// A priced offer made from an order, with a full copy of the order as it was.
// Document restaurants/{restaurantId}/quotes/{quoteId}.
struct QuoteDocument {
    QString id{};
    QString quoteNumber{};
    QuoteStatus status = QuoteStatus::issued;
    QString sourceTableId{};
    RoomTableState sourceTable{};
    QuoteCustomerInfo customer{};
    QDateTime issuedAt{};
    QDateTime validUntil{};
    // The payable total of the order, taxes included.
    double totalTtc = 0.0;
    QString eventLabel{};
    std::optional<QDateTime> eventDate{};
    double depositAmount = 0.0;
    QString conditions{};
    // The quote this one was duplicated from; empty for a quote made from an order.
    QString sourceQuoteId{};
    // Oldest first.
    QList<QuoteOrderHistoryEntry> orderHistory{};
    std::optional<QDateTime> createdAt{};
    std::optional<QDateTime> updatedAt{};

    // The sixteen keys of the model; the repository adds its own.
    docdb::Map toMap() const;
    // Throws StoredTypeError when totalTtc or depositAmount is not a number, or
    // orderHistory not a list.
    static QuoteDocument fromMap(const QString &id, const docdb::Map &map);

    // The quote number as stored when not blank, else "Devis".
    QString title() const;

    // For a duplicate: the given fields replaced, status issued, no order history.
    struct Changes {
        std::optional<QDateTime> createdAt{};
        std::optional<QString> id{};
        std::optional<QDateTime> issuedAt{};
        std::optional<QString> quoteNumber{};
        std::optional<QString> sourceQuoteId{};
        std::optional<RoomTableState> sourceTable{};
        std::optional<QDateTime> updatedAt{};
        std::optional<QDateTime> validUntil{};
    };
    QuoteDocument copyWith(const Changes &changes) const;

    friend bool operator==(const QuoteDocument &, const QuoteDocument &) = default;
};

} // namespace orders
