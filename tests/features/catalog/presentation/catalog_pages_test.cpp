/*
 * Drives the view models of the catalog settings, category details and catalog rules pages without
 * any QML, against the real controller and repositories. Each test seeds data through the fixture,
 * gives the page its scope, waits for loading to end, then acts on the page and checks its rows,
 * its texts, the snack bar messages or the stored documents. Writes and the updates they cause are
 * asynchronous, so their effects are awaited, while purely local results such as validation are
 * checked at once. Expected strings are the French texts shown to the user.
 */
#include "catalog_page_fixture.h"

#include "support/drain_events.h"

#include "features/catalog/presentation/catalog_category_details_model.h"
#include "features/catalog/presentation/catalog_category_dialog_model.h"
#include "features/catalog/presentation/catalog_rules_page_model.h"
#include "features/catalog/presentation/catalog_settings_page_model.h"
#include "features/catalog/data/catalog_rules_repository.h"
#include "features/printing/application/printer_settings_providers.h"

using namespace catalog;
using catalogtest::rowNames;

namespace {

class CatalogSettingsPageTest : public catalogtest::CatalogPageTest {
protected:
    // Belongs to the derived class, so it is destroyed before the scope and container of the base
    // that it is attached to.
    CatalogSettingsPageModel page;

    // Seed first, then attach, when a test wants its data in the first load. ASSERT_TRUE returns
    // only from this helper: on a timeout the test is marked failed, but its body goes on.
    void attach()
    {
        page.setScope(&scope);
        ASSERT_TRUE(waitFor([&] { return !page.loading(); }));
    }
    // Compares order as well as content, so it also serves to check sorting and reordering.
    bool waitForRows(const QStringList &names)
    {
        return waitFor([&] { return rowNames(page.categories()) == names; });
    }
};

} // namespace

// Filter 0 shows active categories, 1 archived ones and 2 both. Desserts is archived up front, so
// each filter gives a different list.
TEST_F(CatalogSettingsPageTest, StatusFilterAndArticleSearch)
{
    const auto boissons = addCategory({.name = "Boissons"});
    const auto desserts = addCategory({.name = "Desserts"});
    addItem(boissons, "Coca");
    addItem(desserts, "Tarte coco");
    EXPECT_TRUE(testsupport::runTask(controller()->toggleCategoryActive(desserts)).isSuccess);
    attach();

    const std::vector<std::tuple<int, QString, QStringList>> cases{
        {0, "", {"Boissons"}},
        {1, "", {"Desserts"}},
        {2, "", {"Boissons", "Desserts"}},
        {2, "  COCO ", {"Desserts"}},   // article names, trimmed, any case
        {2, "boissons", {}},            // category names are not searched
    };
    // The cases run on one page in sequence, each setting both filter and search, so nothing
    // carries over from the case before.
    for (const auto &[filter, search, expected] : cases) {
        page.setStatusFilter(filter);
        page.setSearchText(search);
        EXPECT_TRUE(waitForRows(expected)) << search.toStdString() << " " << rowNames(page.categories()).join(',').toStdString();
    }
    // The last case leaves filter 2 with a search that matches nothing. The search text alone is
    // what blocks reordering here, as clearing it below shows.
    EXPECT_FALSE(page.reorderEnabled());
    EXPECT_EQ(page.listSubtitle(), "Aucun produit correspondant dans les categories filtrees.");
    EXPECT_EQ(page.emptyTitle(), "Aucun produit trouve");

    page.setSearchText("");
    EXPECT_TRUE(page.reorderEnabled());
    EXPECT_EQ(page.listSubtitle(), "Reorganisez les categories par glisser-deposer. Sans ordre manuel, l affichage "
                                   "reste alphabetique.");
}

