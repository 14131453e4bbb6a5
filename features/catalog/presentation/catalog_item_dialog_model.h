#pragma once

#include "catalog_item_dialog_parts.h"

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
// that is not a number is no price, and the controller decides the rest. The form keeps
// the name, the category and the composition; its sections keep the rest.
class CatalogItemDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the category details page")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString confirmText READ confirmText CONSTANT)
    Q_PROPERTY(QString name MEMBER m_name NOTIFY changed)
    Q_PROPERTY(kit::MapRowsModel *categoryOptions READ categoryOptions CONSTANT)
    Q_PROPERTY(QString selectedCategoryId READ selectedCategoryId NOTIFY changed)
    Q_PROPERTY(bool constitutionEnabled READ constitutionEnabled CONSTANT)
    Q_PROPERTY(QString constitutionButtonText READ constitutionButtonText NOTIFY changed)
    Q_PROPERTY(QStringList constituentNames READ constituentNames NOTIFY changed)
    Q_PROPERTY(catalog::ItemPriceFields *price READ price CONSTANT)
    Q_PROPERTY(catalog::ItemVatFields *vat READ vat CONSTANT)
    Q_PROPERTY(catalog::ItemPrinterFields *printers READ printers CONSTANT)
    Q_PROPERTY(catalog::ItemSupplementFields *supplements READ supplements CONSTANT)

public:
    explicit CatalogItemDialogModel(CatalogItemDialogInputs inputs, QObject *parent = nullptr);

    QString title() const;
    QString confirmText() const;
    kit::MapRowsModel *categoryOptions() const { return m_categoryOptions; }
    QString selectedCategoryId() const { return m_selectedCategoryId; }
    bool constitutionEnabled() const { return m_inputs.rules.articleConstitutionEnabled; }
    QString constitutionButtonText() const;
    QStringList constituentNames() const;
    ItemPriceFields *price() { return &m_price; }
    ItemVatFields *vat() { return &m_vat; }
    ItemPrinterFields *printers() { return &m_printers; }
    ItemSupplementFields *supplements() { return &m_supplements; }

    const CatalogItemDialogInputs &inputs() const { return m_inputs; }
    CatalogCategory selectedCategory() const;
    const QList<CatalogItemConstituent> &constituents() const { return m_constituents; }

    Q_INVOKABLE void selectCategory(const QString &categoryId);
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
    QString m_selectedCategoryId;
    QList<CatalogItemConstituent> m_constituents;
    kit::MapRowsModel *const m_categoryOptions;
    ItemPriceFields m_price{*this};
    ItemVatFields m_vat{*this};
    ItemPrinterFields m_printers{*this};
    ItemSupplementFields m_supplements{*this};
};

} // namespace catalog
