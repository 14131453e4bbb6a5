#pragma once

#include "features/orders/domain/room_payment_line_allocation.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace orders {

// One payment recorded on a session; the tip is kept apart from the amount.
struct RoomPaymentEntry {
    QString id{};
    double amount = 0.0;
    std::optional<double> receivedAmount{};
    double changeDue = 0.0;
    double tipAmount = 0.0;
    // "cash", "card", "other", "account" or a cash-register method key.
    QString methodKey{};
    QString methodLabel{};
    QDateTime createdAt{};
    QList<RoomPaymentLineAllocation> lineAllocations{};
    // Customer account charged, for entries with key "account".
    QString customerId{};

    docdb::Map toMap() const;
    // Throws StoredTypeError when a number key or lineAllocations holds another kind of value.
    static RoomPaymentEntry fromMap(const docdb::Map &map);

    // Amount and tip as totals count them: negative or not a number is 0.
    double sanitizedAmount() const;
    double sanitizedTip() const;

    friend bool operator==(const RoomPaymentEntry &, const RoomPaymentEntry &) = default;
};

} // namespace orders