TEST_F(CatalogSettingsPageTest, TheCategoryDialogOffersTheRestaurantsConfiguredPrinters)
{
    attach();
    // The dialog comes back as a raw pointer that the caller owns, hence the delete here and the
    // unique_ptr in other tests.
    auto *none = page.createCategoryDialog({});
    EXPECT_EQ(none->printerOptions()->rowCount(), 0);
    delete none;

    printing::PrinterConfig kitchen;
    kitchen.ip = QStringLiteral("192.168.1.50");
    kitchen.enabled = true;
    testsupport::runTask(container.read(printing::printerSettingsRepositoryProvider)
                             ->saveRoleConfig(kitchen, PrinterRole::cuisine));
    // The saved printer reaches the settings stream some time after the write, so the second
    // dialog is opened only once the stream reports it as configured.
    ASSERT_TRUE(waitFor([&] {
        const auto printers = container.read(printing::printerSettingsStreamProvider);
        return printers.valueOrNull() && printers.valueOrNull()->cuisine.isConfigured();
    }));
    auto *dialog = page.createCategoryDialog({});
    ASSERT_EQ(dialog->printerOptions()->rowCount(), 1);
    EXPECT_EQ(dialog->printerOptions()->rows().first().value("key"), "cuisine");
    EXPECT_EQ(dialog->printerOptions()->rows().first().value("label"), "Imprimante Cuisine");
    delete dialog;
}

TEST_F(CatalogSettingsPageTest, ActionsReportTheirResultsAndReorderOnlyWhenAllowed)
{
    addCategory({.name = "A"});
    addCategory({.name = "B"});
    addCategory({.name = "C"});
    attach();
    page.move(0, 3); // filter "Actifs": no reordering
    page.setStatusFilter(2);
    // The target is a gap between rows, counted before the moved row is taken out: 3 is the gap
    // after the last of three rows, so A ends up last.
    page.move(0, 3);
    EXPECT_TRUE(waitForMessage("Ordre du catalogue enregistré."));
    // This also shows that the first move did nothing: two moves of the top row would have given
    // C, A, B.
    EXPECT_TRUE(waitForRows({"B", "C", "A"}));

    // B is the first row after the move. Filter 2 stays on, so B remains listed once it is
    // archived.
    const QString idOfB = page.visibleCategories().first().id;
    page.toggleActive(idOfB);
    EXPECT_TRUE(waitForMessage("Catégorie archivée."));
    page.duplicate(idOfB);
    EXPECT_TRUE(waitForMessage("Catégorie dupliquée.")) << messages().join("|").toStdString();

    // Without an id the dialog creates a category; with one, as further down, it edits that
    // category and starts from its values.
    std::unique_ptr<CatalogCategoryDialogModel> dialog(page.createCategoryDialog());
    dialog->setProperty("name", " D ");
    dialog->setProperty("allowsNoPrinter", true);
    page.submitCategoryDialog(dialog.get());
    EXPECT_TRUE(waitForMessage("Catégorie créée."));
    std::unique_ptr<CatalogCategoryDialogModel> edit(page.createCategoryDialog(idOfB));
    EXPECT_EQ(edit->property("name").toString(), "B");
    // The first category still holds the name A, so renaming B to it must be refused.
    edit->setProperty("name", "A");
    page.submitCategoryDialog(edit.get());
    EXPECT_TRUE(waitForMessage("Une catégorie avec ce nom existe déjà."));
}

TEST_F(CatalogSettingsPageTest, ResultOfAClosedPageIsNotShown)
{
    const auto a = addCategory({.name = "A"});
    auto closing = std::make_unique<CatalogSettingsPageModel>();
    closing->setScope(&scope);
    ASSERT_TRUE(waitFor([&] { return !closing->loading(); }));
    // Holding commits keeps the toggle's write pending, so the page is certain to be gone before
    // the result comes back.
    test.store->holdCommits = true;
    closing->toggleActive(a.id);
    closing.reset();
    // Read while the commit is still held, so the one extra commit awaited below is the toggle's
    // own.
    const int commitsBefore = test.store->commitsEnded;
    test.store->holdCommits = false;
    // The action goes on as its commit ends; the drain lets it reach where it would show its result.
    ASSERT_TRUE(waitFor([&] { return test.store->commitsEnded == commitsBefore + 1; }));
    testsupport::drainEvents();
    const auto stored = testsupport::runTask(container.read(catalogRepositoryProvider)->fetchCategories());
    ASSERT_EQ(stored.size(), 1);
    // Closing the page drops only the message: the write itself still lands and the category ends
    // up archived.
    EXPECT_FALSE(stored.first().active);
    EXPECT_TRUE(messages().isEmpty());
}

