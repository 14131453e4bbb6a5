/*
 * Keeps discounts as one amount per VAT rate and converts each part to and from a stored map.
 */
#include "article_discount.h"

#include "features/orders/domain/money.h"
#include "features/orders/domain/room_order_line.h"
#include "features/orders/domain/stored_fields.h"
#include "features/orders/domain/vat_shares.h"

#include <cmath>

namespace orders {

docdb::Map ArticleDiscount::toMap() const
{
    return {{QStringLiteral("vatRate"), vatRate}, {QStringLiteral("amount"), amount}};
}

ArticleDiscount ArticleDiscount::fromMap(const docdb::Map &map)
{
    // Missing fields read as 0.0, and the stored amount is sanitized again on reading.
    return {.vatRate = stored::number(map, QStringLiteral("vatRate"), 0.0),
            .amount = sanitizedAmount(stored::number(map, QStringLiteral("amount"), 0.0))};
}

QList<ArticleDiscount> withArticleDiscount(QList<ArticleDiscount> parts, const RoomOrderLine &line, double value)
{
    const double amount = sanitizedAmount(value);
    if (amount <= 0.0)
        return parts;
    const double rate = lineVatRate(line);
    for (ArticleDiscount &part : parts) {
        // Rates are doubles, so they match within a tolerance: 1.50 at 10 added to a part of 2.00
        // at 10 gives 3.50, while a line at 20 gets its own part.
        if (std::abs(part.vatRate - rate) < kMoneyTolerance) {
            part.amount += amount;
            return parts;
        }
    }
    parts.append({.vatRate = rate, .amount = amount});
    return parts;
}

} // namespace orders
