#pragma once

#include "features/orders/domain/quote_customer_info.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace orders {

// What the quote creation dialog hands to the quote repository.
struct QuoteDraft {
    QuoteCustomerInfo customer{};
    QDateTime validUntil{};
    QString eventLabel{};
    std::optional<QDateTime> eventDate{};
    double depositAmount = 0.0;
    QString conditions{};
    // Part of the hand-over; the dialog always leaves it empty.
    QString notes{};

    friend bool operator==(const QuoteDraft &, const QuoteDraft &) = default;
};

} // namespace orders
