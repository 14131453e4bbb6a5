/*
 * Carries out the edits of the catalog's categories and articles: it checks form values against
 * the rules and the stored siblings, builds the changed entry, writes it through the store and
 * then triggers the refresh callbacks. The actions are coroutines that answer with a result
 * carrying a user message; exceptions raised while writing become error results. Create and update
 * validate before they write, and the refresh comes only after the write, so listeners read the
 * new state. Category changes can also be passed on to the articles that inherit from them.
 */
#include "catalog_controller.h"

#include "features/catalog/data/catalog_rules_repository.h"
#include "platform/state/error_text.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace catalog {

using core::SettingsActionResult;

namespace {

// Fills the result of a passed check. Callers test only the success flag and answer with their own
// message, so this text is not what they return.
const QString validationOk = QStringLiteral("Validation ok");

// The form in which names are compared: outer blanks go, inner runs of blanks become one, and case
// is ignored. "  Plat  du Jour " becomes "plat du jour". Accents still count, and the stored name
// is not changed by this.
QString normalizeName(const QString &name)
{
    return name.simplified().toLower();
}

// When an existing entry is edited, the caller has to take it out of the list first, or it would
// clash with its own name.
template <typename T>
bool nameTaken(const QList<T> &others, const QString &name)
{
    const QString normalized = normalizeName(name);
    return std::any_of(others.cbegin(), others.cend(), [&](const T &e) { return normalizeName(e.name) == normalized; });
}

// Tells whether the list has been arranged by hand. A new entry copies the answer so that it
// carries the same flag as its siblings.
template <typename T>
bool anyCustomOrder(const QList<T> &entries)
{
    return std::any_of(entries.cbegin(), entries.cend(), [](const T &e) { return e.hasCustomOrder; });
}

// Finds a free name under the same comparison as nameTaken. With "Pizza" and "Pizza (copie)"
// present, copying "Pizza" gives "Pizza (copie 2)"; copying "Pizza (copie)" gives "Pizza (copie)
// (copie)", as the suffix is added to the full name.
template <typename T>
QString buildDuplicateName(const QString &name, const QList<T> &existing)
{
    QSet<QString> taken;
    for (const auto &entry : existing)
        taken.insert(normalizeName(entry.name));
    QString candidate = name + QStringLiteral(" (copie)");
    // Numbering starts at 2 because the plain suffix stands for the first copy. The loop ends
    // because the list of taken names is finite.
    for (int counter = 2; taken.contains(normalizeName(candidate)); ++counter)
        candidate = name + QStringLiteral(" (copie %1)").arg(counter);
    return candidate;
}

// Ignores order but not repetition: [a, b] equals [b, a], while [a, a, b] differs from [a, b, b].
// The lists are taken by value because both get sorted.
bool samePrinterRoles(QStringList a, QStringList b)
{
    if (a.size() != b.size())
        return false;
    a.sort();
    b.sort();
    return a == b;
}

// Non-finite numbers never count as a price or a rate.
std::optional<double> finite(const std::optional<double> &number)
{
    return number && std::isfinite(*number) ? number : std::nullopt;
}

// Meant for catch blocks, where std::current_exception() still refers to the error being handled.
SettingsActionResult failure(const QString &prefix, const std::exception_ptr &error)
{
    return SettingsActionResult::error(prefix + state::errorText(error));
}

// Works on its own copy, so the caller's list keeps the entry.
template <typename T>
QList<T> withoutId(QList<T> entries, const QString &id)
{
    entries.removeIf([&id](const T &e) { return e.id == id; });
    return entries;
}

// Stops at the first failing check, so the user sees one message at a time. The list of others
// must not contain the category being edited.
SettingsActionResult validateCategory(const CatalogCategoryFormValues &values, const QList<CatalogCategory> &others)
{
    if (values.name.trimmed().isEmpty())
        return SettingsActionResult::error(QStringLiteral("Le nom de la catégorie est obligatoire."));
    if (!values.allowsNoPrinter && values.printerRoles.isEmpty())
        return SettingsActionResult::error(
            QStringLiteral("Veuillez associer au moins une imprimante ou autoriser aucune imprimante."));
    // The quantity matters only for a divisible category; otherwise categoryFormChanges stores 1
    // whatever the form holds.
    if (values.isDivisibleInSupplements && values.divisibilityQuantity < 1)
        return SettingsActionResult::error(QStringLiteral("La divisibilité doit être supérieure ou égale à 1."));
    if (nameTaken(others, values.name))
        return SettingsActionResult::error(QStringLiteral("Une catégorie avec ce nom existe déjà."));
    return SettingsActionResult::success(validationOk);
}

// The form's values as a category stores them.
CatalogCategory::Changes categoryFormChanges(const CatalogCategoryFormValues &values, const QDateTime &updatedAt)
{
    // Fields that depend on this switch are reset when it is off. With the switch off, a quantity
    // of 4 is stored as 1 and the piece-sale prefix as an empty string; the prefix also needs
    // piece sale to be enabled.
    const bool divisible = values.isDivisibleInSupplements;
    return {
        .name = values.name.trimmed(),
        .vatOnSite = values.vatOnSite,
        .vatTakeaway = values.vatTakeaway,
        .printerRoles = values.printerRoles,
        .allowsNoPrinter = values.allowsNoPrinter,
        .isSupplementCategory = values.isSupplementCategory,
        .isDivisibleInSupplements = divisible,
        .pieceSaleEnabled = values.pieceSaleEnabled,
        .divisibilityQuantity = divisible ? values.divisibilityQuantity : 1,
        .categoryPrefix = values.categoryPrefix.trimmed(),
        .pieceSalePrefix = divisible && values.pieceSaleEnabled ? values.pieceSalePrefix.trimmed() : QString(),
        .updatedAt = updatedAt,
    };
}

} // namespace

