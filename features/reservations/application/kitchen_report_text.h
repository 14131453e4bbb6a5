#pragma once

#include "features/reservations/domain/reservation.h"

#include <QDate>
#include <QStringList>

namespace reservations {

// The texts of the kitchen report, before the layout; every printed text is normalised
// for the printer (capitals, no accents).
namespace kitchenreport {

// Cut at single spaces within `width`; a longer word stands alone, never cut; empty words
// are dropped only at the start of a line, so "12:30  DUPONT" keeps both spaces.
QStringList wrapText(const QString &text, int width);
QString formatTime(const QDateTime &dateTime);
QString formatDateTime(const QDateTime &dateTime);
// "5 aout 2025": the report's own month names, without accents.
QString formatLongDate(const QDate &day);
QString labelLine(const QString &label, const QString &value);
QString resolveSourceLabel(const Reservation &reservation);
int sumGuests(const QList<Reservation> &reservations);
QString tablesAndCovers(int tables, int covers);

// The header values with their fall-backs for blanks.
struct ReportHeader {
    QString printerName;
    QString requesterName;
    QString restaurantAddress;
    QString restaurantName;
    QString restaurantPhone;

    ReportHeader withFallbacks() const;
};

} // namespace kitchenreport
} // namespace reservations
