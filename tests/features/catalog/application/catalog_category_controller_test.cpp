/*
 * Drives category operations, and a few article ones, through the catalog controller and checks
 * both the French message returned and what the store then holds. Most tests create their data
 * with the fixture's helpers, act through the controller and read back through the repository.
 * Categories and articles are plain copies, so a test fetches them again by name when a later step
 * needs their current state. The last two tests also make the store fail, to see how errors turn
 * into messages. The rules test builds its own controller over the fixture's rules repository.
 */
#include "catalog_controller_fixture.h"

using namespace catalog;
using catalogtest::CatalogControllerTest;
using testsupport::runTask;

// The cases share one store and run in sequence, so those that succeed add categories that the
// final count includes.
TEST_F(CatalogControllerTest, CategoryFormIsCheckedInOrder)
{
    // Saved as "boissons" and then archived: an archived category still holds its name, which
    // makes "Boissons" and "  BOISSONS" clash with it whatever their case or outer spaces.
    auto archived = createCategory(categoryForm("boissons "));
    runTask(controller.toggleCategoryActive(archived));
    // A soft-deleted category gives its name back, so the "Desserts" case further down succeeds.
    const auto deleted = createCategory(categoryForm("Desserts"));
    runTask(controller.softDeleteCategory(deleted));

    // Each form shows which check wins. The blank name also lacks a printer, yet the name is
    // reported. A divisibility of 0 is refused for "Pizzas", which is divisible, but accepted for
    // "Sauces", which is not.
    const struct {
        CatalogCategoryFormValues values;
        bool success;
        const char *message;
    } cases[] = {
        {{.name = "   "}, false, "Le nom de la catégorie est obligatoire."},
        {{.name = "Pizzas"}, false, "Veuillez associer au moins une imprimante ou autoriser aucune imprimante."},
        {{.name = "Pizzas", .allowsNoPrinter = true, .isDivisibleInSupplements = true, .divisibilityQuantity = 0},
         false, "La divisibilité doit être supérieure ou égale à 1."},
        {categoryForm("Boissons"), false, "Une catégorie avec ce nom existe déjà."},
        {categoryForm("  BOISSONS"), false, "Une catégorie avec ce nom existe déjà."},
        {categoryForm("Desserts"), true, "Catégorie créée."},
        {{.name = "Sauces", .allowsNoPrinter = true, .divisibilityQuantity = 0}, true, "Catégorie créée."},
    };
    for (const auto &c : cases) {
        const auto result = runTask(controller.createCategory(c.values));
        EXPECT_EQ(result.isSuccess, c.success) << c.values.name.toStdString();
        EXPECT_EQ(result.message, QString::fromUtf8(c.message)) << c.values.name.toStdString();
    }
    // The archived "boissons", the new "Desserts" and "Sauces"; the deleted "Desserts" is not
    // returned.
    EXPECT_EQ(runTask(repository->fetchCategories()).size(), 3);
}

// Checks how the form is normalised on creation, then how saving an order affects categories
// created later.
TEST_F(CatalogControllerTest, CreatedCategoryStoresTheFormAsItShouldBeKept)
{
    createCategory(categoryForm("Entrées"));
    // Drops what creating "Entrées" recorded, so the next check sees one creation only.
    refreshed.clear();
    const auto created = createCategory({.name = "  Sauces ",
                                         .vatOnSite = 5.5,
                                         .vatTakeaway = 20.0,
                                         .allowsNoPrinter = true,
                                         .pieceSaleEnabled = true,
                                         .divisibilityQuantity = 0,
                                         .categoryPrefix = " SAU ",
                                         .pieceSalePrefix = "PCS"});
    EXPECT_EQ(refreshed, QStringList{"categories"});
    EXPECT_EQ(created.name, "Sauces");
    EXPECT_EQ(created.categoryPrefix, "SAU");
    // Piece sale is on, but the category is not divisible: its piece prefix is dropped and its
    // quantity of 0 is stored as 1. "Pièces" below is divisible and keeps both, with the prefix
    // trimmed.
    EXPECT_EQ(created.pieceSalePrefix, "");
    EXPECT_EQ(created.divisibilityQuantity, 1);
    EXPECT_TRUE(created.printerRoles.isEmpty());
    EXPECT_EQ(created.vatOnSite, 5.5);
    // "Entrées" came first, so "Sauces" gets the next position, 1.
    EXPECT_EQ(created.displayOrder, 1);
    EXPECT_FALSE(created.hasCustomOrder);
    EXPECT_TRUE(created.active);
    EXPECT_EQ(created.createdAt, clock->now());

    const auto divisible = createCategory({.name = "Pièces", .printerRoles = {"bar"}, .isDivisibleInSupplements = true,
                                           .pieceSaleEnabled = true, .divisibilityQuantity = 6,
                                           .pieceSalePrefix = " PCS "});
    EXPECT_EQ(divisible.divisibilityQuantity, 6);
    EXPECT_EQ(divisible.pieceSalePrefix, "PCS");

    // Saving an order, even the unchanged one, is enough for the next category to be created with
    // hasCustomOrder, which was still false for "Sauces".
    runTask(controller.reorderCategories(runTask(repository->fetchCategories())));
    EXPECT_TRUE(createCategory(categoryForm("Vins")).hasCustomOrder);
}

