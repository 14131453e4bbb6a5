#pragma once

#include "platform/docdb/value.h"

#include <QList>
#include <QString>

#include <optional>

namespace payment {

// One way of paying offered by the cash register; the key is what a payment records.
struct CashPaymentMethod {
    QString key;
    QString label;
    bool enabled = true;
    bool isSystem = false;

    struct Changes {
        std::optional<QString> key{};
        std::optional<QString> label{};
        std::optional<bool> enabled{};
        std::optional<bool> isSystem{};
    };
    CashPaymentMethod copyWith(const Changes &changes) const;

    static CashPaymentMethod fromMap(const docdb::Map &map);
    docdb::Map toMap() const;

    // Lower case, runs of anything but a-z, 0-9 and "_" as one "_", no "_" at either end.
    static QString normalizeKey(const QString &text);
    // The key of a restaurant's own method; a label without any usable character
    // still gets a key.
    static QString buildCustomKeyFromLabel(const QString &label);

    // The six built-in methods in their fixed order, enabled.
    static const QList<CashPaymentMethod> &systemMethods();

    friend bool operator==(const CashPaymentMethod &, const CashPaymentMethod &) = default;
};

} // namespace payment
