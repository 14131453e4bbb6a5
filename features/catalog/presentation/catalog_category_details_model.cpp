/*
 * Keeps one category's page in step with the streams behind it: the category, its articles, all
 * categories, the printers and the rules. Each provider update goes through providersChanged,
 * which follows the articles of supplement categories and then emits changed. That signal is
 * relayed to the two child objects, which hold no catalog data of their own and read it back
 * through the page. Actions look up the latest article, read the controller and pass its operation
 * to runAction; they never edit the page's lists themselves.
 */
#include "catalog_category_details_model.h"

#include "catalog_presentation_text.h"
#include "catalog_printer_settings.h"

#include "features/catalog/application/catalog_controller_providers.h"
#include "features/catalog/application/catalog_providers.h"

#include <QQmlEngine>

namespace catalog {

namespace {

// followSupplementArticles and dialogInputs must share this test, so that the article streams read
// for the form are the ones the page follows.
bool offersSupplements(const CatalogCategory &category)
{
    return category.isSupplementCategory || category.isDivisibleInSupplements;
}

} // namespace

CatalogCategoryDetailsModel::CatalogCategoryDetailsModel(QObject *parent) : CatalogPageModelBase(parent)
{
    // Both parts are members, so they are already built when this body runs. For the article list
    // the relayed signal also rebuilds the tiles.
    connect(this, &CatalogCategoryDetailsModel::changed, &m_inherited, &CategoryInheritedValues::changed);
    connect(this, &CatalogCategoryDetailsModel::changed, &m_articles, &CategoryArticleList::changed);
}

void CatalogCategoryDetailsModel::setCategoryId(const QString &id)
{
    if (id == m_categoryId)
        return;
    m_categoryId = id;
    emit categoryIdChanged();
    // Before a container exists the id is only stored and announced.
    if (container())
        scopeAttached();
}

void CatalogCategoryDetailsModel::watchProviders()
{
    // Two of the streams are keyed by the category id, so without one nothing is followed, not
    // even the shared providers.
    if (m_categoryId.isEmpty())
        return;
    follow(catalogCategoryStreamProvider(m_categoryId));
    follow(catalogItemsStreamProvider(m_categoryId));
    follow(catalogCategoriesStreamProvider);
    follow(catalogPrintersProvider);
    follow(catalogRulesStreamProvider);
}

void CatalogCategoryDetailsModel::providersChanged()
{
    // The category list may just have changed, so the supplement streams are brought up to date
    // before listeners re-read the page.
    followSupplementArticles();
    emit changed();
}

void CatalogCategoryDetailsModel::followSupplementArticles()
{
    if (!container() || m_categoryId.isEmpty())
        return;
    // Collects every category that offers supplements now. With A a supplement category, B plain
    // and C divisible, keepOnly receives A and C; if C stops being divisible, the next update
    // passes A alone.
    QStringList keys;
    for (const auto &category : categoryList()) {
        if (!offersSupplements(category))
            continue;
        keys << category.id;
        followKeyed(category.id, catalogItemsStreamProvider(category.id));
    }
    keepOnly(keys);
}

std::optional<CatalogCategory> CatalogCategoryDetailsModel::category() const
{
    if (!container() || m_categoryId.isEmpty())
        return std::nullopt;
    // The outer optional is empty when there is no value, the inner one when the stream reports no
    // such category. Both become "none" here; pageState and messageText look at the two cases
    // themselves.
    return latest(catalogCategoryStreamProvider(m_categoryId)).value_or(std::nullopt);
}

QList<CatalogItem> CatalogCategoryDetailsModel::allItems() const
{
    if (!container() || m_categoryId.isEmpty())
        return {};
    return latest(catalogItemsStreamProvider(m_categoryId)).value_or(QList<CatalogItem>());
}

// Searches the whole list, not the visible one, so an action still finds an article that the
// search or the status filter hides.
std::optional<CatalogItem> CatalogCategoryDetailsModel::item(const QString &id) const
{
    for (const auto &item : allItems()) {
        if (item.id == id)
            return item;
    }
    return std::nullopt;
}

QList<CatalogCategory> CatalogCategoryDetailsModel::categoryList() const
{
    return latest(catalogCategoriesStreamProvider).value_or(QList<CatalogCategory>());
}

CatalogRules CatalogCategoryDetailsModel::effectiveRules() const
{
    // The default rules stand in while the stream has no value, so the form and the submission
    // have rules to work with.
    return latest(catalogRulesStreamProvider).value_or(CatalogRules::defaults);
}

// Judges the category before its articles: a category known to be absent gives Message even while
// the articles are still loading.
CatalogCategoryDetailsModel::PageState CatalogCategoryDetailsModel::pageState() const
{
    if (!container() || m_categoryId.isEmpty())
        return Loading;
    const auto &categoryStream = catalogCategoryStreamProvider(m_categoryId);
    if (firstLoad(categoryStream))
        return Loading;
    const auto shown = latest(categoryStream);
    if (!shown || !*shown)
        return Message;
    const auto &itemsStream = catalogItemsStreamProvider(m_categoryId);
    if (firstLoad(itemsStream))
        return Loading;
    // An empty article list is still a value and gives Ready; only having no list at all gives
    // Message.
    return latest(itemsStream) ? Ready : Message;
}

QString CatalogCategoryDetailsModel::title() const
{
    if (const auto found = category())
        return found->name;
    return QStringLiteral("Catalogue");
}

QString CatalogCategoryDetailsModel::messageText() const
{
    if (!container() || m_categoryId.isEmpty())
        return {};
    // Uses read instead of latest because the error state and its text are needed. The checks
    // follow the order of pageState: category error, absent category, then article error; the text
    // is empty when none applies.
    const auto categoryValue = container()->read(catalogCategoryStreamProvider(m_categoryId));
    if (categoryValue.hasError())
        return QStringLiteral("Erreur de chargement de la catégorie : ") + categoryValue.errorText();
    if (categoryValue.hasValue() && !categoryValue.value())
        return QStringLiteral("Cette catégorie est introuvable.");
    const auto itemsValue = container()->read(catalogItemsStreamProvider(m_categoryId));
    if (itemsValue.hasError())
        return QStringLiteral("Erreur de chargement des articles : ") + itemsValue.errorText();
    return {};
}

// The container is used without a check, so callers must have one in place; createItemDialog makes
// sure of it by requiring the Ready state.
CatalogItemDialogInputs CatalogCategoryDetailsModel::dialogInputs(const std::optional<CatalogItem> &item) const
{
    CatalogItemDialogInputs inputs;
    inputs.category = category().value_or(CatalogCategory{});
    inputs.rules = effectiveRules();
    inputs.initialItem = item;
    const auto printers = container()->read(catalogPrintersProvider);
    inputs.availableRoles = availablePrinterRoles(printers.valueOrNull());
    for (const auto &category : categoryList()) {
        // Inactive categories are not offered, except the page's own: an article edited on an
        // inactive category's page can then keep its category.
        if (category.active || category.id == m_categoryId)
            inputs.offeredCategories.append(category);
        if (!offersSupplements(category))
            continue;
        inputs.supplementCategories.append(category);
        const auto articles = latest(catalogItemsStreamProvider(category.id));
        // A category without articles stays in supplementCategories but gets no group. The test
        // runs before inactive articles are left out, so a category with only inactive ones gives
        // a group with no items.
        if (!articles || articles->isEmpty())
            continue;
        CatalogSupplementGroup group{category, {}};
        for (const auto &article : *articles) {
            if (article.active)
                group.items.append(article);
        }
        inputs.supplementGroups.append(group);
    }
    return inputs;
}

CatalogItemDialogModel *CatalogCategoryDetailsModel::createItemDialog(const QString &itemId)
{
    if (pageState() != Ready)
        return nullptr;
    std::optional<CatalogItem> initial;
    if (!itemId.isEmpty()) {
        initial = item(itemId);
        // An id that matches no article opens nothing, instead of falling back to the creation
        // form that an empty id asks for.
        if (!initial)
            return nullptr;
    }
    auto *dialog = new CatalogItemDialogModel(dialogInputs(initial));
    // The dialog is created without a parent, so ownership goes explicitly to the JavaScript
    // engine, whose garbage collector deletes it once it is no longer referenced.
    QQmlEngine::setObjectOwnership(dialog, QQmlEngine::JavaScriptOwnership);
    return dialog;
}

void CatalogCategoryDetailsModel::submitItemDialog(CatalogItemDialogModel *dialog)
{
    const auto pageCategory = category();
    if (!dialog || !pageCategory)
        return;
    const auto result = dialog->result();
    // The page's category is the fallback when the chosen id is not among the offered categories.
    CatalogCategory target = *pageCategory;
    for (const auto &offered : dialog->inputs().offeredCategories) {
        if (offered.id == result.categoryId) {
            target = offered;
            break;
        }
    }
    const auto controller = container()->read(catalogControllerProvider);
    // Read at submission and not taken from the dialog's inputs, so rules that changed while the
    // form was open apply.
    const auto rules = effectiveRules();
    const auto closeDialog = announceSaved(dialog);
    // The initial article decides between update and creation, and it is the copy taken when the
    // form opened. An update receives both categories: on page A with B chosen, it gets A as the
    // source and B as the target; with A kept, both are A.
    if (const auto &initial = dialog->inputs().initialItem)
        runAction(controller, controller->updateItem(rules, *initial, *pageCategory, target, result.values), closeDialog);
    else
        runAction(controller, controller->createItem(rules, target, result.values), closeDialog);
}

void CatalogCategoryDetailsModel::toggleActive(const QString &itemId)
{
    // Acts on the latest copy of the article, so the state being toggled is the current one; an
    // unknown id does nothing.
    if (const auto found = item(itemId)) {
        const auto controller = container()->read(catalogControllerProvider);
        runAction(controller, controller->toggleItemActive(*found));
    }
}

void CatalogCategoryDetailsModel::duplicate(const QString &itemId)
{
    const auto pageCategory = category();
    const auto found = item(itemId);
    if (pageCategory && found) {
        const auto controller = container()->read(catalogControllerProvider);
        runAction(controller, controller->duplicateItem(*pageCategory, *found));
    }
}

void CatalogCategoryDetailsModel::remove(const QString &itemId)
{
    if (const auto found = item(itemId)) {
        const auto controller = container()->read(catalogControllerProvider);
        runAction(controller, controller->softDeleteItem(*found));
    }
}

void CatalogCategoryDetailsModel::move(int from, int to)
{
    // The indexes refer to the visible list. Reordering is allowed only with no query and the
    // filter on all, because reorderItems would otherwise receive an order that lacks the hidden
    // articles.
    if (!m_articles.reorderEnabled() || !container())
        return;
    if (auto reordered = presentation::movedList(m_articles.visibleItems(), from, to)) {
        const auto controller = container()->read(catalogControllerProvider);
        runAction(controller, controller->reorderItems(m_categoryId, *reordered));
    }
}

// The page is both the parent and the owner by value. As a member this object is destroyed before
// the page's QObject base, and it then leaves the parent's child list, so it is not deleted twice.
// Only the reference is stored here, since the page is still being built.
CategoryInheritedValues::CategoryInheritedValues(CatalogCategoryDetailsModel &page) : QObject(&page), m_page(page) {}

QString CategoryInheritedValues::vatOnSiteText() const
{
    const auto found = m_page.category();
    return found ? presentation::vatOptionLabel(found->vatOnSite) : QString();
}

QString CategoryInheritedValues::vatTakeawayText() const
{
    const auto found = m_page.category();
    return found ? presentation::vatOptionLabel(found->vatTakeaway) : QString();
}

QString CategoryInheritedValues::printersText() const
{
    const auto found = m_page.category();
    if (!found)
        return {};
    if (found->printerRoles.isEmpty())
        return QStringLiteral("Aucune imprimante associée");
    // A category was found, which implies a container, since category() returns none without one.
    const auto printers = m_page.container()->read(catalogPrintersProvider);
    return presentation::printerRolesText(found->printerRoles, printerLabels(printers.valueOrNull()),
                                          QStringLiteral(" • "));
}

bool CategoryInheritedValues::isSupplementCategory() const
{
    const auto found = m_page.category();
    return found && found->isSupplementCategory;
}

QString CategoryInheritedValues::divisibilityText() const
{
    const auto found = m_page.category();
    if (!found || !found->isDivisibleInSupplements)
        return {};
    // A quantity of 4 with piece sale enabled gives "4 • vente à la pièce".
    return QString::number(found->divisibilityQuantity) + QLatin1Char(' ')
        + (found->pieceSaleEnabled ? QStringLiteral("• vente à la pièce") : QString());
}

CategoryArticleList::CategoryArticleList(CatalogCategoryDetailsModel &page)
    : QObject(&page), m_page(page), m_items(new kit::MapRowsModel({"name", "active", "draft", "priceText", "detailText", "chips", "toggleLabel"}, this))
{
    // Whatever changes the list (the page's providers, search, filter) redraws the tiles that changed.
    connect(this, &CategoryArticleList::changed, this, &CategoryArticleList::showItems);
}

void CategoryArticleList::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit changed();
}

