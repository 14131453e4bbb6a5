/*
 * Turns the followed rules and category streams into switch states, texts and counts, and sends
 * edits back through the rules controller. Nothing is cached here: each getter works from the
 * latest provider value. An edit takes the shown rules, copies them with one field changed and
 * passes the whole set to save(). The category texts build on one another, from the first active
 * category and from the piece-sale count.
 */
#include "catalog_rules_page_model.h"

#include "features/catalog/application/catalog_controller_providers.h"
#include "features/catalog/application/catalog_providers.h"

#include "core/format/french_format.h"

namespace catalog {

namespace {

// The first two switches are worded as the opposite of the stored field, so their value is
// inverted: DifferentPrices set to true stores samePriceOnSiteAndTakeaway as false. The matching
// getters in the header invert it back, and both sides must stay in step.
std::optional<CatalogRules::Changes> changeOf(CatalogRulesPageModel::Rule rule, bool value)
{
    using enum CatalogRulesPageModel::Rule;
    switch (rule) {
    case DifferentPrices:
        return CatalogRules::Changes{.samePriceOnSiteAndTakeaway = !value};
    case DifferentVat:
        return CatalogRules::Changes{.sameVatOnSiteAndTakeaway = !value};
    case PriceRequiredToSaveItem:
        return CatalogRules::Changes{.priceRequiredToSaveItem = value};
    case MinimumSupplementPriceEnabled:
        return CatalogRules::Changes{.minimumSupplementPriceEnabled = value};
    case ForceCategoryVatInheritance:
        return CatalogRules::Changes{.forceCategoryVatInheritance = value};
    case ForceCategoryPrinterInheritance:
        return CatalogRules::Changes{.forceCategoryPrinterInheritance = value};
    case ArticleConstitutionEnabled:
        return CatalogRules::Changes{.articleConstitutionEnabled = value};
    case PrintConstituentsOnProductionTickets:
        return CatalogRules::Changes{.printConstituentsOnProductionTickets = value};
    case MandatorySupplementsEnabled:
        return CatalogRules::Changes{.mandatorySupplementsEnabled = value};
    case PieceSaleOrderingEnabled:
        return CatalogRules::Changes{.pieceSaleOrderingEnabled = value};
    }
    // Reached only when the value matches no enumerator, for instance an arbitrary integer cast to
    // Rule; setRule() then saves nothing.
    return std::nullopt;
}

} // namespace

void CatalogRulesPageModel::watchProviders()
{
    follow(catalogRulesStreamProvider);
    follow(catalogCategoriesStreamProvider);
}

// Empty while there are no rules to show. rules() then falls back to the defaults for display, but
// the saving methods test this value directly, so the defaults are not written over rules that
// have yet to arrive.
std::optional<CatalogRules> CatalogRulesPageModel::shownRules() const
{
    return latest(catalogRulesStreamProvider);
}

bool CatalogRulesPageModel::loading() const
{
    return firstLoad(catalogRulesStreamProvider);
}

QString CatalogRulesPageModel::errorText() const
{
    if (!container())
        return {};
    const auto value = container()->read(catalogRulesStreamProvider);
    return value.hasError() ? QStringLiteral("Erreur de chargement des regles : ") + value.errorText() : QString();
}

QString CatalogRulesPageModel::minimumSupplementAmount() const
{
    return core::formatEuro(rules().minimumSupplementPrice);
}

QString CatalogRulesPageModel::minimumSupplementInput() const
{
    return core::formatAmount(rules().minimumSupplementPrice);
}

QList<CatalogCategory> CatalogRulesPageModel::categories() const
{
    return latest(catalogCategoriesStreamProvider).value_or(QList<CatalogCategory>());
}

QString CatalogRulesPageModel::testCategoryId() const
{
    // The first active category in list order wins; the id stays empty when none is active.
    for (const auto &category : categories()) {
        if (category.active)
            return category.id;
    }
    return {};
}

QString CatalogRulesPageModel::testShortcutTitle() const
{
    const QString id = testCategoryId();
    for (const auto &category : categories()) {
        // The id is empty when no category is active, and the second test makes sure that this
        // never counts as a match.
        if (category.id == id && !id.isEmpty())
            return QStringLiteral("Tester sur ") + category.name;
    }
    return QStringLiteral("Ouvrir une categorie active");
}

QString CatalogRulesPageModel::testShortcutSubtitle() const
{
    return testCategoryId().isEmpty()
        ? QStringLiteral("Role : ouvrir directement une categorie active pour tester un formulaire article. Ajoutez ou "
                         "reactivez une categorie pour utiliser ce raccourci.")
        : QStringLiteral("Role : ouvrir directement une categorie active pour ajouter ou modifier un article avec les "
                         "nouvelles regles.");
}

int CatalogRulesPageModel::compatibleCategoryCount() const
{
    int count = 0;
    for (const auto &category : categories()) {
        // All three flags are needed: an archived category set up for piece sale is not counted.
        if (category.active && category.isDivisibleInSupplements && category.pieceSaleEnabled)
            ++count;
    }
    return count;
}

QString CatalogRulesPageModel::compatibleCategoriesText() const
{
    const int count = compatibleCategoryCount();
    if (count == 0)
        return QStringLiteral("Aucune categorie active n est actuellement configuree pour la vente a la piece.");
    return QString::number(count) + QStringLiteral(" categorie(s) peuvent actuellement utiliser ce mode.");
}

void CatalogRulesPageModel::setRule(Rule rule, bool value)
{
    const auto shown = shownRules();
    const auto change = changeOf(rule, value);
    if (shown && change)
        save(shown->copyWith(*change));
}

QString CatalogRulesPageModel::minimumSupplementPriceError(const QString &text) const
{
    const auto amount = core::parseDecimalInput(text);
    // Zero is accepted: "0" passes, while "-1" or text that does not parse gives the message.
    return amount && *amount >= 0 ? QString() : QStringLiteral("Entrez un montant valide.");
}

bool CatalogRulesPageModel::saveMinimumSupplementPrice(const QString &text)
{
    if (!minimumSupplementPriceError(text).isEmpty())
        return false;
    // The dereference relies on the check above having already parsed the same text successfully.
    if (const auto shown = shownRules())
        save(shown->copyWith({.minimumSupplementPrice = *core::parseDecimalInput(text)}));
    return true;
}

// Both callers reach this only with shown rules in hand, and pass the complete set rather than the
// single change.
void CatalogRulesPageModel::save(const CatalogRules &rules)
{
    const auto controller = container()->read(catalogRulesControllerProvider);
    runAction(controller, controller->saveSettings(rules));
}

} // namespace catalog