// The outcome of checking an article form: either a failure with its message or a full set of
// values to store. When isValid is true, both VAT rates are present, which createItem relies on
// when it dereferences them.
struct CatalogController::ResolvedItemValues {
    bool isValid = false;
    SettingsActionResult result;
    bool active = true;
    bool isDraftWithoutPrice = false;
    std::optional<double> priceOnSite{};
    std::optional<double> priceTakeaway{};
    std::optional<double> vatOnSite{};
    std::optional<double> vatTakeaway{};
    QStringList printerRoles{};

    static ResolvedItemValues failure(const QString &message)
    {
        return {.isValid = false, .result = SettingsActionResult::error(message)};
    }

    // The category is the one the article will belong to, and the others are that category's
    // articles without the edited one. Names therefore have to be unique within a category, not
    // across the catalog.
    static ResolvedItemValues resolve(const CatalogRules &rules, const CatalogCategory &category,
                                      const QList<CatalogItem> &others, const CatalogItemFormValues &values)
    {
        if (values.name.trimmed().isEmpty())
            return failure(QStringLiteral("Le nom de l’article est obligatoire."));
        if (nameTaken(others, values.name))
            return failure(QStringLiteral("Un article avec ce nom existe déjà dans cette catégorie."));
        // An id made only of blanks counts as no selection.
        if (values.requiresMandatorySupplement
            && values.requiredSupplementCategoryId.value_or(QString()).trimmed().isEmpty())
            return failure(QStringLiteral("Veuillez sélectionner une catégorie de suppléments obligatoire."));

        ResolvedItemValues resolved{.isValid = true, .result = SettingsActionResult::success(validationOk)};
        switch (values.priceMode) {
        // Leaves both prices unset, as this mode has no amount to store.
        case CatalogPriceMode::random:
            break;
        case CatalogPriceMode::zero:
            resolved.priceOnSite = 0.0;
            resolved.priceTakeaway = 0.0;
            break;
        case CatalogPriceMode::fixed: {
            // An infinite price would pass the test for being above zero, so it is filtered out
            // beforehand.
            const auto onSite = finite(values.priceOnSite);
            const auto takeaway = finite(values.priceTakeaway);
            // The on-site price decides whether the article is priced; a takeaway price alone is
            // not enough. With 10 on site and 8 takeaway the result is 10 and 8, or 10 and 10 if
            // the rules ask for one price. A missing or zero takeaway price also falls back to 10.
            if (onSite && *onSite > 0) {
                resolved.priceOnSite = onSite;
                resolved.priceTakeaway =
                    !rules.samePriceOnSiteAndTakeaway && takeaway && *takeaway > 0 ? takeaway : onSite;
            } else if (rules.priceRequiredToSaveItem) {
                return failure(QStringLiteral("Le prix est obligatoire pour enregistrer un article."));
            } else {
                // A missing price is accepted here, but the article is saved as an inactive draft,
                // so it isn't active without an amount.
                resolved.active = false;
                resolved.isDraftWithoutPrice = true;
            }
            break;
        }
        }

        // The article's own rates pass through finite, so a rate that is not a real number counts
        // as not chosen. Inherited rates replace whatever the form holds.
        resolved.vatOnSite = values.inheritsCategoryVat ? category.vatOnSite : finite(values.vatOnSite);
        resolved.vatTakeaway = values.inheritsCategoryVat ? category.vatTakeaway : finite(values.vatTakeaway);
        // Both rates are required in each price mode, including for drafts and zero prices.
        if (!resolved.vatOnSite || !resolved.vatTakeaway)
            return failure(QStringLiteral("Veuillez sélectionner les TVA sur place et à emporter."));

        // The check uses the list that will really be stored. An article that inherits an empty
        // list passes only if its category allows having no printer.
        resolved.printerRoles = values.inheritsCategoryPrinters ? category.printerRoles : values.printerRoles;
        if (!category.allowsNoPrinter && resolved.printerRoles.isEmpty())
            return failure(QStringLiteral("Veuillez associer au moins une imprimante."));
        return resolved;
    }
};

