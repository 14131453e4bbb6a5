#pragma once

// A restaurant after a year of service, written straight into a document store (the
// embedded file or the document server): print jobs, closed sessions, reservations and the
// movements of customer accounts, at the rates of a busy restaurant, the newest an hour old.
#include "platform/docdb/document_store.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace benchsupport {

struct YearOfData {
    int printJobs = 100000;
    int closedSessions = 60000;
    int reservations = 10000;
    int accountMovements = 5000;
    // Over which the counts are spread, ending an hour before `now`.
    int days = 365;
};

// A year scaled to `printJobs` jobs: over as many days as that many jobs take at a year's
// rate (at least one), each other count what the year's newest that many days hold, so that
// the newest day is the same in both (the year only adds older days).
YearOfData yearScaledTo(int printJobs);

// The customer whose account holds the movements.
inline const QString kYearCustomerId = QStringLiteral("client_fidele");

// The day of the newest bookings written at `now` (two weeks ahead).
QDate lastBookedDay(const QDateTime &now);

void writeYearOfData(docdb::DocumentStore &store, const QString &restaurantId, const QDateTime &now,
                     const YearOfData &year);

} // namespace benchsupport
