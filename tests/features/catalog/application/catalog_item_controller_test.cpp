/*
 * Checks how the controller turns an article form into a stored article under the catalog rules:
 * prices, drafts, inherited VAT and printers, supplements, and moves between categories. Rules are
 * passed in with each create or update call, so one test can mix several sets without saving them.
 * Results are read back by name through the fixture, and tests go to the stored document where the
 * exact stored value matters. A save without a usable price still succeeds as an archived draft
 * unless the rules require a price, so a successful result does not mean an active article.
 */
#include "catalog_controller_fixture.h"

#include <limits>

using namespace catalog;
using catalogtest::CatalogControllerTest;
using testsupport::runTask;

namespace {

// Neither value is finite, so as a price each is treated like a missing one.
const double infinity = std::numeric_limits<double>::infinity();
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const QString created = QStringLiteral("Article créé.");
const QString draft = QStringLiteral("Article enregistré comme brouillon archivé.");

} // namespace

// Runs one form per case in the same category. Each accepted case has its own name, so it cannot
// trip the duplicate check by accident.
TEST_F(CatalogControllerTest, ArticleFormIsCheckedAndResolvedUnderTheRules)
{
    const auto category = createCategory({.name = "Plats", .vatOnSite = 10.0, .vatTakeaway = 5.5, .printerRoles = {"cuisine"}});
    // Makes the " cola " case a duplicate, and counts in the total at the end.
    createItem(category, itemForm("Cola"));
    const auto samePrice = CatalogRules::defaults.copyWith({.samePriceOnSiteAndTakeaway = true});
    const auto priceRequired = CatalogRules::defaults.copyWith({.priceRequiredToSaveItem = true});
    const auto noExtras = CatalogRules::defaults.copyWith({.articleConstitutionEnabled = false, .mandatorySupplementsEnabled = false});
    const QList<CatalogItemConstituent> constituents{{"i1", "c1", "Frites"}};

    // The on-site price decides: without a valid one the article is a draft and even a given
    // takeaway price of 10 is dropped. A takeaway price of 0 counts as not given and becomes 12.
    // Own VAT needs both rates, so 20 on site alone is refused.
    const struct {
        const char *label;
        CatalogRules rules;
        CatalogItemFormValues values;
        QString message;
        std::optional<double> onSite;
        std::optional<double> takeaway;
        bool active;
    } cases[] = {
        {"takeaway 0 takes on-site", {}, {.name = "A", .priceOnSite = 12, .priceTakeaway = 0}, created, 12, 12, true},
        {"own takeaway", {}, {.name = "B", .priceOnSite = 12, .priceTakeaway = 10}, created, 12, 10, true},
        {"same price rule", samePrice, {.name = "C", .priceOnSite = 12, .priceTakeaway = 10}, created, 12, 12, true},
        {"no price: draft", {}, {.name = "D", .priceTakeaway = 10}, draft, {}, {}, false},
        {"negative price: draft", {}, {.name = "E", .priceOnSite = -3}, draft, {}, {}, false},
        {"infinite price: draft", {}, {.name = "F", .priceOnSite = infinity}, draft, {}, {}, false},
        {"no price refused", priceRequired, {.name = "G"}, "Le prix est obligatoire pour enregistrer un article.", {}, {}, false},
        {"NaN price refused", priceRequired, {.name = "H", .priceOnSite = notANumber},
         "Le prix est obligatoire pour enregistrer un article.", {}, {}, false},
        {"random keeps no price", {}, {.name = "I", .priceMode = CatalogPriceMode::random, .priceOnSite = 4}, created, {}, {}, true},
        {"zero stores 0", {}, {.name = "J", .priceMode = CatalogPriceMode::zero}, created, 0.0, 0.0, true},
        {"blank name", {}, itemForm("  "), "Le nom de l’article est obligatoire.", {}, {}, false},
        {"same normalised name", {}, itemForm(" cola "), "Un article avec ce nom existe déjà dans cette catégorie.", {}, {}, false},
        {"supplement without category", {}, {.name = "K", .priceOnSite = 3, .requiresMandatorySupplement = true,
                                             .requiredSupplementCategoryId = " "},
         "Veuillez sélectionner une catégorie de suppléments obligatoire.", {}, {}, false},
        {"own VAT missing", {}, {.name = "L", .priceOnSite = 3, .vatOnSite = 20, .inheritsCategoryVat = false},
         "Veuillez sélectionner les TVA sur place et à emporter.", {}, {}, false},
        {"own VAT not finite", {}, {.name = "M", .priceOnSite = 3, .vatOnSite = 20, .vatTakeaway = notANumber,
                                    .inheritsCategoryVat = false},
         "Veuillez sélectionner les TVA sur place et à emporter.", {}, {}, false},
        {"own printers empty", {}, {.name = "N", .priceOnSite = 3, .inheritsCategoryPrinters = false},
         "Veuillez associer au moins une imprimante.", {}, {}, false},
        {"rules off drop extras", noExtras, {.name = "O", .priceOnSite = 3, .requiresMandatorySupplement = true,
                                            .constituents = constituents},
         created, 3, 3, true},
    };
    for (const auto &c : cases) {
        const auto result = runTask(controller.createItem(c.rules, category, c.values));
        EXPECT_EQ(result.message, c.message) << c.label;
        // A refused form stored nothing, so there is no article to look up.
        if (!result.isSuccess)
            continue;
        const auto item = itemNamed(category.id, c.values.name.trimmed());
        EXPECT_EQ(item.priceOnSite, c.onSite) << c.label;
        EXPECT_EQ(item.priceTakeaway, c.takeaway) << c.label;
        EXPECT_EQ(item.active, c.active) << c.label;
        // In this table an inactive article is a draft and an active one is not, so one column
        // covers both.
        EXPECT_EQ(item.isDraftWithoutPrice, !c.active) << c.label;
        // Case O asks for a supplement and constituents, but its rules switch both off, so they
        // are dropped without an error.
        EXPECT_FALSE(item.requiresMandatorySupplement) << c.label;
        EXPECT_TRUE(item.constituents.isEmpty()) << c.label;
    }
    // Cola plus the nine accepted forms: A to F, I, J and O. Drafts count as saved.
    EXPECT_EQ(runTask(repository->fetchItems(category.id)).size(), 10);
}