// The clock falls back to system time, so now() can call it unchecked. The repository factories
// are called unchecked too and must be provided, while the profile and refresh callbacks may be
// empty.
CatalogController::CatalogController(Services services) : m_services(std::move(services))
{
    if (!m_services.clock)
        m_services.clock = [] { return QDateTime::currentDateTime(); };
}

// Asks the service at each call. Actions keep the returned shared pointer in a local so that the
// store stays alive across their awaits.
std::shared_ptr<CatalogStore> CatalogController::repository() const
{
    return m_services.repository();
}

QDateTime CatalogController::now() const
{
    return m_services.clock();
}

// Gives the name recorded with a deletion: the display name, else the e-mail, else a fixed text
// when there is no profile or no way to ask for one.
QString CatalogController::currentUserName() const
{
    const auto profile = m_services.currentUserProfile ? m_services.currentUserProfile() : std::nullopt;
    if (!profile)
        return QStringLiteral("Utilisateur inconnu");
    return profile->displayName.isEmpty() ? profile->email : profile->displayName;
}

// The category list is refreshed on each call, single categories only for ids that aren't blank. A
// move from A to B refreshes B and then A; equal ids are refreshed once.
void CatalogController::refreshCatalogProviders(const QString &categoryId, const QString &previousCategoryId) const
{
    if (m_services.refreshCategories)
        m_services.refreshCategories();
    if (!m_services.refreshCategory)
        return;
    if (!categoryId.trimmed().isEmpty())
        m_services.refreshCategory(categoryId);
    // Skipped when both ids are equal, which would only repeat the refresh above.
    if (!previousCategoryId.trimmed().isEmpty() && previousCategoryId != categoryId)
        m_services.refreshCategory(previousCategoryId);
}

