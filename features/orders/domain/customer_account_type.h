#pragma once

#include <QString>

namespace orders {

enum class CustomerAccountType { individual, business };

QString storageValue(CustomerAccountType value);
// Trimmed, lower case: "business", "professional" or "company" give business; anything else individual.
CustomerAccountType customerAccountTypeFromStorageValue(const QString &text);

} // namespace orders