TEST_F(CatalogControllerTest, ArticleTakesInheritedValuesAndKeepsItsOwn)
{
    const auto category = createCategory({.name = "Plats", .vatOnSite = 20.0, .vatTakeaway = 5.5, .printerRoles = {"cuisine"}});
    const auto supplements = createCategory({.name = "Sauces", .allowsNoPrinter = true});
    // The form gives VAT of 10 and the role "bar", but it leaves inheritance on, so the category's
    // 20, 5.5 and "cuisine" replace them.
    const auto inherited = createItem(category, {.name = "Steak", .priceOnSite = 18, .vatOnSite = 10, .vatTakeaway = 10,
                                                 .printerRoles = {"bar"}, .requiresMandatorySupplement = true,
                                                 .requiredSupplementCategoryId = supplements.id,
                                                 .constituents = {{"i1", supplements.id, "Mayonnaise"}}});
    EXPECT_EQ(inherited.vatOnSite, 20.0);
    EXPECT_EQ(inherited.vatTakeaway, 5.5);
    EXPECT_EQ(inherited.printerRoles, QStringList{"cuisine"});
    // The default rules keep the supplement and the constituents that the noExtras rules drop in
    // the test above.
    EXPECT_TRUE(inherited.requiresMandatorySupplement);
    EXPECT_EQ(inherited.requiredSupplementCategoryId, supplements.id);
    EXPECT_EQ(inherited.constituents.size(), 1);
    EXPECT_EQ(inherited.displayOrder, 0);

    // With both inheritance flags off, the form's VAT and printers are kept although the category
    // has others.
    const auto own = createItem(category, {.name = "Vin", .priceOnSite = 6, .vatOnSite = 20, .vatTakeaway = 20,
                                           .inheritsCategoryVat = false, .inheritsCategoryPrinters = false,
                                           .printerRoles = {"bar"}});
    EXPECT_EQ(own.vatTakeaway, 20.0);
    EXPECT_EQ(own.printerRoles, QStringList{"bar"});
    EXPECT_EQ(own.displayOrder, 1);
    // A category that allows no printer accepts an article without one.
    EXPECT_TRUE(createItem(supplements, itemForm("Mayonnaise")).printerRoles.isEmpty());
}

