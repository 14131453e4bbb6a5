/*
 * Checks the models behind the category, article and constitution dialogs without showing any
 * window. Each test builds a model from its inputs, edits it through properties and methods as a
 * form would, then looks at the displayed texts and at the object returned by result(). Much of it
 * concerns what happens to values that are hidden, inherited, switched off by a rule or no longer
 * offered. Some of these must survive the edit and others must be dropped.
 */
#include "features/catalog/presentation/catalog_category_dialog_model.h"
#include "features/catalog/presentation/catalog_item_constitution_dialog_model.h"
#include "features/catalog/presentation/catalog_item_dialog_model.h"

#include <gtest/gtest.h>

using namespace catalog;

namespace {

CatalogCategory category(const QString &id, const QString &name)
{
    CatalogCategory c;
    c.id = id;
    c.name = name;
    return c;
}

} // namespace

TEST(CatalogCategoryDialogTest, DivisibilityTextReadsAsWholeNumberOrOne)
{
    // Spaces around the number and a leading plus sign are accepted. Text that is not a whole
    // number gives 1, so "6.5" is not rounded to 6. Zero and negative numbers pass through
    // unchanged.
    const std::vector<std::pair<QString, int>> cases{
        {"6", 6}, {" 6 ", 6}, {"6.5", 1}, {"abc", 1}, {"", 1}, {"0", 0}, {"-2", -2}, {"+3", 3}};
    for (const auto &[text, expected] : cases) {
        CatalogCategoryDialogModel dialog({}, std::nullopt);
        // Properties are set by name. Qt takes an unknown name as a new dynamic property, so a
        // misspelt one would leave the model unchanged and show up only in the result.
        dialog.setProperty("divisibilityText", text);
        EXPECT_EQ(dialog.result().divisibilityQuantity, expected) << text.toStdString();
    }
}

TEST(CatalogCategoryDialogTest, NoPrinterSwitchHidesRolesWithoutForgettingThem)
{
    auto stored = category("c1", "Boissons");
    stored.printerRoles = {"bar"}; // no bar printer is available now
    CatalogCategoryDialogModel dialog({PrinterRole::caisse, PrinterRole::cuisine}, stored);
    EXPECT_EQ(dialog.title(), "Modifier la catégorie");
    EXPECT_EQ(dialog.confirmText(), "Enregistrer");
    // The stored "bar" role gets no row because it is not available, yet the results below still
    // contain it.
    EXPECT_EQ(dialog.printerOptions()->rowCount(), 2);

    // Selected in the reverse of the expected order, to show that the returned roles do not depend
    // on the order of the clicks.
    dialog.setRoleSelected("cuisine", true);
    dialog.setRoleSelected("caisse", true);
    EXPECT_EQ(dialog.result().printerRoles, (QStringList{"bar", "caisse", "cuisine"}));

    // The switch empties the returned roles but not the selection held by the model, so turning it
    // off again brings back all three, including the unavailable one.
    dialog.setProperty("allowsNoPrinter", true);
    EXPECT_TRUE(dialog.result().printerRoles.isEmpty());
    EXPECT_TRUE(dialog.result().allowsNoPrinter);
    dialog.setProperty("allowsNoPrinter", false);
    EXPECT_EQ(dialog.result().printerRoles, (QStringList{"bar", "caisse", "cuisine"}));
}

TEST(CatalogCategoryDialogTest, NewCategoryStartsFromDefaultsAndReturnsTrimmedTexts)
{
    // No stored category means a new one, which changes the title and button and starts from the
    // type's defaults.
    CatalogCategoryDialogModel dialog({}, std::nullopt);
    EXPECT_EQ(dialog.title(), "Ajouter une catégorie");
    EXPECT_EQ(dialog.confirmText(), "Ajouter");
    EXPECT_EQ(dialog.printerOptions()->rowCount(), 0);
    dialog.setProperty("name", "  Desserts ");
    dialog.setProperty("categoryPrefix", " DES ");
    dialog.setProperty("pieceSalePrefix", " PCS ");
    dialog.setProperty("pieceSaleEnabled", true);
    dialog.setProperty("vatTakeaway", 5.5);
    // Hidden while not divisible, yet still returned.
    const auto result = dialog.result();
    EXPECT_EQ(result.name, "Desserts");
    EXPECT_EQ(result.categoryPrefix, "DES");
    EXPECT_EQ(result.pieceSalePrefix, "PCS");
    EXPECT_TRUE(result.pieceSaleEnabled);
    EXPECT_FALSE(result.isDivisibleInSupplements);
    EXPECT_EQ(result.vatOnSite, 10.0);
    EXPECT_EQ(result.vatTakeaway, 5.5);
    EXPECT_EQ(result.divisibilityQuantity, 1);
}

