/*
 * Checks the catalogue picker's rules as plain functions, with no page, store or event loop. Two
 * helpers build small categories and articles, and tables of cases feed them to the pricing,
 * search, swipe, category and recent-entry rules. The last two tests cover the quantity dialog,
 * whose confirmation depends on the order of calls, and the parsing of typed prices.
 */
#include "features/ordering/presentation/catalog_picker_memory.h"
#include "features/ordering/presentation/catalog_picker_rules.h"
#include "features/ordering/presentation/manual_quantity_dialog_model.h"

#include <gtest/gtest.h>

using namespace orders;
using namespace ordering;

namespace {

// The id doubles as the name. By default the category can be sold by the piece but is not split
// further.
catalog::CatalogCategory category(const QString &id, int divisibility = 1, bool divisible = true)
{
    catalog::CatalogCategory c;
    c.id = id;
    c.name = id;
    c.isDivisibleInSupplements = divisible;
    c.pieceSaleEnabled = true;
    c.divisibilityQuantity = divisibility;
    return c;
}

// An omitted price stays empty, which differs from a price of zero.
catalog::CatalogItem item(const QString &id, std::optional<double> onSite, std::optional<double> takeaway = {})
{
    catalog::CatalogItem i;
    i.id = id;
    i.name = id;
    i.priceOnSite = onSite;
    i.priceTakeaway = takeaway;
    return i;
}

} // namespace

TEST(CatalogPickerRules, UnitPriceAndItsText)
{
    struct Case {
        int divisibility;
        std::optional<double> onSite, takeaway;
        RoomOrderSaleMode sale;
        RoomOrderDisplayMode display;
        QString text;
    };
    // Piece price is the price over the divisibility, 12.00 / 6 = 2.00, and a divisibility of 0
    // leaves it whole. Normal mode ignores the divisibility. When the price for the sale mode is
    // absent, the other one is used, in both directions.
    const std::vector<Case> cases{
        {6, 12.0, {}, RoomOrderSaleMode::onSite, RoomOrderDisplayMode::piece, "2.00 EUR / piece"},
        {0, 12.0, {}, RoomOrderSaleMode::onSite, RoomOrderDisplayMode::piece, "12.00 EUR / piece"},
        {6, 12.5, {}, RoomOrderSaleMode::onSite, RoomOrderDisplayMode::normal, "12.50 EUR"},
        {1, 9.0, 7.0, RoomOrderSaleMode::takeaway, RoomOrderDisplayMode::normal, "7.00 EUR"},
        {1, 9.0, {}, RoomOrderSaleMode::takeaway, RoomOrderDisplayMode::normal, "9.00 EUR"},
        {1, {}, 4.0, RoomOrderSaleMode::onSite, RoomOrderDisplayMode::normal, "4.00 EUR"},
    };
    for (const auto &c : cases) {
        const auto cat = category("c", c.divisibility);
        const auto it = item("i", c.onSite, c.takeaway);
        const CatalogSearchEntry entry{cat, it, resolveUnitPrice(cat, it, c.sale, c.display)};
        EXPECT_EQ(catalogEntryPriceText(entry, c.display == RoomOrderDisplayMode::piece), c.text);
    }
    // The prompt replaces the price whatever the unit price is, so the 0 passed here is not shown.
    auto random = item("r", {});
    random.priceMode = catalog::CatalogPriceMode::random;
    EXPECT_EQ(catalogEntryPriceText({category("c"), random, 0}, false), "Prix a saisir");
}

TEST(CatalogPickerRules, SearchKeyMatchingAndOrder)
{
    EXPECT_EQ(catalogSearchKey("Pizza", RoomOrderDisplayMode::normal, {category("c1"), category("c2")}),
              "catalog|pizza|normal|c1|c2");
    // The prefix takes part in the match, so "boi co" finds BOI Coca but not the same article in a
    // category without a prefix.
    auto drinks = category("boissons");
    drinks.categoryPrefix = "BOI";
    EXPECT_TRUE(catalogSearchMatches(drinks, item("Coca", 2.0), "boi co"));
    EXPECT_FALSE(catalogSearchMatches(category("x"), item("Coca", 2.0), "boi co"));
    // A draft without a price is left out even when its name matches.
    auto draft = item("Coca", 2.0);
    draft.isDraftWithoutPrice = true;
    EXPECT_FALSE(catalogSearchMatches(drinks, draft, "coca"));

    // Names starting with the query come first, then the category decides, Apéritifs before
    // Boissons. That is why "Pizza z" precedes "Pizza b" and "Mini pizza" precedes "Jus de pizza".
    auto b = category("b");
    b.name = "Boissons";
    auto a = category("a");
    a.name = "Apéritifs";
    QList<CatalogSearchEntry> results{{b, item("Jus de pizza", 1)}, {b, item("Pizza b", 1)}, {a, item("Pizza z", 1)},
                                      {a, item("Mini pizza", 1)}};
    sortCatalogSearchResults(results, "pizza");
    QStringList names;
    for (const auto &e : results)
        names << e.item.name;
    EXPECT_EQ(names, QStringList({"Pizza z", "Pizza b", "Mini pizza", "Jus de pizza"}));
}