// Checks the name against freshly fetched categories, then builds the new one in two steps: the
// form values first, then position and creation time.
QCoro::Task<SettingsActionResult> CatalogController::createCategory(CatalogCategoryFormValues values)
{
    const auto repo = repository();
    const auto categories = co_await repo->fetchCategories();
    const auto validation = validateCategory(values, categories);
    if (!validation.isSuccess)
        co_return validation;
    const QDateTime createdAt = now();
    // The list size serves as the position, so with four categories numbered 0 to 3 the new one
    // gets 4 and comes last.
    const auto category = CatalogCategory().copyWith(categoryFormChanges(values, now()))
                              .copyWith({.displayOrder = int(categories.size()),
                                         .hasCustomOrder = anyCustomOrder(categories),
                                         .createdAt = createdAt});
    try {
        co_await repo->createCategory(category);
        refreshCatalogProviders();
    } catch (...) {
        co_return failure(QStringLiteral("Erreur lors de la création : "), std::current_exception());
    }
    co_return SettingsActionResult::success(QStringLiteral("Catégorie créée."));
}

// The category passed in must be the state before the edit: it is the base for the changes and
// also what the inheritance step compares against.
QCoro::Task<SettingsActionResult> CatalogController::updateCategory(CatalogCategory category,
                                                                    CatalogCategoryFormValues values)
{
    const auto repo = repository();
    const auto categories = co_await repo->fetchCategories();
    const auto rulesRepository = m_services.rulesRepository();
    const auto rules = co_await rulesRepository->fetch();
    // Leaves the category out of its own duplicate check, so saving with an unchanged name works.
    const auto validation = validateCategory(values, withoutId(categories, category.id));
    if (!validation.isSuccess)
        co_return validation;
    const auto updated = category.copyWith(categoryFormChanges(values, now()));
    try {
        co_await repo->updateCategory(updated);
        // The articles follow once the category itself is written, and the refresh waits for both,
        // so it doesn't show articles with outdated inherited values.
        co_await syncInheritedItemsAfterCategoryUpdate(repo, category, rules, updated);
        refreshCatalogProviders(category.id);
    } catch (...) {
        co_return failure(QStringLiteral("Erreur lors de la modification : "), std::current_exception());
    }
    co_return SettingsActionResult::success(QStringLiteral("Catégorie modifiée."));
}

// Copies changed VAT rates or printers to the articles that inherit them. VAT and printers are
// judged separately, and the articles are not even fetched when neither has to be passed on.
QCoro::Task<void> CatalogController::syncInheritedItemsAfterCategoryUpdate(
    std::shared_ptr<CatalogStore> repository, CatalogCategory before, CatalogRules rules, CatalogCategory after)
{
    // A change in either rate is enough, but only while the rules force inheritance; without that
    // rule the articles keep their stored rates.
    const bool vatChanged = rules.forceCategoryVatInheritance
        && (before.vatOnSite != after.vatOnSite || before.vatTakeaway != after.vatTakeaway);
    // Compared without regard to order, so merely rearranging the printers doesn't rewrite the
    // articles.
    const bool printersChanged =
        rules.forceCategoryPrinterInheritance && !samePrinterRoles(before.printerRoles, after.printerRoles);
    if (!vatChanged && !printersChanged)
        co_return;
    const auto items = co_await repository->fetchItems(after.id);
    for (const auto &item : items) {
        // An article takes part only through its own inherit flag. If VAT goes from 10 to 20 and
        // the printers stay the same, articles inheriting VAT get 20 and the others are skipped.
        const bool takesVat = vatChanged && item.inheritsCategoryVat;
        const bool takesPrinters = printersChanged && item.inheritsCategoryPrinters;
        if (!takesVat && !takesPrinters)
            continue;
        // Starts with the timestamp alone and adds just the group that applies, so an article with
        // its own printers doesn't receive the category's along with the VAT.
        CatalogItem::Changes changes{.updatedAt = now()};
        if (takesVat) {
            changes.vatOnSite = after.vatOnSite;
            changes.vatTakeaway = after.vatTakeaway;
        }
        if (takesPrinters)
            changes.printerRoles = after.printerRoles;
        const auto synced = item.copyWith(changes);
        co_await repository->updateItem(synced);
    }
}

