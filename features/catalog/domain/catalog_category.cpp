#include "catalog_category.h"

#include "catalog_fields.h"

namespace catalog {

CatalogCategory CatalogCategory::fromMap(const QString &id, const docdb::Map &map)
{
    using namespace fields;
    CatalogCategory c;
    c.id = id;
    c.name = text(map, QStringLiteral("name"));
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
    c.active = trueUnlessFalse(map, QStringLiteral("active"));
    c.isDeleted = isTrue(map, QStringLiteral("isDeleted"));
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
    using fields::take;
    CatalogCategory c = *this;
    take(c.id, changes.id);
    take(c.name, changes.name);
    take(c.vatOnSite, changes.vatOnSite);
    take(c.vatTakeaway, changes.vatTakeaway);
    take(c.printerRoles, changes.printerRoles);
    take(c.allowsNoPrinter, changes.allowsNoPrinter);
    take(c.isSupplementCategory, changes.isSupplementCategory);
    take(c.isDivisibleInSupplements, changes.isDivisibleInSupplements);
    take(c.pieceSaleEnabled, changes.pieceSaleEnabled);
    take(c.divisibilityQuantity, changes.divisibilityQuantity);
    take(c.displayOrder, changes.displayOrder);
    take(c.hasCustomOrder, changes.hasCustomOrder);
    take(c.active, changes.active);
    take(c.isDeleted, changes.isDeleted);
    take(c.categoryPrefix, changes.categoryPrefix);
    take(c.pieceSalePrefix, changes.pieceSalePrefix);
    take(c.createdAt, changes.createdAt);
    take(c.updatedAt, changes.updatedAt);
    if (changes.clearDeletedAt)
        c.deletedAt.reset();
    if (changes.clearDeletedBy)
        c.deletedBy.reset();
    return c;
}

} // namespace catalog
