#pragma once

#include "features/orders/domain/quote_document.h"

#include <QString>
#include <QStringList>

namespace orders {

// "Emis", "Accepte", "Refuse", "Expire", "Transforme en commande".
QString quoteStatusLabel(orders::QuoteStatus status);
// The status as a symbol of the list's circles and chips.
QString quoteStatusIcon(orders::QuoteStatus status);
// Under a quote's chips: the customer's name, "Événement " + the event date, the amount,
// those present joined by " - ".
QString quoteTileSummary(const orders::QuoteDocument &quote);
// "2 reprise(s)", or empty without history.
QString quoteReprisesText(const orders::QuoteDocument &quote);
// The head lines of the details: status, event, event date, source quote.
QStringList quoteDetailLines(const orders::QuoteDocument &quote);
// One history entry: {title, subtitle}: the label or the order id; "A emporter" or "Salle",
// " - " and the date and time.
QStringList quoteHistoryRow(const orders::QuoteOrderHistoryEntry &entry);

} // namespace orders
