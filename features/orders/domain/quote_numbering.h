#pragma once

#include "platform/docdb/value.h"

#include <QDateTime>
#include <QString>

namespace orders {

// "DEV-" date "-" client code "-" sequence: the sequence padded to 4 digits, longer ones kept whole.
QString quoteNumber(const QString &clientCode, const QDateTime &now, qint64 sequence);

// The sequence number the next quote takes from the counter document (empty when missing):
// its "next" truncated to an integer, 1 when missing or null. Throws orders::StoredTypeError
// when "next" holds anything but a number, so that nothing is written.
qint64 nextQuoteSequence(const docdb::Map &counter);

} // namespace orders