// Copies the category alone, not its articles. The copy goes to the end of the list under a free
// name, with fresh timestamps and without deletion marks.
QCoro::Task<SettingsActionResult> CatalogController::duplicateCategory(CatalogCategory category)
{
    try {
        const auto repo = repository();
        const auto categories = co_await repo->fetchCategories();
        const QDateTime createdAt = now();
        const auto copy = category.copyWith({.id = QString(),
                                             .name = buildDuplicateName(category.name, categories),
                                             .displayOrder = int(categories.size()),
                                             .hasCustomOrder = anyCustomOrder(categories),
                                             .isDeleted = false,
                                             .createdAt = createdAt,
                                             .updatedAt = now(),
                                             .clearDeletedAt = true,
                                             .clearDeletedBy = true});
        co_await repo->createCategory(copy);
        refreshCatalogProviders();
    } catch (...) {
        co_return failure(QStringLiteral("Erreur lors de la duplication : "), std::current_exception());
    }
    co_return SettingsActionResult::success(QStringLiteral("Catégorie dupliquée."));
}

// Flips the flag of the category as passed in, not of a freshly fetched one, so the caller should
// hold the current state.
QCoro::Task<SettingsActionResult> CatalogController::toggleCategoryActive(CatalogCategory category)
{
    try {
        const auto repo = repository();
        const auto toggled = category.copyWith({.active = !category.active, .updatedAt = now()});
        co_await repo->updateCategory(toggled);
        refreshCatalogProviders(category.id);
    } catch (...) {
        co_return failure(QStringLiteral("Erreur lors du changement de statut : "), std::current_exception());
    }
    // Reads the state before the flip: a category that was active has just been archived.
    co_return SettingsActionResult::success(category.active ? QStringLiteral("Catégorie archivée.")
                                                            : QStringLiteral("Catégorie réactivée."));
}

// Refuses while the store reports articles in the category; deleting or moving them has to come
// first.
QCoro::Task<SettingsActionResult> CatalogController::softDeleteCategory(CatalogCategory category)
{
    try {
        const auto repo = repository();
        if (co_await repo->categoryContainsActiveOrArchivedItems(category.id))
            co_return SettingsActionResult::error(
                QStringLiteral("Impossible de supprimer cette catégorie tant qu’elle contient encore des articles."));
        // Looked up only after the refusal check, as the name is needed just for the record of an
        // actual deletion.
        const QString deletedBy = currentUserName();
        co_await repo->softDeleteCategory(category.id, deletedBy);
        refreshCatalogProviders(category.id);
    } catch (...) {
        co_return failure(QStringLiteral("Erreur lors de la suppression : "), std::current_exception());
    }
    co_return SettingsActionResult::success(QStringLiteral("Catégorie supprimée."));
}

// Hands the list over in the caller's order without renumbering it here. Only the overall list is
// refreshed, as no single category's content changed.
QCoro::Task<SettingsActionResult> CatalogController::reorderCategories(QList<CatalogCategory> categories)
{
    try {
        const auto repo = repository();
        co_await repo->saveDisplayOrder(categories);
        refreshCatalogProviders();
    } catch (...) {
        co_return failure(QStringLiteral("Erreur lors de la réorganisation : "), std::current_exception());
    }
    co_return SettingsActionResult::success(QStringLiteral("Ordre du catalogue enregistré."));
}

