#pragma once

#include "catalog_category.h"
#include "catalog_item.h"

#include <QList>

namespace catalog {

// A supplement category with the articles offered from it; never stored.
struct CatalogSupplementGroup {
    CatalogCategory category;
    QList<CatalogItem> items;

    friend bool operator==(const CatalogSupplementGroup &, const CatalogSupplementGroup &) = default;
};

} // namespace catalog
