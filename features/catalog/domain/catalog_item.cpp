/*
 * Converts an article between its stored document map and the CatalogItem struct, and builds
 * changed copies of it. Reading goes through the catalog::fields readers, with the price mode and
 * the constituents handed to their own types for decoding; toMap runs the same path backwards.
 * Neither direction looks at the parent category, so the inheritance flags and the copied rates
 * and roles pass through as they are. copyWith first applies the given values and then the clear
 * flags.
 */
#include "catalog_item.h"

#include "catalog_fields.h"
#include "core/format/copy_fields.h"

namespace catalog {

CatalogItem CatalogItem::fromMap(const QString &id, const docdb::Map &map)
{
    using namespace fields;
    CatalogItem item;
    item.id = id;
    item.categoryId = text(map, QStringLiteral("categoryId"));
    item.name = text(map, QStringLiteral("name"));
    // A mode that is missing or not text gives the default mode instead of throwing, unlike the
    // numeric keys below. For example "zero" gives zero, while the number 0 gives fixed.
    const auto mode = map.value(QStringLiteral("priceMode"));
    item.priceMode = mode.isString() ? CatalogPriceMode::fromStorageValue(mode.toString()) : CatalogPriceMode();
    // Prices have no fallback, so an article without a price stays distinct from one priced 0.0,
    // and toMap writes the first as null and the second as 0.0.
    item.priceOnSite = optionalNumber(map, QStringLiteral("priceOnSite"));
    item.priceTakeaway = optionalNumber(map, QStringLiteral("priceTakeaway"));
    item.vatOnSite = number(map, QStringLiteral("vatOnSite"), CatalogVatOption::defaultRate);
    item.vatTakeaway = number(map, QStringLiteral("vatTakeaway"), CatalogVatOption::defaultRate);
    item.printerRoles = textList(map, QStringLiteral("printerRoles"));
    // A document without these two flags counts as inheriting, like a new CatalogItem. The flags
    // do not alter the rates and roles read above, even when those differ from the category's.
    item.inheritsCategoryVat = trueUnlessFalse(map, QStringLiteral("inheritsCategoryVat"));
    item.inheritsCategoryPrinters = trueUnlessFalse(map, QStringLiteral("inheritsCategoryPrinters"));
    item.isDraftWithoutPrice = isTrue(map, QStringLiteral("isDraftWithoutPrice"));
    item.excludeFromSupplementsDivision = isTrue(map, QStringLiteral("excludeFromSupplementsDivision"));
    item.requiresMandatorySupplement = isTrue(map, QStringLiteral("requiresMandatorySupplement"));
    item.requiredSupplementCategoryId = optionalText(map, QStringLiteral("requiredSupplementCategoryId"));
    // A missing key gives an empty list and no constituents. An element that is not a map is
    // skipped without an error: a list of map, text, map yields two constituents in their stored
    // order, and toMap then writes only those two.
    for (const auto &element : list(map, QStringLiteral("constituents"))) {
        if (element.isMap())
            item.constituents.append(CatalogItemConstituent::fromMap(element.toMap()));
    }
    item.displayOrder = integer(map, QStringLiteral("displayOrder"), 0);
    item.hasCustomOrder = isTrue(map, QStringLiteral("hasCustomOrder"));
    item.active = trueUnlessFalse(map, QStringLiteral("active"));
    item.isDeleted = isTrue(map, QStringLiteral("isDeleted"));
    item.createdAt = date(map, QStringLiteral("createdAt"));
    item.updatedAt = date(map, QStringLiteral("updatedAt"));
    item.deletedAt = date(map, QStringLiteral("deletedAt"));
    item.deletedBy = optionalText(map, QStringLiteral("deletedBy"));
    return item;
}

docdb::Map CatalogItem::toMap() const
{
    using namespace fields;
    // The structs are turned into maps one by one, keeping their order. An article without
    // constituents gets an empty array here, not null.
    docdb::Array constituentMaps;
    for (const auto &constituent : constituents)
        constituentMaps.append(constituent.toMap());
    return {
        {QStringLiteral("categoryId"), categoryId},
        {QStringLiteral("name"), name},
        {QStringLiteral("priceMode"), priceMode.storageValue()},
        {QStringLiteral("priceOnSite"), optionalValue(priceOnSite)},
        {QStringLiteral("priceTakeaway"), optionalValue(priceTakeaway)},
        {QStringLiteral("vatOnSite"), vatOnSite},
        {QStringLiteral("vatTakeaway"), vatTakeaway},
        {QStringLiteral("printerRoles"), textListValue(printerRoles)},
        {QStringLiteral("inheritsCategoryVat"), inheritsCategoryVat},
        {QStringLiteral("inheritsCategoryPrinters"), inheritsCategoryPrinters},
        {QStringLiteral("isDraftWithoutPrice"), isDraftWithoutPrice},
        {QStringLiteral("excludeFromSupplementsDivision"), excludeFromSupplementsDivision},
        {QStringLiteral("requiresMandatorySupplement"), requiresMandatorySupplement},
        {QStringLiteral("requiredSupplementCategoryId"), optionalValue(requiredSupplementCategoryId)},
        {QStringLiteral("constituents"), constituentMaps},
        {QStringLiteral("displayOrder"), displayOrder},
        {QStringLiteral("hasCustomOrder"), hasCustomOrder},
        {QStringLiteral("active"), active},
        {QStringLiteral("isDeleted"), isDeleted},
        {QStringLiteral("createdAt"), dateValue(createdAt)},
        {QStringLiteral("updatedAt"), dateValue(updatedAt)},
        {QStringLiteral("deletedAt"), dateValue(deletedAt)},
        {QStringLiteral("deletedBy"), optionalValue(deletedBy)},
    };
}

CatalogItem CatalogItem::copyWith(const Changes &changes) const
{
    using core::copying::assignIfGiven;
    CatalogItem item = *this;
    assignIfGiven(item.id, changes.id);
    assignIfGiven(item.categoryId, changes.categoryId);
    assignIfGiven(item.name, changes.name);
    assignIfGiven(item.priceMode, changes.priceMode);
    assignIfGiven(item.priceOnSite, changes.priceOnSite);
    assignIfGiven(item.priceTakeaway, changes.priceTakeaway);
    assignIfGiven(item.vatOnSite, changes.vatOnSite);
    assignIfGiven(item.vatTakeaway, changes.vatTakeaway);
    assignIfGiven(item.printerRoles, changes.printerRoles);
    // Switching inheritance on changes the flag alone. The caller has to pass the category's rates
    // and printer roles in the same change set, or the copy keeps the old ones.
    assignIfGiven(item.inheritsCategoryVat, changes.inheritsCategoryVat);
    assignIfGiven(item.inheritsCategoryPrinters, changes.inheritsCategoryPrinters);
    assignIfGiven(item.isDraftWithoutPrice, changes.isDraftWithoutPrice);
    assignIfGiven(item.excludeFromSupplementsDivision, changes.excludeFromSupplementsDivision);
    // Independent of the category id on the next line: setting this to false leaves
    // requiredSupplementCategoryId in place unless its clear flag is set too.
    assignIfGiven(item.requiresMandatorySupplement, changes.requiresMandatorySupplement);
    assignIfGiven(item.requiredSupplementCategoryId, changes.requiredSupplementCategoryId);
    // Replaces the whole list and does not merge. To add one constituent the caller passes the
    // full new list; a given but empty list removes them all.
    assignIfGiven(item.constituents, changes.constituents);
    assignIfGiven(item.displayOrder, changes.displayOrder);
    assignIfGiven(item.hasCustomOrder, changes.hasCustomOrder);
    assignIfGiven(item.active, changes.active);
    assignIfGiven(item.isDeleted, changes.isDeleted);
    assignIfGiven(item.createdAt, changes.createdAt);
    assignIfGiven(item.updatedAt, changes.updatedAt);
    // The clear flags have to come after the assignments for them to win: with priceOnSite given
    // as 12.5 and clearPriceOnSite set, 12.5 is assigned first and then reset, so the copy has no
    // price. They exist because an empty optional in Changes already means "keep".
    if (changes.clearPriceOnSite)
        item.priceOnSite.reset();
    if (changes.clearPriceTakeaway)
        item.priceTakeaway.reset();
    if (changes.clearRequiredSupplementCategoryId)
        item.requiredSupplementCategoryId.reset();
    if (changes.clearDeletedAt)
        item.deletedAt.reset();
    if (changes.clearDeletedBy)
        item.deletedBy.reset();
    return item;
}

} // namespace catalog