TEST(CatalogPickerRules, SwipeBetweenCategories)
{
    const QList<catalog::CatalogCategory> shown{category("a"), category("b"), category("c")};
    struct Case {
        QPointF end;
        QString selected;
        int target;
    };
    // A swipe needs at least 48 across and must be more horizontal than vertical, so 47 and the
    // diagonal give -1. Left means next and right means previous, with no wrap at either end. An
    // absent selection counts as the first category, so a left swipe leads to index 1.
    const std::vector<Case> cases{
        {{-47, 0}, "b", -1},  {{-48, 0}, "b", 2},  {{48, 0}, "b", 0},  {{60, 60}, "b", -1},
        {{60, 0}, "a", -1},   {{-60, 0}, "c", -1}, {{-60, 10}, "absent", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(adjacentCategoryIndex(shown, c.selected, swipeDelta({0, 0}, c.end)), c.target)
            << c.end.x() << "," << c.end.y() << " from " << c.selected.toStdString();
}

TEST(CatalogPickerRules, ShownCategoriesAndPieceDisplay)
{
    auto supplements = category("s");
    supplements.isSupplementCategory = true;
    auto inactive = category("i");
    inactive.active = false;
    auto plain = category("p", 1, false);
    // Supplement and inactive categories are hidden in both modes. "p" cannot be divided, so it
    // shows in normal mode only.
    const QList<catalog::CatalogCategory> all{supplements, inactive, plain, category("piz", 6)};

    auto shown = shownCatalogCategories(all, catalog::CatalogRules::defaults, RoomOrderDisplayMode::piece);
    ASSERT_EQ(shown.categories.size(), 1);
    EXPECT_EQ(shown.categories[0].id, "piz");

    // With piece ordering switched off, a request for piece display falls back to normal, which
    // brings "p" back next to "piz".
    auto rules = catalog::CatalogRules::defaults;
    rules.pieceSaleOrderingEnabled = false;
    shown = shownCatalogCategories(all, rules, RoomOrderDisplayMode::piece);
    EXPECT_FALSE(shown.pieceDisplayAvailable);
    EXPECT_EQ(shown.displayMode, RoomOrderDisplayMode::normal);
    EXPECT_EQ(shown.categories.size(), 2);

    // The current choice is tried first, then the remembered one, then the first shown category.
    EXPECT_EQ(resolveSelectedCategory(shown.categories, QString("gone"), QString("piz")), "piz");
    EXPECT_EQ(resolveSelectedCategory(shown.categories, std::nullopt, QString("gone")), "p");
}

TEST(CatalogPickerRules, RecentEntries)
{
    QList<RecentCatalogEntry> recents;
    const auto cat = category("c");
    // Newest first, at most eight kept: after adding 0 to 8, entry 0 has dropped out.
    for (int i = 0; i < 9; ++i)
        recents = withRecentEntry(recents, {cat, item(QString::number(i), 1.0), 1.0}, false);
    ASSERT_EQ(recents.size(), 8);
    EXPECT_EQ(recents.front().entry.item.id, "8");
    EXPECT_EQ(recents.back().entry.item.id, "1");

    // Adding 3 again moves it to the front without a duplicate. The same article by the piece is a
    // separate entry, so it takes the front and pushes out the oldest, 1.
    recents = withRecentEntry(recents, {cat, item("3", 5.0), 5.0}, false);
    recents = withRecentEntry(recents, {cat, item("3", 5.0), 5.0}, true);
    EXPECT_EQ(recents.size(), 8);
    EXPECT_EQ(recents[1].entry.item.id, "3");
    // Entries are filtered by mode and by shown category, then cut to six: seven normal ones
    // remain here, and six are returned.
    EXPECT_EQ(quickAccessEntries(recents, true, {cat}).size(), 1);
    EXPECT_EQ(quickAccessEntries(recents, false, {cat}).size(), 6);
    EXPECT_TRUE(quickAccessEntries(recents, false, {category("other")}).isEmpty());
}

TEST(ManualQuantityDialog, LargeValuesAreConfirmedTwice)
{
    ManualQuantityDialogModel dialog;
    dialog.start(2);
    EXPECT_EQ(dialog.helperText(), "0 retire la selection.");
    dialog.setText("999");
    EXPECT_EQ(dialog.submitValue(), 999);
    // From 1000 up, the first submit returns nothing and only arms the confirmation, while 999
    // passes at once.
    dialog.setText("1000");
    EXPECT_EQ(dialog.submitValue(), std::nullopt);
    EXPECT_EQ(dialog.submitLabel(), "Confirmer");
    EXPECT_EQ(dialog.helperText(), "Vous avez saisi 1000 articles. Appuyez encore sur Confirmer.");
    // Editing the text disarms the confirmation, so the new value needs two submits of its own.
    dialog.setText("1001");
    EXPECT_EQ(dialog.submitLabel(), "Appliquer");
    EXPECT_EQ(dialog.submitValue(), std::nullopt);
    EXPECT_EQ(dialog.submitValue(), 1001);
    dialog.setText("");
    EXPECT_EQ(dialog.submitValue(), std::nullopt);
    EXPECT_EQ(dialog.errorText(), "Entrez un nombre valide.");
    // Zero is a valid answer, the one that removes the selection, unlike an empty text.
    dialog.setText("0");
    EXPECT_EQ(dialog.submitValue(), 0);
}

TEST(RandomPrice, Parsing)
{
    // Comma and dot both work and outer blanks are ignored. Zero is allowed, negatives are not.
    // "inf" and "nan" need their own refusal, because Qt's number parsing accepts them as doubles.
    const std::vector<std::pair<QString, std::optional<double>>> cases{
        {"12,5", 12.5}, {" 12.5 ", 12.5}, {"0", 0.0}, {"-1", std::nullopt},
        {"", std::nullopt}, {"abc", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt}};
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(parseRandomPrice(text), expected) << text.toStdString();
}
