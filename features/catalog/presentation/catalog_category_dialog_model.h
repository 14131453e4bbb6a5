#pragma once

#include "features/catalog/application/catalog_form_values.h"
#include "features/catalog/domain/catalog_category.h"
#include "features/catalog/domain/printer_role.h"

#include "core/widgets/kit/map_rows_model.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace catalog {

// The category form returns exactly the values the controller takes.
using CatalogCategoryDialogResult = CatalogCategoryFormValues;

// State of the category form. It checks nothing: the controller applies every rule
// after the dialog has closed.
class CatalogCategoryDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the catalog settings page")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString confirmText READ confirmText CONSTANT)
    Q_PROPERTY(bool editing READ editing CONSTANT)
    Q_PROPERTY(QString name MEMBER m_name NOTIFY changed)
    Q_PROPERTY(QString categoryPrefix MEMBER m_categoryPrefix NOTIFY changed)
    Q_PROPERTY(QString divisibilityText MEMBER m_divisibilityText NOTIFY changed)
    Q_PROPERTY(QString pieceSalePrefix MEMBER m_pieceSalePrefix NOTIFY changed)
    Q_PROPERTY(double vatOnSite MEMBER m_vatOnSite NOTIFY changed)
    Q_PROPERTY(double vatTakeaway MEMBER m_vatTakeaway NOTIFY changed)
    Q_PROPERTY(bool allowsNoPrinter MEMBER m_allowsNoPrinter NOTIFY changed)
    Q_PROPERTY(bool isSupplementCategory MEMBER m_isSupplementCategory NOTIFY changed)
    Q_PROPERTY(bool isDivisibleInSupplements MEMBER m_isDivisibleInSupplements NOTIFY changed)
    Q_PROPERTY(bool pieceSaleEnabled MEMBER m_pieceSaleEnabled NOTIFY changed)
    // {value, label} of the three rates.
    Q_PROPERTY(kit::MapRowsModel *vatOptions READ vatOptions CONSTANT)
    // {key, label, checked} of the available roles, keyed by role; empty shows the no-printer text.
    Q_PROPERTY(kit::MapRowsModel *printerOptions READ printerOptions CONSTANT)

public:
    CatalogCategoryDialogModel(QList<PrinterRole> availableRoles, std::optional<CatalogCategory> initialCategory,
                               QObject *parent = nullptr);

    QString title() const;
    QString confirmText() const;
    bool editing() const { return m_initial.has_value(); }
    kit::MapRowsModel *vatOptions() const { return m_vatOptions; }
    kit::MapRowsModel *printerOptions() const { return m_printerOptions; }
    const std::optional<CatalogCategory> &initialCategory() const { return m_initial; }

    Q_INVOKABLE void setRoleSelected(const QString &key, bool selected);

    CatalogCategoryDialogResult result() const;

signals:
    void changed();
    // The page stored the form's values: the dialog may close.
    void saved();

private:
    QList<PrinterRole> m_availableRoles;
    std::optional<CatalogCategory> m_initial;
    QString m_name;
    QString m_categoryPrefix;
    QString m_divisibilityText;
    QString m_pieceSalePrefix;
    double m_vatOnSite;
    double m_vatTakeaway;
    QStringList m_selectedPrinterRoles;
    bool m_allowsNoPrinter;
    bool m_isSupplementCategory;
    bool m_isDivisibleInSupplements;
    bool m_pieceSaleEnabled;
    kit::MapRowsModel *const m_vatOptions;
    kit::MapRowsModel *const m_printerOptions;
};

// A form's list of choices; showChoices keys each row by its `key` field.
kit::MapRowsModel *newChoices(const QByteArrayList &fields, QObject *parent);
void showChoices(kit::MapRowsModel &rows, const QVariantList &choices, const QString &key);
// {value, label} of the offered VAT rates, keyed by their label, for the forms' drop-down lists.
kit::MapRowsModel *newVatChoices(QObject *parent);
// [{key, label, checked}] of the available roles, under their fixed labels.
QVariantList printerRoleOptions(const QList<PrinterRole> &roles, const QStringList &selected);
// Adds or removes the key; false when nothing changed.
bool setKeySelected(QStringList &selection, const QString &key, bool selected);

} // namespace catalog
