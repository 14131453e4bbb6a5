#pragma once

#include "platform/docdb/value.h"

#include <QString>

namespace orders {

// Units of one order line paid by a payment entry.
struct RoomPaymentLineAllocation {
    QString lineId{};
    qint64 quantity = 0;
    double amount = 0.0;

    docdb::Map toMap() const;
    static RoomPaymentLineAllocation fromMap(const docdb::Map &map);

    friend bool operator==(const RoomPaymentLineAllocation &, const RoomPaymentLineAllocation &) = default;
};

} // namespace orders
