/*
 * Turns a price mode into its stored text and back, with both directions relying on the strings in
 * storageValue.
 */
#include "catalog_price_mode.h"

namespace catalog {

QString CatalogPriceMode::storageValue() const
{
    switch (m_value) {
    case fixed: return QStringLiteral("fixed");
    case zero: return QStringLiteral("zero");
    case random: return QStringLiteral("random");
    }
    return {};
}

CatalogPriceMode CatalogPriceMode::fromStorageValue(const QString &text)
{
    // A new mode must also be added to values, or its stored text would be read back as fixed.
    for (const auto value : values) {
        if (CatalogPriceMode(value).storageValue() == text)
            return value;
    }
    return fixed;
}

} // namespace catalog
