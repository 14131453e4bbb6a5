/*
 * Derives a short customer code for quote numbers and decides whether an order session may still
 * be turned into a quote. Both are pure checks on the values passed in.
 */
#include "quote_rules.h"

#include <algorithm>

namespace orders {

QString quoteClientCode(const QuoteCustomerInfo &customer)
{
    QString digits;
    for (const QChar c : customer.phone) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    if (digits.size() >= 4)
        return digits.right(4);

    // Upper-casing comes before the filter, which drops accented letters: "Éric" leaves "RIC" and
    // becomes "RICX".
    QString kept;
    for (const QChar c : customer.name.toUpper()) {
        const bool letter = c >= QLatin1Char('A') && c <= QLatin1Char('Z');
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (letter || digit)
            kept.append(c);
    }
    if (kept.size() >= 4)
        return kept.left(4);
    if (!kept.isEmpty())
        return kept.leftJustified(4, QLatin1Char('X'));
    return QStringLiteral("CLNT");
}

bool orderCanBecomeQuote(const RoomTableState &session)
{
    if (!session.isOpen || session.isClosed || session.lines.isEmpty())
        return false;
    // Lines routed to neither bar nor kitchen pass with any send status.
    return std::none_of(session.lines.cbegin(), session.lines.cend(), [](const RoomOrderLine &line) {
        return line.requiresProductionPrint() && line.sendStatus != RoomLineSendStatus::pending;
    });
}

} // namespace orders
