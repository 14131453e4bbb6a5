/*
 * Checks the French wording and the list rules of the catalog screens by calling plain functions
 * on hand-built categories, articles and printer settings. Settings are first turned into printers
 * by catalogPrintersOf; the resulting labels feed the tile rows, while the printers themselves
 * decide which roles can be used. Filtering and drag moves are checked on small lists, where a
 * refused move comes back as no value. The expected strings are exact, so a changed separator,
 * decimal sign or accent breaks a test.
 */
#include "features/catalog/presentation/catalog_presentation_text.h"
#include "features/catalog/presentation/catalog_printer_settings.h"
#include "features/printing/application/catalog_printers_binding.h"

#include <gtest/gtest.h>

using namespace catalog;
using namespace catalog::presentation;

TEST(CatalogTileTextTest, VatLabelsDifferBetweenTileAndDetails)
{
    // The two labels agree on 5.5, 10 and 20 but part on 7: the tile prints the real rate with a
    // dot, "7.0 %", while the details label falls back to "10 %".
    const std::vector<std::tuple<double, QString, QString>> cases{
        {5.5, "5,5 %", "5,5 %"}, {10, "10 %", "10 %"}, {20, "20 %", "20 %"}, {7, "7.0 %", "10 %"}};
    for (const auto &[rate, tile, details] : cases) {
        EXPECT_EQ(categoryTileVatLabel(rate), tile);
        EXPECT_EQ(vatOptionLabel(rate), details);
    }
}

TEST(CatalogTileTextTest, CategoryAndArticleRows)
{
    CatalogCategory category;
    category.vatOnSite = 7;
    category.vatTakeaway = 5.5;
    category.active = false;
    // Null printers give no labels, yet the row is still built; for a category the text then stops
    // after the colon, where an article says "Aucune imprimante".
    auto row = categoryTileRow(category, printerLabels(nullptr));
    EXPECT_EQ(row.value("vatText"), "Salle : 7.0 % • Emporter : 5,5 %");
    EXPECT_EQ(row.value("printersText"), "Imprimantes : ");
    EXPECT_EQ(row.value("toggleLabel"), "Réactiver");

    CatalogItem draft;
    draft.active = false;
    // An article without a price shows a dash for both prices, so a missing price can't be read as
    // 0.00.
    draft.isDraftWithoutPrice = true;
    row = itemTileRow(draft, printerLabels(nullptr));
    EXPECT_EQ(row.value("priceText"), "Salle : — € • Emporter : — €");
    EXPECT_EQ(row.value("detailText"), "TVA : Salle 10 % • Emporter 10 % • Imprimantes : Aucune imprimante");
    EXPECT_EQ(row.value("chips").toStringList(), (QStringList{"TVA héritée", "Imprimantes héritées"}));

    CatalogItem priced;
    priced.priceOnSite = 12.5;
    priced.priceTakeaway = 13;
    // "bar" has a configured name, shown with its outer blanks removed; "custom" matches no
    // printer and is shown as its own key.
    priced.printerRoles = {"bar", "custom"};
    priced.inheritsCategoryVat = false;
    priced.requiresMandatorySupplement = true;
    printing::PrinterSettings settings;
    settings.bar.name = "  Bar terrasse ";
    const auto printers = printing::catalogPrintersOf(settings);
    row = itemTileRow(priced, printerLabels(&printers));
    EXPECT_EQ(row.value("priceText"), "Salle : 12.50 € • Emporter : 13.00 €");
    EXPECT_TRUE(row.value("detailText").toString().endsWith("Imprimantes : Bar terrasse • custom"));
    // Filling printerRoles does not remove the "Imprimantes héritées" chip, whereas clearing
    // inheritsCategoryVat does change the VAT one.
    EXPECT_EQ(row.value("chips").toStringList(),
              (QStringList{"TVA personnalisée", "Imprimantes héritées", "Supplément obligatoire"}));
    // The random mode wins over the two prices, which are still set.
    priced.priceMode = CatalogPriceMode::random;
    EXPECT_EQ(itemPriceLabel(priced), "Prix aléatoire");
}

TEST(CatalogPrinterSettingsTest, RolesNeedAnEnabledReachablePrinterWhileLabelsOnlyAName)
{
    EXPECT_TRUE(availablePrinterRoles(nullptr).isEmpty());
    printing::PrinterSettings settings;
    // Three ways to be judged: bar has an address but is not enabled, cuisine is enabled but its
    // address is blank, and caisse is embedded, so it counts without an address.
    settings.bar.name = " Bar terrasse ";
    settings.bar.ip = "10.0.0.5";
    settings.cuisine.enabled = true;
    settings.cuisine.ip = "  ";
    settings.caisse.enabled = true;
    settings.caisse.connectionType = printing::PrinterConnectionType::embedded;
    auto printers = printing::catalogPrintersOf(settings);
    EXPECT_EQ(availablePrinterRoles(&printers), QList<PrinterRole>{PrinterRole::caisse});
    settings.cuisine.ip = "10.0.0.6";
    printers = printing::catalogPrintersOf(settings);
    EXPECT_EQ(availablePrinterRoles(&printers), (QList<PrinterRole>{PrinterRole::caisse, PrinterRole::cuisine}));
    const auto labels = printerLabels(&printers);
    EXPECT_EQ(labels.value("bar"), "Bar terrasse");
    // No name was set for caisse, so its label is the default one; bar keeps its name although it
    // is not an available role.
    EXPECT_EQ(labels.value("caisse"), "Imprimante Caisse");
}

TEST(CatalogListRulesTest, ArticlesFilterByStatusNameAndPrinterKeys)
{
    CatalogItem burger;
    burger.name = "Burger";
    burger.printerRoles = {"bar"};
    CatalogItem tarte;
    tarte.name = "Tarte";
    tarte.active = false;
    const QList<CatalogItem> items{burger, tarte};
    const auto names = [&](const QString &text, CatalogStatusFilter filter) {
        QStringList result;
        for (const auto &item : filterItems(items, searchQuery(text), filter))
            result << item.name;
        return result;
    };
    // "bar" is not part of "Burger": the match comes from the printer key.
    EXPECT_EQ(names("bar", CatalogStatusFilter::all), QStringList{"Burger"});
    EXPECT_EQ(names(" TAR ", CatalogStatusFilter::all), QStringList{"Tarte"});
    EXPECT_EQ(names("   ", CatalogStatusFilter::all), (QStringList{"Burger", "Tarte"}));
    EXPECT_EQ(names("", CatalogStatusFilter::active), QStringList{"Burger"});
    EXPECT_EQ(names("tarte", CatalogStatusFilter::active), QStringList{});
    EXPECT_EQ(names("", CatalogStatusFilter::archived), QStringList{"Tarte"});
}

TEST(CatalogListRulesTest, DragPositionsCountBeforeRemoval)
{
    const QStringList list{"a", "b", "c"};
    // The target is a gap counted while the item is still in the list. Moving "a" from 0 to 2 puts
    // it between "b" and "c", and 3, the list's length, means the very end.
    EXPECT_EQ(movedList(list, 0, 3), (QStringList{"b", "c", "a"}));
    EXPECT_EQ(movedList(list, 2, 0), (QStringList{"c", "a", "b"}));
    EXPECT_EQ(movedList(list, 0, 2), (QStringList{"b", "a", "c"}));
    EXPECT_FALSE(movedList(list, 1, 2).has_value()); // lands where it was
    EXPECT_FALSE(movedList(list, 0, 4).has_value());
    EXPECT_FALSE(movedList(list, -1, 1).has_value());
}
