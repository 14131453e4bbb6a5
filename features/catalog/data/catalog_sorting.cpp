/*
 * Orders categories and items with one shared stable sort, so entries that tie on position and
 * name keep their incoming order.
 */
#include "catalog_sorting.h"

#include <algorithm>

namespace catalog {

namespace {

template <typename T>
QList<T> sortEntries(QList<T> entries)
{
    const bool custom = std::any_of(entries.cbegin(), entries.cend(), [](const T &e) { return e.hasCustomOrder; });
    std::stable_sort(entries.begin(), entries.end(), [custom](const T &a, const T &b) {
        // With positions 2, 0, 2 the 0 comes first, and the two 2s are then ordered by name.
        if (custom && a.displayOrder != b.displayOrder)
            return a.displayOrder < b.displayOrder;
        return a.name.toLower() < b.name.toLower();
    });
    return entries;
}

} // namespace

QList<CatalogCategory> sortCategories(QList<CatalogCategory> categories)
{
    return sortEntries(std::move(categories));
}

QList<CatalogItem> sortItems(QList<CatalogItem> items)
{
    return sortEntries(std::move(items));
}

} // namespace catalog
