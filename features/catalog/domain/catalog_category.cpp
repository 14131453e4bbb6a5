/*
 * Converts a category between its stored document map and the CatalogCategory struct, and builds
 * changed copies of it. fromMap pulls each key through the catalog::fields readers, and toMap
 * writes the same keys back under the same names, so a key added on one side has to be added on
 * the other. The id travels beside the map: it comes in as a parameter of fromMap and is left out
 * of toMap. copyWith works on a copy and leaves the object it is called on unchanged.
 */
#include "catalog_category.h"

#include "catalog_fields.h"
#include "core/format/copy_fields.h"

namespace catalog {

// Only the keys named here reach the struct, so anything else the document held is gone from the
// map that toMap builds later.
CatalogCategory CatalogCategory::fromMap(const QString &id, const docdb::Map &map)
{
    using namespace fields;
    CatalogCategory c;
    c.id = id;
    c.name = text(map, QStringLiteral("name"));
    // The rate is not compared with CatalogVatOption::options: a stored 7.0 comes back as 7.0, and
    // 10.0 is used only when the key is missing or null.
    c.vatOnSite = number(map, QStringLiteral("vatOnSite"), CatalogVatOption::defaultRate);
    c.vatTakeaway = number(map, QStringLiteral("vatTakeaway"), CatalogVatOption::defaultRate);
    c.printerRoles = textList(map, QStringLiteral("printerRoles"));
    c.allowsNoPrinter = isTrue(map, QStringLiteral("allowsNoPrinter"));
    c.isSupplementCategory = isTrue(map, QStringLiteral("isSupplementCategory"));
    c.isDivisibleInSupplements = isTrue(map, QStringLiteral("isDivisibleInSupplements"));
    c.pieceSaleEnabled = isTrue(map, QStringLiteral("pieceSaleEnabled"));
    c.divisibilityQuantity = integer(map, QStringLiteral("divisibilityQuantity"), 1);
    c.categoryPrefix = optionalText(map, QStringLiteral("categoryPrefix"));
    c.pieceSalePrefix = optionalText(map, QStringLiteral("pieceSalePrefix"));
    c.displayOrder = integer(map, QStringLiteral("displayOrder"), 0);
    c.hasCustomOrder = isTrue(map, QStringLiteral("hasCustomOrder"));
    // Must agree with the member's default of true: a document without this key counts as active,
    // while one without isDeleted counts as not deleted.
    c.active = trueUnlessFalse(map, QStringLiteral("active"));
    c.isDeleted = isTrue(map, QStringLiteral("isDeleted"));
    // A date that cannot be parsed does not throw but reads as absent, so toMap then writes null
    // in its place.
    c.createdAt = date(map, QStringLiteral("createdAt"));
    c.updatedAt = date(map, QStringLiteral("updatedAt"));
    c.deletedAt = date(map, QStringLiteral("deletedAt"));
    c.deletedBy = optionalText(map, QStringLiteral("deletedBy"));
    return c;
}

docdb::Map CatalogCategory::toMap() const
{
    using namespace fields;
    return {
        {QStringLiteral("name"), name},
        {QStringLiteral("vatOnSite"), vatOnSite},
        {QStringLiteral("vatTakeaway"), vatTakeaway},
        {QStringLiteral("printerRoles"), textListValue(printerRoles)},
        {QStringLiteral("allowsNoPrinter"), allowsNoPrinter},
        {QStringLiteral("isSupplementCategory"), isSupplementCategory},
        {QStringLiteral("isDivisibleInSupplements"), isDivisibleInSupplements},
        {QStringLiteral("pieceSaleEnabled"), pieceSaleEnabled},
        {QStringLiteral("divisibilityQuantity"), divisibilityQuantity},
        {QStringLiteral("categoryPrefix"), optionalValue(categoryPrefix)},
        {QStringLiteral("pieceSalePrefix"), optionalValue(pieceSalePrefix)},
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

CatalogCategory CatalogCategory::copyWith(const Changes &changes) const
{
    using core::copying::assignIfGiven;
    CatalogCategory c = *this;
    assignIfGiven(c.id, changes.id);
    assignIfGiven(c.name, changes.name);
    assignIfGiven(c.vatOnSite, changes.vatOnSite);
    assignIfGiven(c.vatTakeaway, changes.vatTakeaway);
    assignIfGiven(c.printerRoles, changes.printerRoles);
    assignIfGiven(c.allowsNoPrinter, changes.allowsNoPrinter);
    assignIfGiven(c.isSupplementCategory, changes.isSupplementCategory);
    assignIfGiven(c.isDivisibleInSupplements, changes.isDivisibleInSupplements);
    assignIfGiven(c.pieceSaleEnabled, changes.pieceSaleEnabled);
    assignIfGiven(c.divisibilityQuantity, changes.divisibilityQuantity);
    assignIfGiven(c.displayOrder, changes.displayOrder);
    assignIfGiven(c.hasCustomOrder, changes.hasCustomOrder);
    assignIfGiven(c.active, changes.active);
    assignIfGiven(c.isDeleted, changes.isDeleted);
    assignIfGiven(c.categoryPrefix, changes.categoryPrefix);
    assignIfGiven(c.pieceSalePrefix, changes.pieceSalePrefix);
    assignIfGiven(c.createdAt, changes.createdAt);
    // The copy does not stamp itself: unless the caller passes a new updatedAt, the old time is
    // carried over.
    assignIfGiven(c.updatedAt, changes.updatedAt);
    // isDeleted, deletedAt and deletedBy are not linked here. To undo a deletion in full, the
    // caller passes isDeleted as false together with both clear flags.
    if (changes.clearDeletedAt)
        c.deletedAt.reset();
    if (changes.clearDeletedBy)
        c.deletedBy.reset();
    return c;
}

} // namespace catalog