// Steak inherits VAT and printers while Frites has its own. The steps show that a category edit
// reaches Steak only when the rules force inheritance and the value in question really changed,
// and that it does not reach Frites.
TEST_F(CatalogControllerTest, CategoryUpdatePushesForcedInheritanceOnly)
{
    const auto category = createCategory({.name = "Plats", .vatOnSite = 10.0, .printerRoles = {"cuisine", "bar"}});
    createCategory(categoryForm("Vins"));
    const auto inheriting = createItem(category, itemForm("Steak"));
    const auto own = createItem(category, {.name = "Frites", .priceOnSite = 4.0, .vatOnSite = 5.5, .vatTakeaway = 5.5,
                                           .inheritsCategoryVat = false, .inheritsCategoryPrinters = false,
                                           .printerRoles = {"bar"}});
    // No rules are passed in: the controller reads them from the repository, so saving new rules
    // below changes what the same call does.
    const auto edit = [&](const CatalogCategory &current, CatalogCategoryFormValues values) {
        return runTask(controller.updateCategory(current, values));
    };

    // The name check ignores case here too, and "Vins" belongs to another category.
    EXPECT_EQ(edit(category, categoryForm("vins")).message, "Une catégorie avec ce nom existe déjà.");
    // Without the rules, the articles keep the values of their last save.
    EXPECT_EQ(edit(category, {.name = "Plats", .vatOnSite = 20.0, .printerRoles = {"bar"}}).message, "Catégorie modifiée.");
    // The category now stores 20, but Steak still has the 10 it was created with.
    EXPECT_EQ(itemNamed(category.id, "Steak").vatOnSite, 10.0);

    runTask(rulesRepository->save(CatalogRules::defaults.copyWith(
        {.forceCategoryVatInheritance = true, .forceCategoryPrinterInheritance = true})));
    // Moves time on, so an updatedAt equal to now proves that the article was written by the edit
    // that follows.
    clock->advance(std::chrono::seconds(10));
    refreshed.clear();
    // Fetched again to hold the VAT of 20 and the single role "bar" saved above. Against the form
    // only the VAT differs, 20 to 5.5.
    auto current = categoryNamed("Plats");
    EXPECT_TRUE(edit(current, {.name = "Plats", .vatOnSite = 5.5, .printerRoles = {"bar"}}).isSuccess);
    EXPECT_EQ(refreshed, (QStringList{"categories", category.id}));
    const auto steak = itemNamed(category.id, "Steak");
    EXPECT_EQ(steak.vatOnSite, 5.5);
    EXPECT_EQ(steak.updatedAt, clock->now());
    // Steak still has cuisine and bar although the category has only bar. The push follows a
    // change between the category passed in and the form, not a gap between article and category.
    EXPECT_EQ(steak.printerRoles, inheriting.printerRoles) << "printers did not change";
    const auto frites = itemNamed(category.id, "Frites");
    // Compares the whole article, so even a rewrite with the same values but a new updatedAt would
    // fail.
    EXPECT_EQ(frites, own);

    clock->advance(std::chrono::seconds(10));
    current = categoryNamed("Plats");
    // Changed in memory only. The controller compares the form with the category it is given, so
    // cuisine, bar against bar, cuisine counts as no change and Steak is not written.
    current.printerRoles = {"cuisine", "bar"};
    EXPECT_TRUE(edit(current, {.name = "Plats", .vatOnSite = 5.5, .printerRoles = {"bar", "cuisine"}}).isSuccess);
    EXPECT_NE(itemNamed(category.id, "Steak").updatedAt, clock->now()) << "same roles in another order";
    EXPECT_TRUE(edit(categoryNamed("Plats"), {.name = "Plats", .vatOnSite = 5.5, .printerRoles = {"caisse"}}).isSuccess);
    EXPECT_EQ(itemNamed(category.id, "Steak").printerRoles, QStringList{"caisse"});
    EXPECT_EQ(itemNamed(category.id, "Frites").printerRoles, QStringList{"bar"});
}