void CategoryArticleList::setStatusFilter(int filter)
{
    // The number comes from QML as a plain int, so it is checked before the cast; a value outside
    // 0 to 2 is ignored without a signal.
    if (filter < 0 || filter > 2 || filter == statusFilter())
        return;
    m_filter = static_cast<CatalogStatusFilter>(filter);
    emit changed();
}

// Computed afresh on each call from the page's articles, so there is no cached list to invalidate.
QList<CatalogItem> CategoryArticleList::visibleItems() const
{
    return presentation::filterItems(m_page.allItems(), presentation::searchQuery(m_searchText), m_filter);
}

void CategoryArticleList::showItems()
{
    // Without a container the rows stay empty, and setRows then clears the tiles.
    QVariantList rows;
    if (m_page.container()) {
        const auto printers = m_page.container()->read(catalogPrintersProvider);
        const auto labels = printerLabels(printers.valueOrNull());
        for (const auto &item : visibleItems())
            rows.append(presentation::itemTileRow(item, labels));
    }
    m_items->setRows(rows);
}

bool CategoryArticleList::reorderEnabled() const
{
    return presentation::searchQuery(m_searchText).isEmpty() && m_filter == CatalogStatusFilter::all;
}

QString CategoryArticleList::subtitle() const
{
    // Tested first, so an empty result shows this text whether the category has no articles or the
    // search and filter hide them.
    if (visibleItems().isEmpty())
        return QStringLiteral("Ajoutez votre premier article ou ajustez la recherche et les filtres.");
    return reorderEnabled()
        ? QStringLiteral("Réorganisez les articles par glisser-déposer. Sans ordre manuel, l’affichage reste "
                         "alphabétique.")
        : QStringLiteral("Désactivez la recherche et affichez Tous pour réorganiser les articles.");
}

} // namespace catalog