namespace {

// The two categories differ in VAT rates, printer roles and divisibility, so a test can tell from
// the result which of them a value came from.
struct ItemDialogFixture : ::testing::Test {
    CatalogCategory plats = [] {
        auto c = category("plats", "Plats");
        c.vatOnSite = 10;
        c.vatTakeaway = 5.5;
        c.printerRoles = {"cuisine"};
        c.isDivisibleInSupplements = true;
        return c;
    }();
    CatalogCategory boissons = [] {
        auto c = category("boissons", "Boissons");
        c.vatOnSite = 20;
        c.vatTakeaway = 20;
        c.printerRoles = {"bar"};
        return c;
    }();

    // The dialog opens on "plats" with both categories on offer. Passing no item gives a new
    // article.
    CatalogItemDialogInputs inputs(CatalogRules rules = CatalogRules::defaults,
                                   std::optional<CatalogItem> item = std::nullopt) const
    {
        CatalogItemDialogInputs in;
        in.category = plats;
        in.rules = rules;
        in.offeredCategories = {plats, boissons};
        in.availableRoles = {PrinterRole::caisse, PrinterRole::bar, PrinterRole::cuisine};
        in.initialItem = std::move(item);
        return in;
    }
};

} // namespace

// Comma and point both work as the decimal sign. A currency sign, an exponent or a hexadecimal
// form makes the price absent, and so do words that a number parser may accept, such as "NaN" and
// "Infinity".
TEST_F(ItemDialogFixture, PriceTextsReadAsFiniteDecimalsOnly)
{
    const std::vector<std::pair<QString, std::optional<double>>> cases{
        {"12,5", 12.5}, {"12.50", 12.5}, {"   ", std::nullopt}, {"12 €", std::nullopt},
        {"NaN", std::nullopt}, {"Infinity", std::nullopt}, {"0x10", std::nullopt}, {"1e3", std::nullopt}};
    for (const auto &[text, expected] : cases) {
        CatalogItemDialogModel dialog(inputs());
        dialog.price()->setProperty("onSiteText", text);
        EXPECT_EQ(dialog.result().values.priceOnSite, expected) << text.toStdString();
    }
}

TEST_F(ItemDialogFixture, RulesShapePricesAndVat)
{
    auto rules = CatalogRules::defaults.copyWith({.samePriceOnSiteAndTakeaway = true, .sameVatOnSiteAndTakeaway = true});
    CatalogItemDialogModel same(inputs(rules));
    EXPECT_EQ(same.price()->onSiteLabel(), "Prix");
    EXPECT_FALSE(same.price()->showTakeaway());
    EXPECT_EQ(same.price()->note(), "Le prix emporte reprendra automatiquement le prix saisi.");
    same.price()->setProperty("onSiteText", "9");
    same.price()->setProperty("takeawayText", "4"); // left from an earlier edit
    same.vat()->setProperty("inherits", false);
    // The on-site rate of 20 has to be returned for takeaway as well, although 5.5 is set there.
    // The typed takeaway price of 4 gives way to 9 in the same way.
    same.vat()->setProperty("onSite", 20.0);
    same.vat()->setProperty("takeaway", 5.5);
    auto values = same.result().values;
    EXPECT_EQ(values.priceTakeaway, 9.0);
    EXPECT_EQ(values.vatOnSite, 20.0);
    EXPECT_EQ(values.vatTakeaway, 20.0);

    CatalogItemDialogModel required(inputs(CatalogRules::defaults.copyWith({.priceRequiredToSaveItem = true})));
    EXPECT_EQ(required.price()->note(), "Le prix est obligatoire pour enregistrer cet article.");
    CatalogItemDialogModel draft(inputs());
    EXPECT_EQ(draft.price()->note(), "Sans prix saisi, le produit sera enregistre comme brouillon archive.");
    EXPECT_EQ(draft.vat()->onSiteLabel(), "TVA sur place produit");

    // A price is typed before the mode changes, to show that random mode drops both prices from
    // the result even when text remains.
    draft.price()->setProperty("onSiteText", "9");
    draft.price()->setMode(CatalogPriceMode::random);
    EXPECT_FALSE(draft.price()->shown());
    values = draft.result().values;
    EXPECT_FALSE(values.priceOnSite.has_value());
    EXPECT_FALSE(values.priceTakeaway.has_value());
    // An inherited rate is returned as absent and not copied from the category.
    EXPECT_FALSE(values.vatOnSite.has_value()); // inherited
}

