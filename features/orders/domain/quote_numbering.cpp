/*
 * Formats quote numbers and reads the next sequence from the counter document; it does not advance
 * the counter, which is left to the caller.
 */
#include "quote_numbering.h"

#include "features/orders/domain/stored_type_error.h"

#include <cmath>

namespace orders {

namespace {
const QString kNextKey = QStringLiteral("next");
}

QString quoteNumber(const QString &clientCode, const QDateTime &now, qint64 sequence)
{
    return QStringLiteral("DEV-%1-%2-%3")
        .arg(now.toString(QStringLiteral("yyyyMMdd")), clientCode)
        .arg(sequence, 4, 10, QLatin1Char('0'));
}

qint64 nextQuoteSequence(const docdb::Map &counter)
{
    const auto found = counter.constFind(kNextKey);
    if (found == counter.constEnd() || found->isNull())
        return 1;
    const std::optional<double> number = found->asNumber();
    // NaN and infinity are refused too, since converting them to an integer is undefined.
    if (!number || !std::isfinite(*number))
        throw orders::StoredTypeError(kNextKey);
    // Integers skip the double, which is exact only up to 2^53. Otherwise 7.9 gives 7.
    if (found->isInteger())
        return found->toInteger();
    return static_cast<qint64>(std::trunc(*number));
}

} // namespace orders
