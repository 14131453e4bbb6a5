/*
 * Holds the list of offered VAT rates and finds the entry for a given rate.
 */
#include "catalog_vat_option.h"

namespace catalog {

const std::array<CatalogVatOption, 3> CatalogVatOption::options{{
    {5.5, QStringLiteral("5,5 %")},
    {10.0, QStringLiteral("10 %")},
    {20.0, QStringLiteral("20 %")},
}};

const CatalogVatOption &CatalogVatOption::fromValue(double rate)
{
    for (const auto &option : options) {
        // Exact comparison works for these rates because 5.5, 10.0 and 20.0 have exact binary
        // forms; a rate such as 5.6 would match no entry.
        if (option.value == rate)
            return option;
    }
    // Index 1 is the 10 % entry, so reordering options would change the fallback.
    return options[1];
}

} // namespace catalog
