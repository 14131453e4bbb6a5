/*
 * Shows the category list from the categories and printers providers and, during a search, from
 * one article stream per category. Provider updates, typed text and filter changes all end in
 * changed(), and the handler connected in the constructor then rebuilds the tiles. Article streams
 * must be brought in line with the query before that signal, because the visible list reads them.
 * User actions look the category up by id and hand it to the catalog controller; the list is not
 * edited here.
 */
#include "catalog_settings_page_model.h"

#include "catalog_category_dialog_model.h"
#include "catalog_presentation_text.h"
#include "catalog_printer_settings.h"

#include "features/catalog/application/catalog_controller_providers.h"
#include "features/catalog/application/catalog_providers.h"

#include <QQmlEngine>

namespace catalog {

void CatalogSettingsPageModel::watchProviders()
{
    follow(catalogCategoriesStreamProvider);
    follow(catalogPrintersProvider);
}

void CatalogSettingsPageModel::providersChanged()
{
    // The set of categories may have changed, so the article streams are matched to it before the
    // tiles are rebuilt.
    followArticleStreams();
    emit changed();
}

// Article streams are followed only while a query is typed.
void CatalogSettingsPageModel::followArticleStreams()
{
    if (!container())
        return;
    // Collects the ids whose streams are still wanted. With an empty query it stays empty, so
    // keepOnly() retains none of the article streams; during a search it drops those of categories
    // that have gone.
    QStringList keys;
    if (!query().isEmpty()) {
        for (const auto &category : allCategories()) {
            keys << category.id;
            followKeyed(category.id, catalogItemsStreamProvider(category.id));
        }
    }
    keepOnly(keys);
}

QList<CatalogCategory> CatalogSettingsPageModel::allCategories() const
{
    return latest(catalogCategoriesStreamProvider).value_or(QList<CatalogCategory>());
}

// Gives a copy, or nothing when the id is not in the current list, which turns an action on a
// vanished category into a no-op.
std::optional<CatalogCategory> CatalogSettingsPageModel::category(const QString &id) const
{
    for (const auto &category : allCategories()) {
        if (category.id == id)
            return category;
    }
    return std::nullopt;
}

// Text made only of spaces counts as no search, and "  Pizza " is searched as "pizza".
QString CatalogSettingsPageModel::query() const
{
    return presentation::searchQuery(m_searchText);
}

bool CatalogSettingsPageModel::loading() const
{
    return firstLoad(catalogCategoriesStreamProvider);
}

QString CatalogSettingsPageModel::errorText() const
{
    if (!container())
        return {};
    const auto value = container()->read(catalogCategoriesStreamProvider);
    return value.hasError() ? QStringLiteral("Erreur de chargement du catalogue : ") + value.errorText() : QString();
}

void CatalogSettingsPageModel::setSearchText(const QString &text)
{
    // Setting the same text again emits nothing, which spares a rebuild when a bound field writes
    // its own value back.
    if (text == m_searchText)
        return;
    m_searchText = text;
    followArticleStreams();
    emit changed();
}

void CatalogSettingsPageModel::setStatusFilter(int filter)
{
    // The range check keeps the cast below within the three known filters; 3 or -1 leaves the
    // current filter untouched.
    if (filter < 0 || filter > 2 || filter == statusFilter())
        return;
    m_filter = static_cast<CatalogStatusFilter>(filter);
    emit changed();
}

QList<CatalogCategory> CatalogSettingsPageModel::visibleCategories() const
{
    const QString q = query();
    QList<CatalogCategory> visible;
    for (const auto &category : allCategories()) {
        if (!catalogStatusFilterAccepts(m_filter, category.active))
            continue;
        if (!q.isEmpty()) {
            // Only article names are searched, never the category's own name. A category whose
            // articles have not arrived is left out for now and can appear on a later update. The
            // name is lowered because the query already is, so "pizza" finds "Pizza Reine".
            const auto items = latest(catalogItemsStreamProvider(category.id));
            const bool found = items && std::any_of(items->begin(), items->end(), [&](const CatalogItem &item) {
                return item.name.toLower().contains(q);
            });
            if (!found)
                continue;
        }
        visible.append(category);
    }
    return visible;
}

// The row model is a child of this object and lives as long as it does, so its pointer can be a
// constant property. It is first filled when changed() is emitted, not during construction.
CatalogSettingsPageModel::CatalogSettingsPageModel(QObject *parent)
    : CatalogPageModelBase(parent), m_categories(new kit::MapRowsModel({"name", "active", "vatText", "printersText", "toggleLabel"}, this))
{
    // Whatever changes the page (providers, search, filter) redraws the tiles that changed.
    connect(this, &CatalogSettingsPageModel::changed, this, [this] {
        QVariantList rows;
        if (container()) {
            const auto printers = container()->read(catalogPrintersProvider);
            // While no printer list is available the pointer is null, and printerLabels() then
            // gives each role its default label.
            const auto labels = printerLabels(printers.valueOrNull());
            for (const auto &category : visibleCategories())
                rows.append(presentation::categoryTileRow(category, labels));
        }
        m_categories->setRows(rows);
    });
}

// Dragging needs the full list: only then do visible positions equal positions among all
// categories. Under a filter or a search, the controller would receive an order that lacks the
// hidden ones.
bool CatalogSettingsPageModel::reorderEnabled() const
{
    return query().isEmpty() && m_filter == CatalogStatusFilter::all;
}

// Goes through all categories, including those hidden by the status filter, so one article stream
// still in its first load is enough to answer true.
bool CatalogSettingsPageModel::searchLoading() const
{
    if (query().isEmpty() || !container())
        return false;
    for (const auto &category : allCategories()) {
        if (firstLoad(catalogItemsStreamProvider(category.id)))
            return true;
    }
    return false;
}

QString CatalogSettingsPageModel::listSubtitle() const
{
    if (visibleCategories().isEmpty()) {
        return query().isEmpty() ? QStringLiteral("Ajoutez votre premiere categorie ou ajustez la recherche et les filtres.")
                                 : QStringLiteral("Aucun produit correspondant dans les categories filtrees.");
    }
    return reorderEnabled()
        ? QStringLiteral("Reorganisez les categories par glisser-deposer. Sans ordre manuel, l affichage reste "
                         "alphabetique.")
        : QStringLiteral("Desactivez la recherche et affichez Tous pour reorganiser les categories.");
}

QString CatalogSettingsPageModel::emptyTitle() const
{
    if (query().isEmpty())
        return QStringLiteral("Aucune categorie visible");
    // An empty result is not final while article streams are loading, hence the separate wording.
    return searchLoading() ? QStringLiteral("Recherche en cours") : QStringLiteral("Aucun produit trouve");
}

QString CatalogSettingsPageModel::emptyText() const
{
    if (query().isEmpty())
        return QStringLiteral("Ajoutez une categorie pour definir ses TVA, ses imprimantes associees et son ordre d "
                              "affichage.");
    return searchLoading() ? QStringLiteral("Chargement des produits pour filtrer les categories.")
                           : QStringLiteral("La recherche se fait maintenant sur les produits, pas sur le nom des "
                                            "categories.");
}

CatalogCategoryDialogModel *CatalogSettingsPageModel::createCategoryDialog(const QString &categoryId)
{
    QList<PrinterRole> roles;
    if (container()) {
        const auto printers = container()->read(catalogPrintersProvider);
        roles = availablePrinterRoles(printers.valueOrNull());
    }
    auto *dialog = new CatalogCategoryDialogModel(roles, categoryId.isEmpty() ? std::nullopt : category(categoryId));
    // The dialog is created without a parent, so the QML engine is made its owner and deletes it
    // once scripts no longer refer to it.
    QQmlEngine::setObjectOwnership(dialog, QQmlEngine::JavaScriptOwnership);
    return dialog;
}

void CatalogSettingsPageModel::submitCategoryDialog(CatalogCategoryDialogModel *dialog)
{
    if (!dialog || !container())
        return;
    const auto controller = container()->read(catalogControllerProvider);
    const auto closeDialog = announceSaved(dialog);
    // The category the form was opened with decides the call: with one it is an update, without
    // one a creation.
    if (const auto &initial = dialog->initialCategory())
        runAction(controller, controller->updateCategory(*initial, dialog->result()), closeDialog);
    else
        runAction(controller, controller->createCategory(dialog->result()), closeDialog);
}

void CatalogSettingsPageModel::toggleActive(const QString &categoryId)
{
    if (const auto found = category(categoryId)) {
        const auto controller = container()->read(catalogControllerProvider);
        runAction(controller, controller->toggleCategoryActive(*found));
    }
}

void CatalogSettingsPageModel::duplicate(const QString &categoryId)
{
    if (const auto found = category(categoryId)) {
        const auto controller = container()->read(catalogControllerProvider);
        runAction(controller, controller->duplicateCategory(*found));
    }
}

// Starts the soft deletion at once; asking the user first is up to the caller.
void CatalogSettingsPageModel::remove(const QString &categoryId)
{
    if (const auto found = category(categoryId)) {
        const auto controller = container()->read(catalogControllerProvider);
        runAction(controller, controller->softDeleteCategory(*found));
    }
}

void CatalogSettingsPageModel::move(int from, int to)
{
    if (!reorderEnabled() || !container())
        return;
    // The target counts positions before removal. With A, B, C, moving 0 to 2 gives B, A, C, while
    // moving 0 to 1 changes nothing, so no order is saved.
    if (auto reordered = presentation::movedList(visibleCategories(), from, to)) {
        const auto controller = container()->read(catalogControllerProvider);
        runAction(controller, controller->reorderCategories(*reordered));
    }
}

} // namespace catalog
