/*
 * Maps one constituent to and from the three text keys of its entry in an article's constituents
 * list.
 */
#include "catalog_item_constituent.h"

#include "catalog_fields.h"

namespace catalog {

CatalogItemConstituent CatalogItemConstituent::fromMap(const docdb::Map &map)
{
    // The values fill the members by position, so their order must follow the struct's
    // declaration; all three are QString, and a swap would still compile.
    return {fields::text(map, QStringLiteral("itemId")), fields::text(map, QStringLiteral("categoryId")),
            fields::text(map, QStringLiteral("name"))};
}

docdb::Map CatalogItemConstituent::toMap() const
{
    return {
        {QStringLiteral("itemId"), itemId},
        {QStringLiteral("categoryId"), categoryId},
        {QStringLiteral("name"), name},
    };
}

} // namespace catalog
