#pragma once

#include "platform/docdb/value.h"

#include <QList>
#include <QString>

namespace reservations {

// An SMS text with the placeholders {nom}, {date}, {heure}, {personnes} and {restaurant}.
struct ReservationMessageTemplate {
    QString id;
    QString title;
    QString message;
    bool enabled = true;
    bool system = false;

    static ReservationMessageTemplate fromMap(const docdb::Map &map);
    docdb::Map toMap() const;
    // "Confirmation" and "Refus", both built in.
    static QList<ReservationMessageTemplate> defaults();

    friend bool operator==(const ReservationMessageTemplate &, const ReservationMessageTemplate &) = default;
};

} // namespace reservations