TEST_F(ItemDialogFixture, CategoryChangeFollowsInheritanceOnly)
{
    CatalogItemDialogModel inheriting(inputs());
    // "plats" is divisible, so the switch is shown and can be set. "boissons" is not, so after the
    // change the switch disappears and the result has it off.
    inheriting.supplements()->setProperty("excludeFromDivision", true);
    EXPECT_TRUE(inheriting.supplements()->showExcludeSwitch());
    inheriting.selectCategory("boissons");
    EXPECT_EQ(inheriting.vat()->subtitle(), "Sur place : 20 % - Emporter : 20 %");
    EXPECT_EQ(inheriting.printers()->subtitle(), "bar");
    EXPECT_FALSE(inheriting.supplements()->showExcludeSwitch());
    // Inheritance is switched off after the change of category, so the article's own values start
    // from those of "boissons", 20 % and "bar".
    inheriting.vat()->setProperty("inherits", false);
    inheriting.printers()->setProperty("inherits", false);
    auto result = inheriting.result();
    EXPECT_EQ(result.categoryId, "boissons");
    EXPECT_EQ(result.values.vatOnSite, 20.0);
    EXPECT_EQ(result.values.printerRoles, QStringList{"bar"});
    EXPECT_FALSE(result.values.excludeFromSupplementsDivision);

    // The opposite order: inheritance is switched off while "plats" is selected, so the article
    // keeps 10 % and 5.5 % when the category changes.
    CatalogItemDialogModel own(inputs());
    own.vat()->setProperty("inherits", false);
    own.printers()->setProperty("inherits", false);
    // Taking "cuisine" out and putting it back before adding "bar" makes the order of selection
    // differ from the expected result.
    own.printers()->setRoleSelected("cuisine", false);
    own.printers()->setRoleSelected("cuisine", true);
    own.printers()->setRoleSelected("bar", true);
    own.selectCategory("boissons");
    result = own.result();
    EXPECT_EQ(result.values.vatOnSite, 10.0);
    EXPECT_EQ(result.values.vatTakeaway, 5.5);
    EXPECT_EQ(result.values.printerRoles, (QStringList{"bar", "cuisine"}));

    own.selectCategory("gone"); // no longer offered: the dialog's category
    EXPECT_EQ(own.result().categoryId, "plats");
}

TEST_F(ItemDialogFixture, EditedArticleKeepsStoredValuesThatRulesDoNotDrop)
{
    CatalogItem item;
    item.id = "i1";
    item.categoryId = "plats";
    item.name = "Assiette";
    item.priceMode = CatalogPriceMode::zero;
    item.priceOnSite = 0.0;
    item.priceTakeaway = 0.0;
    item.requiresMandatorySupplement = true;
    // This category is not among those offered, yet it must come back unchanged. Opening and
    // saving the dialog must not erase a link it cannot display.
    item.requiredSupplementCategoryId = "old-supplements";
    item.constituents = {{"x", "sauces", "Mayo"}};

    CatalogItemDialogModel dialog(inputs(CatalogRules::defaults, item));
    EXPECT_EQ(dialog.title(), "Modifier l'article");
    EXPECT_EQ(dialog.constitutionButtonText(), "Constitution (1)");
    // Going from zero to fixed mode shows the stored price of 0.0 as "0.00", with a point and two
    // decimals.
    dialog.price()->setMode(CatalogPriceMode::fixed);
    EXPECT_EQ(dialog.price()->property("onSiteText").toString(), "0.00");
    auto values = dialog.result().values;
    EXPECT_EQ(values.requiredSupplementCategoryId, QString("old-supplements"));
    EXPECT_EQ(values.constituents.size(), 1);

    // The same article with both features switched off by the rules: its constituents, the
    // supplement requirement and the linked category are now dropped from the result.
    const auto off = CatalogRules::defaults.copyWith({.articleConstitutionEnabled = false,
                                                      .mandatorySupplementsEnabled = false});
    CatalogItemDialogModel limited(inputs(off, item));
    values = limited.result().values;
    EXPECT_TRUE(values.constituents.isEmpty());
    EXPECT_FALSE(values.requiresMandatorySupplement);
    EXPECT_FALSE(values.requiredSupplementCategoryId.has_value());
}

namespace {

CatalogItem article(const QString &id, const QString &name, std::optional<double> price, bool active = true)
{
    CatalogItem item;
    item.id = id;
    item.name = name;
    item.priceOnSite = price;
    item.active = active;
    return item;
}

// Flattens the groups into one list of names in display order, so a single comparison covers both
// the filtering and the sorting.
QStringList names(const QVariantList &groups)
{
    QStringList result;
    for (const auto &group : groups) {
        for (const auto &row : group.toMap().value("items").toList())
            result << row.toMap().value("name").toString();
    }
    return result;
}

// Mayo is listed before Ketchup so that sorting by name becomes visible, and Salade has no price
// so that the search also meets an article without one.
const QList<CatalogSupplementGroup> sauceGroups{
    {category("sauces", "Sauces"), {article("m", "Mayo", 0.5), article("k", "Ketchup", 4.5)}},
    {category("garnitures", "Garnitures"), {article("f", "Frites", 2.0), article("s", "Salade", std::nullopt)}},
};

} // namespace