// Validates against the category's current articles and then fills a new article field by field
// from the form and the resolved values.
QCoro::Task<SettingsActionResult> CatalogController::createItem(CatalogRules rules, CatalogCategory category,
                                                                CatalogItemFormValues values)
{
    // Done before the check. With the feature off, a leftover requirement without a selected
    // category would otherwise reject the form.
    if (!rules.mandatorySupplementsEnabled) {
        values.requiresMandatorySupplement = false;
        values.requiredSupplementCategoryId.reset();
    }
    const auto repo = repository();
    const auto items = co_await repo->fetchItems(category.id);
    const auto resolved = ResolvedItemValues::resolve(rules, category, items, values);
    if (!resolved.isValid)
        co_return resolved.result;
    CatalogItem item;
    item.categoryId = category.id;
    item.name = values.name.trimmed();
    item.priceMode = values.priceMode;
    item.priceOnSite = resolved.priceOnSite;
    item.priceTakeaway = resolved.priceTakeaway;
    // Can be dereferenced without a test because resolve fails when either rate is missing.
    item.vatOnSite = *resolved.vatOnSite;
    item.vatTakeaway = *resolved.vatTakeaway;
    item.printerRoles = resolved.printerRoles;
    item.inheritsCategoryVat = values.inheritsCategoryVat;
    item.inheritsCategoryPrinters = values.inheritsCategoryPrinters;
    item.isDraftWithoutPrice = resolved.isDraftWithoutPrice;
    item.excludeFromSupplementsDivision = values.excludeFromSupplementsDivision;
    item.requiresMandatorySupplement = values.requiresMandatorySupplement;
    item.requiredSupplementCategoryId = values.requiredSupplementCategoryId;
    // With the feature off, constituents sent by the form are ignored and the new article keeps
    // its default list.
    if (rules.articleConstitutionEnabled)
        item.constituents = values.constituents;
    // The article goes to the end: with three articles present it gets position 3.
    item.displayOrder = int(items.size());
    item.hasCustomOrder = anyCustomOrder(items);
    // False only for a draft without a price, which the message at the end reports as archived.
    item.active = resolved.active;
    item.createdAt = now();
    item.updatedAt = now();
    try {
        co_await repo->createItem(item);
        refreshCatalogProviders(category.id);
    } catch (...) {
        co_return failure(QStringLiteral("Erreur lors de la création : "), std::current_exception());
    }
    co_return SettingsActionResult::success(resolved.isDraftWithoutPrice
                                                ? QStringLiteral("Article enregistré comme brouillon archivé.")
                                                : QStringLiteral("Article créé."));
}

// Handles both editing in place and moving. The second category is the target, and its rates,
// printers and rules for names are the ones that apply.
QCoro::Task<SettingsActionResult> CatalogController::updateItem(CatalogRules rules, CatalogItem item,
                                                                CatalogCategory currentCategory,
                                                                CatalogCategory category, CatalogItemFormValues values)
{
    if (!rules.mandatorySupplementsEnabled) {
        values.requiresMandatorySupplement = false;
        values.requiredSupplementCategoryId.reset();
    }
    const auto repo = repository();
    // Fetched from the target category, since that is where the name must be free and where a
    // moved article needs its new position.
    const auto items = co_await repo->fetchItems(category.id);
    // Removing the edited article matters when it stays in its category; on a move it normally
    // isn't in this list.
    const auto resolved = ResolvedItemValues::resolve(rules, category, withoutId(items, item.id), values);
    if (!resolved.isValid)
        co_return resolved.result;
    const bool moves = category.id != currentCategory.id;
    const bool fixed = values.priceMode == CatalogPriceMode::fixed;
    CatalogItem::Changes changes{
        .categoryId = category.id,
        .name = values.name.trimmed(),
        .priceMode = values.priceMode,
        // A priced article saved as a draft keeps its former prices.
        .priceOnSite = resolved.priceOnSite,
        .priceTakeaway = resolved.priceTakeaway,
        .vatOnSite = resolved.vatOnSite,
        .vatTakeaway = resolved.vatTakeaway,
        .printerRoles = resolved.printerRoles,
        .inheritsCategoryVat = values.inheritsCategoryVat,
        .inheritsCategoryPrinters = values.inheritsCategoryPrinters,
        .isDraftWithoutPrice = resolved.isDraftWithoutPrice,
        .excludeFromSupplementsDivision = values.excludeFromSupplementsDivision,
        .requiresMandatorySupplement = values.requiresMandatorySupplement,
        .requiredSupplementCategoryId = values.requiredSupplementCategoryId,
        .constituents = rules.articleConstitutionEnabled ? values.constituents : QList<CatalogItemConstituent>(),
        .active = resolved.active,
        .updatedAt = now(),
        .clearPriceOnSite = !fixed,
        .clearPriceTakeaway = !fixed,
        .clearRequiredSupplementCategoryId = !values.requiresMandatorySupplement,
    };
    // Only a move gives a new position, at the end of the target: moving into a category of five
    // articles gives 5. An article edited in place keeps its position and order flag.
    if (moves) {
        changes.displayOrder = int(items.size());
        changes.hasCustomOrder = anyCustomOrder(items);
    }
    const auto updated = item.copyWith(changes);
    try {
        // A move needs the former category's id separately, because the updated article already
        // carries the new one.
        if (moves)
            co_await repo->moveItem(currentCategory.id, updated);
        else
            co_await repo->updateItem(updated);
        // After a move both categories have changed, so the one left behind is refreshed too;
        // otherwise the empty id skips it.
        refreshCatalogProviders(category.id, moves ? currentCategory.id : QString());
    } catch (...) {
        co_return failure(QStringLiteral("Erreur lors de la modification : "), std::current_exception());
    }
    co_return SettingsActionResult::success(resolved.isDraftWithoutPrice
                                                ? QStringLiteral("Article enregistré comme brouillon archivé.")
                                                : QStringLiteral("Article modifié."));
}