// The controller's code runs again after its write: it must still exist when the page,
// its scope and the providers that made the controller are gone.
TEST_F(CatalogSettingsPageTest, AnActionOutlivesItsClosedPageAndProviders)
{
    const auto a = addCategory({.name = "A"});
    // A separate container can be destroyed in the middle of the test, while the fixture's own
    // stays usable for seeding and for reading the result.
    auto providers = std::make_unique<state::ProviderContainer>();
    provideTo(*providers);
    auto closingScope = std::make_unique<view_model::ProviderScope>(*providers);
    auto closing = std::make_unique<CatalogSettingsPageModel>();
    closing->setScope(closingScope.get());
    ASSERT_TRUE(waitFor([&] { return !closing->loading(); }));
    // A weak pointer watches the controller without keeping it alive; a shared one would make the
    // check below pass for the wrong reason.
    const std::weak_ptr<CatalogController> controller = providers->read(catalogControllerProvider);
    test.store->holdCommits = true;
    closing->toggleActive(a.id);
    // Torn down from user to used: the page before its scope, the scope before its container.
    closing.reset();
    closingScope.reset();
    providers.reset();
    // With page, scope and container gone, only the pending action can still be holding the
    // controller.
    EXPECT_FALSE(controller.expired());
    test.store->holdCommits = false;
    // The controller must also go away once the action ends; otherwise the action would be leaking
    // it.
    ASSERT_TRUE(waitFor([&] { return controller.expired(); }));
    // The fixture's container shares the store with the destroyed one, so it sees the write that
    // was finished after the teardown.
    const auto stored = testsupport::runTask(container.read(catalogRepositoryProvider)->fetchCategories());
    ASSERT_EQ(stored.size(), 1);
    EXPECT_FALSE(stored.first().active);
}

TEST_F(CatalogSettingsPageTest, OnlyManagersAndAdministratorsManage)
{
    const std::vector<std::pair<QString, bool>> cases{{"admin", true}, {"manager", true}, {"staff", false}};
    attach();
    // The page stays attached while the profile is replaced, so canManage has to follow the
    // current user and not the one present at loading.
    for (const auto &[role, allowed] : cases) {
        signInAs(role);
        EXPECT_EQ(page.canManage(), allowed) << role.toStdString();
    }
}

namespace {

class CatalogCategoryDetailsTest : public catalogtest::CatalogPageTest {
protected:
    CatalogCategoryDetailsModel page;

    // Waits only for loading to end: the page may then be Ready or show a Message, and the test
    // has to check which.
    void open(const QString &categoryId)
    {
        page.setScope(&scope);
        page.setCategoryId(categoryId);
        ASSERT_TRUE(waitFor([&] { return page.pageState() != CatalogCategoryDetailsModel::Loading; }));
    }
    // An empty list also matches a page that has no rows yet, so waiting for {} means something
    // only after a state that had rows.
    bool waitForRows(const QStringList &names)
    {
        return waitFor([&] { return rowNames(page.articles()->items()) == names; });
    }
};

} // namespace

TEST_F(CatalogCategoryDetailsTest, MissingOrDeletedCategoryShowsNotFound)
{
    open("nope");
    EXPECT_EQ(page.pageState(), CatalogCategoryDetailsModel::Message);
    EXPECT_EQ(page.title(), "Catalogue");
    EXPECT_EQ(page.messageText(), "Cette catégorie est introuvable.");

    const auto empty = addCategory({.name = "Vide"});
    // The same page object moves on from the unknown id, so a not-found state must not stick.
    page.setCategoryId(empty.id);
    ASSERT_TRUE(waitFor([&] { return page.pageState() == CatalogCategoryDetailsModel::Ready; }));
    EXPECT_EQ(page.title(), "Vide");
    // Deleted while the page is open on it: the page has to notice by itself, without a new
    // setCategoryId.
    EXPECT_TRUE(testsupport::runTask(controller()->softDeleteCategory(empty)).isSuccess);
    EXPECT_TRUE(waitFor([&] { return page.messageText() == "Cette catégorie est introuvable."; }));
}

