#pragma once

#include "platform/docdb/value.h"

#include <QString>

namespace reservations {

// A field of the restaurant's own; the value entered is kept in the reservation's
// customFields under the field's id.
struct ReservationCustomField {
    QString id;
    QString label;
    bool visible = true;
    bool createdByUser = true;

    static ReservationCustomField fromMap(const docdb::Map &map);
    docdb::Map toMap() const;

    friend bool operator==(const ReservationCustomField &, const ReservationCustomField &) = default;
};

} // namespace reservations
