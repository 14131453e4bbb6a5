#pragma once

#include "catalog_page_model_base.h"

#include "features/catalog/domain/catalog_category.h"
#include "features/catalog/domain/catalog_rules.h"

#include <QtQml/qqmlregistration.h>

#include <optional>

namespace catalog {

// The catalog rule pages: the stored rules as switches, each change saved at once,
// the shortcut to an active category and the piece-sale count.
class CatalogRulesPageModel : public CatalogPageModelBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool differentPrices READ differentPrices NOTIFY changed)
    Q_PROPERTY(bool differentVat READ differentVat NOTIFY changed)
    Q_PROPERTY(bool priceRequiredToSaveItem READ priceRequiredToSaveItem NOTIFY changed)
    Q_PROPERTY(bool minimumSupplementPriceEnabled READ minimumSupplementPriceEnabled NOTIFY changed)
    Q_PROPERTY(bool forceCategoryVatInheritance READ forceCategoryVatInheritance NOTIFY changed)
    Q_PROPERTY(bool forceCategoryPrinterInheritance READ forceCategoryPrinterInheritance NOTIFY changed)
    Q_PROPERTY(bool articleConstitutionEnabled READ articleConstitutionEnabled NOTIFY changed)
    Q_PROPERTY(bool printConstituentsOnProductionTickets READ printConstituentsOnProductionTickets NOTIFY changed)
    Q_PROPERTY(bool mandatorySupplementsEnabled READ mandatorySupplementsEnabled NOTIFY changed)
    Q_PROPERTY(bool pieceSaleOrderingEnabled READ pieceSaleOrderingEnabled NOTIFY changed)
    // "2.00 EUR"
    Q_PROPERTY(QString minimumSupplementAmount READ minimumSupplementAmount NOTIFY changed)
    // "2.00": the amount dialog's starting text.
    Q_PROPERTY(QString minimumSupplementInput READ minimumSupplementInput NOTIFY changed)
    Q_PROPERTY(QString testCategoryId READ testCategoryId NOTIFY changed)
    Q_PROPERTY(QString testShortcutTitle READ testShortcutTitle NOTIFY changed)
    Q_PROPERTY(QString testShortcutSubtitle READ testShortcutSubtitle NOTIFY changed)
    Q_PROPERTY(QString compatibleCategoriesText READ compatibleCategoriesText NOTIFY changed)

public:
    using CatalogPageModelBase::CatalogPageModelBase;

    bool loading() const;
    QString errorText() const;
    bool differentPrices() const { return !rules().samePriceOnSiteAndTakeaway; }
    bool differentVat() const { return !rules().sameVatOnSiteAndTakeaway; }
    bool priceRequiredToSaveItem() const { return rules().priceRequiredToSaveItem; }
    bool minimumSupplementPriceEnabled() const { return rules().minimumSupplementPriceEnabled; }
    bool forceCategoryVatInheritance() const { return rules().forceCategoryVatInheritance; }
    bool forceCategoryPrinterInheritance() const { return rules().forceCategoryPrinterInheritance; }
    bool articleConstitutionEnabled() const { return rules().articleConstitutionEnabled; }
    bool printConstituentsOnProductionTickets() const { return rules().printConstituentsOnProductionTickets; }
    bool mandatorySupplementsEnabled() const { return rules().mandatorySupplementsEnabled; }
    bool pieceSaleOrderingEnabled() const { return rules().pieceSaleOrderingEnabled; }
    QString minimumSupplementAmount() const;
    QString minimumSupplementInput() const;
    QString testCategoryId() const;
    QString testShortcutTitle() const;
    QString testShortcutSubtitle() const;
    int compatibleCategoryCount() const;
    QString compatibleCategoriesText() const;

    // The switches, one for each rule property above.
    enum class Rule {
        DifferentPrices,
        DifferentVat,
        PriceRequiredToSaveItem,
        MinimumSupplementPriceEnabled,
        ForceCategoryVatInheritance,
        ForceCategoryPrinterInheritance,
        ArticleConstitutionEnabled,
        PrintConstituentsOnProductionTickets,
        MandatorySupplementsEnabled,
        PieceSaleOrderingEnabled,
    };
    Q_ENUM(Rule)

    // A switch moved: saves the shown rules with that one field changed; nothing is
    // saved while no rules are shown.
    Q_INVOKABLE void setRule(catalog::CatalogRulesPageModel::Rule rule, bool value);
    // The amount dialog's check: "" when the text is a valid amount, else the field's message.
    Q_INVOKABLE QString minimumSupplementPriceError(const QString &text) const;
    // Saves a valid amount and answers true (the dialog closes); false otherwise.
    Q_INVOKABLE bool saveMinimumSupplementPrice(const QString &text);

protected:
    void watchProviders() override;

private:
    std::optional<CatalogRules> shownRules() const;
    QList<CatalogCategory> categories() const;
    CatalogRules rules() const { return shownRules().value_or(CatalogRules::defaults); }
    void save(const CatalogRules &rules);
};

} // namespace catalog