TEST(CatalogConstitutionDialogTest, SearchMatchesNamesCategoryAndPointPrice)
{
    // An empty search shows everything, with groups in the order given and articles by name.
    // Prices match as written with a point, so "4,5" finds nothing. Spaces and case are ignored,
    // and a match on the category name brings in its whole group.
    const std::vector<std::pair<QString, QStringList>> cases{
        {"", {"Ketchup", "Mayo", "Frites", "Salade"}},
        {"4.5", {"Ketchup"}},
        {"4,5", {}},
        {" SAUC ", {"Ketchup", "Mayo"}},
        {"sal", {"Salade"}},
    };
    for (const auto &[query, expected] : cases) {
        CatalogItemConstitutionDialogModel dialog(sauceGroups, {});
        dialog.setSearchText(query);
        EXPECT_EQ(names(dialog.visibleGroups()), expected) << query.toStdString();
    }
    CatalogItemConstitutionDialogModel dialog(sauceGroups, {});
    dialog.setSearchText("zzz");
    EXPECT_EQ(dialog.emptyText(), "Aucun constituant ne correspond a cette recherche.");
}

TEST(CatalogConstitutionDialogTest, SelectionFollowsGroupsChipsAndSortsTheResult)
{
    // This article is in none of the groups, as when it has been archived since it was chosen. It
    // still has to be counted, shown as a chip and returned.
    const CatalogItemConstituent archived{"old", "sauces", "Aioli"};
    CatalogItemConstitutionDialogModel dialog(sauceGroups, {{"s", "garnitures", "Salade"}, archived});
    EXPECT_EQ(dialog.counterText(), "2 constituant(s) selectionne(s).");
    // Selected first within a group.
    EXPECT_EQ(names(dialog.visibleGroups()), (QStringList{"Ketchup", "Mayo", "Salade", "Frites"}));

    // Selecting a group acts on the rows left by the search, so this adds Mayo and leaves Ketchup
    // out. Ketchup is then added by hand to give the later deselection something to remove.
    dialog.setSearchText("may");
    dialog.setGroupSelection("sauces", true);
    dialog.setSearchText("");
    dialog.toggleItem("sauces", "k", true);
    dialog.setSearchText("ket");
    dialog.setGroupSelection("sauces", false); // only the visible Ketchup
    dialog.setSearchText("");
    // Mayo is the one selected out of the two articles in the group. Aioli has the same category
    // but is not in the group, so it is not counted.
    EXPECT_EQ(dialog.visibleGroups().first().toMap().value("countText"), "1/2");

    QStringList chips;
    for (const auto &chip : dialog.chips())
        chips << chip.toMap().value("name").toString();
    // Chips are sorted by name alone, whereas the result below is sorted by category first and
    // then by name, which puts Salade before Aioli.
    EXPECT_EQ(chips, (QStringList{"Aioli", "Mayo", "Salade"}));

    const auto result = dialog.result();
    ASSERT_EQ(result.size(), 3);
    EXPECT_EQ(result[0].name, "Salade"); // garnitures < sauces
    EXPECT_EQ(result[1], archived);
    EXPECT_EQ(result[2].name, "Mayo");

    // A chip's key is the category id and the article id joined by "::". It is the way to remove
    // an article that has no row in the groups.
    dialog.removeChip("sauces::old");
    EXPECT_EQ(dialog.result().size(), 2);
}

TEST(CatalogConstitutionDialogTest, WithoutGroupsReturnsTheCurrentConstituentsSorted)
{
    // Given in reverse order to show that the constituents are sorted even when there are no
    // groups to choose from.
    CatalogItemConstitutionDialogModel dialog({}, {{"b", "z", "Beta"}, {"a", "a", "alpha"}});
    EXPECT_FALSE(dialog.hasGroups());
    const auto result = dialog.result();
    EXPECT_EQ(result.first().name, "alpha");
    CatalogItemConstitutionDialogModel empty({}, {});
    // Selecting an article that is in no group has no effect, so the text still asks for a choice.
    // The same call with groups present counts one.
    empty.toggleItem("sauces", "m", true);
    EXPECT_EQ(empty.counterText(), "Selectionnez les articles qui constituent ce produit.");
    CatalogItemConstitutionDialogModel one(sauceGroups, {});
    one.toggleItem("sauces", "m", true);
    EXPECT_EQ(one.counterText(), "1 constituant(s) selectionne(s).");
}