TEST_F(CatalogCategoryDetailsTest, CategoryCardTexts)
{
    // The values are picked for their formatting: 5.5 becomes "5,5 %" with a decimal comma, 20
    // stays "20 %" without decimals, and two printer roles are joined by a bullet.
    const auto sauces = addCategory({.name = "Sauces", .vatOnSite = 5.5, .vatTakeaway = 20,
                                     .printerRoles = {"cuisine", "bar"}, .isSupplementCategory = true,
                                     .isDivisibleInSupplements = true, .pieceSaleEnabled = true,
                                     .divisibilityQuantity = 6});
    open(sauces.id);
    EXPECT_EQ(page.inherited()->vatOnSiteText(), "5,5 %");
    EXPECT_EQ(page.inherited()->vatTakeawayText(), "20 %");
    EXPECT_EQ(page.inherited()->printersText(), "Imprimante Cuisine • Imprimante Bar");
    EXPECT_TRUE(page.inherited()->isSupplementCategory());
    EXPECT_EQ(page.inherited()->divisibilityText(), "6 • vente à la pièce");
    // The category has no articles, so the list shows its empty-state subtitle and not the one
    // about reordering.
    EXPECT_EQ(page.articles()->subtitle(), "Ajoutez votre premier article ou ajustez la recherche et les filtres.");
}

TEST_F(CatalogCategoryDetailsTest, SearchFilterAndReorder)
{
    const auto plats = addCategory({.name = "Plats"});
    addItem(plats, "Burger");
    addItem(plats, "Salade");
    addItem(plats, "Tarte");
    open(plats.id);
    ASSERT_TRUE(waitForRows({"Burger", "Salade", "Tarte"}));

    page.move(0, 3); // filter "Actifs": no manual order
    EXPECT_EQ(page.articles()->subtitle(), "Désactivez la recherche et affichez Tous pour réorganiser les articles.");
    page.articles()->setStatusFilter(2);
    // A search of blanks counts as no search, so together with filter 2 it leaves reordering
    // enabled.
    page.articles()->setSearchText("   ");
    EXPECT_TRUE(page.articles()->reorderEnabled());
    page.move(0, 3);
    EXPECT_TRUE(waitForMessage("Ordre des articles enregistré."));
    EXPECT_TRUE(waitForRows({"Salade", "Tarte", "Burger"}));

    // The order is now Salade, Tarte, Burger, so index 1 is Tarte.
    const QString tarte = page.articles()->visibleItems()[1].id;
    page.toggleActive(tarte);
    EXPECT_TRUE(waitForMessage("Article archivé."));
    page.articles()->setStatusFilter(1);
    EXPECT_TRUE(waitForRows({"Tarte"}));
    // Filter and search apply together: " TAR" matches Tarte, but Tarte is archived and filter 0
    // shows active articles only, so nothing is left.
    page.articles()->setStatusFilter(0);
    page.articles()->setSearchText(" TAR");
    EXPECT_TRUE(waitForRows({}));
}

