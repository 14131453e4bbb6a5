#pragma once

#include <QString>

#include <array>

namespace catalog {

// How an article is priced; stored as the value's name.
class CatalogPriceMode {
public:
    enum Value { fixed, zero, random };

    constexpr CatalogPriceMode(Value value = fixed) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    QString storageValue() const;
    // Exact match only; anything else (other case, spaces) is fixed.
    static CatalogPriceMode fromStorageValue(const QString &text);

    static constexpr std::array<Value, 3> values{fixed, zero, random};

private:
    Value m_value;
};

} // namespace catalog
