/*
 * Converts the restaurant-wide catalog rules between a flat struct and a document whose switches
 * are grouped in nested maps, and builds changed copies. fromMap first separates the groups and
 * then reads each switch from its own group, while toMap rebuilds the same nesting and adds a time
 * stamp. Moving a switch to another group therefore means changing both methods, and documents
 * already stored would then give the default for it.
 */
#include "catalog_rules.h"

#include "catalog_fields.h"
#include "core/format/copy_fields.h"

namespace catalog {

namespace {

// The group names are shared by fromMap and toMap, so the two cannot drift apart.
const QString pricingKey = QStringLiteral("pricing");
const QString inheritanceKey = QStringLiteral("inheritance");
const QString compositionKey = QStringLiteral("composition");
const QString pieceSaleKey = QStringLiteral("pieceSale");
const QString orderFlowKey = QStringLiteral("orderFlow");

// A group that is missing or is not a map becomes an empty one. Its switches then take their
// defaults, so a damaged group does not make the document unreadable.
docdb::Map group(const docdb::Map &document, const QString &key)
{
    const auto value = document.value(key);
    return value.isMap() ? value.toMap() : docdb::Map{};
}

} // namespace

CatalogRules CatalogRules::fromMap(const std::optional<docdb::Map> &map)
{
    using namespace fields;
    // Tested before the groups are read, since map is dereferenced from here on.
    if (!map || map->isEmpty())
        return defaults;
    const auto pricing = group(*map, pricingKey);
    const auto inheritance = group(*map, inheritanceKey);
    const auto composition = group(*map, compositionKey);
    const auto pieceSale = group(*map, pieceSaleKey);
    const auto orderFlow = group(*map, orderFlowKey);
    CatalogRules r;
    // The choice between isTrue and trueUnlessFalse follows each member's default in the struct. A
    // document holding only the pricing group thus gives the same values for the other four groups
    // as defaults does; changing a default means changing its reader here as well.
    r.samePriceOnSiteAndTakeaway = isTrue(pricing, QStringLiteral("samePriceOnSiteAndTakeaway"));
    r.sameVatOnSiteAndTakeaway = isTrue(pricing, QStringLiteral("sameVatOnSiteAndTakeaway"));
    r.priceRequiredToSaveItem = isTrue(pricing, QStringLiteral("priceRequiredToSaveItem"));
    r.minimumSupplementPriceEnabled = isTrue(pricing, QStringLiteral("minimumSupplementPriceEnabled"));
    // The amount is read even when minimumSupplementPriceEnabled is false, so it survives a load
    // and save while the rule is off. A missing key gives 2.0, and the range is not checked.
    r.minimumSupplementPrice = number(pricing, QStringLiteral("minimumSupplementPrice"), defaults.minimumSupplementPrice);
    r.forceCategoryVatInheritance = isTrue(inheritance, QStringLiteral("forceCategoryVatInheritance"));
    r.forceCategoryPrinterInheritance = isTrue(inheritance, QStringLiteral("forceCategoryPrinterInheritance"));
    r.articleConstitutionEnabled = trueUnlessFalse(composition, QStringLiteral("articleConstitutionEnabled"));
    r.printConstituentsOnProductionTickets = isTrue(composition, QStringLiteral("printConstituentsOnProductionTickets"));
    r.mandatorySupplementsEnabled = trueUnlessFalse(composition, QStringLiteral("mandatorySupplementsEnabled"));
    r.pieceSaleOrderingEnabled = trueUnlessFalse(pieceSale, QStringLiteral("pieceSaleOrderingEnabled"));
    r.autoClosePaidOrdersToCashRegister = trueUnlessFalse(orderFlow, QStringLiteral("autoClosePaidOrdersToCashRegister"));
    return r;
}

// The stamp exists only in the document: fromMap does not read updatedAt and the struct has no
// member for it. Two saves of equal rules at different times give different maps, yet both read
// back as equal CatalogRules.
docdb::Map CatalogRules::toMap(const QDateTime &updatedAt) const
{
    return {
        {pricingKey,
         docdb::Map{
             {QStringLiteral("samePriceOnSiteAndTakeaway"), samePriceOnSiteAndTakeaway},
             {QStringLiteral("sameVatOnSiteAndTakeaway"), sameVatOnSiteAndTakeaway},
             {QStringLiteral("priceRequiredToSaveItem"), priceRequiredToSaveItem},
             {QStringLiteral("minimumSupplementPriceEnabled"), minimumSupplementPriceEnabled},
             {QStringLiteral("minimumSupplementPrice"), minimumSupplementPrice},
         }},
        {inheritanceKey,
         docdb::Map{
             {QStringLiteral("forceCategoryVatInheritance"), forceCategoryVatInheritance},
             {QStringLiteral("forceCategoryPrinterInheritance"), forceCategoryPrinterInheritance},
         }},
        {compositionKey,
         docdb::Map{
             {QStringLiteral("articleConstitutionEnabled"), articleConstitutionEnabled},
             {QStringLiteral("printConstituentsOnProductionTickets"), printConstituentsOnProductionTickets},
             {QStringLiteral("mandatorySupplementsEnabled"), mandatorySupplementsEnabled},
         }},
        {pieceSaleKey, docdb::Map{{QStringLiteral("pieceSaleOrderingEnabled"), pieceSaleOrderingEnabled}}},
        {orderFlowKey,
         docdb::Map{{QStringLiteral("autoClosePaidOrdersToCashRegister"), autoClosePaidOrdersToCashRegister}}},
        {QStringLiteral("updatedAt"), fields::dateValue(updatedAt)},
    };
}

// No clear flags are needed because no rule is optional; to reset one, the caller passes its value
// from defaults.
CatalogRules CatalogRules::copyWith(const Changes &changes) const
{
    using core::copying::assignIfGiven;
    CatalogRules r = *this;
    assignIfGiven(r.samePriceOnSiteAndTakeaway, changes.samePriceOnSiteAndTakeaway);
    assignIfGiven(r.sameVatOnSiteAndTakeaway, changes.sameVatOnSiteAndTakeaway);
    assignIfGiven(r.priceRequiredToSaveItem, changes.priceRequiredToSaveItem);
    assignIfGiven(r.minimumSupplementPriceEnabled, changes.minimumSupplementPriceEnabled);
    // Not tied to the switch above it: giving only a price of 3.5 stores 3.5 and leaves the rule
    // on or off as it was.
    assignIfGiven(r.minimumSupplementPrice, changes.minimumSupplementPrice);
    assignIfGiven(r.forceCategoryVatInheritance, changes.forceCategoryVatInheritance);
    assignIfGiven(r.forceCategoryPrinterInheritance, changes.forceCategoryPrinterInheritance);
    assignIfGiven(r.articleConstitutionEnabled, changes.articleConstitutionEnabled);
    assignIfGiven(r.printConstituentsOnProductionTickets, changes.printConstituentsOnProductionTickets);
    assignIfGiven(r.mandatorySupplementsEnabled, changes.mandatorySupplementsEnabled);
    assignIfGiven(r.pieceSaleOrderingEnabled, changes.pieceSaleOrderingEnabled);
    assignIfGiven(r.autoClosePaidOrdersToCashRegister, changes.autoClosePaidOrdersToCashRegister);
    return r;
}

} // namespace catalog