TEST_F(CatalogCategoryDetailsTest, ArticleDialogGetsOfferedAndSupplementCategories)
{
    // Five categories cover the different cases: the page's own, later archived; a plain one; a
    // supplement category with an active article; a divisible one without articles; and an
    // archived supplement category whose articles are archived too.
    const auto page_ = addCategory({.name = "Plats"});
    const auto autre = addCategory({.name = "Autre"});
    const auto sauces = addCategory({.name = "Sauces", .isSupplementCategory = true});
    const auto vides = addCategory({.name = "Vides", .isDivisibleInSupplements = true});
    const auto archives = addCategory({.name = "Archives", .isSupplementCategory = true});
    addItem(sauces, "Mayo");
    addItem(archives, "Vieille");
    addItem(archives, "Ancienne");
    const auto archivedItems = testsupport::runTask(container.read(catalogRepositoryProvider)->fetchItems(archives.id));
    for (const auto &item : archivedItems)
        EXPECT_TRUE(testsupport::runTask(controller()->toggleItemActive(item)).isSuccess);
    EXPECT_TRUE(testsupport::runTask(controller()->toggleCategoryActive(archives)).isSuccess);
    EXPECT_TRUE(testsupport::runTask(controller()->toggleCategoryActive(page_)).isSuccess);
    open(page_.id);

    CatalogItemDialogInputs inputs;
    // The page gathers these inputs from data that arrives bit by bit, so they are polled. Each
    // poll overwrites inputs, and the checks below use the copy from the last one.
    const auto ready = [&] {
        inputs = page.dialogInputs(std::nullopt);
        return inputs.supplementGroups.size() == 2 && inputs.offeredCategories.size() == 4;
    };
    ASSERT_TRUE(waitFor(ready)) << inputs.supplementGroups.size() << " " << inputs.offeredCategories.size();
    QStringList offered;
    for (const auto &c : inputs.offeredCategories)
        offered << c.name;
    EXPECT_EQ(offered, (QStringList{"Autre", "Plats", "Sauces", "Vides"})); // its own page, although archived
    // Matches the three categories created with one of the two supplement flags: Sauces, Vides and
    // Archives. Being archived does not take Archives out of this list, although it is not among
    // the offered ones.
    EXPECT_EQ(inputs.supplementCategories.size(), 3);
    // Groups come in name order here. Vides, which never had an article, gets none, whereas
    // Archives keeps a group even though its articles are all archived.
    EXPECT_EQ(inputs.supplementGroups[0].category.name, "Archives");
    EXPECT_TRUE(inputs.supplementGroups[0].items.isEmpty()); // all archived: a group without articles
    EXPECT_EQ(inputs.supplementGroups[1].category.name, "Sauces");
    Q_UNUSED(autre);
    Q_UNUSED(vides);
}

TEST_F(CatalogCategoryDetailsTest, AddedAndEditedArticlesGoToTheChosenOrPageCategory)
{
    const auto plats = addCategory({.name = "Plats"});
    const auto desserts = addCategory({.name = "Desserts"});
    open(plats.id);
    // Both categories must have reached the page before a dialog is created, since the edit below
    // moves the article to Desserts.
    ASSERT_TRUE(waitFor([&] { return page.dialogInputs(std::nullopt).offeredCategories.size() == 2; }));

    std::unique_ptr<CatalogItemDialogModel> add(page.createItemDialog());
    add->setProperty("name", "Burger");
    // The price is typed with a decimal comma, stored as 12.5 and shown again as "12.50" when the
    // article is edited.
    add->price()->setProperty("onSiteText", "12,5");
    page.submitItemDialog(add.get());
    EXPECT_TRUE(waitForMessage("Article créé."));
    ASSERT_TRUE(waitForRows({"Burger"}));

    std::unique_ptr<CatalogItemDialogModel> edit(page.createItemDialog(page.articles()->visibleItems().first().id));
    EXPECT_EQ(edit->price()->property("onSiteText").toString(), "12.50");
    // The add dialog above chose no category and the article landed in the page's own. Choosing
    // one here moves the article, so it leaves this page's rows and turns up under Desserts.
    edit->selectCategory(desserts.id);
    page.submitItemDialog(edit.get());
    EXPECT_TRUE(waitForMessage("Article modifié."));
    EXPECT_TRUE(waitForRows({}));
    const auto moved = testsupport::runTask(container.read(catalogRepositoryProvider)->fetchItems(desserts.id));
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved.first().priceOnSite, 12.5);

    // Nothing is filled in, so the submit must end in the message about the missing name.
    std::unique_ptr<CatalogItemDialogModel> nameless(page.createItemDialog());
    page.submitItemDialog(nameless.get());
    EXPECT_TRUE(waitForMessage("Le nom de l’article est obligatoire."));
}

namespace {

class CatalogRulesPageTest : public catalogtest::CatalogPageTest {
protected:
    CatalogRulesPageModel page;

    void attach()
    {
        page.setScope(&scope);
        ASSERT_TRUE(waitFor([&] { return !page.loading(); }));
    }
    // Reads from the repository and not from the page, so a check on it proves that a change was
    // saved and not merely shown.
    CatalogRules storedRules()
    {
        return testsupport::runTask(container.read(catalogRulesRepositoryProvider)->fetch());
    }
};

} // namespace