// Copies are named from their source and get the next display order. A category is copied without
// its articles.
TEST_F(CatalogControllerTest, DuplicatesTakeAFreeCopyName)
{
    auto salade = createCategory(categoryForm("Salade"));
    runTask(controller.toggleCategoryActive(salade));
    salade = categoryNamed("Salade");
    createItem(salade, itemForm("Verte"));
    // Both copies come from the same source, so the second finds "Salade (copie)" taken and
    // becomes "Salade (copie 2)".
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(runTask(controller.duplicateCategory(salade)).message, "Catégorie dupliquée.");
    const auto copy = categoryNamed("Salade (copie)");
    // Inactive like its source, which was archived and fetched again before being copied.
    EXPECT_FALSE(copy.active);
    EXPECT_EQ(copy.displayOrder, 1);
    EXPECT_TRUE(runTask(repository->fetchItems(copy.id)).isEmpty());
    // The call is itself the check: categoryNamed records a failure when the name is not found.
    categoryNamed("Salade (copie 2)");
    // Copying a copy adds a suffix to its full name instead of raising the number.
    runTask(controller.duplicateCategory(copy));
    categoryNamed("Salade (copie) (copie)");

    const auto verte = itemNamed(salade.id, "Verte");
    // An article copy stays in the category under a new id, with the price of 12 that itemForm
    // gives by default.
    EXPECT_EQ(runTask(controller.duplicateItem(salade, verte)).message, "Article dupliqué.");
    const auto itemCopy = itemNamed(salade.id, "Verte (copie)");
    EXPECT_NE(itemCopy.id, verte.id);
    EXPECT_EQ(itemCopy.priceOnSite, 12.0);
    EXPECT_EQ(itemCopy.displayOrder, 1);
}

// Deletion is soft: documents stay in the store with the name of the person who deleted them,
// while the repository no longer lists them.
TEST_F(CatalogControllerTest, DeletionNeedsACategoryWithoutArticles)
{
    const auto category = createCategory(categoryForm("Boissons"));
    const auto cola = createItem(category, itemForm("Cola"));
    // An archived article still counts as content, so the category cannot be deleted yet.
    runTask(controller.toggleItemActive(cola));
    EXPECT_EQ(runTask(controller.softDeleteCategory(category)).message,
              "Impossible de supprimer cette catégorie tant qu’elle contient encore des articles.");

    // With an empty name, the email address is recorded as deletedBy.
    profile = CatalogUserProfile{"", "alice@example.fr"};
    EXPECT_EQ(runTask(controller.softDeleteItem(itemNamed(category.id, "Cola"))).message, "Article supprimé.");
    EXPECT_EQ(storedItem(cola).value("deletedBy"), docdb::Value("alice@example.fr"));

    // Without a profile the deletion still goes through and records "Utilisateur inconnu".
    profile.reset();
    refreshed.clear();
    // Cola is soft-deleted by now, so it no longer holds the category back.
    EXPECT_EQ(runTask(controller.softDeleteCategory(category)).message, "Catégorie supprimée.");
    EXPECT_EQ(refreshed, (QStringList{"categories", category.id}));
    // Read from the inner store by path, since the repository leaves deleted categories out.
    const auto stored = runTask(test.store->inner().getDocument(
        "restaurants/resto-1/catalog_categories/" + category.id, docdb::Source::Default));
    EXPECT_EQ(stored.data.value("deletedBy"), docdb::Value("Utilisateur inconnu"));
    EXPECT_TRUE(runTask(repository->fetchCategories()).isEmpty());
}

