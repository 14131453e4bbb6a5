#pragma once

#include "features/catalog/domain/catalog_category.h"
#include "features/catalog/domain/catalog_item.h"

#include <QList>

namespace catalog {

// Manual order first once any entry has one, else by name; names compare by
// their lower-case forms code unit by code unit, without locale collation.
QList<CatalogCategory> sortCategories(QList<CatalogCategory> categories);
QList<CatalogItem> sortItems(QList<CatalogItem> items);

} // namespace catalog
