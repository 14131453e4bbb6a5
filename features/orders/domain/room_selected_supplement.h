#pragma once

#include "platform/docdb/value.h"

#include <QString>

#include <optional>

namespace orders {

// A supplement of a line, an ingredient left out, or its replacement.
struct RoomSelectedSupplement {
    QString categoryId{};
    QString itemId{};
    QString name{};
    double unitPrice = 0.0;
    std::optional<QString> categoryPrefix{};
    bool includedInBasePrice = false;

    docdb::Map toMap() const;
    // A missing map (empty) reads empty texts, price 0, no prefix, not included.
    static RoomSelectedSupplement fromMap(const docdb::Map &map);

    QString displayNameWithPrefix() const;
    QString displayNameWithoutPrefix() const;

    friend bool operator==(const RoomSelectedSupplement &, const RoomSelectedSupplement &) = default;
};

} // namespace orders