TEST_F(CatalogControllerTest, StatusAndOrderMessages)
{
    const auto category = createCategory(categoryForm("Boissons"));
    EXPECT_EQ(runTask(controller.toggleCategoryActive(category)).message, "Catégorie archivée.");
    // Fetched again because `category` still says active, as it was before the archiving.
    EXPECT_EQ(runTask(controller.toggleCategoryActive(categoryNamed("Boissons"))).message, "Catégorie réactivée.");
    const auto cola = createItem(category, itemForm("Cola"));
    EXPECT_EQ(runTask(controller.toggleItemActive(cola)).message, "Article archivé.");
    EXPECT_EQ(runTask(controller.toggleItemActive(itemNamed(category.id, "Cola"))).message, "Article réactivé.");
    EXPECT_EQ(runTask(controller.reorderCategories({category})).message, "Ordre du catalogue enregistré.");
    refreshed.clear();
    EXPECT_EQ(runTask(controller.reorderItems(category.id, {cola})).message, "Ordre des articles enregistré.");
    // Changing articles refreshes the category list first, then the category that holds them.
    EXPECT_EQ(refreshed, (QStringList{"categories", category.id}));
}

// Each operation puts its own prefix before the same cause, which is chosen by the error's code.
TEST_F(CatalogControllerTest, StoreFailuresBecomeMessagesAfterTheReads)
{
    const auto category = createCategory(categoryForm("Boissons"));
    // Set after the category exists. Only commits fail, so the reads and the validation still pass
    // and the error comes from the write.
    test.store->failCommitsWith = docdb::codes::permissionDenied;
    // The store's own wording stays in the log: the screen reads French by the error's code.
    const QString cause = "Acces refuse par le serveur.";
    EXPECT_EQ(runTask(controller.createCategory(categoryForm("Vins"))).message, "Erreur lors de la création : " + cause);
    EXPECT_EQ(runTask(controller.duplicateCategory(category)).message, "Erreur lors de la duplication : " + cause);
    EXPECT_EQ(runTask(controller.toggleCategoryActive(category)).message,
              "Erreur lors du changement de statut : " + cause);
    EXPECT_EQ(runTask(controller.reorderCategories({category})).message, "Erreur lors de la réorganisation : " + cause);
    EXPECT_EQ(runTask(controller.softDeleteCategory(category)).message, "Erreur lors de la suppression : " + cause);
    EXPECT_EQ(runTask(controller.createItem(CatalogRules::defaults, category, itemForm("Cola"))).message,
              "Erreur lors de la création : " + cause);
    // The failed toggle left the category active.
    EXPECT_EQ(categoryNamed("Boissons").active, true);

    // Reads before validation are not captured.
    test.store->failDefaultReadsWith = docdb::codes::permissionDenied;
    // The read made before validation is outside the error handling, so its exception reaches the
    // caller, whereas duplicateCategory below turns its failure into a result.
    EXPECT_THROW(runTask(controller.createCategory(categoryForm("Vins"))), docdb::CloudError);
    EXPECT_FALSE(runTask(controller.duplicateCategory(category)).isSuccess);
}

TEST_F(CatalogControllerTest, RulesAreSavedAndTheStreamRestarted)
{
    int restarts = 0;
    // The refresh hook only counts its calls, which shows when the rules stream would be
    // restarted.
    CatalogRulesController rulesController({.rulesRepository = [this] { return rulesRepository; },
                                            .refreshRules = [&restarts] { ++restarts; }});
    const auto rules = CatalogRules::defaults.copyWith({.autoClosePaidOrdersToCashRegister = false});
    const auto saved = runTask(rulesController.saveSettings(rules));
    EXPECT_TRUE(saved.isSuccess);
    EXPECT_EQ(saved.message, "Reglage enregistre.");
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(runTask(rulesRepository->fetch()), rules);

    test.store->failCommitsWith = docdb::codes::unavailable;
    const auto failed = runTask(rulesController.saveSettings(CatalogRules::defaults));
    EXPECT_FALSE(failed.isSuccess);
    EXPECT_EQ(failed.message, "Erreur lors de l'enregistrement : Serveur injoignable : l'appareil est hors ligne ou le serveur est arrete.");
    // Still 1: a save that fails does not restart the stream.
    EXPECT_EQ(restarts, 1);
}