TEST_F(CatalogRulesPageTest, SwitchesSaveTheShownRulesWithOneFieldChanged)
{
    attach();
    EXPECT_TRUE(page.differentPrices());
    page.setRule(CatalogRulesPageModel::Rule::DifferentPrices, false);
    EXPECT_TRUE(waitForMessage("Reglage enregistre."));
    // The page shows the opposite of the stored field: differentPrices false is
    // samePriceOnSiteAndTakeaway true. Waiting for the page to show it matters, because the next
    // switch saves the shown rules with one more change.
    EXPECT_TRUE(waitFor([&] { return !page.differentPrices(); }));
    EXPECT_TRUE(storedRules().samePriceOnSiteAndTakeaway);
    page.setRule(CatalogRulesPageModel::Rule::MandatorySupplementsEnabled, false);
    EXPECT_TRUE(waitFor([&] { return !page.mandatorySupplementsEnabled(); }));
    const auto stored = storedRules();
    // Comparing whole rules catches a second save that loses the first change or touches another
    // field.
    EXPECT_EQ(stored, CatalogRules::defaults.copyWith({.samePriceOnSiteAndTakeaway = true,
                                                       .mandatorySupplementsEnabled = false}));
}

TEST_F(CatalogRulesPageTest, MinimumSupplementAmountInput)
{
    attach();
    EXPECT_EQ(page.minimumSupplementAmount(), "2.00 EUR");
    EXPECT_EQ(page.minimumSupplementInput(), "2.00");
    // Zero is the lowest accepted amount; comma, point and surrounding blanks are all fine. "NaN",
    // "Infinity" and "0x2" are there because a lenient number parser could accept them.
    const std::vector<std::pair<QString, bool>> cases{
        {"", false}, {"abc", false}, {"-1", false}, {"NaN", false}, {"Infinity", false}, {"0x2", false},
        {"0", true}, {"2,5", true}, {" 2.50 ", true}};
    for (const auto &[text, valid] : cases)
        EXPECT_EQ(page.minimumSupplementPriceError(text).isEmpty(), valid) << text.toStdString();
    EXPECT_EQ(page.minimumSupplementPriceError("abc"), "Entrez un montant valide.");
    EXPECT_FALSE(page.saveMinimumSupplementPrice("abc"));
    // The return value tells only that the input was accepted. The new amount reaches the page
    // later, so it is awaited before the stored rules are read.
    EXPECT_TRUE(page.saveMinimumSupplementPrice("2,5"));
    EXPECT_TRUE(waitFor([&] { return page.minimumSupplementAmount() == "2.50 EUR"; }));
    EXPECT_EQ(storedRules().minimumSupplementPrice, 2.5);
}

TEST_F(CatalogRulesPageTest, TestShortcutAndPieceSaleCount)
{
    attach();
    EXPECT_EQ(page.testShortcutTitle(), "Ouvrir une categorie active");
    EXPECT_TRUE(page.testCategoryId().isEmpty());
    EXPECT_EQ(page.compatibleCategoriesText(),
              "Aucune categorie active n est actuellement configuree pour la vente a la piece.");

    // Only Boissons meets all conditions for the count: active, divisible and sold by the piece.
    // Archivee has both flags but is archived, Cafes lacks piece sale and Desserts lacks
    // divisibility, so the count is 1.
    const auto archived = addCategory({.name = "Archivee", .isDivisibleInSupplements = true, .pieceSaleEnabled = true});
    EXPECT_TRUE(testsupport::runTask(controller()->toggleCategoryActive(archived)).isSuccess);
    addCategory({.name = "Boissons", .isDivisibleInSupplements = true, .pieceSaleEnabled = true});
    addCategory({.name = "Cafes", .isDivisibleInSupplements = true});
    addCategory({.name = "Desserts", .pieceSaleEnabled = true});
    // Archivee would come first by name, so this title also shows that archived categories are
    // passed over.
    EXPECT_TRUE(waitFor([&] { return page.testShortcutTitle() == "Tester sur Boissons"; }));
    EXPECT_EQ(page.compatibleCategoriesText(), "1 categorie(s) peuvent actuellement utiliser ce mode.");
}
