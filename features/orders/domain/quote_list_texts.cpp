/*
 * Produces the French texts of the quote list, the quote's details and its history rows. The
 * functions only read the quote and return strings, leaving out parts whose value is blank or
 * unset. Dates share one day format, except in history rows, which add the time.
 */
#include "quote_list_texts.h"

namespace orders {

namespace {

const QString dayFormat = QStringLiteral("dd/MM/yyyy");

} // namespace

QString quoteStatusLabel(orders::QuoteStatus status)
{
    switch (status) {
    case orders::QuoteStatus::accepted:
        return QStringLiteral("Accepte");
    case orders::QuoteStatus::refused:
        return QStringLiteral("Refuse");
    case orders::QuoteStatus::expired:
        return QStringLiteral("Expire");
    case orders::QuoteStatus::transformedToOrder:
        return QStringLiteral("Transforme en commande");
    case orders::QuoteStatus::issued:
        // Leaves the switch for the shared return below, which also covers a value outside the
        // enumerators. With no default case, compilers can warn when a new status is not handled.
        break;
    }
    return QStringLiteral("Emis");
}

QString quoteStatusIcon(orders::QuoteStatus status)
{
    switch (status) {
    case orders::QuoteStatus::accepted:
        return QStringLiteral("\u2714");
    case orders::QuoteStatus::refused:
        return QStringLiteral("\u26D4");
    case orders::QuoteStatus::expired:
        return QStringLiteral("\u231B");
    case orders::QuoteStatus::transformedToOrder:
        return QStringLiteral("\U0001F6CD");
    case orders::QuoteStatus::issued:
        break;
    }
    return QStringLiteral("\U0001F4C4");
}

QString quoteTileSummary(const orders::QuoteDocument &quote)
{
    QStringList parts;
    // The name is trimmed for the test only and shown as stored.
    if (!quote.customer.name.trimmed().isEmpty())
        parts << quote.customer.name;
    if (quote.eventDate)
        parts << QStringLiteral("Événement ") + quote.eventDate->toString(dayFormat);
    // The amount is added unconditionally, so the summary is never empty. Two decimals with a
    // point and no grouping: 1234.5 gives "1234.50 EUR", alone when name and event date are
    // missing.
    parts << QString::number(quote.totalTtc, 'f', 2) + QStringLiteral(" EUR");
    return parts.join(QStringLiteral(" - "));
}

QString quoteReprisesText(const orders::QuoteDocument &quote)
{
    if (quote.orderHistory.isEmpty())
        return {};
    return QString::number(quote.orderHistory.size()) + QStringLiteral(" reprise(s)");
}

QStringList quoteDetailLines(const orders::QuoteDocument &quote)
{
    QStringList lines{QStringLiteral("Statut : ") + quoteStatusLabel(quote.status)};
    if (!quote.eventLabel.trimmed().isEmpty())
        lines << QStringLiteral("Événement : ") + quote.eventLabel.trimmed();
    if (quote.eventDate)
        lines << QStringLiteral("Date événement : ") + quote.eventDate->toString(dayFormat);
    // Shows the stored id of the source quote, not its quote number.
    if (!quote.sourceQuoteId.trimmed().isEmpty())
        lines << QStringLiteral("Duplique depuis : ") + quote.sourceQuoteId;
    return lines;
}

QStringList quoteHistoryRow(const orders::QuoteOrderHistoryEntry &entry)
{
    // A blank label falls back to the order id, so the row still identifies its order.
    const QString title = entry.orderLabel.trimmed().isEmpty() ? entry.orderId : entry.orderLabel;
    const QString kind = entry.sessionKind == orders::OrderSessionKind::takeaway ? QStringLiteral("A emporter")
                                                                                 : QStringLiteral("Salle");
    // The order of the two elements is the contract: title first, subtitle second. In the format,
    // MM is the month and mm the minutes.
    return {title, kind + QStringLiteral(" - ") + entry.createdAt.toString(QStringLiteral("dd/MM/yyyy HH:mm"))};
}

} // namespace orders
