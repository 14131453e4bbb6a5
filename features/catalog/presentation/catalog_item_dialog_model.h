#pragma once

#include "features/catalog/application/catalog_form_values.h"
#include "features/catalog/domain/catalog_category.h"
#include "features/catalog/domain/catalog_item.h"
#include "features/catalog/domain/catalog_rules.h"
#include "features/catalog/domain/catalog_supplement_group.h"
#include "features/catalog/domain/printer_role.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace catalog {

class CatalogItemConstitutionDialogModel;

struct CatalogItemDialogResult {
    QString categoryId;
    CatalogItemFormValues values;
};

// What the category details page hands to the article form.
struct CatalogItemDialogInputs {
    CatalogCategory category; // the page's category: for a new article and as fall-back
    CatalogRules rules;
    QList<CatalogCategory> offeredCategories;
    QList<PrinterRole> availableRoles;
    QList<CatalogCategory> supplementCategories;
    QList<CatalogSupplementGroup> supplementGroups;
    std::optional<CatalogItem> initialItem;
};

// State of the article form, shaped by the catalog rules. It checks nothing: a price
// that is not a number is no price, and the controller decides the rest.
class CatalogItemDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the category details page")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString confirmText READ confirmText CONSTANT)
    Q_PROPERTY(QString name MEMBER m_name NOTIFY changed)
    Q_PROPERTY(QVariantList categoryOptions READ categoryOptions CONSTANT)
    Q_PROPERTY(QString selectedCategoryId READ selectedCategoryId NOTIFY changed)
    Q_PROPERTY(bool constitutionEnabled READ constitutionEnabled CONSTANT)
    Q_PROPERTY(QString constitutionButtonText READ constitutionButtonText NOTIFY changed)
    Q_PROPERTY(QStringList constituentNames READ constituentNames NOTIFY changed)
    Q_PROPERTY(QVariantList priceModeOptions READ priceModeOptions CONSTANT)
    Q_PROPERTY(int priceMode READ priceMode WRITE setPriceMode NOTIFY changed)
    Q_PROPERTY(bool showPrices READ showPrices NOTIFY changed)
    Q_PROPERTY(QString priceOnSiteLabel READ priceOnSiteLabel CONSTANT)
    Q_PROPERTY(bool showTakeawayPrice READ showTakeawayPrice NOTIFY changed)
    Q_PROPERTY(QString priceOnSiteText MEMBER m_priceOnSiteText NOTIFY changed)
    Q_PROPERTY(QString priceTakeawayText MEMBER m_priceTakeawayText NOTIFY changed)
    Q_PROPERTY(QString priceNote READ priceNote CONSTANT)
    Q_PROPERTY(bool inheritsCategoryVat MEMBER m_inheritsCategoryVat NOTIFY changed)
    Q_PROPERTY(QString vatSubtitle READ vatSubtitle NOTIFY changed)
    Q_PROPERTY(QVariantList vatOptions READ vatOptions CONSTANT)
    Q_PROPERTY(QString vatOnSiteLabel READ vatOnSiteLabel CONSTANT)
    Q_PROPERTY(bool showVatTakeaway READ showVatTakeaway NOTIFY changed)
    Q_PROPERTY(double selectedVatOnSite MEMBER m_selectedVatOnSite NOTIFY changed)
    Q_PROPERTY(double selectedVatTakeaway MEMBER m_selectedVatTakeaway NOTIFY changed)
    Q_PROPERTY(bool inheritsCategoryPrinters MEMBER m_inheritsCategoryPrinters NOTIFY changed)
    Q_PROPERTY(QString printerSubtitle READ printerSubtitle NOTIFY changed)
    Q_PROPERTY(QVariantList printerOptions READ printerOptions NOTIFY changed)
    Q_PROPERTY(bool showExcludeSwitch READ showExcludeSwitch NOTIFY changed)
    Q_PROPERTY(bool excludeFromSupplementsDivision MEMBER m_excludeFromSupplementsDivision NOTIFY changed)
    Q_PROPERTY(bool mandatorySupplementsEnabled READ mandatorySupplementsEnabled CONSTANT)
    Q_PROPERTY(bool requiresMandatorySupplement MEMBER m_requiresMandatorySupplement NOTIFY changed)
    Q_PROPERTY(QVariantList supplementCategoryOptions READ supplementCategoryOptions CONSTANT)
    Q_PROPERTY(QString mandatorySupplementCategoryId READ mandatorySupplementCategoryId WRITE
                   setMandatorySupplementCategoryId NOTIFY changed)

public:
    explicit CatalogItemDialogModel(CatalogItemDialogInputs inputs, QObject *parent = nullptr);

    QString title() const;
    QString confirmText() const;
    QVariantList categoryOptions() const;
    QString selectedCategoryId() const { return m_selectedCategoryId; }
    bool constitutionEnabled() const { return m_inputs.rules.articleConstitutionEnabled; }
    QString constitutionButtonText() const;
    QStringList constituentNames() const;
    QVariantList priceModeOptions() const;
    int priceMode() const { return static_cast<int>(m_priceMode); }
    void setPriceMode(int mode);
    bool showPrices() const { return m_priceMode == CatalogPriceMode::fixed; }
    QString priceOnSiteLabel() const;
    bool showTakeawayPrice() const { return showPrices() && !m_inputs.rules.samePriceOnSiteAndTakeaway; }
    QString priceNote() const;
    QString vatSubtitle() const;
    QVariantList vatOptions() const;
    QString vatOnSiteLabel() const;
    bool showVatTakeaway() const { return !m_inheritsCategoryVat && !m_inputs.rules.sameVatOnSiteAndTakeaway; }
    QString printerSubtitle() const;
    QVariantList printerOptions() const;
    bool showExcludeSwitch() const { return selectedCategory().isDivisibleInSupplements; }
    bool mandatorySupplementsEnabled() const { return m_inputs.rules.mandatorySupplementsEnabled; }
    QVariantList supplementCategoryOptions() const;
    QString mandatorySupplementCategoryId() const { return m_mandatorySupplementCategoryId.value_or(QString()); }
    void setMandatorySupplementCategoryId(const QString &id);

    const CatalogItemDialogInputs &inputs() const { return m_inputs; }
    CatalogCategory selectedCategory() const;
    const QList<CatalogItemConstituent> &constituents() const { return m_constituents; }

    Q_INVOKABLE void selectCategory(const QString &categoryId);
    Q_INVOKABLE void setRoleSelected(const QString &key, bool selected);
    // A new composition dialog over the current constituents; the caller owns it.
    Q_INVOKABLE catalog::CatalogItemConstitutionDialogModel *createConstitutionDialog();
    // The composition dialog was saved: its selection replaces the constituents.
    Q_INVOKABLE void applyConstitution(catalog::CatalogItemConstitutionDialogModel *dialog);

    CatalogItemDialogResult result() const;

signals:
    void changed();
    // The page stored the form's values: the dialog may close.
    void saved();

private:
    CatalogItemDialogInputs m_inputs;
    QString m_name;
    QString m_priceOnSiteText;
    QString m_priceTakeawayText;
    QString m_selectedCategoryId;
    CatalogPriceMode m_priceMode;
    bool m_inheritsCategoryVat;
    double m_selectedVatOnSite;
    double m_selectedVatTakeaway;
    bool m_inheritsCategoryPrinters;
    QStringList m_selectedPrinterRoles;
    bool m_excludeFromSupplementsDivision;
    bool m_requiresMandatorySupplement;
    std::optional<QString> m_mandatorySupplementCategoryId;
    QList<CatalogItemConstituent> m_constituents;
};

} // namespace catalog