// The category should be the article's own: the free name and the end position are taken from its
// articles, while the copy keeps the article's category id.
QCoro::Task<SettingsActionResult> CatalogController::duplicateItem(CatalogCategory category, CatalogItem item)
{
    try {
        const auto repo = repository();
        const auto items = co_await repo->fetchItems(category.id);
        const QDateTime createdAt = now();
        const auto copy = item.copyWith({.id = QString(),
                                         .name = buildDuplicateName(item.name, items),
                                         .displayOrder = int(items.size()),
                                         .hasCustomOrder = anyCustomOrder(items),
                                         .isDeleted = false,
                                         .createdAt = createdAt,
                                         .updatedAt = now(),
                                         .clearDeletedAt = true,
                                         .clearDeletedBy = true});
        co_await repo->createItem(copy);
        refreshCatalogProviders(category.id);
    } catch (...) {
        co_return failure(QStringLiteral("Erreur lors de la duplication : "), std::current_exception());
    }
    co_return SettingsActionResult::success(QStringLiteral("Article dupliqué."));
}

// Works from the article as passed in. The category to refresh comes from the article itself, so
// the caller needn't supply it.
QCoro::Task<SettingsActionResult> CatalogController::toggleItemActive(CatalogItem item)
{
    try {
        const auto repo = repository();
        const auto toggled = item.copyWith({.active = !item.active, .updatedAt = now()});
        co_await repo->updateItem(toggled);
        refreshCatalogProviders(item.categoryId);
    } catch (...) {
        co_return failure(QStringLiteral("Erreur lors du changement de statut : "), std::current_exception());
    }
    // Names the change from the state before the flip, so a formerly active article is reported as
    // archived.
    co_return SettingsActionResult::success(item.active ? QStringLiteral("Article archivé.")
                                                        : QStringLiteral("Article réactivé."));
}

// Unlike a category, an article is deleted without a prior check. The name of the current user is
// stored with the deletion.
QCoro::Task<SettingsActionResult> CatalogController::softDeleteItem(CatalogItem item)
{
    try {
        const auto repo = repository();
        const QString deletedBy = currentUserName();
        co_await repo->softDeleteItem(item.categoryId, deletedBy, item.id);
        refreshCatalogProviders(item.categoryId);
    } catch (...) {
        co_return failure(QStringLiteral("Erreur lors de la suppression : "), std::current_exception());
    }
    co_return SettingsActionResult::success(QStringLiteral("Article supprimé."));
}

// The list is saved in the order given. The category id is passed separately, so it is known even
// when the list is empty.
QCoro::Task<SettingsActionResult> CatalogController::reorderItems(QString categoryId, QList<CatalogItem> items)
{
    try {
        const auto repo = repository();
        co_await repo->saveItemsDisplayOrder(categoryId, items);
        refreshCatalogProviders(categoryId);
    } catch (...) {
        co_return failure(QStringLiteral("Erreur lors de la réorganisation : "), std::current_exception());
    }
    co_return SettingsActionResult::success(QStringLiteral("Ordre des articles enregistré."));
}

} // namespace catalog
