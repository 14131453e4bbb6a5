#pragma once

#include "platform/docdb/value.h"

#include <QList>

namespace orders {

struct RoomOrderLine;

// The part of a session's discount given on chosen articles (a percentage on articles, a
// gift), at the VAT rate of those articles: that rate alone is lowered by it. The rest of
// the discount is on the whole ticket and shared over the rates.
struct ArticleDiscount {
    double vatRate = 0.0;
    double amount = 0.0;

    docdb::Map toMap() const;
    static ArticleDiscount fromMap(const docdb::Map &map);

    friend bool operator==(const ArticleDiscount &, const ArticleDiscount &) = default;
};

// The parts with the value given on the line added at the line's rate, one part per rate.
QList<ArticleDiscount> withArticleDiscount(QList<ArticleDiscount> parts, const RoomOrderLine &line, double value);

} // namespace orders