// Edits one article from priced to draft, back to active, then to free, each time starting from
// what the last save stored.
TEST_F(CatalogControllerTest, EditingAnArticleResolvesPricesAgain)
{
    const auto category = createCategory(categoryForm("Plats"));
    const auto steak = createItem(category, {.name = "Steak", .priceOnSite = 18, .priceTakeaway = 16,
                                             .requiresMandatorySupplement = true, .requiredSupplementCategoryId = "sup"});
    // Passes the same category as current and chosen, so these edits do not move the article.
    const auto edit = [&](const CatalogItem &item, CatalogItemFormValues values) {
        return runTask(controller.updateItem(CatalogRules::defaults, item, category, category, values));
    };

    // A priced article saved without price becomes an archived draft but keeps its prices.
    EXPECT_EQ(edit(steak, itemForm("Steak", std::nullopt)).message, draft);
    auto stored = itemNamed(category.id, "Steak");
    EXPECT_FALSE(stored.active);
    EXPECT_TRUE(stored.isDraftWithoutPrice);
    EXPECT_EQ(stored.priceOnSite, 18.0);
    EXPECT_EQ(stored.priceTakeaway, 16.0);
    // The new form asks for no supplement, so the "sup" given at creation is cleared.
    EXPECT_FALSE(stored.requiredSupplementCategoryId.has_value());
    EXPECT_EQ(storedItem(stored).value("requiredSupplementCategoryId"), docdb::Value());

    // A valid price makes it active again; its own name is not a duplicate.
    EXPECT_EQ(edit(stored, itemForm(" steak ", 20)).message, "Article modifié.");
    // The name is trimmed but keeps the case typed in the form, so it is now found as "steak".
    stored = itemNamed(category.id, "steak");
    EXPECT_TRUE(stored.active);
    // The form gives no takeaway price, so the new on-site 20 replaces the 16 kept until now.
    EXPECT_EQ(stored.priceTakeaway, 20.0);

    // An edited free article stores no price at all.
    EXPECT_TRUE(edit(stored, {.name = "steak", .priceMode = CatalogPriceMode::zero}).isSuccess);
    // Creating an article in this mode stores 0 for both prices, as case J shows; editing one into
    // it leaves them empty.
    const auto data = storedItem(stored);
    EXPECT_EQ(data.value("priceOnSite"), docdb::Value());
    EXPECT_EQ(data.value("priceTakeaway"), docdb::Value());
    EXPECT_EQ(data.value("priceMode"), docdb::Value("zero"));
}

// A move keeps the article's id, places it last in the chosen category and applies the form in the
// same save.
TEST_F(CatalogControllerTest, ChoosingAnotherCategoryMovesTheArticle)
{
    const auto from = createCategory(categoryForm("Plats"));
    auto to = createCategory(categoryForm("Desserts"));
    const auto tarte = createItem(to, itemForm("Tarte"));
    createItem(to, itemForm("Glace"));
    // Gives the chosen category a custom order, which the moved article must then take on.
    runTask(controller.reorderItems(to.id, runTask(repository->fetchItems(to.id))));
    const auto crepe = createItem(from, itemForm("Crêpe"));

    refreshed.clear();
    const auto result = runTask(controller.updateItem(CatalogRules::defaults, crepe, from, to, itemForm("Crêpe", 7)));
    EXPECT_EQ(result.message, "Article modifié.");
    // The list comes first, then the chosen category, then the one the article left.
    EXPECT_EQ(refreshed, (QStringList{"categories", to.id, from.id}));
    EXPECT_TRUE(runTask(repository->fetchItems(from.id)).isEmpty());
    const auto moved = itemNamed(to.id, "Crêpe");
    EXPECT_EQ(moved.id, crepe.id);
    EXPECT_EQ(moved.categoryId, to.id);
    // Tarte and Glace hold positions 0 and 1, so the moved article gets 2.
    EXPECT_EQ(moved.displayOrder, 2);
    EXPECT_TRUE(moved.hasCustomOrder);
    EXPECT_EQ(storedItem(moved).value("priceOnSite"), docdb::Value(7.0));

    // The name must be free in the chosen category.
    const auto glace = createItem(from, itemForm("Tarte"));
    // The variable holds a second article named "Tarte". The name is free where it stands but
    // taken in the chosen category, so the move is refused.
    EXPECT_EQ(runTask(controller.updateItem(CatalogRules::defaults, glace, from, to, itemForm("Tarte"))).message,
              "Un article avec ce nom existe déjà dans cette catégorie.");
    EXPECT_EQ(itemNamed(to.id, "Tarte").id, tarte.id);
}
