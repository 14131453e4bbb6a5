#pragma once

#include <QString>

#include <optional>

namespace orders {

enum class QuoteStatus { issued, accepted, refused, expired, transformedToOrder };

// "issued", "accepted", "refused", "expired", "transformed_to_order".
QString storageValue(QuoteStatus value);
// "cancelled" (an older value) reads refused; otherwise an exact match; anything else issued.
QuoteStatus quoteStatusFromStorageValue(const std::optional<QString> &text);

} // namespace orders
