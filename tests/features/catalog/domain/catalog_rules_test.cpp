/*
 * Checks how the catalog rules are read from a stored map, which defaults apply and how the rules
 * are written back in groups. A missing document, a group of the wrong type or a switch that is
 * not a boolean falls back to the defaults, while a price of the wrong type rejects the document.
 */
#include "features/catalog/domain/catalog_read_error.h"
#include "features/catalog/domain/catalog_rules.h"

#include <gtest/gtest.h>

using namespace catalog;
using docdb::Array;
using docdb::Map;
using docdb::Value;

TEST(CatalogRulesRead, MissingOrEmptyDocumentGivesTheDefaults)
{
    for (const auto &map : {std::optional<Map>{}, std::optional<Map>{Map{}}}) {
        const auto rules = CatalogRules::fromMap(map);
        EXPECT_EQ(rules, CatalogRules::defaults);
    }
    // The defaults are also checked one by one, since the comparison above would still pass if one
    // of them were changed.
    const auto &d = CatalogRules::defaults;
    EXPECT_FALSE(d.samePriceOnSiteAndTakeaway || d.sameVatOnSiteAndTakeaway || d.priceRequiredToSaveItem
                 || d.minimumSupplementPriceEnabled || d.forceCategoryVatInheritance
                 || d.forceCategoryPrinterInheritance || d.printConstituentsOnProductionTickets);
    EXPECT_TRUE(d.articleConstitutionEnabled && d.mandatorySupplementsEnabled && d.pieceSaleOrderingEnabled
                && d.autoClosePaidOrdersToCashRegister);
    EXPECT_EQ(d.minimumSupplementPrice, 2.0);
}

// The text "true" does not switch a rule on, and 0 does not switch one off. The array in place of
// the inheritance group is ignored whole, so its rules stay false. The number 3 is accepted as
// 3.0, but the text "3" throws.
TEST(CatalogRulesRead, OnlyRealBooleansCountAndOddGroupsReadAsDefaults)
{
    const auto rules = CatalogRules::fromMap(Map{
        {"pricing", Map{{"priceRequiredToSaveItem", "true"}, {"minimumSupplementPrice", 3}}},
        {"composition", Map{{"articleConstitutionEnabled", false}, {"mandatorySupplementsEnabled", 0}}},
        {"pieceSale", Map{{"pieceSaleOrderingEnabled", "false"}}},
        {"inheritance", Array{true, true}},
        {"orderFlow", Map{{"autoClosePaidOrdersToCashRegister", Value()}}},
    });
    EXPECT_FALSE(rules.priceRequiredToSaveItem);
    EXPECT_EQ(rules.minimumSupplementPrice, 3.0);
    EXPECT_FALSE(rules.articleConstitutionEnabled);
    EXPECT_TRUE(rules.mandatorySupplementsEnabled);
    EXPECT_TRUE(rules.pieceSaleOrderingEnabled);
    EXPECT_FALSE(rules.forceCategoryVatInheritance);
    EXPECT_TRUE(rules.autoClosePaidOrdersToCashRegister);

    EXPECT_THROW(CatalogRules::fromMap(Map{{"pricing", Map{{"minimumSupplementPrice", "3"}}}}), CatalogReadError);
}

TEST(CatalogRulesWrite, GroupsEveryValueAndReadsBack)
{
    // Each value differs from its default, so a key lost in writing or reading would show up in
    // the final comparison.
    const auto rules = CatalogRules::defaults.copyWith(
        {.samePriceOnSiteAndTakeaway = true, .minimumSupplementPrice = 2.5, .autoClosePaidOrdersToCashRegister = false});
    // Five milliseconds must be written as ".005", padded to three digits. The time is stored
    // beside the rules but is not one of them, so reading the map back gives equal rules.
    const auto map = rules.toMap(QDateTime(QDate(2026, 12, 14), QTime(10, 0, 0, 5)));
    EXPECT_EQ(map.value("updatedAt"), Value("2026-12-14T10:00:00.005"));
    EXPECT_EQ(docdb::fieldAt(map, "pricing.minimumSupplementPrice"), Value(2.5));
    EXPECT_EQ(docdb::fieldAt(map, "orderFlow.autoClosePaidOrdersToCashRegister"), Value(false));
    EXPECT_EQ(CatalogRules::fromMap(map), rules);
}
