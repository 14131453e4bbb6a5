#pragma once

#include "platform/docdb/value.h"

#include <QString>

#include <optional>

namespace orders {

// The customer block of a quote; empty texts when unknown.
struct QuoteCustomerInfo {
    // The customer account the quote was made for, empty when none was picked.
    QString customerId{};
    QString name{};
    QString phone{};
    QString email{};
    QString address{};
    QString taxId{};
    QString vatNumber{};

    docdb::Map toMap() const;
    // Anything but a map reads all empty.
    static QuoteCustomerInfo fromMap(const std::optional<docdb::Value> &value);

    friend bool operator==(const QuoteCustomerInfo &, const QuoteCustomerInfo &) = default;
};

} // namespace orders
