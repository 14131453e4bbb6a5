#pragma once

#include <QString>

#include <optional>

namespace orders {

enum class CustomerAccountType { individual, business };

QString storageValue(CustomerAccountType value);
// Trimmed, lower case: "business", "professional" or "company" give business; anything else individual.
CustomerAccountType customerAccountTypeFromStorageValue(const QString &text);

// Stored values and French labels of the account types.
struct CustomerAccountTypeLabel {
    // "Particulier", "Professionnel".
    static QString label(CustomerAccountType value);
    // As customerAccountTypeFromStorageValue; absent reads individual.
    static CustomerAccountType fromStorageValue(const std::optional<QString> &text);
};

} // namespace orders
